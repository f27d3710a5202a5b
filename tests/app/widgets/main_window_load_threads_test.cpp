// A drawing whose page takes a minute to draw, opened into a side: the window does not wait
// for it on its own thread. The load waits behind the busy dialog, whose Cancel stops the
// render and leaves the side as a failed open leaves it; past the imaging layer's time limit
// the page is refused with a message that says it took too long to draw.
#include "app/window_close_watch.h"
#include "components/dialogs/busy_dialog.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "main_window_fixture.h"
#include "tests/platform/pdf/render_stop_fixture.h"
#include "tests/platform/pdf/slow_pdf_fixture.h"

#include <QAction>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>

#include <xcb/xcb.h>

using namespace tessary;
using tessary::test::MainWindowTest;
using testing_fixture::RenderLimit;
using testing_fixture::Stop;

namespace {

struct LoadCase {
    bool useAcrobat; // the page renderer's road, else the imaging layer's
    Stop stop;
};

// A page that draws at once.
QString PlainPdf(const QString &folder)
{
    const QString path = folder + "/plain.pdf";
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A6));
    QPainter p(&pdf);
    p.drawLine(10, 10, 200, 300);
    return path;
}

class MainWindowLoadThreads : public MainWindowTest, public ::testing::WithParamInterface<LoadCase>
{
};

std::string CaseName(const ::testing::TestParamInfo<LoadCase> &info)
{
    return std::string(info.param.useAcrobat ? "PageRenderer" : "ImagingLayer") +
           (info.param.stop == Stop::Cancel ? "Cancelled" : "PastTheTimeLimit");
}

TEST_P(MainWindowLoadThreads, ASlowPageEndsAndLeavesTheSideEmpty)
{
    const LoadCase c = GetParam();
    const QString plain = PlainPdf(dir.path());
    const QString slow = dir.path() + "/slow.pdf";
    ASSERT_TRUE(testing_fixture::WriteSlowPdf(slow, 1000000));
    Tfrm_Compare &w = CreateShown();
    w.actOptUseAcrobat->setChecked(c.useAcrobat);
    drawings.Answers = {{plain, 1}};
    w.actOpenOriginal->trigger();
    ASSERT_TRUE(w.SideLoaded(sdOriginal));

    bool busyShown = false;
    {
        const RenderLimit limit(c.stop == Stop::TimeLimit ? 400 : 600000);
        QTimer presser;
        QObject::connect(&presser, &QTimer::timeout, [&] {
            TBusyDialog *busy = w.OpenDialog(sdOriginal)->ReadBusyDialog();
            if (!busy || !busy->Dialog() || !busy->Dialog()->isVisible())
                return;
            busyShown = true;
            auto *cancel = busy->Dialog()->findChild<QPushButton *>("btnCancel");
            if (c.stop == Stop::Cancel && cancel && cancel->isVisible())
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        presser.start(50);
        messages.Clear();
        drawings.Answers = {{slow, 1}};
        w.actOpenOriginal->trigger();
        presser.stop();
    }

    EXPECT_FALSE(w.SideLoaded(sdOriginal));
    EXPECT_FALSE(w.BtnBusy());
    // A failed open keeps the side's record as it was.
    EXPECT_EQ(w.Record(sdOriginal).fFileName, "plain.pdf");
    if (c.stop == Stop::Cancel) {
        EXPECT_TRUE(busyShown);
        EXPECT_TRUE(messages.Shown().empty());
    } else {
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(messages.Shown()[0].Title, "Error Opening Drawing");
        EXPECT_TRUE(messages.Shown()[0].Text.contains("took too long to draw"))
            << messages.Shown()[0].Text.toStdString();
    }
    // The side opens again afterwards: nothing of the stopped load is left in the way.
    drawings.Answers = {{plain, 1}};
    w.actOpenOriginal->trigger();
    EXPECT_TRUE(w.SideLoaded(sdOriginal));
}

class MainWindowLoadWaitThreads : public MainWindowTest
{
};

// While a load waits behind its busy dialog, the side it replaces is released: its commands
// and Compare are off. A close the window manager asks for meanwhile, which Qt would drop
// under the busy dialog, is heard through the window's close watch: the load is cancelled and
// the window closes once the load has ended. Under no wait the same request does nothing.
TEST_F(MainWindowLoadWaitThreads, TheReleasedSideIsOffAndACloseEndsTheLoadAndTheWindow)
{
    const QString plain = PlainPdf(dir.path());
    const QString slow = dir.path() + "/slow.pdf";
    ASSERT_TRUE(testing_fixture::WriteSlowPdf(slow, 1000000));
    Tfrm_Compare &w = CreateShown();
    drawings.Answers = {{plain, 1}, {plain, 1}};
    w.actOpenOriginal->trigger();
    w.actOpenNew->trigger();
    w.SetSideAligned(sdOriginal, true);
    w.SetSideAligned(sdRevised, true);
    w.UpdateCompareAction();
    ASSERT_TRUE(w.actCompare->isEnabled());
    ASSERT_TRUE(w.actZoomMaxOriginal->isEnabled());
    w.SetJobChanged(false);
    w.BlockedCloseRequested();
    ASSERT_TRUE(w.isVisible());

    // The window manager's request, as the X server delivers it.
    TWindowCloseWatch &watch = w.CloseWatch();
    watch.ProtocolsAtom = 401;
    watch.DeleteWindowAtom = 402;
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = static_cast<xcb_window_t>(w.winId());
    close.type = watch.ProtocolsAtom;
    close.data.data32[0] = watch.DeleteWindowAtom;
    struct {
        bool Busy = false, Zoom = true, Align = true, Compare = true, ClosedAtOnce = true;
    } seen;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        TBusyDialog *busy = w.OpenDialog(sdOriginal)->ReadBusyDialog();
        if (seen.Busy || !busy || !busy->Dialog() || !busy->Dialog()->isVisible())
            return;
        seen.Busy = true;
        seen.Zoom = w.actZoomMaxOriginal->isEnabled();
        seen.Align = w.actAlignOriginal->isEnabled();
        seen.Compare = w.actCompare->isEnabled();
        qintptr result = 0;
        watch.nativeEventFilter("xcb_generic_event_t", &close, &result);
        seen.ClosedAtOnce = !w.isVisible();
    });
    watcher.start(50);
    {
        const RenderLimit limit(600000);
        drawings.Answers = {{slow, 1}};
        w.actOpenOriginal->trigger();
    }
    watcher.stop();
    ASSERT_TRUE(seen.Busy);
    EXPECT_FALSE(seen.Zoom);
    EXPECT_FALSE(seen.Align);
    EXPECT_FALSE(seen.Compare);
    EXPECT_FALSE(seen.ClosedAtOnce) << "the window waits for the load to end";
    EXPECT_FALSE(w.SideLoaded(sdOriginal));
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000)) << "the window closes after the load";
}

INSTANTIATE_TEST_SUITE_P(Roads, MainWindowLoadThreads,
                         ::testing::Values(LoadCase{false, Stop::Cancel}, LoadCase{false, Stop::TimeLimit},
                                           LoadCase{true, Stop::Cancel}, LoadCase{true, Stop::TimeLimit}),
                         CaseName);

} // namespace
