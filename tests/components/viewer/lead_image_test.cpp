/*
 * Exercises TKVQLEADImage on bitmaps held in memory: its defaults, reduction to 8 bits, the backup
 * it keeps for undoing edits, replacing or taking over its bitmap, the progress event and its
 * cancel, the stored file name, conversion to a QImage, painting, display properties and the
 * clipboard. Test bitmaps are built straight into the image's BitmapHdl through L_ calls by
 * MakeColourDrawing and MakeOneBit, so the image holds them as if it had loaded them.
 * TKVQLEADImageTestAccess exposes the backup handle so tests can compare pixel buffer addresses
 * and tell a move from a copy. HeapBytesInUse lets one test confirm that a replaced page is freed.
 */
#include "components/viewer/lead_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace tessary;

namespace {

// A 24-bit drawing of w x h: white with a red pixel at (1, 1) and a blue one at the last
// row and column.
void MakeColourDrawing(TKVQLEADImage &img, int w, int h)
{
    BITMAPHANDLE &b = img.BitmapHdl();
    ASSERT_EQ(L_CreateBitmap(&b, sizeof(b), w, h, 24), SUCCESS);
    // Setting every byte to 255 makes every pixel white; only w * 3 bytes per row are set, so any
    // row padding is left alone.
    for (int y = 0; y < h; ++y)
        std::memset(L_BitmapRow(&b, y), 255, static_cast<std::size_t>(w) * 3);
    L_AccessBitmap(&b);
    L_PutPixelColor(&b, 1, 1, RGBColor(255, 0, 0));
    // L_PutPixelColor takes the row first, so this is the last row and last column, the
    // bottom-right pixel.
    L_PutPixelColor(&b, h - 1, w - 1, RGBColor(0, 0, 255));
    L_ReleaseBitmap(&b);
}

} // namespace

TEST(LeadImage, NewImageHasNoBitmap)
{
    TKVQLEADImage img;
    EXPECT_FALSE(img.HasBitmap());
    EXPECT_EQ(img.BitmapWidth(), 0);
    EXPECT_EQ(img.BitmapHeight(), 0);
    EXPECT_EQ(img.BitmapBits(), 0);
    EXPECT_EQ(img.ColorCount(), 0);
    EXPECT_EQ(img.DisplayMode(), 5192);
    // Dithering, AntiAliasing and UseGDIPlus all start on; the properties test shows UseGDIPlus
    // holding the display mode at this default.
    EXPECT_TRUE(img.Dithering);
    EXPECT_TRUE(img.AntiAliasing);
    EXPECT_TRUE(img.UseGDIPlus());
}

TEST(LeadImage, BitmapGetterWithoutBitmapGivesNoBitmap)
{
    TKVQLEADImage img;
    // With nothing to convert, the getter returns a null QImage and records error 2, the same code
    // that ChangeTo8Bit reports without a bitmap.
    EXPECT_TRUE(img.Bitmap().isNull());
    EXPECT_EQ(img.LastError(), 2);
    EXPECT_EQ(img.ErrorMsg(), "No Bitmap");
}

TEST(LeadImage, PaintDCWithoutBitmapPaintsNothingAndFails)
{
    TKVQLEADImage img;
    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(Qt::green);
    QPainter p(&canvas);
    EXPECT_FALSE(img.PaintDC(&p, RECT{0, 0, 10, 10}, RECT{0, 0, 20, 20}, RECT{0, 0, 20, 20}));
    p.end();
    // The canvas stays green: a failed paint draws nothing.
    EXPECT_EQ(canvas.pixel(5, 5), QColor(Qt::green).rgb());
}

TEST(LeadImage, ChangeTo8BitReducesAndReportsSuccess)
{
    TKVQLEADImage img;
    MakeColourDrawing(img, 9, 7);
    ASSERT_TRUE(img.ChangeTo8Bit());
    EXPECT_EQ(img.BitmapBits(), 8);
    EXPECT_EQ(img.LastError(), -1);
    EXPECT_EQ(img.ErrorMsg(), "Success");
    // The drawing holds white, red and blue, so the 8-bit palette needs three colours.
    EXPECT_EQ(img.ColorCount(), 3);
    EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 1, 1), RGBColor(255, 0, 0));
    EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 6, 8), RGBColor(0, 0, 255));
    // An 8-bit image is left alone.
    ASSERT_TRUE(img.ChangeTo8Bit());
    EXPECT_EQ(img.ColorCount(), 3);
}

