// Saving at 24 bits: PNG, TIFF and PDF keep every colour; failures keep the old file.
#include "tests/support/file_fixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;
using namespace fixtures;

namespace {

// An 8-bit palette bitmap of many colours, like a comparison result with its marks.
void MakePaletteBitmap(BITMAPHANDLE *b, int w, int h)
{
    ASSERT_EQ(L_CreateBitmap(b, sizeof(BITMAPHANDLE), w, h, 8), SUCCESS);
    // RGBQUAD holds blue, green, red and reserved, in that order. The byte casts wrap, so i = 10
    // gives blue 114 (370 - 256), green 245 and red 110.
    for (int i = 0; i < 256; ++i)
        b->pPalette[i] = RGBQUAD{static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i),
                                 static_cast<std::uint8_t>(i * 11), 0};
    b->pPalette[254] = RGBQUAD{0, 0x80, 0, 0}; // green
    b->pPalette[255] = RGBQUAD{0, 0, 0xFF, 0}; // red
    // nColors of 256 declares the whole palette in use.
    b->nColors = 256;
    b->XResolution = b->YResolution = 150;
    // Each pixel's index is (31x + 17y) & 255, so pixel (1, 1) gets 48.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            L_BitmapRow(b, y)[x] = static_cast<std::uint8_t>((x * 31 + y * 17) & 255);
}

// Bytes 3x, 5y and x ^ y at each pixel stay below 256 on a 67 x 43 page (at most 198, 210 and
// 127), so no value wraps.
void MakeTrueColourBitmap(BITMAPHANDLE *b, int w, int h)
{
    ASSERT_EQ(L_CreateBitmap(b, sizeof(BITMAPHANDLE), w, h, 24), SUCCESS);
    b->XResolution = 96;
    b->YResolution = 96;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t *p = L_BitmapRow(b, y) + x * 3;
            p[0] = static_cast<std::uint8_t>(x * 3);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>(x ^ y);
        }
}

// Every format is asked for 24 bits whatever the bitmap's own depth. The layer's default options
// are filled in before the call.
L_INT Save(const QString &path, BITMAPHANDLE *b, L_INT format)
{
    SAVEFILEOPTION o{};
    L_GetDefaultSaveFileOption(&o, sizeof(o));
    const std::u16string name = U16(path);
    return L_SaveFile(name.c_str(), b, format, 24, 0, 1, &o);
}

// Palette and true-colour pages go out to PNG, TIFF and PDF at 24 bits. Each must read back with
// the same size, resolution and every pixel.
TEST(FileSave, RoundTripKeepsEveryColour)
{
    QTemporaryDir dir;
    const struct {
        const char *file;
        L_INT format;
        bool palette;
    } cases[] = {
        {"result.png", FILE_PNG, true},  {"result.tif", FILE_TIF, true},  {"result.pdf", FILE_PDF, true},
        {"colour.png", FILE_PNG, false}, {"colour.tif", FILE_TIF, false}, {"colour.pdf", FILE_PDF, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        BITMAPHANDLE src{};
        if (c.palette)
            MakePaletteBitmap(&src, 67, 43);
        else
            MakeTrueColourBitmap(&src, 67, 43);
        const QString path = dir.filePath(c.file);
        ASSERT_EQ(Save(path, &src, c.format), SUCCESS);
        FILEINFO info{};
        BITMAPHANDLE back{};
        // The PDF page is rendered back at the bitmap's own resolution: one pixel per pixel.
        ASSERT_EQ(Load(path, 24, &back, 1, &info, src.XResolution), SUCCESS);
        // Only the PDF file may report the PDF format; the PNG and TIFF files must not.
        EXPECT_EQ(info.Format == FILE_PDF, c.format == FILE_PDF);
        ASSERT_EQ(back.Width, src.Width);
        ASSERT_EQ(back.Height, src.Height);
        EXPECT_EQ(back.XResolution, src.XResolution);
        EXPECT_EQ(DifferingPixels(back, src), 0);
        L_FreeBitmap(&back);
        L_FreeBitmap(&src);
    }
}

// Unsupported formats are refused, and a save cancelled at 40 % leaves the old file as it was, in
// each of the three formats.
TEST(FileSave, RefusalsAndFailuresKeepTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.png");
    WriteBytes(path, "old contents");
    BITMAPHANDLE b{};
    MakePaletteBitmap(&b, 300, 600);

    // FILE_CMP is refused without even creating the target name.
    EXPECT_EQ(Save(dir.filePath("result.cmp"), &b, FILE_CMP), ERROR_FORMAT_UNSUPPORTED);
    EXPECT_FALSE(QFile::exists(dir.filePath("result.cmp")));
    EXPECT_EQ(Save(dir.filePath("result.jpg"), &b, FILE_JPEG), ERROR_FORMAT_UNSUPPORTED);

    auto cancel = [](L_INT percent, void *) -> L_INT { return percent >= 40 ? ERROR_USER_ABORT : SUCCESS; };
    L_SetStatusCallBack(cancel, nullptr, nullptr, nullptr);
    for (L_INT format : {FILE_PNG, FILE_TIF, FILE_PDF})
        EXPECT_EQ(Save(path, &b, format), ERROR_USER_ABORT) << format;
    L_SetStatusCallBack(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ReadBytes(path), QByteArray("old contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left behind

    // A path under a folder that does not exist fails with the write code.
    EXPECT_EQ(Save(dir.filePath("no-such-folder/x.png"), &b, FILE_PNG), ERROR_FILE_WRITE);
    L_FreeBitmap(&b);
    // After the free b has no pixels, so saving it is refused and the file from before stays.
    EXPECT_EQ(Save(path, &b, FILE_PNG), ERROR_NO_BITMAP);
    EXPECT_EQ(ReadBytes(path), QByteArray("old contents"));
}

// The PDF keeps the page's size in inches, taken from the bitmap's resolution, so reading it at
// another resolution changes the pixel size: 2 inches at 200 dpi is 400 pixels.
TEST(FileSave, PdfPageSizeFollowsTheResolution)
{
    QTemporaryDir dir;
    BITMAPHANDLE b{};
    MakePaletteBitmap(&b, 300, 150); // 2 x 1 inches at 150 dpi
    const QString path = dir.filePath("page.pdf");
    ASSERT_EQ(Save(path, &b, FILE_PDF), SUCCESS);
    FILEINFO info{};
    ASSERT_EQ(Info(path, &info), SUCCESS);
    EXPECT_EQ(info.Width, 400); // at the default 200 dpi
    EXPECT_EQ(info.Height, 200);
    EXPECT_EQ(info.TotalPages, 1);
    L_FreeBitmap(&b);
}

} // namespace
