/*
 * Exercises the split back/forward wizard button in four ways: how its part rectangles are laid
 * out, which part a point falls in, how mouse and key input turn into clicks and drop-downs, and
 * what it paints in each state. Most tests give the button a shown parent so that the mouse and
 * key events reach it. The painting test renders a button that has no parent and is never shown. A
 * test expects the same pixel rectangles that AeroPartRects returns for a given width, so a change
 * to that geometry shows up in several tests at once.
 */
#include "components/dialogs/aero_wizard_button.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace tessary;

namespace {

// The hint table below shows that hit testing leaves out a part's right and bottom edges, so
// clicks are aimed at the centre to land inside the part.
QPoint Centre(const QRect &r) { return r.center(); }

} // namespace

TEST(AeroWizardButton, PartRectanglesFollowTheWorkedGeometry)
{
    // Expected for every part that the button type or drop-down flag leaves out.
    const QRect none = EdgeRect(-1, -1, -1, -1);
    const struct {
        TButtonType type;
        bool dropDown, autoHeight;
        int width, height;
        QRect back, forward, drop;
    } cases[] = {
        {btBackForward, true, true, 62, 0, EdgeRect(0, 0, 22, 22), EdgeRect(23, 0, 45, 22),
         EdgeRect(45, 1, 61, 20)},
        {btBackForward, true, true, 76, 0, EdgeRect(0, 0, 27, 27), EdgeRect(28, 0, 55, 27),
         EdgeRect(55, 2, 74, 24)},
        {btBack, false, false, 40, 30, EdgeRect(0, 0, 29, 29), none, none},
        {btForward, false, true, 40, 30, none, EdgeRect(0, 0, 40, 40), none},
        // 57 % of 60 is 34; the arrow part is 72 % of that, capped by what is left.
        {btBack, true, true, 60, 0, EdgeRect(0, 0, 34, 34), none, EdgeRect(34, 2, 58, 31)},
        // Without the drop-down: 49 % gives 49 and a gap of 2; each circle takes half of 98.
        {btBackForward, false, true, 100, 0, EdgeRect(0, 0, 49, 49), EdgeRect(51, 0, 100, 49), none},
        // With AutoHeight off the height minus 1 limits the circles.
        {btBackForward, true, false, 76, 15, EdgeRect(0, 0, 14, 14), EdgeRect(15, 0, 29, 14),
         EdgeRect(29, 1, 39, 12)},
    };
    // Each row starts from a fresh call, so the rows do not depend on each other's order.
    for (const auto &c : cases) {
        const TAeroPartRects r = AeroPartRects(c.type, c.dropDown, c.autoHeight, c.width, c.height);
        // Several rows share a type, so the width is part of the trace that tells a failing row
        // apart.
        SCOPED_TRACE(testing::Message() << "type " << c.type << " width " << c.width);
        EXPECT_EQ(r.Back, c.back);
        EXPECT_EQ(r.Forward, c.forward);
        EXPECT_EQ(r.DropDown, c.drop);
    }
}

TEST(AeroWizardButton, AutoHeightFollowsTheWidth)
{
    QWidget parent;
    TAeroWizardButton b(&parent);
    parent.show();
    b.resize(62, 10);
    // The asked-for height of 10 is ignored: the first table row puts the circles' bottom edge at
    // 22 for width 62, and the height is that edge plus one. Width 76 gives an edge of 27 and so a
    // height of 28.
    EXPECT_EQ(b.height(), 23);
    b.resize(76, 10);
    EXPECT_EQ(b.height(), 28);
    // With AutoHeight off the given height stands, and 15 yields the same Back circle as the last
    // table row.
    b.SetAutoHeight(false);
    b.resize(76, 15);
    EXPECT_EQ(b.height(), 15);
    EXPECT_EQ(b.PartRects().Back, EdgeRect(0, 0, 14, 14));
}

TEST(AeroWizardButton, HitTestAndHints)
{
    QWidget parent;
    TAeroWizardButton b(&parent);
    b.resize(62, 23);
    b.BackHint = "Back";
    b.ForwardHint = "Forward";
    b.DropDownButtonHint = "Recent Folders";
    // The button's own tooltip is what HintAt returns wherever no part is hit.
    b.setToolTip("own");
    const struct {
        QPoint p;
        TButtonPart part;
        QString hint;
    } cases[] = {{{0, 0}, bpBack, "Back"},          {{21, 21}, bpBack, "Back"},
                 {{22, 5}, bpNone, "own"},          {{23, 5}, bpForward, "Forward"},
                 {{44, 21}, bpForward, "Forward"}, {{45, 1}, bpDropDown, "Recent Folders"},
                 {{60, 19}, bpDropDown, "Recent Folders"}, {{61, 10}, bpNone, "own"},
                 {{50, 0}, bpNone, "own"},          {{50, 20}, bpNone, "own"}};
    // Points such as (22,5) fall in the column between the circles, (61,10) on the arrow's
    // excluded right edge, and (50,0) and (50,20) above and below the arrow, whose rectangle runs
    // from 1 to 20.
    for (const auto &c : cases) {
        EXPECT_EQ(b.PartAtPoint(c.p), c.part) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(b.HintAt(c.p), c.hint) << c.p.x() << "," << c.p.y();
    }
}