TEST(LeadImage, BackupIsMadeOnceAndRestoredRepeatedly)
{
    TKVQLEADImage img;
    // There is nothing to back up yet, so the call fails.
    EXPECT_FALSE(img.CreateBackupBitmap());
    MakeColourDrawing(img, 5, 4);
    ASSERT_TRUE(img.CreateBackupBitmap());
    // A quarter turn swaps width and height, so restoring must bring back 5 by 4.
    ASSERT_TRUE(img.RotateBitmap(9000, RGBColor(255, 255, 255)));
    EXPECT_TRUE(img.CreateBackupBitmap()); // keeps the first backup
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(img.RestoreFromBackupBitmap());
        EXPECT_EQ(img.BitmapWidth(), 5);
        EXPECT_EQ(img.BitmapHeight(), 4);
        EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 1, 1), RGBColor(255, 0, 0));
        // Turning again after each restore makes the second restore undo a real change, which
        // shows that a restore copies the backup rather than using it up.
        ASSERT_TRUE(img.RotateBitmap(18000, 0));
    }
    img.ReleaseBackupBitmap();
    // Once the backup is released there is nothing to restore, but the current bitmap stays.
    EXPECT_FALSE(img.RestoreFromBackupBitmap());
    EXPECT_TRUE(img.HasBitmap());
}

namespace tessary {
// Gives the tests the image's fhBackupBitmap handle so they can compare its pData with other
// buffers.
struct TKVQLEADImageTestAccess {
    static BITMAPHANDLE &Backup(TKVQLEADImage &img) { return img.fhBackupBitmap; }
};
} // namespace tessary

// The replacement takes the new bitmap; the drawing it replaces becomes the backup when
// there is none (its very pixels, not a copy), else it goes and the backup stays.
TEST(LeadImage, ReplacingTheBitmapKeepsTheDrawingAsTheOnlyBackup)
{
    // A fresh 24-bit bitmap of the given size; its pixels are not written here, and only its shape
    // and buffer address matter.
    const auto replacement = [](int w, int h) {
        BITMAPHANDLE b{};
        EXPECT_EQ(L_CreateBitmap(&b, sizeof b, w, h, 24), SUCCESS);
        return b;
    };
    TKVQLEADImage img;
    MakeColourDrawing(img, 5, 4);
    // Buffer addresses are recorded so the checks can tell a handle moved into the image from a
    // copy of it.
    const void *drawingPixels = img.BitmapHdl().pData;
    BITMAPHANDLE first = replacement(7, 3);
    const void *firstPixels = first.pData;
    img.ReplaceBitmapKeepingBackup(first);
    // The caller's handle is left unallocated, so the caller has nothing left to free.
    EXPECT_FALSE(BitmapAllocated(first)) << "the image owns the replacement now";
    EXPECT_EQ(img.BitmapWidth(), 7);
    EXPECT_EQ(img.BitmapHdl().pData, firstPixels);
    ASSERT_TRUE(img.HasBackupBitmap());
    EXPECT_EQ(TKVQLEADImageTestAccess::Backup(img).pData, drawingPixels);

    // A backup present stays: the replaced result is freed.
    BITMAPHANDLE second = replacement(2, 2);
    img.ReplaceBitmapKeepingBackup(second);
    EXPECT_EQ(img.BitmapWidth(), 2);
    // Restored twice to show that the backup outlives a restore.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(img.RestoreFromBackupBitmap());
        EXPECT_EQ(img.BitmapWidth(), 5);
        EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 1, 1), RGBColor(255, 0, 0));
    }

    // A result of the drawing's shape takes the backup's pixels in place; the backup stays.
    BITMAPHANDLE third = replacement(5, 4);
    const void *thirdPixels = third.pData;
    img.ReplaceBitmapKeepingBackup(third);
    ASSERT_TRUE(img.RestoreFromBackupBitmap());
    // The buffer is still the one handed in, while the pixels checked below are the drawing's: red
    // at row 1, column 1, blue at row 3, column 4 (the last of a 5 by 4 bitmap), white elsewhere.
    EXPECT_EQ(img.BitmapHdl().pData, thirdPixels);
    EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 1, 1), RGBColor(255, 0, 0));
    EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 3, 4), RGBColor(0, 0, 255));
    EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 2, 2), RGBColor(255, 255, 255));
    EXPECT_EQ(TKVQLEADImageTestAccess::Backup(img).pData, drawingPixels);

    // Without a drawing there is nothing to keep.
    TKVQLEADImage empty;
    BITMAPHANDLE fourth = replacement(3, 3);
    empty.ReplaceBitmapKeepingBackup(fourth);
    EXPECT_TRUE(empty.HasBitmap());
    EXPECT_FALSE(empty.HasBackupBitmap());
}

