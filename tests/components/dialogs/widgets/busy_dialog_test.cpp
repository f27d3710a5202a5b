/*
 * Drives the busy dialog through whole runs: Execute shows the modal window and runs OnExecute
 * inside it, and only CloseDialog ends the run. The tests cover cancelling, failing tasks,
 * reactivation, nested Execute calls, when status and progress updates process pending events, and
 * the window's size and position. The fixture installs a scripted message service for the test's
 * lifetime, so any message box the dialog shows is recorded in fMessages and can be checked.
 * Queued timers and events stand in for a user or worker thread acting while a task runs.
 */
#include "components/dialogs/busy_dialog.h"
#include "components/services/scripted_message_service.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace tessary;

namespace {

// These lookups rely on the form's child object names. findChild gives null when a name does not
// match, and the tests then dereference it.
QPushButton *CancelButton(TdlgBusy *Form)
{
    return Form->findChild<QPushButton *>("btnCancel");
}
QLabel *CancelLabel(TdlgBusy *Form)
{
    return Form->findChild<QLabel *>("lblCancel");
}
QLabel *StatusLabel(TdlgBusy *Form)
{
    return Form->findChild<QLabel *>("Label3");
}
QProgressBar *Gauge(TdlgBusy *Form)
{
    return Form->findChild<QProgressBar *>("Gauge1");
}

class BusyDialog : public ::testing::Test
{
protected:
    TScriptedMessageService fMessages;
    // Declared after fMessages, so the scope is built after the service and destroyed before it.
    TMessageServiceScope fScope{fMessages};
};

} // namespace

TEST_F(BusyDialog, ExecuteWithoutTaskRaisesAndShowsNothing)
{
    TBusyDialog busy;
    try {
        // Execute throws before the window is shown when no task is assigned.
        busy.Execute();
        FAIL() << "no exception";
    } catch (const eNoExecuteException &e) {
        EXPECT_STREQ(e.what(), "Busy Dialog OnExecute not assigned.");
    }
    EXPECT_FALSE(busy.Dialog()->isVisible());
}