TEST(AeroWizardButton, ClicksFireOnlyForEnabledPartsReleasedWherePressed)
{
    QWidget parent;
    TAeroWizardButton b(&parent);
    b.resize(62, 23);
    parent.show();
    std::vector<TWizButton> clicks;
    // OnClick reports which wizard button fired, and the sender check ties it to this control.
    b.OnClick = [&](TAeroWizardButton *sender, TWizButton w) {
        EXPECT_EQ(sender, &b);
        clicks.push_back(w);
    };
    const QPoint back = Centre(b.PartRects().Back), forward = Centre(b.PartRects().Forward);

    QTest::mouseClick(&b, Qt::LeftButton, {}, back);
    QTest::mouseClick(&b, Qt::LeftButton, {}, forward);
    EXPECT_EQ(clicks, (std::vector<TWizButton>{wbBack, wbForward}));

    // Pressed on Back, released on Forward: no click, nothing stays pressed.
    clicks.clear();
    // A press records the part as down. Only a release over that same part turns it into a click.
    QTest::mousePress(&b, Qt::LeftButton, {}, back);
    EXPECT_EQ(b.DownPart(), bpBack);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, forward);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(b.DownPart(), bpNone);

    // A disabled part is pressed and released without a click.
    b.SetBackEnabled(false);
    QTest::mouseClick(&b, Qt::LeftButton, {}, back);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(b.DownPart(), bpNone);

    // A double click travels twice.
    b.SetBackEnabled(true);
    // The platform's order for a double click: press, release, double click, release.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        // The events are built by hand so the platform's double-click order can be sent exactly.
        // The button state is empty on a release and holds the left button otherwise.
        QMouseEvent me(t, back, b.mapToGlobal(back), Qt::LeftButton,
                       t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&b, &me);
    }
    // Two Back clicks mean the double-click event is handled like a second press, and the release
    // after it completes that press.
    EXPECT_EQ(clicks, (std::vector<TWizButton>{wbBack, wbBack}));

    // A disabled control fires nothing.
    clicks.clear();
    // The disabled widget would get no mouse input, so DoButtonClick is called directly to check
    // that the control's own enabled test stops the click.
    b.setEnabled(false);
    b.DoButtonClick(bpBack);
    EXPECT_TRUE(clicks.empty());
}

TEST(AeroWizardButton, DropDownNeedsAMenuAndAnEnabledCirclePart)
{
    QWidget parent;
    TAeroWizardButton b(&parent);
    b.resize(62, 23);
    parent.show();
    int dropDowns = 0;
    b.OnDropDown = [&](TAeroWizardButton *) { ++dropDowns; };
    const QPoint drop = Centre(b.PartRects().DropDown);

    QTest::mouseClick(&b, Qt::LeftButton, {}, drop);
    EXPECT_EQ(dropDowns, 0); // no menu: not even the event

    // Once a menu is set, the press that hits the arrow opens it and fires OnDropDown.
    QMenu menu;
    menu.addAction("C:/a");
    b.DropDownMenu = &menu;
    // The menu runs its own loop inside the press, so a zero timer queued first is what closes it
    // and lets mousePress return.
    QTimer::singleShot(0, &menu, [&] { menu.close(); });
    QTest::mousePress(&b, Qt::LeftButton, {}, drop);
    // The drop-down fires on the press, not the release, and the down state is already cleared
    // when the menu closes.
    EXPECT_EQ(dropDowns, 1);
    EXPECT_EQ(b.DownPart(), bpNone); // released when the menu closed
    QTest::mouseRelease(&b, Qt::LeftButton, {}, drop);

    // With both circles disabled the arrow is unusable, so a click there neither opens the menu
    // nor fires the event.
    b.SetBackEnabled(false);
    b.SetForwardEnabled(false);
    EXPECT_FALSE(b.DropDownUsable());
    QTest::mouseClick(&b, Qt::LeftButton, {}, drop);
    EXPECT_EQ(dropDowns, 1);
}

