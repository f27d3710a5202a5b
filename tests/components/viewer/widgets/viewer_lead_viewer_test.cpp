/*
 * Drives TKVQLEADViewer through ViewerHost, which pairs a bitmap of one size with a paint box of
 * another. The tests check zoom, fit, scrolling and resizing, the screen-to-drawing conversions,
 * painting and its cache, rotation, reload, and the viewer's fixed answers and refusals. Most
 * cases read three things after a call: the picture rectangle (the drawing area shown), the
 * destination rectangle (where that area lands in the box) and the scale in percent. The host's
 * statusChanges counter and the OnResize, OnDraw and OnResetDrawing events are counted, and these
 * counts are how a zoom that ran is told from one that was skipped.
 */
#include "viewer_test_support.h"

#include <QLocale>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;
using namespace tessary::test;

namespace {
TRect R(int l, int t, int r, int b) { return TRect{l, t, r, b}; }
} // namespace

TEST(ViewerLead, FitUsesTheSmallerRatioAndTheOneThirdRule)
{
    // Worked fit for the first case: 1000 x 500 into 400 x 300 gives ratios 0.4 and 0.6. The
    // smaller, 0.4, gives 400 x 200 at 40 %. In the third case the scale 13.2 equals 66 / 500, not
    // 133 / 1000, so the scale follows the rounded height. In the last case, 30 x 20 into 300 x
    // 300 gives ratios 10 and 15, so the scale is 1000 %.
    const struct {
        int bw, bh, pw, ph;
        double zoom; // percent, 0 for the fit
        TRect dest;
        double scale;
    } cases[] = {
        {1000, 500, 400, 300, 0, R(0, 0, 400, 200), 40},
        {500, 1000, 400, 300, 0, R(0, 0, 150, 300), 30},
        // 10 % would show 100 x 50: raised to a third of the box, 133 x Round(66.5) = 66.
        {1000, 500, 400, 300, 10, R(0, 0, 133, 66), 13.2},
        // A square picture is not raised.
        {500, 500, 400, 300, 10, R(0, 0, 50, 50), 10},
        // Small drawing, big box: the fit fills the box's shorter side.
        {30, 20, 300, 300, 0, R(0, 0, 300, 200), 1000},
    };
    for (const auto &c : cases) {
        ViewerHost h(c.bw, c.bh, c.pw, c.ph);
        if (c.zoom != 0)
            h.viewer.ZoomAt(0, 0, c.zoom);
        EXPECT_EQ(h.viewer.DestRect(), c.dest) << c.bw << "x" << c.bh << " at " << c.zoom;
        EXPECT_NEAR(h.viewer.GetScale(), c.scale, 1e-9) << c.bw << "x" << c.bh;
        EXPECT_EQ(h.viewer.GetPictureRect(), R(0, 0, c.bw, c.bh));
    }
}

TEST(ViewerLead, ConversionsRoundTripAndRoundHalvesToEven)
{
    ViewerHost h(1000, 500, 400, 300); // zoom 0.4
    EXPECT_EQ(h.viewer.XDrawingToScreen(500), 200);
    EXPECT_EQ(h.viewer.XDrawingToScreen(1.25), 0) << "0.5 rounds to 0";
    EXPECT_EQ(h.viewer.XDrawingToScreen(3.75), 2) << "1.5 rounds to 2";
    // Screen to drawing divides by 0.4 with no rounding: 200 gives 500, 100 gives 250, and the
    // point (40, 80) gives (100, 200), which GetPoint maps back.
    EXPECT_DOUBLE_EQ(h.viewer.XScreenToDrawing(200), 500);
    EXPECT_DOUBLE_EQ(h.viewer.YScreenToDrawing(100), 250);
    const TKVQRealPoint p = h.viewer.PointScreenToDrawing(QPoint(40, 80));
    EXPECT_DOUBLE_EQ(p.X, 100);
    EXPECT_DOUBLE_EQ(p.Y, 200);
    EXPECT_EQ(h.viewer.GetPoint(TFPoint{100, 200, 0}), QPoint(40, 80));
}

