/*
 * Tests the pan and magnifier window components and their forms, both alone and attached to a test
 * viewer host. A pan form paints the drawing through an owner callback and reports the centre of a
 * dragged rectangle through OnPan. The components create their form when first made visible, reuse
 * it afterwards, and forget it when the component is destroyed or the window manager closes it.
 * The checks cover form layout and proportions, staying on screen, mapping between drawing and
 * paint-box coordinates, the not-xor rectangle, the magnifier's source and destination rectangles,
 * and zoom kept in an INI file.
 */
#include "components/viewer/kvq_magnifier_window.h"
#include "components/viewer/kvq_pan_window.h"
#include "platform/stores/ini_file.h"
#include "viewer_test_support.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace tessary;

namespace {

// Only the destination is filled, so any non-white pixel in a paint box was drawn over the
// drawing, such as the pan rectangle.
const TKVQMagPanPaintEvent PaintWhite = [](QPainter *dc, const TRect &, const TRect &Dest, QObject *) {
    dc->fillRect(Dest.ToQRect(), Qt::white);
};

// A 400 x 300 viewer with a pan window over a white drawing and a magnifier.
struct ViewerWithWindows {
    // The first two arguments are the drawing size, which the windows later read back as (0, 0,
    // 400, 300).
    test::ViewerHost host{400, 300, 200, 150};
    TKVQLPan pan;
    TKVQLMag mag;
    ViewerWithWindows()
    {
        pan.SetOnPaintDrawing(PaintWhite);
        // A do-nothing OnPan is still needed, because opening a pan window without one throws
        // eKVQMissingEvent.
        pan.SetOnPan([](QPoint, QObject *) {});
        host.viewer.SetPanWindow(&pan);
        host.viewer.SetMagWindow(&mag);
    }
};

// A pan form shown with a 295 x 295 paint box over a 1000 x 1000 drawing.
struct PanForm {
    TfrmLPan form;
    PanForm()
    {
        form.OnPaintDrawing = PaintWhite;
        // The drawing rect is set before show, and Invalidate plus PaintNow then fill the paint
        // box's buffer so Pixel reads painted pixels.
        form.setDrawingRect(TRect{0, 0, 1000, 1000});
        form.show();
        QApplication::processEvents();
        form.PaintBox1->Invalidate();
        form.PaintBox1->PaintNow();
    }
    // The alpha byte is masked off so results compare with plain 0xRRGGBB values.
    QRgb Pixel(int X, int Y) const { return form.PaintBox1->Buffer().pixel(X, Y) & 0xFFFFFF; }
};

} // namespace

TEST(MagPanBase, TrackBarTicksFollowPanelWidth)
{
    struct Case {
        int width, frequency;
    } cases[] = {{239, 10}, {240, 5}, {182, 10}, {400, 5}};
    for (const Case &c : cases) {
        TfrmMagPan_Base form;
        form.resize(c.width, 150);
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.Panel1->width(), c.width);
        EXPECT_EQ(form.TrackBarFrequency(), c.frequency) << c.width;
        // The track bar starts 16 pixels right of the label and ends 8 pixels before the panel's
        // right edge.
        EXPECT_EQ(form.TrackBar1->x(), form.Label1->width() + 16);
        EXPECT_EQ(form.TrackBar1->x() + form.TrackBar1->width(), c.width - 8);
    }
}

TEST(MagPanBase, HidingAClosedWindowDoesNothing)
{
    TKVQLMag mag;
    // Hiding a magnifier that was never opened creates no form and does not count as having been
    // shown.
    mag.SetVisible(false);
    EXPECT_FALSE(mag.Visible());
    EXPECT_EQ(mag.PanWindow(), nullptr);
    EXPECT_FALSE(mag.HaveShown());
}