TEST_F(BusyDialog, TaskRunsInsideTheShownWindowUpdatesStatusAndProgressAndCloses)
{
    TBusyDialog busy;
    busy.SetProgressMax(100);
    busy.SetProgressVisible(true);
    // Execute clears the status line when the run starts, so this text must not survive into the
    // task.
    busy.SetStatusMessage("lost: the run empties the status line");
    busy.Tag = 9000;
    int runs = 0;
    busy.OnExecute = [&](TdlgBusy *Sender) {
        ++runs;
        EXPECT_EQ(Sender, busy.Dialog());
        EXPECT_EQ(Sender->Tag, 9000);
        EXPECT_TRUE(Sender->isVisible());
        EXPECT_TRUE(Sender->isModal());
        EXPECT_TRUE(Sender->windowTitle().isEmpty()); // never "Calculating"
        EXPECT_TRUE(busy.StatusMessage().isEmpty());
        EXPECT_TRUE(Sender->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The steps are 0, 25, 50, 75 and 100, so the last label and gauge value are those of step
        // 100.
        for (int i = 0; i <= 100; i += 25) {
            busy.SetStatusMessage(QString("Row %1").arg(i));
            busy.SetProgress(i);
        }
        EXPECT_EQ(StatusLabel(Sender)->text(), "Row 100");
        EXPECT_EQ(Gauge(Sender)->value(), 100);
        // A value past the maximum of 100 is clamped to 100. A negative value leaves the gauge at
        // 0.
        busy.SetProgress(150);
        EXPECT_EQ(busy.Progress(), 100);
        EXPECT_EQ(Gauge(Sender)->value(), 100);
        busy.SetProgress(-5);
        EXPECT_EQ(Gauge(Sender)->value(), 0);
        EXPECT_FALSE(Sender->findChild<QWidget *>("Panel1")->isHidden());
        EXPECT_FALSE(busy.CancelVisible());
        busy.CloseDialog();
    };
    busy.Execute();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(busy.Dialog()->isVisible());
    // A run ended by CloseDialog leaves result 1, while a run ended by an exception leaves 3.
    EXPECT_EQ(busy.Dialog()->result(), 1);
    EXPECT_FALSE(busy.Cancelled());
    EXPECT_TRUE(fMessages.Shown().empty());
}

TEST_F(BusyDialog, CancelByButtonOrEscKeepsTheWindowOpenUntilTheTaskCloses)
{
    // Both kinds of cancel run against a fresh dialog, so one leaves no state behind for the
    // other.
    const std::function<void(TdlgBusy *)> presses[] = {
        [](TdlgBusy *Form) { QTest::mouseClick(CancelButton(Form), Qt::LeftButton); },
        [](TdlgBusy *Form) { QTest::keyClick(Form, Qt::Key_Escape); },
    };
    for (const auto &press : presses) {
        TBusyDialog busy;
        busy.SetProgressMax(1000);
        busy.SetCancelVisible(true);
        busy.SetDialogCaption("Rotating");
        int steps = 0;
        busy.OnExecute = [&](TdlgBusy *Sender) {
            EXPECT_EQ(Sender->windowTitle(), "Rotating");
            EXPECT_FALSE(busy.ProgressVisible());
            // The press is queued, so it only arrives through the event processing that
            // SetProgress does during a task. Steps below 1000 show that it arrived inside the
            // loop.
            QTimer::singleShot(0, Sender, [&press, Sender] { press(Sender); });
            while (!busy.Cancelled() && steps < 1000)
                busy.SetProgress(++steps);
            // Cancelling only sets the flag and swaps the button for the label. The window stays
            // up until the task calls CloseDialog.
            EXPECT_TRUE(Sender->isVisible());
            EXPECT_TRUE(CancelButton(Sender)->isHidden());
            EXPECT_FALSE(CancelLabel(Sender)->isHidden());
            EXPECT_EQ(CancelLabel(Sender)->text(), "Cancelling. Please be patient.");
            busy.CloseDialog();
        };
        busy.Execute();
        EXPECT_TRUE(busy.Cancelled());
        EXPECT_LT(steps, 1000);
        EXPECT_FALSE(busy.Dialog()->isVisible());
    }
}

TEST_F(BusyDialog, EscWithoutCancelAreaDoesNothing)
{
    TBusyDialog busy;
    // The cancel area was never made visible, so Esc neither cancels nor closes the window.
    busy.OnExecute = [&](TdlgBusy *Sender) {
        QTest::keyClick(Sender, Qt::Key_Escape);
        EXPECT_TRUE(Sender->isVisible());
        busy.CloseDialog();
    };
    busy.Execute();
    EXPECT_FALSE(busy.Cancelled());
}

TEST_F(BusyDialog, TaskThatRaisesEndsTheRunAsCancelledAndReportsItsMessage)
{
    TBusyDialog busy;
    busy.OnExecute = [&](TdlgBusy *) {
        busy.SetStatusMessage("Reading");
        throw std::runtime_error("Disk full");
    };
    // Execute catches the task's exception, marks the run cancelled and shows the exception's text
    // in one error box.
    busy.Execute();
    EXPECT_TRUE(busy.Cancelled());
    EXPECT_FALSE(busy.Dialog()->isVisible());
    EXPECT_EQ(busy.Dialog()->result(), 3);
    ASSERT_EQ(fMessages.Shown().size(), 1u);
    EXPECT_EQ(fMessages.Shown()[0].Text, "Disk full");
    EXPECT_EQ(fMessages.Shown()[0].Icon, TMsgIcon::Error);

    // The next run starts clean and reports nothing old.
    busy.OnExecute = [&](TdlgBusy *) { busy.CloseDialog(); };
    // A new run resets Cancelled and shows no second box.
    busy.Execute();
    EXPECT_FALSE(busy.Cancelled());
    EXPECT_EQ(fMessages.Shown().size(), 1u);
}

TEST_F(BusyDialog, ReactivationNeverStartsTheTaskTwiceAndOnlyCloseDialogEndsTheRun)
{
    TBusyDialog busy;
    int runs = 0;
    bool openAfterReturn = false;
    busy.OnExecute = [&](TdlgBusy *Sender) {
        ++runs;
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(Sender, &activate);
        busy.SetProgress(0); // lets a start posted by the activation through
        // Return at once, as the four-thread comparison does; the last worker's report,
        // a queued call, closes the window later.
        QTimer::singleShot(20, Sender, [&, Sender] {
            QEvent again(QEvent::WindowActivate);
            QApplication::sendEvent(Sender, &again);
            QTimer::singleShot(20, Sender, [&, Sender] {
                openAfterReturn = Sender->isVisible();
                busy.SetProgress(1); // outside the task: sets the bar, processes nothing
                busy.CloseDialog();
            });
        });
    };
    busy.Execute();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(openAfterReturn);
    EXPECT_FALSE(busy.Dialog()->isVisible());
}

TEST_F(BusyDialog, ExecuteWhileShowingRunsTheNewTaskAfterTheRunningOneWithoutASecondLoop)
{
    TBusyDialog busy;
    QStringList order;
    int depth = 0;
    int maxDepth = 0;
    auto second = [&](TdlgBusy *) {
        order << "second";
        busy.CloseDialog();
    };
    busy.OnExecute = [&](TdlgBusy *) {
        order << "first begins";
        // Swapping the handler lets the order show which task ran when.
        busy.OnExecute = second;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        busy.Execute(); // returns at once: the window is already up
        --depth;
        // This update processes events inside the first task, and the queued second start must not
        // run here.
        busy.SetStatusMessage("still first"); // the new start must not run in here
        order << "first ends";
    };
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    busy.Execute();
    --depth;
    EXPECT_EQ(order, (QStringList{"first begins", "first ends", "second"}));
    EXPECT_EQ(maxDepth, 2); // the inner Execute returned without entering a loop
}

TEST_F(BusyDialog, AHandlerRunByTheTasksEventRoundProcessesNoEventsItself)
{
    TBusyDialog busy;
    busy.SetProgressMax(10);
    bool inHandler = false;
    int roundsInsideHandler = 0;
    int rounds = 0;
    // Every round of event processing wakes the dispatcher.
    const QMetaObject::Connection counter =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] {
            ++rounds;
            if (inHandler)
                ++roundsInsideHandler;
        });
    busy.OnExecute = [&](TdlgBusy *Sender) {
        // A worker's progress report: a queued call that sets the bar.
        QMetaObject::invokeMethod(
            Sender,
            [&] {
                inHandler = true;
                busy.SetProgress(5);
                busy.SetStatusMessage("row 5");
                inHandler = false;
            },
            Qt::QueuedConnection);
        // This update processes events, which runs the queued report. Progress 5 afterwards proves
        // that it ran.
        busy.SetStatusMessage("working");
        EXPECT_EQ(busy.Progress(), 5);
        busy.CloseDialog();
    };
    busy.Execute();
    // The lambda captures locals by reference, and the dispatcher outlives the test, so the
    // connection is dropped before the locals go.
    QObject::disconnect(counter);
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(roundsInsideHandler, 0);
}

