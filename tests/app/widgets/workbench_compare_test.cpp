// End to end: two drawings opened through the window, aligned by picking or by Align to
// Corners, compared on one or four threads with the changes on either side, checked pixel
// by pixel against the engine's own result; cancel, Reset and closing during a comparison.
#include "components/services/qt_message_service.h"
#include "workbench_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <optional>
#include <stdexcept>

using namespace tessary;
using tessary::test::ColorAt;
using tessary::test::TDrawingPair;
using tessary::test::WorkbenchTest;

namespace {

struct TCompareCase {
    const char *Name;
    bool ShowOnOriginal;
    bool ByPicking;
};

const TCompareCase kCases[] = {
    {"OriginalCorners", true, false},
    {"RevisedCorners", false, false},
    {"OriginalPicked", true, true},
    {"RevisedPicked", false, true},
};

// gtest's log shows the case by its name rather than the struct's raw bytes.
void PrintTo(const TCompareCase &c, std::ostream *os)
{
    *os << c.Name;
}

class WorkbenchCompareRun : public WorkbenchTest, public ::testing::WithParamInterface<TCompareCase> {
protected:
    void RunCase(unsigned processors, bool expectFour)
    {
        const TCompareCase c = GetParam();
        Tfrm_Compare &w = OpenBoth();
        (c.ShowOnOriginal ? w.actOptShowChangesOriginal : w.actOptShowChangesRevised)->trigger();
        if (c.ByPicking) {
            AlignByPicking(sdOriginal, {30, 35}, {390, 245});
            AlignByPicking(sdRevised, {30, 35}, {390, 245});
            ASSERT_TRUE(w.Record(sdOriginal).fAligned);
            ASSERT_TRUE(w.Record(sdRevised).fAligned);
        } else {
            w.actDefaultAlignment->trigger();
        }
        ASSERT_TRUE(w.actCompare->isEnabled());
        const auto reference = Reference();
        int copying = 0, lastProgress = -1;
        WB().OnCompareStatus = [&](const QString &s) { copying += s == csCopyChanges; };
        WB().OnCompareRow = [&](int progress) {
            lastProgress = progress;
            // Row reports arrive on the main thread; with four workers the task has
            // returned, so the report is not handled inside a nested event round.
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            if (expectFour) {
                EXPECT_FALSE(WB().BusyDialog().Dialog()->TaskRunning());
            }
        };
        // The status line as the comparison leaves it (a later mouse entry empties it).
        QString status;
        WB().OnCompareEnded = [&] { status = w.StatusPanel0->text(); };
        Compare(processors);

        const TCompareResult &result = WB().LastResult();
        ASSERT_EQ(result.Outcome, TCompareOutcome::Completed) << result.Text;
        EXPECT_EQ(WB().UsedFourThreads(), expectFour);
        EXPECT_EQ(copying, 1) << "the finish runs once";
        // Every row reached the progress bar before the end, however the reports were
        // gathered.
        EXPECT_EQ(lastProgress, WB().BusyDialog().ProgressMax());
        EXPECT_GT(lastProgress, 0);
        EXPECT_EQ(result.Counts.Added, reference->Counts.Added);
        EXPECT_EQ(result.Counts.Deleted, reference->Counts.Deleted);
        EXPECT_TRUE(status.startsWith("Compare time: ")) << status.toStdString();
        EXPECT_EQ(status.toStdString(), result.StatusText);
        EXPECT_TRUE(w.actReset->isEnabled());
        EXPECT_TRUE(w.actSaveComparison->isEnabled());
        const TSide shown = c.ShowOnOriginal ? sdOriginal : sdRevised;
        ASSERT_EQ(WB().ResultSide(), shown);

        const BITMAPHANDLE &got = WB().Image(shown).BitmapHdl();
        const BITMAPHANDLE &want = c.ShowOnOriginal ? reference->Original : reference->Revised;
        ASSERT_EQ(got.Width, want.Width);
        ASSERT_EQ(got.Height, want.Height);
        long long differ = 0;
        for (int y = 0; y < got.Height; ++y)
            for (int x = 0; x < got.Width; ++x)
                differ += ColorAt(got, x, y) != ColorAt(want, x, y);
        EXPECT_EQ(differ, 0);
        // The other side shows its untouched drawing.
        const TSide other = shown == sdOriginal ? sdRevised : sdOriginal;
        const BITMAPHANDLE &plain = WB().Image(other).BitmapHdl();
        for (int y = 0; y < plain.Height; y += 7)
            for (int x = 0; x < plain.Width; ++x) {
                const bool ink = other == sdOriginal ? TDrawingPair::Original(x, y) : TDrawingPair::Revised(x, y);
                ASSERT_EQ(ColorAt(plain, x, y), ink ? 0u : WhiteColor) << x << "," << y;
            }

        if (!c.ByPicking) {
            // Aligned to the corners the changes are where the drawings put them.
            const TColor add = w.AdditionColor(), del = w.DeletionColor();
            long long added = 0;
            for (int y = TDrawingPair::AddY0; y <= TDrawingPair::AddY1; ++y)
                for (int x = TDrawingPair::AddX0; x <= TDrawingPair::AddX1; ++x) {
                    if (TDrawingPair::Common(x, y))
                        continue; // ink on both sides
                    ++added;
                    ASSERT_EQ(ColorAt(got, x, y), add) << x << "," << y;
                }
            for (int x = TDrawingPair::DelX0 + 2; x <= TDrawingPair::DelX1 - 2; ++x)
                if (!TDrawingPair::Common(x, TDrawingPair::DelY)) {
                    ASSERT_EQ(ColorAt(got, x, TDrawingPair::DelY), del) << x;
                }
            EXPECT_EQ(result.Counts.Added, added);
        }
    }
};

// Suite names carrying "Threads" run under ThreadSanitizer in CI.
class WorkbenchCompareThreads : public WorkbenchCompareRun {};
class WorkbenchCompareSingle : public WorkbenchCompareRun {};

TEST_P(WorkbenchCompareThreads, MarksEqualTheEngineResult) { RunCase(8, true); }
TEST_P(WorkbenchCompareSingle, MarksEqualTheEngineResult) { RunCase(1, false); }

INSTANTIATE_TEST_SUITE_P(Cases, WorkbenchCompareThreads, ::testing::ValuesIn(kCases),
                         [](const auto &p) { return std::string(p.param.Name); });
INSTANTIATE_TEST_SUITE_P(Cases, WorkbenchCompareSingle, ::testing::ValuesIn(kCases),
                         [](const auto &p) { return std::string(p.param.Name); });

// Copies of both sides' bitmaps to check that a comparison left them alone.
struct TSnapshot {
    BITMAPHANDLE B[2]{};
    explicit TSnapshot(TWorkbench &wb)
    {
        for (TSide s : {sdOriginal, sdRevised})
            EXPECT_EQ(L_CopyBitmap(&B[s], &wb.Image(s).BitmapHdl(), sizeof(BITMAPHANDLE)), SUCCESS);
    }
    ~TSnapshot()
    {
        for (BITMAPHANDLE &b : B)
            L_FreeBitmap(&b);
    }
    bool Same(TWorkbench &wb, TSide s) const
    {
        const BITMAPHANDLE &now = wb.Image(s).BitmapHdl();
        for (int y = 0; y < now.Height; ++y)
            for (int x = 0; x < now.Width; ++x)
                if (ColorAt(now, x, y) != ColorAt(B[s], x, y))
                    return false;
        return true;
    }
};

using WorkbenchCompareTest = WorkbenchTest;

TEST_F(WorkbenchCompareTest, CancelDuringPreparationKeepsTheDrawingsAndAllowsNoSave)
{
    Tfrm_Compare &w = OpenBoth();
    w.actDefaultAlignment->trigger();
    const TSnapshot before(WB());
    WB().OnCompareStatus = [this](const QString &s) {
        if (s == csBackupRevised)
            QTest::mouseClick(CancelButton(), Qt::LeftButton);
    };
    Compare(1);
    EXPECT_EQ(WB().LastResult().Outcome, TCompareOutcome::Cancelled);
    // Both drawings were only read: neither needed a backup.
    EXPECT_FALSE(WB().Image(sdOriginal).HasBackupBitmap());
    EXPECT_FALSE(WB().Image(sdRevised).HasBackupBitmap());
    EXPECT_TRUE(before.Same(WB(), sdOriginal));
    EXPECT_TRUE(before.Same(WB(), sdRevised));
    EXPECT_TRUE(w.actReset->isEnabled());
    EXPECT_FALSE(w.actSaveComparison->isEnabled()) << "nothing to save after a cancel";
    EXPECT_FALSE(WB().ResultShown());
    w.actReset->trigger();
    EXPECT_TRUE(before.Same(WB(), sdOriginal));
    EXPECT_TRUE(before.Same(WB(), sdRevised));

    // The next comparison completes; the shown side keeps its drawing as the backup, which
    // Reset puts back.
    WB().OnCompareStatus = nullptr;
    Compare(1);
    EXPECT_EQ(WB().LastResult().Outcome, TCompareOutcome::Completed);
    EXPECT_TRUE(w.actSaveComparison->isEnabled());
    EXPECT_TRUE(WB().Image(sdOriginal).HasBackupBitmap());
    EXPECT_FALSE(before.Same(WB(), sdOriginal));
    w.actReset->trigger();
    EXPECT_TRUE(before.Same(WB(), sdOriginal));
    EXPECT_TRUE(before.Same(WB(), sdRevised));
}

TEST_F(WorkbenchCompareTest, ResetShowsBothUntouchedDrawings)
{
    Tfrm_Compare &w = OpenBoth();
    w.actDefaultAlignment->trigger();
    const TSnapshot before(WB());
    Compare(1);
    ASSERT_EQ(WB().LastResult().Outcome, TCompareOutcome::Completed);
    EXPECT_FALSE(before.Same(WB(), sdOriginal));
    w.actReset->trigger();
    EXPECT_TRUE(before.Same(WB(), sdOriginal));
    EXPECT_TRUE(before.Same(WB(), sdRevised));
    EXPECT_FALSE(w.actReset->isEnabled());
    EXPECT_FALSE(w.actSaveComparison->isEnabled());
    // A second comparison starts from the untouched drawings again: same marks.
    const long long marks = WB().LastResult().Counts.Marks();
    Compare(1);
    EXPECT_EQ(WB().LastResult().Counts.Marks(), marks);
}

TEST_F(WorkbenchCompareTest, NoComparisonWithoutBothAlignments)
{
    Tfrm_Compare &w = OpenBoth();
    EXPECT_FALSE(w.actCompare->isEnabled());
    Compare(1);
    EXPECT_FALSE(w.actReset->isEnabled());
    EXPECT_FALSE(WB().Comparing());
}

// Every pixel the side's viewer shows is its background: no picture and no marks.
bool PaintsNothing(TKVQLEADViewer *viewer)
{
    const QImage shot = viewer->PaintBox()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = viewer->PaintBox()->Background().rgb();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != background)
                return false;
    return !shot.isNull();
}