TEST(ViewerLead, ZoomCenterBringsThePointToTheMiddleWithinTheEdges)
{
    ViewerHost h(1000, 1000, 200, 200);
    // At 100 % the 200 x 200 box shows 200 x 200 drawing pixels, so centring on 500 shows 400 to
    // 600.
    h.viewer.ZoomCenter(500, 500, 100);
    EXPECT_EQ(h.viewer.GetPictureRect(), R(400, 400, 600, 600));
    EXPECT_EQ(h.viewer.DestRect(), R(0, 0, 200, 200));
    EXPECT_DOUBLE_EQ(h.viewer.XScreenToDrawing(100), 500);
    // Centring on (990, 20) would reach past the right and top edges, so the window is pushed back
    // inside: 800 to 1000 across and 0 to 200 down, with its centre at (900, 100).
    h.viewer.ZoomCenter(990, 20, 100);
    EXPECT_EQ(h.viewer.GetPictureRect(), R(800, 0, 1000, 200));
    EXPECT_EQ(h.viewer.GetZoomOrigin(), QPoint(800, 0));
    EXPECT_EQ(h.viewer.GetPictureRectCenter(), QPoint(900, 100));
}

TEST(ViewerLead, TheSameZoomAtTheSamePlaceChangesNothingUnlessResized)
{
    ViewerHost h(1000, 1000, 200, 200);
    h.viewer.ZoomAt(300, 300, 50);
    const int changes = h.statusChanges;
    // A difference of 0.001 % at the same point counts as the same zoom.
    h.viewer.ZoomAt(300, 300, 50.001);
    // ZoomAt still reports its size change once; the zoom itself did not run.
    EXPECT_EQ(h.statusChanges, changes + 1);
    int resized = 0;
    h.viewer.OnResize = [&](QObject *) { ++resized; };
    // Three resizes in a row, with no zoom between them, raise OnResize only once.
    for (int w : {210, 220, 230}) {
        h.viewer.resize(w, 200);
        h.viewer.layout()->activate();
    }
    EXPECT_EQ(resized, 1) << "once between two zooms";
    const int afterResize = h.statusChanges;
    h.viewer.ZoomAt(300, 300, 50);
    // Here the count grows by 2, the zoom itself plus ZoomAt's size report, against 1 when the
    // zoom was skipped.
    EXPECT_EQ(h.statusChanges, afterResize + 2) << "after a resize the same zoom runs again";
}

