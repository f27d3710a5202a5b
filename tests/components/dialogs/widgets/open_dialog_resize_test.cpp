/*
 * Tests how the dialog resizes its raster buffer. MakeBitmap puts a striped grey bitmap into the
 * dialog's image, and Resize runs ResizeTIF and records the multiplier with the size and
 * resolution that result. The cases cover a kept multiplier of 1, an automatic one (negative) and
 * given ones. Other tests check the busy window's text and a cancel made while the resize runs.
 */
#include "components/dialogs/busy_dialog.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/services/scripted_message_service.h"

#include <QTimer>
#include <cstring>
#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Puts a grey 8-bit bitmap of the given size and resolution into the dialog's image.
void MakeBitmap(TdlgShellOpenAdv &dlg, int width, int height, int dpi)
{
    // Taken by reference, so the bitmap created below lands in the dialog's own image.
    BITMAPHANDLE &b = dlg.LeadImage().BitmapHdl();
    dlg.LeadImage().FreeBitmap();
    ASSERT_EQ(L_CreateBitmap(&b, sizeof(BITMAPHANDLE), width, height, 8), SUCCESS);
    b.XResolution = b.YResolution = dpi;
    // Palette index i is grey level i, so 0 is black and 255 white.
    for (int i = 0; i < 256; ++i)
        b.pPalette[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    // Rows 0, 10, 20 and so on are black and the rest white, filled across BytesPerLine including
    // any row padding.
    for (int y = 0; y < height; ++y)
        std::memset(L_BitmapRow(&b, y), (y % 10) ? 255 : 0, static_cast<std::size_t>(b.BytesPerLine));
}

struct Outcome {
    double multiplier;
    int width, height, xRes;
};

Outcome Resize(TdlgShellOpenAdv &dlg, double multiplier)
{
    // ResizeTIF writes the multiplier it used back through its argument, so a given -1 comes back
    // as, say, 0.9.
    dlg.ResizeTIF(multiplier);
    const TKVQLEADImage &img = dlg.LeadImage();
    return {multiplier, img.BitmapWidth(), img.BitmapHeight(), img.BitmapXRes()};
}

} // namespace

TEST(OpenDialogResize, MultipliersGivenAndAutomatic)
{
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    const struct {
        int width, height, dpi;
        double given;
        Outcome expected;
    } cases[] = {
        {20000, 100, 300, 1.0, {1.0, 20000, 100, 300}},     // keep: nothing happens
        {8499, 8499, 300, -1.0, {1.0, 8499, 8499, 300}},     // automatic, small enough
        {8500, 8500, 150, -1.0, {0.9, 7650, 7650, 135}},
        {12000, 9000, 300, -1.0, {200.0 / 300.0, 8000, 6000, 200}},
        {1000, 800, 300, 0.5, {0.5, 500, 400, 150}},         // given: no cap
        {10, 10, 300, 1.02, {1.02, 10, 10, 300}},            // same size: resolutions stay
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " with " << c.given);
        TdlgShellOpenAdv dlg;
        MakeBitmap(dlg, c.width, c.height, c.dpi);
        const Outcome o = Resize(dlg, c.given);
        EXPECT_DOUBLE_EQ(o.multiplier, c.expected.multiplier);
        EXPECT_EQ(o.width, c.expected.width);
        EXPECT_EQ(o.height, c.expected.height);
        EXPECT_EQ(o.xRes, c.expected.xRes);
        // X and Y resolution scale together: 12000 x 9000 at 300 dpi with 200/300 gives 8000 x
        // 6000 at 200 dpi each way.
        EXPECT_EQ(dlg.LeadImage().BitmapYRes(), c.expected.xRes);
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(OpenDialogResize, TheBusyDialogNamesBothSizes)
{
    TdlgShellOpenAdv dlg;
    MakeBitmap(dlg, 12000, 9000, 300);
    double m = -1.0;
    dlg.ResizeTIF(m);
    EXPECT_EQ(dlg.BusyDialog()->DialogCaption(), "Resizing Image");
    EXPECT_EQ(dlg.BusyDialog()->StatusMessage(), "Resizing image from 12000 X 9000\n to 8000 X 6000.");
    EXPECT_EQ(dlg.BusyDialog()->ProgressMax(), 100);
}

TEST(OpenDialogResize, ACancelledResizeKeepsSizeAndResolutionsAndReturnsOne)
{
    TdlgShellOpenAdv dlg;
    dlg.SetShowResizeCancel(true);
    MakeBitmap(dlg, 9000, 9000, 300);
    // The user presses Cancel as soon as the busy window handles events.
    QTimer::singleShot(0, &dlg, [&] { dlg.BusyDialog()->SetCancelled(true); });
    const Outcome o = Resize(dlg, -1.0);
    EXPECT_TRUE(dlg.ResizeCancelled());
    EXPECT_EQ(o.multiplier, 1.0);
    EXPECT_EQ(o.width, 9000);
    EXPECT_EQ(o.xRes, 300);
}