TEST_F(WorkbenchCompareTest, ACancelledOpenLeavesItsSideEmptyAndUncomparable)
{
    Tfrm_Compare &w = OpenBoth();
    for (TSide side : {sdOriginal, sdRevised}) {
        SCOPED_TRACE(side);
        QLabel *caption = side == sdOriginal ? w.lblOriginal : w.lblNew;
        AlignByPicking(sdOriginal, {30, 35}, {390, 245});
        AlignByPicking(sdRevised, {30, 35}, {390, 245});
        Compare(1);
        ASSERT_EQ(WB().LastResult().Outcome, TCompareOutcome::Completed);
        ASSERT_FALSE(PaintsNothing(Viewer(side)));
        ASSERT_FALSE(caption->text().isEmpty());

        drawings.Answers.push_back({QString(), 0});
        (side == sdOriginal ? w.actOpenOriginal : w.actOpenNew)->trigger();
        EXPECT_FALSE(w.SideLoaded(side));
        EXPECT_TRUE(PaintsNothing(Viewer(side)));
        EXPECT_TRUE(caption->text().isEmpty());
        // Laying the caption panel out again does not bring the old name back.
        w.resize(w.width() + 20, w.height());
        QApplication::processEvents();
        EXPECT_TRUE(caption->text().isEmpty());
        EXPECT_FALSE(w.actCompare->isEnabled());
        EXPECT_FALSE(w.actSaveComparison->isEnabled());

        // The record still says aligned; a comparison forced on the empty side runs nothing.
        int ended = 0;
        WB().OnCompareEnded = [&] { ++ended; };
        w.actCompare->setEnabled(true);
        Compare(1);
        EXPECT_EQ(ended, 0);
        EXPECT_FALSE(WB().ResultShown());
        EXPECT_FALSE(w.actSaveComparison->isEnabled());
        WB().OnCompareEnded = nullptr;
        Open(side, side == sdOriginal ? original : revised);
    }
}