TEST(MagPanPan, OpeningWithoutItsEventsRaisesAndMakesNoWindow)
{
    struct Case {
        bool paint, pan;
        const char *message;
    } cases[] = {{false, false, "OnPaintDrawing not assigned"},
                 {false, true, "OnPaintDrawing not assigned"},
                 {true, false, "OnPan not assigned"}};
    for (const Case &c : cases) {
        TKVQLPan pan;
        if (c.paint)
            pan.SetOnPaintDrawing(PaintWhite);
        if (c.pan)
            pan.SetOnPan([](QPoint, QObject *) {});
        try {
            pan.SetVisible(true);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const eKVQMissingEvent &e) {
            // The message must name the missing event, and after the throw the window must not
            // count as visible.
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(pan.Visible());
    }
}

TEST(MagPanPan, OpeningTwiceKeepsOneForm)
{
    TKVQLPan pan;
    pan.SetOnPaintDrawing(PaintWhite);
    pan.SetOnPan([](QPoint, QObject *) {});
    pan.SetVisible(true);
    TfrmMagPan_Base *first = pan.PanWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(pan.HaveShown());
    // A second open must reuse the existing form rather than build another.
    pan.SetVisible(true);
    EXPECT_EQ(pan.PanWindow(), first);
    pan.SetVisible(false);
    EXPECT_FALSE(pan.Visible());
}

TEST(MagPanPan, AVeryLongDrawingKeepsTheWindowOnTheScreen)
{
    // Fitted to the drawing alone, the first window would be 1125 pixels high and the
    // second 2100 wide; the screen is 800 x 600.
    const struct {
        QSize placement, drawing;
    } cases[] = {{QSize(550, 300), QSize(1000, 2000)}, {QSize(300, 550), QSize(4000, 1000)}};
    for (const auto &c : cases) {
        TfrmLPan form;
        form.resize(c.placement);
        form.show();
        QApplication::processEvents();
        // The drawing is set after show, so the resize happens while the form is on screen and
        // must fit the available geometry.
        form.setDrawingRect(TRect{0, 0, c.drawing.width(), c.drawing.height()});
        const QRect area = form.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(form.frameGeometry())) << c.drawing.width() << "x" << c.drawing.height();
        const QSize box = form.ContentSize();
        EXPECT_EQ(form.PaintBox1->size(), box);
        // Example: a 1000 x 2000 drawing needs a box whose width over height is within 0.02 of
        // 0.5.
        EXPECT_NEAR(double(box.width()) / box.height(), double(c.drawing.width()) / c.drawing.height(), 0.02);
        // The drawing maps onto its area in the box, far corner to far corner.
        const QRect drawn = form.DrawingArea();
        EXPECT_TRUE(QRect(QPoint(0, 0), box).contains(drawn));
        EXPECT_EQ(QPoint(form.XToBox(0), form.YToBox(0)), drawn.topLeft());
        // QRect's bottomRight is inclusive, so the drawing's far edge maps one pixel past it.
        EXPECT_EQ(QPoint(form.XToBox(c.drawing.width()), form.YToBox(c.drawing.height())),
                  drawn.bottomRight() + QPoint(1, 1));
    }
}

TEST(MagPanPan, PaintBoxTakesTheDrawingsProportions)
{
    struct Case {
        int boxW, boxH, drawW, drawH, growW, growH;
    } cases[] = {
        {295, 170, 1000, 1000, 0, 125}, {170, 295, 1000, 1000, 125, 0}, {295, 170, 2000, 1000, 45, 0}};
    for (const Case &c : cases) {
        TfrmLPan form;
        // ContentSize is asserted to be boxW x boxH, so the form's other 25 pixels of height lie
        // outside the paint box.
        form.resize(c.boxW, c.boxH + 25);
        ASSERT_EQ(form.ContentSize(), QSize(c.boxW, c.boxH));
        const QSize before = form.size();
        form.setDrawingRect(TRect{0, 0, c.drawW, c.drawH});
        // Example: a 295 x 170 box over a 1000 x 1000 drawing grows 125 in height to 295 square.
        // Over 2000 x 1000 it grows 45 in width to 340, twice 170.
        EXPECT_EQ(form.width() - before.width(), c.growW) << c.boxW << "x" << c.boxH;
        EXPECT_EQ(form.height() - before.height(), c.growH) << c.boxW << "x" << c.boxH;
        EXPECT_EQ(form.PaintBox1->size(), form.ContentSize());
        EXPECT_FALSE(form.RectShown());
        // Scale is box height over drawing height; for the first case that is 295 / 1000 = 0.295.
        EXPECT_DOUBLE_EQ(form.Scale(), double(form.ContentSize().height()) / c.drawH);
    }
}