namespace {

// Bytes the C heap holds, mapped blocks included; nothing under a sanitizer, whose allocator
// glibc does not see (its leak check stands in there).
std::optional<std::int64_t> HeapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return std::nullopt;
#else
    // uordblks counts bytes in use in the heap's arenas and hblkhd counts bytes in blocks mapped
    // on their own, so a large freed page shows up in the sum.
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<std::int64_t>(m.uordblks + m.hblkhd);
#endif
}

} // namespace

// A page read elsewhere becomes the image's: the source is left without it, the page it
// replaces is freed, the image's own backup stays, and taking from itself changes nothing.
TEST(LeadImage, TakeOverMovesThePageAndKeepsTheBackup)
{
    TKVQLEADImage img;
    MakeColourDrawing(img, 5, 4);
    ASSERT_TRUE(img.CreateBackupBitmap());
    const void *backupPixels = TKVQLEADImageTestAccess::Backup(img).pData;
    // A page large enough that the heap gives it a mapping of its own, returned when freed.
    BITMAPHANDLE &old = img.BitmapHdl();
    L_FreeBitmap(&old);
    ASSERT_EQ(L_CreateBitmap(&old, sizeof old, 4096, 4096, 24), SUCCESS);
    // Bytes of pixel data the old page held; BytesPerLine includes any row padding.
    const std::int64_t oldBytes = int64_t(old.BytesPerLine) * old.Height;

    TKVQLEADImage source;
    MakeColourDrawing(source, 7, 3);
    // Page 2 of 3, which must travel with the bitmap into the image.
    source.UpdateFileInfo("page.tif", 2, 3);
    const void *sourcePixels = source.BitmapHdl().pData;
    // Measured just around TakeOver, so the difference is what that call frees and allocates.
    const std::optional<std::int64_t> before = HeapBytesInUse();
    img.TakeOver(source);
    const std::optional<std::int64_t> after = HeapBytesInUse();

    EXPECT_FALSE(source.HasBitmap());
    ASSERT_TRUE(img.HasBitmap());
    EXPECT_EQ(img.BitmapHdl().pData, sourcePixels);
    EXPECT_EQ(img.BitmapWidth(), 7);
    EXPECT_EQ(img.FileInfo().PageNumber, 2);
    EXPECT_EQ(img.FileInfo().TotalPages, 3);
    EXPECT_EQ(img.FileName(), "page.tif");
    ASSERT_TRUE(img.HasBackupBitmap());
    EXPECT_EQ(TKVQLEADImageTestAccess::Backup(img).pData, backupPixels);
    // Skipped under a sanitizer, where no figure is available.
    if (before && after) {
        // The heap must shrink by at least the old page's bytes, with 1 MiB of slack for other
        // allocations made meanwhile.
        EXPECT_LE(*after, *before - oldBytes + 1024 * 1024) << "the page taken over from is freed";
    }

    // Taking over from itself must not free the page it would be taking.
    img.TakeOver(img);
    ASSERT_TRUE(img.HasBitmap());
    EXPECT_EQ(img.BitmapHdl().pData, sourcePixels);
    EXPECT_EQ(img.FileInfo().PageNumber, 2);
    EXPECT_EQ(TKVQLEADImageTestAccess::Backup(img).pData, backupPixels);
    // The backup is still the original drawing.
    ASSERT_TRUE(img.RestoreFromBackupBitmap());
    EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 1, 1), RGBColor(255, 0, 0));
}

TEST(LeadImage, RestoreKeepsTheDrawingWhenTheCopyFails)
{
    TKVQLEADImage img;
    MakeColourDrawing(img, 5, 4);
    ASSERT_TRUE(img.CreateBackupBitmap());
    // The quarter turn makes the drawing 4 by 5.
    ASSERT_TRUE(img.RotateBitmap(9000, 0));
    // A backup whose copy is refused (its record claims an impossible width).
    BITMAPHANDLE &backup = TKVQLEADImageTestAccess::Backup(img);
    const int width = backup.Width;
    backup.Width = -1;
    EXPECT_FALSE(img.RestoreFromBackupBitmap());
    // Put back at once so the rest of the test and the image's own cleanup see the real record.
    backup.Width = width;
    ASSERT_TRUE(img.HasBitmap());
    EXPECT_EQ(img.BitmapWidth(), 4); // still the rotated drawing
    EXPECT_EQ(img.BitmapHeight(), 5);
    // The red pixel at row 1, column 1 of the 5 by 4 drawing sits at row 1, column 2 after the
    // turn, so the rotated pixels survived the failed restore.
    EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 1, 2), RGBColor(255, 0, 0));
}