TEST_F(WorkbenchCompareTest, OpeningADrawingResetsAShownComparison)
{
    struct Case {
        bool ShowOnOriginal;
        TSide Opened;
    } const cases[] = {{true, sdRevised}, {false, sdOriginal}, {true, sdOriginal}, {false, sdRevised}};
    Tfrm_Compare &w = OpenBoth();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ShowOnOriginal << " " << c.Opened);
        (c.ShowOnOriginal ? w.actOptShowChangesOriginal : w.actOptShowChangesRevised)->trigger();
        w.actDefaultAlignment->trigger();
        const TSnapshot before(WB());
        Compare(1);
        ASSERT_EQ(WB().LastResult().Outcome, TCompareOutcome::Completed);
        ASSERT_TRUE(w.actSaveComparison->isEnabled());
        ASSERT_TRUE(w.StatusPanel0->text().startsWith("Compare time: "))
            << w.StatusPanel0->text().toStdString();
        Open(c.Opened, c.Opened == sdOriginal ? original : revised);
        EXPECT_EQ(w.StatusPanel0->text(), "");
        const TSide kept = c.Opened == sdOriginal ? sdRevised : sdOriginal;
        EXPECT_TRUE(before.Same(WB(), kept)) << "the other side shows its own drawing again";
        EXPECT_FALSE(WB().ResultShown());
        EXPECT_FALSE(w.actSaveComparison->isEnabled());
        EXPECT_FALSE(w.actReset->isEnabled());
    }
}