TEST(MagPanViewer, DraggingToTheFarCornerReachesItAtEveryShape)
{
    // The window cannot always take the drawing's shape (the screen is 800 x 600 and the
    // form has a minimum size): the drawing keeps its proportions inside the box anyway.
    const struct {
        const char *name;
        int w, h;
        double zoom;
    } cases[] = {{"wide", 30000, 1000, 100},
                 {"tall", 1000, 8000, 100},
                 {"square", 1000, 1000, 100},
                 {"tiny", 20, 10, 2000},
                 // The view is wider than the drawing: its rectangle covers the drawing's width.
                 {"narrower than the view", 100, 8000, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::ViewerHost host(c.w, c.h, 200, 150);
        TKVQLPan pan;
        pan.SetOnPaintDrawing(PaintWhite);
        // Recentring the viewer at the reported point with its current scale makes the view follow
        // the drag.
        pan.SetOnPan([&](QPoint Centre, QObject *) {
            host.viewer.ZoomCenter(Centre.x(), Centre.y(), host.viewer.GetScale());
        });
        host.viewer.SetPanWindow(&pan);
        host.viewer.ZoomAt(0, 0, c.zoom);
        host.viewer.SetPanWindowVisible(true);
        TfrmLPan &form = *pan.PanForm();
        QApplication::processEvents();
        ASSERT_TRUE(form.RectShown());
        const QSize box = form.ContentSize();
        // A click on the box's last pixel must clamp the pan rectangle so its right and bottom
        // equal the drawing's size.
        QTest::mousePress(form.PaintBox1, Qt::LeftButton, {}, QPoint(box.width() - 1, box.height() - 1));
        QTest::mouseRelease(form.PaintBox1, Qt::LeftButton, {}, QPoint(box.width() - 1, box.height() - 1));
        EXPECT_EQ(pan.PanRect().Right, c.w);
        EXPECT_EQ(pan.PanRect().Bottom, c.h);
        const TRect view = host.viewer.GetPictureRect();
        EXPECT_EQ(view.Right, c.w) << "the view lands at the far corner";
        EXPECT_EQ(view.Bottom, c.h);
        // The rectangle stays on the drawing, whose proportions hold inside the box.
        const QRect area = form.DrawingArea();
        // The tolerance is 5% of the drawing's width-to-height ratio.
        EXPECT_NEAR(double(area.width()) / area.height(), double(c.w) / c.h, double(c.w) / c.h * 0.05);
        const QRect r = form.BoxRect();
        EXPECT_GE(r.left(), area.left());
        EXPECT_GE(r.top(), area.top());
        // Right and bottom lie on left + width and top + height, so the rectangle's far edges are
        // treated as exclusive.
        EXPECT_EQ(r.right(), area.left() + area.width());
        EXPECT_EQ(r.bottom(), area.top() + area.height());
    }
}

TEST(MagPanPan, SetPanRectZoomWithoutAWindowChangesNothing)
{
    TKVQLPan pan;
    // With no form open, SetPanRectZoom must leave the stored pan rectangle as it was.
    pan.SetPanRect(TRect{1, 2, 3, 4});
    pan.SetPanRectZoom(TRect{10, 20, 30, 40}, 50);
    EXPECT_EQ(pan.PanRect(), (TRect{1, 2, 3, 4}));
}

TEST(MagPanPan, RectangleIsDrawnByNotXorAndErasedWithoutTrace)
{
    PanForm p;
    p.form.setPanRectZoom(TRect{100, 100, 300, 300}, 50);
    EXPECT_EQ(p.form.TrackBar1->value(), 50);
    const QRect r = p.form.BoxRect();
    EXPECT_EQ(r.topLeft(), QPoint(30, 30)); // 100 x 0.295 = 29.5, halves to even
    // The rectangle's corners show blue over the white drawing, while the inside stays white.
    EXPECT_EQ(p.Pixel(r.left(), r.top()), 0x0000FFu);
    EXPECT_EQ(p.Pixel(r.right(), r.bottom()), 0x0000FFu);
    EXPECT_EQ(p.Pixel(r.left() + 5, r.top() + 5), 0xFFFFFFu);
    p.form.setPanRectZoom(TRect{500, 500, 700, 700}, 80);
    // Moving the rectangle restores the old corners to white, so the earlier outline leaves no
    // trace.
    EXPECT_EQ(p.Pixel(r.left(), r.top()), 0xFFFFFFu);
    EXPECT_EQ(p.Pixel(r.right(), r.bottom()), 0xFFFFFFu);
    EXPECT_EQ(p.Pixel(p.form.BoxRect().left(), p.form.BoxRect().top()), 0x0000FFu);
}

TEST(MagPanPan, DraggingPastTheEdgeKeepsTheRectangleInside)
{
    PanForm p;
    std::vector<QPoint> centres;
    p.form.OnPan = [&](QPoint c, QObject *) { centres.push_back(c); };
    p.form.setPanRectZoom(TRect{100, 100, 300, 300}, 50);
    const int w = p.form.BoxRect().width();
    // A press at x 290, near the 295-pixel box's right edge, must clamp the rectangle and keep its
    // width.
    QTest::mousePress(p.form.PaintBox1, Qt::LeftButton, {}, QPoint(290, 100));
    EXPECT_EQ(p.form.BoxRect().width(), w);
    // The right edge lies on the paint box's width, as the rectangle's edges are exclusive.
    EXPECT_EQ(p.form.BoxRect().right(), p.form.ContentSize().width());
    EXPECT_EQ(p.form.PanRect().Right, 1000);
    ASSERT_EQ(centres.size(), 1u);
    // The reported centre is the midpoint of the clamped rectangle, e.g. (Left + 1000) / 2.
    EXPECT_EQ(centres[0].x(), (p.form.PanRect().Left + 1000) / 2);
    // A move with the button held follows; after the release it does not.
    QTest::mouseMove(p.form.PaintBox1, QPoint(100, 100));
    // The left button is set in this move's button state, and the rectangle's centre must follow
    // it to x 100.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), QPointF(100, 100), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(p.form.PaintBox1, &move);
    EXPECT_EQ(p.form.BoxRect().center().x(), 100);
    QTest::mouseRelease(p.form.PaintBox1, Qt::LeftButton, {}, QPoint(100, 100));
    const size_t n = centres.size();
    // After the release, a move with no button held must not call OnPan again.
    QMouseEvent move2(QEvent::MouseMove, QPointF(200, 200), QPointF(200, 200), Qt::NoButton, Qt::NoButton,
                      {});
    QApplication::sendEvent(p.form.PaintBox1, &move2);
    EXPECT_EQ(centres.size(), n);
}

TEST(MagPanPan, NoScaleMeansNoDivisionByZero)
{
    TfrmLPan form;
    // A zero-sized picture rect gives a scale of 0.
    form.SetPictureRect(TRect{7, 9, 7, 9});
    // The qualified call runs the base-class setDrawingRect rather than TfrmLPan's own.
    form.TfrmLMagPan_Base::setDrawingRect(TRect{0, 0, 100, 100});
    EXPECT_EQ(form.Scale(), 0.0);
    // With scale 0, box-to-drawing conversions return the picture rect's origin (7, 9).
    EXPECT_EQ(form.XFromBox(50), 7);
    EXPECT_EQ(form.YFromBox(50), 9);
}

TEST(MagPanPan, FailingOwnerPaintStaysInsideTheWindow)
{
    TfrmLPan form;
    form.OnPaintDrawing = [](QPainter *, const TRect &, const TRect &, QObject *) {
        throw std::runtime_error("broken");
    };
    form.setDrawingRect(TRect{0, 0, 100, 100});
    form.show();
    form.PaintBox1->Invalidate();
    // An exception thrown by the owner's paint callback must not leave PaintNow.
    EXPECT_NO_THROW(form.PaintBox1->PaintNow());
}

TEST(MagPanMag, ViewSpansTheDrawingPixelsThatFit)
{
    struct Case {
        int zoom, drawW, drawH;
        TRect src, dest;
    } cases[] = {
        {100, 1000, 1000, {0, 0, 300, 200}, {0, 0, 300, 200}},
        {200, 1000, 1000, {0, 0, 150, 100}, {0, 0, 300, 200}},
        {50, 1000, 1000, {0, 0, 600, 400}, {0, 0, 300, 200}},
        // Narrower and lower than the span: all of it, at the zoom asked for.
        {100, 100, 50, {0, 0, 100, 50}, {0, 0, 100, 50}},
        {200, 100, 1000, {0, 0, 100, 100}, {0, 0, 200, 200}},
    };
    for (const Case &c : cases) {
        TfrmLMag form;
        form.SetContentSize(300, 200);
        form.setDrawingRect(TRect{0, 0, c.drawW, c.drawH});
        // Setting a different zoom first makes sure the next SetZoom actually changes the value.
        form.SetZoom(c.zoom == 100 ? 101 : 100);
        form.SetZoom(c.zoom);
        // Example: at zoom 200 the 300 x 200 box shows 150 x 100 drawing pixels; at 50 it shows
        // 600 x 400. A 100 x 1000 drawing at 200 shows its full 100-pixel width, drawn 200 wide.
        EXPECT_EQ(form.SrcRect(), c.src) << c.zoom << " " << c.drawW << "x" << c.drawH;
        EXPECT_EQ(form.DestRect(), c.dest) << c.zoom << " " << c.drawW << "x" << c.drawH;
    }
}

TEST(MagPanMag, CrossHairShiftsWhenTheViewIsClampedAtTheEdge)
{
    TfrmLMag form;
    form.SetContentSize(300, 200);
    form.setDrawingRect(TRect{0, 0, 1000, 1000});
    form.SetZoom(100);
    // The centre point is (0, 0): the view starts at the drawing's corner, so the cross
    // hair moves up and left by half the box.
    EXPECT_EQ(form.CursorOffset(), QPoint(-150, -100));
    EXPECT_EQ(form.CrossHair(), QPoint(0, 0));
}

TEST(MagPanMag, TrackBarFiresOnZoomButTheSetterDoesNot)
{
    TKVQLMag mag;
    std::vector<int> zooms;
    mag.SetOnZoom([&](int z, QObject *) { zooms.push_back(z); });
    mag.SetVisible(true);
    auto *form = mag.MagForm();
    ASSERT_NE(form, nullptr);
    // Setting the zoom in code must not fire OnZoom, while moving the track bar fires it once with
    // the new value.
    form->SetZoom(40);
    EXPECT_TRUE(zooms.empty());
    form->TrackBar1->setValue(60);
    EXPECT_EQ(zooms, std::vector<int>{60});
    // Opening again shows the same form.
    form->hide();
    // Reopening a hidden magnifier must show the same form again.
    mag.SetVisible(true);
    EXPECT_EQ(mag.MagForm(), form);
    EXPECT_TRUE(form->isVisible());
}

TEST(MagPanMag, WithoutSettingsTheMagnifierOpensAtFullSize)
{
    TKVQLMag mag;
    mag.SetVisible(true);
    ASSERT_NE(mag.MagForm(), nullptr);
    EXPECT_EQ(mag.MagForm()->Zoom(), 100);
}

TEST(MagPanMag, ZoomIsKeptInTheSettings)
{
    struct Case {
        const char *stored;
        int zoom;
    } cases[] = {{"5", 10}, {nullptr, 100}, {"150", 150}};
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("settings.ini"));
        if (c.stored) {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("[Mag Window]\nMagnifier=") + c.stored + "\n");
        }
        TKVQLMag mag;
        mag.SetININame(ini);
        mag.SetVisible(true);
        EXPECT_EQ(mag.MagForm()->Zoom(), c.zoom) << (c.stored ? c.stored : "missing");
        mag.MagForm()->SetZoom(77);
        // Closing writes the current zoom, 77, under Magnifier in the Mag Window section.
        mag.SetVisible(false);
        EXPECT_EQ(IniFile(ini).ReadInteger(QStringLiteral("Mag Window"), QStringLiteral("Magnifier"), 0), 77);
    }
}