TEST_F(BusyDialog, StatusAndProgressOutsideATaskProcessNoEvents)
{
    TBusyDialog busy;
    bool dispatched = false;
    // The zero timer stays pending through all three updates and only fires on the explicit
    // processEvents.
    QTimer::singleShot(0, [&] { dispatched = true; });
    busy.SetStatusMessage("x");
    busy.SetProgressMax(10);
    busy.SetProgress(5);
    EXPECT_FALSE(dispatched);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dispatched);
}

TEST_F(BusyDialog, CancelAreaChangesTheWindowHeightOnlyWhenItsVisibilityChanges)
{
    TBusyDialog busy;
    TdlgBusy *form = busy.Dialog();
    // Showing or hiding the cancel area changes the height by 49, from 225 to 176. Setting the
    // same value again leaves the height as it is.
    EXPECT_EQ(form->height(), 225);
    busy.SetCancelVisible(false);
    EXPECT_EQ(form->height(), 176);
    busy.SetCancelVisible(false);
    EXPECT_EQ(form->height(), 176);
    busy.SetCancelVisible(true);
    EXPECT_EQ(form->height(), 225);
    busy.SetCancelVisible(true);
    EXPECT_EQ(form->height(), 225);
    EXPECT_TRUE(busy.CancelVisible());
}

TEST_F(BusyDialog, WindowIsCentredOnTheScreenOrOnItsOwner)
{
    QWidget owner;
    owner.setGeometry(100, 50, 700, 500);
    owner.show();
    for (const bool screenCenter : {true, false}) {
        TBusyDialog busy(&owner);
        busy.SetScreenCenter(screenCenter);
        QPoint at;
        QSize size;
        busy.OnExecute = [&](TdlgBusy *Sender) {
            at = Sender->pos();
            size = Sender->size();
            busy.CloseDialog();
        };
        busy.Execute();
        // The expected position is worked out at run time. The owner's frame geometry includes the
        // window frame, so the numbers depend on the platform.
        const QRect area =
            screenCenter ? QGuiApplication::primaryScreen()->geometry() : owner.frameGeometry();
        EXPECT_EQ(at, QPoint(area.left() + (area.width() - size.width()) / 2,
                             area.top() + (area.height() - size.height()) / 2))
            << "screen centre " << screenCenter;
    }
}

TEST_F(BusyDialog, UseTimerLetsEachProgressStepWaitForTheTimer)
{
    TBusyDialog busy;
    busy.SetProgressMax(2);
    busy.UseTimer = true;
    int ticks = 0;
    busy.OnExecute = [&](TdlgBusy *Sender) {
        // The timer is deleted before CloseDialog so it stops ticking. Any tick it counted can
        // only have come during the wait inside SetProgress(1).
        auto *timer = new QTimer(Sender);
        QObject::connect(timer, &QTimer::timeout, [&] { ++ticks; });
        timer->start(10);
        busy.SetProgress(1);
        delete timer;
        busy.CloseDialog();
    };
    busy.Execute();
    // Half a second of waiting lets many 10 ms ticks of another timer through.
    EXPECT_GT(ticks, 5);
}