// A comparison whose step raises, on one thread (in the busy dialog's task) and on four
// (in a worker's queued row report): the message is shown once, under the comparison's
// own title, the comparison ends without marks and the next one runs.
class WorkbenchFailureThreads : public WorkbenchTest {};

TEST_F(WorkbenchFailureThreads, AFailedComparisonIsReportedOnceUnderItsOwnTitle)
{
    Tfrm_Compare &w = OpenBoth();
    w.actDefaultAlignment->trigger();
    const TSnapshot before(WB());
    struct Case {
        const char *Name;
        unsigned Processors;
        bool FailInRow;
    } const cases[] = {{"one thread, in the task", 1, false}, {"four threads, in a row report", 8, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::size_t boxes = messages.Shown().size();
        WB().Processors = [c]() -> unsigned {
            if (!c.FailInRow)
                throw std::runtime_error("No processor count.");
            return c.Processors;
        };
        WB().OnCompareRow = [c](int) {
            if (c.FailInRow)
                throw std::runtime_error("No processor count.");
        };
        QTest::mouseMove(w.StatusPanel0, QPoint(2, 2));
        w.actCompare->trigger();
        ASSERT_EQ(messages.Shown().size(), boxes + 1);
        EXPECT_EQ(messages.Shown().back().Title, "Drawing Comparison");
        EXPECT_EQ(messages.Shown().back().Text, "No processor count.");
        EXPECT_EQ(messages.Shown().back().Icon, TMsgIcon::Error);
        EXPECT_FALSE(WB().Comparing());
        EXPECT_FALSE(WB().ResultShown());
        EXPECT_TRUE(w.actReset->isEnabled());
        EXPECT_FALSE(w.actSaveComparison->isEnabled());
        w.actReset->trigger();
        EXPECT_TRUE(before.Same(WB(), sdOriginal));
        EXPECT_TRUE(before.Same(WB(), sdRevised));
    }
    WB().OnCompareRow = nullptr;
    Compare(1);
    EXPECT_EQ(WB().LastResult().Outcome, TCompareOutcome::Completed);
}

TEST_F(WorkbenchFailureThreads, TheFailureBoxOpensAboveTheBusyDialog)
{
    // Alignment points that coincide: the comparison fails while it is prepared, with the busy
    // dialog up but not yet activated. The box on screen must belong to the busy dialog, the
    // top window of the program, not to the main window underneath it.
    Tfrm_Compare &w = OpenBoth();
    w.actDefaultAlignment->trigger();
    w.Record(sdRevised).fAlignPoint2 = w.Record(sdRevised).fAlignPoint1;
    QApplication::setActiveWindow(&w);
    TQtMessageService screen;
    TMessageServiceScope onScreen(screen);
    QString title, ownerTitle, text;
    bool ownerShowing = false, topModal = false, onTop = false;
    std::function<void()> whenBoxShows = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(0, whenBoxShows);
            return;
        }
        title = box->windowTitle();
        text = box->text();
        QWidget *owner = box->parentWidget();
        ownerTitle = owner ? owner->windowTitle() : QString();
        ownerShowing = owner && owner->isVisible();
        topModal = QApplication::activeModalWidget() == box && box->isVisible();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->button(QMessageBox::Ok)->click();
    };
    QTimer::singleShot(0, whenBoxShows);
    w.actCompare->trigger();
    EXPECT_EQ(title, "Drawing Comparison");
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(ownerTitle, "Comparing drawings");
    EXPECT_TRUE(ownerShowing);
    EXPECT_TRUE(topModal);
    EXPECT_TRUE(onTop) << "the busy dialog stays on top, so does its box";
    EXPECT_EQ(WB().LastResult().Outcome, TCompareOutcome::Failed);
    EXPECT_FALSE(WB().Comparing());
}