namespace {
void MakeOneBit(TKVQLEADImage &img, int w, int h)
{
    BITMAPHANDLE &b = img.BitmapHdl();
    ASSERT_EQ(L_CreateBitmap(&b, sizeof(b), w, h, 1), SUCCESS);
    // Palette index 0 is white and index 1 is black.
    b.pPalette[0] = RGBQUAD{255, 255, 255, 0};
    b.pPalette[1] = RGBQUAD{0, 0, 0, 0};
    // 0x80 sets the highest bit of each row's first byte, the first pixel, so column 0 takes index
    // 1, black.
    for (int y = 0; y < h; ++y)
        L_BitmapRow(&b, y)[0] = 0x80; // first column black
}
} // namespace

TEST(LeadImage, ChangeTo8BitByDepth)
{
    const struct {
        const char *name;
        std::function<void(TKVQLEADImage &)> make;
        // Whether the 8-bit result should be a grey bitmap: a bilevel picture becomes grey, a
        // colour one does not.
        bool grey;
    } cases[] = {
        {"1-bit", [](TKVQLEADImage &i) { MakeOneBit(i, 10, 4); }, true},
        {"24-bit", [](TKVQLEADImage &i) { MakeColourDrawing(i, 6, 3); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TKVQLEADImage img;
        c.make(img);
        // The top-left pixel before conversion, black in the 1-bit case and white in the 24-bit
        // one, must read the same afterwards.
        const COLORREF corner = L_GetPixelColor(&img.BitmapHdl(), 0, 0);
        ASSERT_TRUE(img.ChangeTo8Bit());
        EXPECT_EQ(img.BitmapBits(), 8);
        EXPECT_EQ(img.IsGrayScaleBitmap() != 0, c.grey);
        EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 0, 0), corner);
    }
    TKVQLEADImage empty;
    EXPECT_FALSE(empty.ChangeTo8Bit());
    // Without a bitmap the call fails with the same error 2 as the Bitmap getter.
    EXPECT_EQ(empty.LastError(), 2);
}

TEST(LeadImage, ProgressEventCancelsRotationAndRestoresTheCallback)
{
    TKVQLEADImage img;
    // Large enough that the rotation has work to report progress on.
    MakeColourDrawing(img, 400, 300);
    ASSERT_TRUE(img.ChangeTo8Bit());
    const std::uint8_t *pixels = img.BitmapHdl().pData;
    std::vector<int> seen;
    void *sender = nullptr;
    // The handler cancels once progress reaches 30 percent, so the rotation stops part way.
    img.OnProgress = [&](int Percent, bool &Cancel, void *Sender) {
        // Cancel arrives false on every call; the handler sets it itself.
        EXPECT_FALSE(Cancel);
        seen.push_back(Percent);
        sender = Sender;
        Cancel = Percent >= 30;
    };
    // Without EnableProgressEvent the event stays silent.
    ASSERT_TRUE(img.RotateBitmap(18000, 0));
    EXPECT_TRUE(seen.empty());
    // Read again after the half turn, so the check below compares against the buffer the cancelled
    // turn started from.
    pixels = img.BitmapHdl().pData;

    img.EnableProgressEvent = true;
    // A cancelled quarter turn fails with error 100, User Abort, and leaves the bitmap as it was:
    // still 400 wide and on the same buffer.
    EXPECT_FALSE(img.RotateBitmap(9000, 0));
    EXPECT_EQ(img.LastError(), 100);
    EXPECT_EQ(img.ErrorMsg(), "User Abort");
    EXPECT_EQ(img.BitmapWidth(), 400);
    EXPECT_EQ(img.BitmapHdl().pData, pixels);
    // The image passes itself as the sender.
    EXPECT_EQ(sender, &img);
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.back(), 30);

    // The callback that was there before is back.
    STATUSCALLBACK current = nullptr;
    void *data = nullptr;
    // Installs no callback and reports the one that was there; null means the image put back what
    // was there before, which was none.
    L_SetStatusCallBack(nullptr, nullptr, &current, &data);
    EXPECT_EQ(current, nullptr);

    seen.clear();
    img.OnProgress = [&](int Percent, bool &, void *) { seen.push_back(Percent); };
    // With no cancel, the resize runs to the end and reports 100 last.
    ASSERT_TRUE(img.Size(200, 150, SIZE_RESAMPLE));
    EXPECT_EQ(img.BitmapWidth(), 200);
    EXPECT_EQ(seen.back(), 100);
    ASSERT_TRUE(img.Sharpen(500));
    // Sharpen succeeds too, and the error is reset to -1.
    EXPECT_EQ(img.LastError(), -1);
}