TEST(ViewerLead, AResizedViewerKeepsItsZoomAndTopLeftOrFitsAgain)
{
    // Worked cases: at 50 % a 400 x 300 box shows 800 x 600 drawing pixels, so from (300, 300) the
    // view reaches (1100, 900). From (1500, 1500) it would pass 2000, so the top-left becomes 2000
    // - 800 = 1200 and 2000 - 600 = 1400. Shrunk to 100 x 150, the view shows 200 x 300 pixels.
    // Fitted, 2000 x 2000 into 400 x 300 uses 0.15, so the destination is 300 x 300 at 15 %.
    const struct {
        const char *name;
        double zoom; // percent at (X, Y); 0 for the fit
        int x, y;
        QSize after;
        TRect pic;
        double scale;
    } cases[] = {
        {"grows", 50, 300, 300, {400, 300}, R(300, 300, 1100, 900), 50},
        // Near the far corner the top-left gives way: the view stays on the drawing.
        {"grows at the far corner", 50, 1500, 1500, {400, 300}, R(1200, 1400, 2000, 2000), 50},
        {"shrinks", 50, 300, 300, {100, 150}, R(300, 300, 500, 600), 50},
        {"fitted", 0, 0, 0, {400, 300}, R(0, 0, 2000, 2000), 15},
    };
    const QRgb paper = qRgb(200, 180, 230);
    for (const auto &c : cases) {
        ViewerHost h(2000, 2000, 200, 200);
        // RGBQUAD stores blue, green, red, so {230, 180, 200} shows as qRgb(200, 180, 230), the
        // paper colour. The pixel count below needs every drawn pixel to be paper, so the blank
        // bitmap must use entry 255 throughout.
        h.image.BitmapHdl().pPalette[255] = RGBQUAD{230, 180, 200, 0};
        if (c.zoom != 0)
            h.viewer.ZoomAt(c.x, c.y, c.zoom);
        // Following a resize is no zoom of the user's: only OnResize tells the owner.
        const int changes = h.statusChanges;
        int resized = 0;
        h.viewer.OnResize = [&](QObject *) { ++resized; };
        h.viewer.resize(c.after);
        h.viewer.layout()->activate();
        ASSERT_EQ(h.Box()->size(), c.after) << c.name;
        // Once between two zooms: the fitted viewer was resized when it was set up already.
        EXPECT_EQ(resized, c.zoom != 0 ? 1 : 0) << c.name;
        EXPECT_EQ(h.statusChanges, changes) << c.name;
        EXPECT_EQ(h.viewer.GetPictureRect(), c.pic) << c.name;
        EXPECT_NEAR(h.viewer.GetScale(), c.scale, 1e-9) << c.name;
        // The drawing covers exactly its destination: no part of the box is left empty
        // while there is more drawing to show.
        h.Box()->PaintNow();
        const QImage &img = h.Box()->Buffer();
        const QRect dest = h.viewer.DestRect().ToQRect();
        EXPECT_EQ(dest.size(), c.zoom != 0 ? c.after : QSize(300, 300)) << c.name;
        // Counts each pixel where being paper and lying inside the destination disagree: paper
        // outside it, or any other colour inside it.
        int wrong = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                wrong += (img.pixel(x, y) == paper) != dest.contains(x, y);
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// The 60 sizes are 400 + i x 37 mod 300 by 300 + i x 53 mod 200, so widths run over 400 to 699 and
// heights over 300 to 499; for example, i = 1 gives 437 x 353.
TEST(ViewerLead, ManyResizesLeaveTheZoomWhereTheUserPutIt)
{
    // Dragging a window's edge resizes the viewer many times: back at its first size, the
    // view is the one the user zoomed to, not one that crept a little with every resize.
    for (double zoom : {250.0, 137.0, 73.0}) {
        ViewerHost h(3000, 2000, 400, 300);
        h.viewer.ZoomAt(300, 300, zoom);
        const double scale = h.viewer.GetScale();
        const TRect pic = h.viewer.GetPictureRect();
        for (int i = 1; i <= 60; ++i) {
            h.viewer.resize(400 + (i * 37) % 300, 300 + (i * 53) % 200);
            h.viewer.layout()->activate();
            // While the size changes, rounding may move the scale, but only within 1 % of the
            // zoom.
            EXPECT_NEAR(h.viewer.GetScale(), zoom, zoom * 0.01) << zoom << ", resize " << i;
        }
        h.viewer.resize(400, 300);
        h.viewer.layout()->activate();
        // Back at 400 x 300, the scale and the picture rectangle must be exactly the ones from
        // before the resizes.
        EXPECT_DOUBLE_EQ(h.viewer.GetScale(), scale) << zoom;
        EXPECT_EQ(h.viewer.GetPictureRect(), pic) << zoom;
    }
}

TEST(ViewerLead, ScrollBarsUseTheClassicRangeArithmetic)
{
    ViewerHost h(1000, 1000, 200, 200);
    QScrollBar *hb = h.viewer.ScrollBarH();
    EXPECT_FALSE(hb->isEnabled());
    EXPECT_EQ(hb->pageStep(), 1000);
    // Qt's maximum is the classic maximum minus the page plus one, so a page as large as the whole
    // range leaves 1.
    EXPECT_EQ(hb->maximum(), 1) << "classic maximum 1000, page 1000";
    h.viewer.ZoomCenter(500, 500, 100);
    // Classic: maximum 1000, large change = page = Round(200 x 0.8) = 160, small 16,
    // position = centre 500 - 80.
    EXPECT_TRUE(hb->isEnabled());
    EXPECT_EQ(hb->pageStep(), 160);
    EXPECT_EQ(hb->singleStep(), 16);
    EXPECT_EQ(hb->maximum(), 1000 - 160 + 1);
    EXPECT_EQ(hb->value(), 420);
    // Moving the bar moves the view: the centre becomes position + page div 2.
    hb->setValue(100);
    // setValue(100) makes the centre 100 + 80 = 180, so at 100 % the 200-wide window spans 80 to
    // 280 across; the vertical position is untouched.
    EXPECT_EQ(h.viewer.GetPictureRect(), R(80, 400, 280, 600));
}

TEST(ViewerLead, ScrollBarsWhileTheWholePictureIsShown)
{
    ViewerHost h(1000, 500, 400, 300);
    h.viewer.ZoomAt(0, 0, 10); // dest 133 x 66
    QScrollBar *hb = h.viewer.ScrollBarH();
    // Here the range is the 400-pixel box: page Round(133 x 0.8) = 106, and position 133 div 2
    // minus 106 div 2, that is 66 - 53.
    EXPECT_EQ(hb->pageStep(), 106);
    EXPECT_EQ(hb->maximum(), 400 - 106 + 1);
    EXPECT_EQ(hb->value(), 66 - 53);
    EXPECT_TRUE(hb->isEnabled());
}

TEST(ViewerLead, ZoomZeroOrMinusOneFitsThroughEveryEntryPoint)
{
    const std::function<void(TKVQLEADViewer &, double)> entries[] = {
        [](TKVQLEADViewer &v, double z) { v.ZoomAt(100, 100, z); },
        [](TKVQLEADViewer &v, double z) { v.ZoomAtScreen(50, 50, z); },
        [](TKVQLEADViewer &v, double z) { v.ZoomCenter(100, 100, z); },
        [](TKVQLEADViewer &v, double z) { v.ZoomCenterScreen(50, 50, z); },
        [](TKVQLEADViewer &v, double z) { v.ZoomAtMouse(50, 50, z); },
    };
    for (double z : {0.0, -1.0}) {
        int i = 0;
        for (const auto &entry : entries) {
            ViewerHost h(800, 600, 200, 150);
            const double fit = h.viewer.GetScale();
            // The view is zoomed away from the fit first, so an entry point that skipped the fit
            // would leave the scale at 300 % and fail.
            h.viewer.ZoomCenter(400, 300, 300);
            ASSERT_NE(h.viewer.GetScale(), fit);
            entry(h.viewer, z);
            EXPECT_DOUBLE_EQ(h.viewer.GetScale(), fit) << "entry " << i << " zoom " << z;
            EXPECT_EQ(h.viewer.GetPictureRect(), R(0, 0, 800, 600)) << "entry " << i;
            ++i;
        }
    }
}

TEST(ViewerLead, NoZoomMakesThePictureNarrowerThanAPixel)
{
    for (auto [bw, bh] : {std::pair{800, 600}, std::pair{500, 500}, std::pair{3000, 20}}) {
        // Tiny and huge zooms, including on a 3000 x 20 strip whose fit is already thin, must
        // still leave at least one pixel each way and a finite, positive scale.
        for (double z : {1e-9, 1e-3, 0.01, 1e6, 1e12}) {
            ViewerHost h(bw, bh, 200, 150);
            h.viewer.ZoomAtScreen(10, 10, z);
            EXPECT_GE(h.viewer.DestRect().Width(), 1) << bw << " " << z;
            EXPECT_GE(h.viewer.DestRect().Height(), 1) << bw << " " << z;
            EXPECT_GE(h.viewer.GetPictureRect().Width(), 1) << bw << " " << z;
            EXPECT_GE(h.viewer.GetPictureRect().Height(), 1) << bw << " " << z;
            EXPECT_GT(h.viewer.GetScale(), 0) << bw << " " << z;
            EXPECT_TRUE(std::isfinite(h.viewer.XScreenToDrawing(100)));
            // The wheel from there never reaches zoom 0 either.
            for (int i = 0; i < 30; ++i)
                h.viewer.WheelDown(QPoint(20, 20));
            EXPECT_GT(h.viewer.GetScale(), 0);
            EXPECT_GE(h.viewer.DestRect().Width(), 1);
        }
    }
}

TEST(ViewerLead, AZeroSizedPaintBoxPaintsNothing)
{
    TKVQLEADImage image;
    MakeBitmap(image, 100, 100);
    TKVQLEADViewer viewer;
    viewer.SetLEADImage(&image);
    int draws = 0;
    viewer.OnDraw = [&](QObject *) { ++draws; };
    // With a 0 x 0 box there is nothing to fit into. The scale stays 0, a conversion returns 0
    // instead of dividing by it, and no zoom or paint raises OnDraw.
    viewer.PaintBox()->resize(0, 0);
    viewer.RestoreToFullSize();
    viewer.ZoomAt(10, 10, 200);
    viewer.ZoomCenterScreen(0, 0, 200);
    viewer.PaintBox()->Invalidate();
    viewer.PaintBox()->PaintNow();
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(viewer.GetScale(), 0);
    EXPECT_EQ(viewer.XScreenToDrawing(5), 0);
}

TEST(ViewerLead, DrawingInfoInTheUsersNumberFormat)
{
    ViewerHost h(600, 300, 200, 200);
    // Rotation is in hundredths of a degree: 9000 reads 90.00 and -12345 reads -123,45 under the
    // German locale. Width(in) is 600 / 300 = 2.00.
    h.viewer.SetRotation(9000);
    EXPECT_EQ(h.viewer.GetDrawingInfo(),
              "Rotation: 90.00\nWidth(pixels): 600\nHeight(pixels): 300\nWidth(in): 2.00\n"
              "Height(in): 1.00\nBitsPerPixel: 8\nDpi(H): 300\nDpi(V): 300");
    // The default locale is saved and restored so that the German one does not leak into other
    // tests.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    h.viewer.SetRotation(-12345);
    // With both dpi values at 0, the inch lines are left out of the text.
    h.viewer.SetDpiX(0);
    h.viewer.SetDpiY(0);
    EXPECT_EQ(h.viewer.GetDrawingInfo(),
              "Rotation: -123,45\nWidth(pixels): 600\nHeight(pixels): 300\nBitsPerPixel: 8\n"
              "Dpi(H): 0\nDpi(V): 0");
    QLocale::setDefault(old);
}

TEST(ViewerLead, RotationRunsBehindTheBusyDialog)
{
    ViewerHost h(600, 300, 200, 200);
    int sizeChanges = 0;
    h.viewer.OnStatusChange = [&](QObject *) { ++sizeChanges; };
    // A quarter turn swaps the sizes to 300 x 600 and raises exactly one status change. Afterwards
    // the image's progress hooks are off again.
    h.viewer.doRotate(9000, 0);
    EXPECT_EQ(h.viewer.GetRotation(), 9000);
    EXPECT_EQ(h.viewer.GetSizeX(), 300);
    EXPECT_EQ(h.viewer.GetSizeY(), 600);
    EXPECT_EQ(h.viewer.BusyDialog(), nullptr) << "the busy dialog lives only during the rotation";
    EXPECT_EQ(sizeChanges, 1);
    EXPECT_FALSE(h.image.EnableProgressEvent);
    EXPECT_FALSE(h.image.OnProgress);
}

TEST(ViewerLead, AFailedRotationLeavesTheRotationAsItWas)
{
    ViewerHost h(600, 300, 200, 200);
    h.viewer.SetRotation(500);
    // Without a bitmap the rotation fails.
    h.image.FreeBitmap();
    h.viewer.doRotate(9000, 0);
    EXPECT_EQ(h.viewer.GetRotation(), 500);
    EXPECT_NE(h.image.LastError(), -1) << "the image keeps the failure's code";
}

TEST(ViewerLead, TheViewersOwnErrorsAndConstants)
{
    ViewerHost h(60, 30, 200, 200);
    QString text;
    const struct {
        const char *name;
        std::function<void()> call;
        const char *message;
    } refusals[] = {
        {"SetFileName", [&] { h.viewer.SetFileName("x"); }, "Should not do this"},
        {"SetPages", [&] { h.viewer.SetPages(2); }, "Should not do this"},
        {"SetPageNo", [&] { h.viewer.SetPageNo(2); }, "Should not do this"},
        {"SetScale", [&] { h.viewer.SetScale(5); }, "Function not yet imlimented"},
        {"Error", [&] { h.viewer.Error(text); }, "Function not yet imlimented"},
    };
    // Each call must throw eLEADViewerException with exactly the listed text; a call that throws
    // nothing keeps the placeholder text and fails.
    for (const auto &r : refusals) {
        std::string message = "(nothing thrown)";
        try {
            r.call();
        } catch (const eLEADViewerException &e) {
            message = e.what();
        }
        EXPECT_EQ(message, r.message) << r.name;
    }
    EXPECT_FALSE(h.viewer.GetSupportsZoomRectangle());
    EXPECT_EQ(h.viewer.GetPaletteSize(), 8);
    EXPECT_EQ(h.viewer.GetViewBufferID(), 1000);
}

TEST(ViewerLead, PaintInhibitRepaintsOnceWhenSwitchedOff)
{
    ViewerHost h(100, 100, 200, 200);
    int draws = 0;
    h.viewer.OnDraw = [&](QObject *) { ++draws; };
    h.Box()->PaintNow();
    // Inhibit is set twice and a zoom happens while it is on. Switching it off still gives one
    // draw, and the second paint after that draws nothing.
    h.viewer.SetPaintInhibit(true);
    h.viewer.SetPaintInhibit(true);
    h.viewer.ZoomAt(10, 10, 300);
    h.Box()->PaintNow();
    const int before = draws;
    h.viewer.SetPaintInhibit(false);
    h.Box()->PaintNow();
    h.Box()->PaintNow();
    EXPECT_EQ(draws, before + 1);
}

TEST(ViewerLead, AOnePixelLineStaysDarkAtFitToWindow)
{
    ViewerHost h(2000, 2000, 300, 300);
    // A one-pixel column at x = 1001 of a 2000 x 2000 drawing, shown at 0.15 in 300 x 300, must
    // stay dark on every screen row, at its mapped column or the one to its left.
    for (int y = 0; y < 2000; ++y)
        Ink(h.image, 1001, y);
    h.viewer.DrawingChanged();
    h.Box()->PaintNow();
    const QImage &img = h.Box()->Buffer();
    const int x = h.viewer.XDrawingToScreen(1001);
    for (int y = 0; y < 300; ++y)
        ASSERT_TRUE(qGray(img.pixel(x, y)) < 64 || qGray(img.pixel(x - 1, y)) < 64) << "row " << y;
    EXPECT_EQ(img.pixel(20, 20), qRgb(255, 255, 255));
    // The cache must stay under 2000 x 2000 bytes, one byte per drawing pixel.
    EXPECT_LT(h.viewer.CacheBytes(), std::size_t(2000) * 2000);
}

TEST(ViewerLead, ReloadAsksTheOwnerAndFitsWhenItSaysSo)
{
    ViewerHost h(800, 600, 200, 150);
    h.viewer.ReloadDrawing(); // without the event: nothing
    h.viewer.ZoomCenter(400, 300, 200);
    bool answer = false;
    int asked = 0;
    h.viewer.OnResetDrawing = [&](bool &result, QObject *) {
        ++asked;
        EXPECT_TRUE(QGuiApplication::overrideCursor()) << "the hourglass shows meanwhile";
        result = answer;
    };
    h.viewer.ReloadDrawing();
    EXPECT_EQ(asked, 1);
    EXPECT_NE(h.viewer.GetPictureRect(), R(0, 0, 800, 600)) << "not asked to fit";
    answer = true;
    // The rotation is moved first, so the check after the reset shows that a fitting reset also
    // puts the rotation back to 0 and removes the override cursor.
    h.viewer.SetRotation(700);
    h.viewer.ResetDrawing();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(h.viewer.GetPictureRect(), R(0, 0, 800, 600));
    EXPECT_EQ(h.viewer.GetRotation(), 0);
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}

TEST(ViewerLead, ARepaintShowsPaletteChangesAndPixelChangesAfterDrawingChanged)
{
    ViewerHost h(100, 100, 100, 100); // one to one
    h.Box()->PaintNow();
    EXPECT_EQ(h.Box()->Buffer().pixel(10, 10), qRgb(255, 255, 255));
    // New colours, as the comparison writes them into the palette.
    h.image.BitmapHdl().pPalette[255] = RGBQUAD{0, 200, 0, 0};
    h.viewer.Invalidate();
    h.Box()->PaintNow();
    EXPECT_EQ(h.Box()->Buffer().pixel(10, 10), qRgb(0, 200, 0));
    // Pixels written in place are shown once the owner says so.
    Ink(h.image, 10, 10);
    h.viewer.DrawingChanged();
    h.Box()->PaintNow();
    EXPECT_EQ(h.Box()->Buffer().pixel(10, 10), qRgb(0, 0, 0));
    // The neighbouring pixel keeps the green, so only the written pixel changed.
    EXPECT_EQ(h.Box()->Buffer().pixel(11, 10), qRgb(0, 200, 0));
}