class WorkbenchCancelThreads : public WorkbenchTest {};

TEST_F(WorkbenchCancelThreads, CancelDuringTheRowsStopsEveryWorker)
{
    Tfrm_Compare &w = OpenBoth();
    w.actDefaultAlignment->trigger();
    const TSnapshot before(WB());
    int rows = 0, copying = 0;
    WB().OnCompareStatus = [&](const QString &s) { copying += s == csCopyChanges; };
    WB().OnCompareRow = [&](int) {
        if (++rows == 1)
            CancelButton()->click();
    };
    Compare(8);
    EXPECT_TRUE(WB().UsedFourThreads());
    EXPECT_EQ(WB().LastResult().Outcome, TCompareOutcome::Cancelled);
    EXPECT_LE(copying, 1);
    // How many rows the workers finish before they see the flag depends on the machine;
    // the cancel itself is certain, since the first row report comes before any end.
    EXPECT_GE(rows, 1);
    EXPECT_TRUE(before.Same(WB(), sdOriginal));
    EXPECT_TRUE(before.Same(WB(), sdRevised));
    EXPECT_TRUE(w.actReset->isEnabled());
    EXPECT_FALSE(w.actSaveComparison->isEnabled());
    EXPECT_FALSE(WB().Comparing());
}

TEST_F(WorkbenchCancelThreads, ClosingDuringAComparisonCancelsAndClosesAfterIt)
{
    Tfrm_Compare &w = OpenBoth();
    w.actDefaultAlignment->trigger();
    messages.Answer(TMsgResult::No); // "Save changes to the current job?"
    bool closedWhileRunning = true;
    WB().OnCompareRow = [&](int) {
        if (!WB().Comparing())
            return;
        w.close();
        closedWhileRunning = !w.isVisible();
    };
    Compare(8);
    EXPECT_FALSE(closedWhileRunning) << "the window waits for the comparison";
    EXPECT_EQ(WB().LastResult().Outcome, TCompareOutcome::Cancelled);
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
}

} // namespace