// A load reports to the progress event too, which can cancel it (a document a helper
// program renders can take long).
TEST(LeadImage, ProgressEventCancelsALoadAndRestoresTheCallback)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("drawing.png");
    QImage drawing(300, 200, QImage::Format_RGB888);
    drawing.fill(Qt::white);
    ASSERT_TRUE(drawing.save(file));
    TKVQLEADImage img;
    std::vector<int> seen;
    img.OnProgress = [&](int Percent, bool &Cancel, void *) {
        seen.push_back(Percent);
        Cancel = true;
    };
    ASSERT_TRUE(img.LoadFile(file, 1)); // without EnableProgressEvent the event stays silent
    EXPECT_TRUE(seen.empty());

    img.EnableProgressEvent = true;
    // The first report cancels, so the load fails with 100 and no bitmap is kept.
    EXPECT_FALSE(img.LoadFile(file, 1));
    EXPECT_EQ(img.LastError(), 100);
    EXPECT_EQ(img.BitmapWidth(), 0);
    EXPECT_FALSE(seen.empty());
    STATUSCALLBACK current = nullptr;
    void *data = nullptr;
    L_SetStatusCallBack(nullptr, nullptr, &current, &data);
    // As with rotation, no callback is left installed.
    EXPECT_EQ(current, nullptr);
}

TEST(LeadImage, ThrowingProgressHandlerCancels)
{
    TKVQLEADImage img;
    MakeColourDrawing(img, 300, 200);
    img.EnableProgressEvent = true;
    // An exception from the handler does not escape: the rotation is cancelled as if Cancel had
    // been set.
    img.OnProgress = [](int, bool &, void *) { throw std::runtime_error("handler failed"); };
    EXPECT_FALSE(img.RotateBitmap(9000, 0));
    EXPECT_EQ(img.LastError(), 100);
    // A quarter turn would have made the bitmap 200 wide, so 300 shows it was left untouched.
    EXPECT_EQ(img.BitmapWidth(), 300);
}

TEST(LeadImage, FileNameIsUnicodeAndCutAtTheRecordLimit)
{
    TKVQLEADImage img;
    img.SetFileName(QStringLiteral("/Zeichnungen/Grundriß Ω.tif"));
    EXPECT_EQ(img.FileName(), QStringLiteral("/Zeichnungen/Grundriß Ω.tif"));

    const QString longName = QString(600, QChar(u'a'));
    img.SetFileName(longName);
    // The name is cut to MAX_FILENAME UTF-16 code units, the same units QString::size counts.
    EXPECT_EQ(img.FileName().size(), MAX_FILENAME);

    // A character outside the basic plane that would straddle the limit is left out whole.
    QString straddling = QString(MAX_FILENAME - 1, QChar(u'b')) + QString::fromUcs4(U"\U0001F600") + "x";
    // The emoji needs two code units but only one is left after MAX_FILENAME - 1 letters, so it is
    // dropped, and the x after it goes too.
    img.SetFileName(straddling);
    EXPECT_EQ(img.FileName(), QString(MAX_FILENAME - 1, QChar(u'b')));

    img.SetFileName("short");
    EXPECT_EQ(img.FileName(), "short"); // the old, longer name is cleared

    MakeColourDrawing(img, 8, 5);
    // UpdateFileInfo sets the name, page and page count, and takes the size from the bitmap, 8 by
    // 5.
    img.UpdateFileInfo(QStringLiteral("päge.pdf"), 2, 7);
    EXPECT_EQ(img.FileName(), QStringLiteral("päge.pdf"));
    EXPECT_EQ(img.InfoWidth(), 8);
    EXPECT_EQ(img.InfoHeight(), 5);
    EXPECT_EQ(img.Page(), 2);
    EXPECT_EQ(img.InfoTotalPages(), 7);
}