TEST(MagPanViewer, ViewerHandsItsWindowsTheDrawingAndTheView)
{
    ViewerWithWindows w;
    auto &host = w.host;
    auto &pan = w.pan;
    auto &mag = w.mag;
    host.viewer.SetSubWindowCaption(QStringLiteral("Original"));
    // The viewer's caption gets " Pan Window" or " Mag Window" appended for each component.
    EXPECT_EQ(pan.Caption(), QStringLiteral("Original Pan Window"));
    EXPECT_EQ(mag.Caption(), QStringLiteral("Original Mag Window"));

    host.viewer.SetPanWindowVisible(true);
    host.viewer.SetMagWindowVisible(true);
    EXPECT_TRUE(pan.Visible());
    EXPECT_TRUE(mag.Visible());
    // The viewer does not report its windows; their components do.
    EXPECT_FALSE(host.viewer.GetPanWindowVisible());
    EXPECT_FALSE(host.viewer.GetMagWindowVisible());
    EXPECT_EQ(host.viewer.GetPanWindow(), pan.PanWindow());
    EXPECT_EQ(pan.PanForm()->DrawingRect(), (TRect{0, 0, 400, 300}));
    EXPECT_EQ(pan.PanRect(), host.viewer.GetPanRect());
    // The pan form's zoom is the viewer's scale rounded to an integer.
    EXPECT_EQ(pan.PanForm()->Zoom(), int(Round(host.viewer.GetScale())));
    EXPECT_TRUE(pan.PanForm()->RectShown());
    EXPECT_EQ(mag.DrawingRect(), (TRect{0, 0, 400, 300}));
    EXPECT_EQ(pan.PanWindow()->windowTitle(), QStringLiteral("Original Pan Window"));

    host.viewer.HideWindows();
    EXPECT_FALSE(pan.Visible());
    EXPECT_FALSE(mag.Visible());
    // Once the windows are hidden, asking for the magnifier zoom must throw eLEADViewerException.
    EXPECT_THROW(host.viewer.GetMagWindowZoom(), eLEADViewerException);
}