TEST(AeroWizardButton, KeysMoveTheFocusedPartAndClickIt)
{
    QWidget parent;
    TAeroWizardButton b(&parent);
    b.resize(62, 23);
    parent.show();
    // Focus only sticks in an active window. The assertion stops the test early because everything
    // after it relies on the button holding focus.
    QApplication::setActiveWindow(&parent);
    b.setFocus();
    ASSERT_TRUE(b.hasFocus());
    std::vector<TWizButton> clicks;
    b.OnClick = [&](TAeroWizardButton *, TWizButton w) { clicks.push_back(w); };
    // Focus starts on Back. Space clicks it, Right moves to Forward, Return clicks that, and Up
    // moves back again.
    EXPECT_EQ(b.FocusedPart(), bpBack);
    QTest::keyClick(&b, Qt::Key_Space);
    QTest::keyClick(&b, Qt::Key_Right);
    EXPECT_EQ(b.FocusedPart(), bpForward);
    QTest::keyClick(&b, Qt::Key_Return);
    QTest::keyClick(&b, Qt::Key_Up);
    EXPECT_EQ(b.FocusedPart(), bpBack);
    EXPECT_EQ(clicks, (std::vector<TWizButton>{wbBack, wbForward}));

    QMenu menu;
    int dropDowns = 0;
    b.DropDownMenu = &menu;
    b.OnDropDown = [&](TAeroWizardButton *) { ++dropDowns; };
    // F4 opens the drop-down menu just like a press on the arrow, so the same zero timer closes
    // it.
    QTimer::singleShot(0, &menu, [&] { menu.close(); });
    QTest::keyClick(&b, Qt::Key_F4);
    EXPECT_EQ(dropDowns, 1);
    EXPECT_EQ(b.DownPart(), bpNone);
}

TEST(AeroWizardButton, PaintsEveryStateWithoutTouchingOutsideItsParts)
{
    // Unparented and never shown, the button is only rendered to images. The assertion checks that
    // auto height accepts 76 by 28, which matches what it computes for width 76.
    TAeroWizardButton b;
    b.resize(76, 28);
    ASSERT_EQ(b.size(), QSize(76, 28));
    const TAeroPartRects parts = b.PartRects();
    const QPoint forwardAt = parts.Forward.center() + QPoint(0, 8);
    // Pixels that lie in no part: right of the drop-down arrow, below it, above it.
    const QPoint outside[] = {{75, 14}, {75, 27}, {65, 27}, {65, 0}};
    for (const QPoint &p : outside)
        ASSERT_EQ(b.PartAtPoint(p), bpNone) << p.x() << "," << p.y();

    const auto mouse = [&b](QEvent::Type type, QPoint at) {
        // The button is set only for a press or release, and the held buttons are set only for a
        // press, so a release leaves nothing down.
        QMouseEvent e(type, at, b.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&b, &e);
    };
    const auto paint = [&b] {
        // A transparent start means any pixel the button does not paint keeps alpha 0.
        QImage img(b.size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        b.render(&img, {}, {}, QWidget::DrawChildren);
        return img;
    };
    const QImage normal = paint();
    const QColor forward = normal.pixelColor(forwardAt);
    EXPECT_GT(forward.alpha(), 100); // the enabled Forward circle in its dark base colour

    // The rows apply one after another to the same button without a reset, so Back stays disabled
    // in every later state.
    const struct {
        const char *what;
        std::function<void()> into;
        TButtonPart hot, down;
        bool forwardChanges; // the Forward circle looks other than at rest
    } states[] = {
        {"Back disabled", [&] { b.SetBackEnabled(false); }, bpNone, bpNone, false},
        {"Forward hot", [&] { mouse(QEvent::MouseMove, parts.Forward.center()); }, bpForward, bpNone, true},
        {"Forward down", [&] { mouse(QEvent::MouseButtonPress, parts.Forward.center()); }, bpForward,
         bpForward, true},
        {"arrow hot",
         [&] {
             // The release ends the Forward down state before the move makes the arrow hot.
             mouse(QEvent::MouseButtonRelease, parts.DropDown.center());
             mouse(QEvent::MouseMove, parts.DropDown.center());
         },
         bpDropDown, bpNone, false},
    };
    // The picture with Back disabled and nothing hot: the arrow's hot frame is the only
    // difference from it, so a frame that is not drawn shows.
    QImage backDisabled;
    for (const auto &st : states) {
        SCOPED_TRACE(st.what);
        st.into();
        // The state is asserted before its picture is judged, so a pixel failure cannot come from
        // input that missed its target.
        ASSERT_EQ(b.HotPart(), st.hot);
        ASSERT_EQ(b.DownPart(), st.down);
        const QImage img = paint();
        for (const QPoint &p : outside)
            EXPECT_EQ(img.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();
        EXPECT_EQ(img.pixelColor(forwardAt) != forward, st.forwardChanges);
        // Only the first row leaves nothing hot. Its picture is kept as the base for the arrow-hot
        // comparison.
        if (st.hot == bpNone)
            backDisabled = img;
        if (st.hot == bpDropDown) {
            ASSERT_FALSE(backDisabled.isNull());
            // The frame reaches under the Forward circle by a fifth of the arrow's height.
            const QRect frame = parts.DropDown.adjusted(-parts.DropDown.height() / 5 - 2, -1, 1, 1);
            int changed = 0;
            // Every pixel that differs from the base must lie inside the arrow's hot frame, and at
            // least one must differ.
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixel(x, y) != backDisabled.pixel(x, y)) {
                        ++changed;
                        EXPECT_TRUE(frame.contains(x, y)) << x << "," << y;
                    }
            EXPECT_GT(changed, 0); // the arrow's hot frame is drawn
        }
    }
    // The disabled Back circle is paler than the enabled Forward one.
    EXPECT_LT(paint().pixelColor(parts.Back.center() + QPoint(0, 8)).alpha(), forward.alpha());
}