TEST(LeadImage, BitmapGetterGivesTheWholeImage)
{
    TKVQLEADImage img;
    MakeColourDrawing(img, 6, 4);
    ASSERT_TRUE(img.ChangeTo8Bit());
    // An 8-bit bitmap comes out as an indexed QImage whose palette gives the drawing's colours.
    const QImage q = img.Bitmap();
    EXPECT_EQ(img.LastError(), -1);
    ASSERT_EQ(q.size(), QSize(6, 4));
    EXPECT_EQ(q.format(), QImage::Format_Indexed8);
    EXPECT_EQ(q.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(q.pixel(5, 3), qRgb(0, 0, 255));
    EXPECT_EQ(q.pixel(0, 0), qRgb(255, 255, 255));
    TKVQLEADImage deep;
    MakeColourDrawing(deep, 3, 3);
    // A 24-bit bitmap converts as well; (2, 2) is its last column and row, the blue pixel.
    EXPECT_EQ(deep.Bitmap().pixel(2, 2), qRgb(0, 0, 255));
}

TEST(LeadImage, PaintDCPaintsTheWholeBitmap)
{
    TKVQLEADImage img;
    MakeColourDrawing(img, 4, 3);
    QImage canvas(8, 6, QImage::Format_RGB32);
    canvas.fill(Qt::green);
    QPainter p(&canvas);
    const RECT src{0, 0, 4, 3}, dst{0, 0, 8, 6};
    // The 4 by 3 source is stretched to 8 by 6, so each bitmap pixel covers 2 by 2 canvas pixels.
    // Canvas (7, 5) shows bitmap (3, 2), the blue corner, and canvas (2, 2) shows bitmap (1, 1),
    // the red one.
    ASSERT_TRUE(img.PaintDC(&p, src, dst, dst));
    p.end();
    EXPECT_EQ(img.LastError(), -1);
    EXPECT_EQ(canvas.pixel(7, 5), qRgb(0, 0, 255)); // last column and row of the bitmap
    EXPECT_EQ(canvas.pixel(2, 2), qRgb(255, 0, 0));
}

TEST(LeadImage, PropertiesWithAndWithoutBitmap)
{
    TKVQLEADImage img;
    img.SetBitmapXRes(150);
    // Without a bitmap the resolution setter does nothing and the getter reports 0.
    EXPECT_EQ(img.BitmapXRes(), 0);
    MakeColourDrawing(img, 2, 2);
    img.SetBitmapXRes(150);
    img.SetBitmapYRes(75);
    EXPECT_EQ(img.BitmapXRes(), 150);
    EXPECT_EQ(img.BitmapYRes(), 75);
    img.UpdateDPI(300, 400);
    EXPECT_EQ(img.BitmapXRes(), 300);
    EXPECT_EQ(img.BitmapYRes(), 400);

    img.SetDisplayMode(1096);
    // While UseGDIPlus is on, the display mode stays at its default.
    EXPECT_EQ(img.DisplayMode(), 5192);
    img.SetUseGDIPlus(false);
    img.SetDisplayMode(1096);
    EXPECT_EQ(img.DisplayMode(), 1096);
    img.SetPaintDither(8 | 1);
    EXPECT_EQ(img.PaintDither(), 9);
    // Setting the paint dither turns bit 8 of the display mode on and setting 0 turns it off,
    // leaving the other bits as they were.
    EXPECT_EQ(img.DisplayMode(), 1096 | 8);
    img.SetPaintDither(0);
    EXPECT_EQ(img.DisplayMode(), 1096 & ~8);

    img.SetViewPerspective(BOTTOM_LEFT);
    EXPECT_EQ(img.ViewPerspective(), BOTTOM_LEFT);
    img.FreeBitmap();
    EXPECT_FALSE(img.HasBitmap());
    // Freeing the bitmap resets the view perspective to 0.
    EXPECT_EQ(img.ViewPerspective(), 0);
}

TEST(LeadImage, CopyFromClipboard)
{
    QImage picture(5, 2, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 200));
    QGuiApplication::clipboard()->setImage(picture);
    TKVQLEADImage img;
    ASSERT_TRUE(img.ClipboardReady());
    ASSERT_TRUE(img.CopyFromClipboard());
    EXPECT_EQ(img.BitmapWidth(), 5);
    // A pasted picture keeps 24 bits; unlike file loads, it is not reduced to 8.
    EXPECT_EQ(img.BitmapBits(), 24);
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(img.CopyFromClipboard());
    EXPECT_FALSE(img.HasBitmap());
    // With the clipboard empty, the call fails with the negated ERROR_CLIPBOARD_EMPTY, and the
    // earlier picture is gone.
    EXPECT_EQ(img.LastError(), -ERROR_CLIPBOARD_EMPTY);
}