TEST(MagPanViewer, AFreedWindowComponentIsForgotten)
{
    test::ViewerHost host(400, 300, 200, 150);
    auto mag = std::make_unique<TKVQLMag>();
    host.viewer.SetMagWindow(mag.get());
    host.viewer.SetMagWindowVisible(true);
    // Destroying the component must clear the viewer's pointer, so later calls neither throw nor
    // touch it.
    mag.reset();
    EXPECT_EQ(host.viewer.MagWindow(), nullptr);
    EXPECT_FALSE(host.viewer.GetMagWindowVisible());
    EXPECT_NO_THROW(host.viewer.SetMagWindowVisible(true));
    EXPECT_NO_THROW(host.viewer.HideWindows());
}

TEST(MagPanViewer, AWindowClosedByTheWindowManagerIsForgottenAndOpensAgain)
{
    for (const bool panWindow : {true, false}) {
        SCOPED_TRACE(panWindow ? "pan window" : "magnifier");
        ViewerWithWindows w;
        auto &host = w.host;
    auto &pan = w.pan;
    auto &mag = w.mag;
        // The cast gives both branches of the conditional the same base type.
        TKVQLMagPan_Base &component = panWindow ? static_cast<TKVQLMagPan_Base &>(pan) : mag;
        const auto open = [&] {
            if (panWindow)
                host.viewer.SetPanWindowVisible(true);
            else
                host.viewer.SetMagWindowVisible(true);
        };
        const auto viewerSays = [&] {
            return panWindow ? host.viewer.GetPanWindowVisible() : host.viewer.GetMagWindowVisible();
        };
        open();
        QPointer<TfrmMagPan_Base> form = component.PanWindow();
        ASSERT_TRUE(form && form->isVisible());
        const Qt::WindowFlags flags = form->windowFlags();
        // The forms have no close button but keep their minimise and maximise buttons.
        EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));

        // Closed anyway, the way a window manager closes a window.
        form->windowHandle()->close();
        EXPECT_FALSE(component.Visible());
        EXPECT_EQ(component.PanWindow(), nullptr);
        EXPECT_FALSE(viewerSays());
        // Processing deferred deletes runs the form's pending deletion, and the QPointer then
        // reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull()) << "the closed form is freed";

        open();
        ASSERT_NE(component.PanWindow(), nullptr);
        EXPECT_TRUE(component.Visible());
        EXPECT_TRUE(component.PanWindow()->isVisible());
        // The reopened form must receive the drawing rect again.
        EXPECT_EQ(static_cast<TfrmLMagPan_Base *>(component.PanWindow())->DrawingRect(),
                  (TRect{0, 0, 400, 300}));
        EXPECT_FALSE(viewerSays());
    }
}