namespace {

TEST_F(WorkbenchCompareTest, MarkColoursComeFromTheColourDialog)
{
    Tfrm_Compare &w = OpenBoth();
    w.actDefaultAlignment->trigger();
    std::optional<TColor> answer = RGBColor(0, 0, 255);
    TColor offered = 0;
    WB().ChooseColor = [&](QWidget *, TColor current) {
        offered = current;
        return answer;
    };
    w.SetJobChanged(false);
    w.actOptAdditionColor->trigger();
    EXPECT_EQ(offered, DefaultAdditionColor);
    EXPECT_EQ(w.AdditionColor(), RGBColor(0, 0, 255));
    answer.reset(); // cancelled
    w.actOptDeletionColor->trigger();
    EXPECT_EQ(w.DeletionColor(), DefaultDeletionColor);
    EXPECT_FALSE(w.JobChanged());
    // Refused while another long command holds the busy flag.
    answer = RGBColor(1, 2, 3);
    {
        TBusyFlagGuard busy(w.BtnBusyFlag());
        w.actOptDeletionColor->trigger();
    }
    EXPECT_EQ(w.DeletionColor(), DefaultDeletionColor);

    Compare(1);
    const BITMAPHANDLE &b = WB().Image(sdOriginal).BitmapHdl();
    EXPECT_EQ(ColorAt(b, TDrawingPair::AddX0 + 1, TDrawingPair::AddY0 + 1), RGBColor(0, 0, 255));
}

} // namespace

TEST_F(WorkbenchCompareTest, TheResultAppearsAtTheViewTheUserHad)
{
    for (const unsigned processors : {1u, 8u}) {
        SCOPED_TRACE(processors);
        Tfrm_Compare &w = OpenBoth();
        w.actOptShowChangesOriginal->trigger();
        w.actDefaultAlignment->trigger();
        TKVQLEADViewer *viewer = Viewer(sdOriginal);
        viewer->ZoomCenter(250, 180, 300);
        const TRect picture = viewer->GetPictureRect(), dest = viewer->DestRect();
        const double scale = viewer->GetScale();
        // Every view the viewer paints while the comparison runs and hands its result over.
        std::vector<std::pair<int, TRect>> painted;
        viewer->OnUpdatePanWindow = [&](int Scale, const TRect &Shown, QObject *) {
            painted.emplace_back(Scale, Shown);
        };
        const TRect shown = viewer->GetPanRect();
        Compare(processors);
        ASSERT_EQ(WB().LastResult().Outcome, TCompareOutcome::Completed);
        QApplication::processEvents();
        viewer->PaintBox()->PaintNow();
        EXPECT_EQ(viewer->GetPictureRect(), picture);
        EXPECT_EQ(viewer->DestRect(), dest);
        EXPECT_EQ(viewer->GetScale(), scale);
        ASSERT_FALSE(painted.empty());
        for (const auto &[s, r] : painted) {
            EXPECT_EQ(s, int(Round(scale)));
            EXPECT_EQ(r, viewer->GetPanRect()) << "no other picture on the way";
        }
        EXPECT_EQ(shown, viewer->GetPanRect());
        viewer->OnUpdatePanWindow = nullptr;
        window.reset();
    }
}
