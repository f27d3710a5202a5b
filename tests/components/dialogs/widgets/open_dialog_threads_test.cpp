// The open dialog reads no page on the window's thread. A PDF whose page takes a minute to
// draw is previewed on the dialog's reading thread; another selection, hiding the dialog and
// the preview's time limit stop it, and a stopped preview never enters the buffer. The
// owner's loads wait behind the busy dialog, whose Cancel stops the render; past the imaging
// layer's time limit the page is refused with words that say so.
#include "components/dialogs/busy_dialog.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/preview_pane.h"
#include "components/services/scripted_message_service.h"
#include "tests/components/dialogs/widgets/counting_dialog.h"
#include "tests/components/dialogs/widgets/open_dialog_fixture.h"
#include "tests/platform/pdf/slow_pdf_fixture.h"
#include "tests/platform/pdf/render_stop_fixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace tessary;
using testing_fixture::CountingDialog;
using testing_fixture::RenderLimit;
using namespace tessary::testing_fixture;

namespace {

// Long enough for any stop to be seen; a page left to draw takes far longer.
constexpr int kStopWaitMs = 20000;

// The two roads of a PDF: the imaging layer's banded load, or the dialog's page renderer.
enum class Road { Raster, Renderer };

std::string RoadName(const ::testing::TestParamInfo<Road> &info)
{
    return info.param == Road::Raster ? "ThroughTheImagingLayer" : "ThroughThePageRenderer";
}

class OpenDialogReadThreads : public ::testing::TestWithParam<Road>
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(fTree.isValid());
        root = QDir::cleanPath(fTree.path());
        // A minute or more to draw at any scale the dialog uses.
        ASSERT_TRUE(WriteSlowPdf(root + "/slow.pdf", 1000000));
        ASSERT_TRUE(WriteTiff(root + "/a.tif", {TiffPage{}}));
    }
    void SetUp() override
    {
        dlg = std::make_unique<CountingDialog>();
        dlg->ShellList()->SetPath(root);
        dlg->SetEnableAcrobat(GetParam() == Road::Renderer);
        // Only what a test does may stop a read, not the preview's own limit.
        dlg->SetPreviewTimeLimit(600000);
    }
    void TearDown() override { dlg.reset(); }

    void Select(const QString &name)
    {
        dlg->ShellList()->SetSelected(root + "/" + name);
        dlg->LoadPreview();
    }
    // Whether the buffer holds the file's page by the dialog's road.
    QString Buffered() const
    {
        return GetParam() == Road::Raster ? dlg->LoadedFileLEAD() : dlg->LoadedFilePDF();
    }
    bool Load(const QString &name)
    {
        return GetParam() == Road::Raster ? dlg->LoadLead(root + "/" + name, 1)
                                          : dlg->LoadPDF(root + "/" + name, 1);
    }

    static QTemporaryDir fTree;
    static QString root;
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    std::unique_ptr<CountingDialog> dlg;
};
QTemporaryDir OpenDialogReadThreads::fTree;
QString OpenDialogReadThreads::root;

TEST_P(OpenDialogReadThreads, AnotherSelectionStopsTheSlowPreviewAndShowsItsOwn)
{
    Select("slow.pdf");
    EXPECT_TRUE(dlg->PreviewReading()); // the window's thread has not waited for it
    Select("a.tif");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->PreviewReading(); }, kStopWaitMs));
    EXPECT_EQ(dlg->LoadedFileLEAD(), root + "/a.tif");
    EXPECT_FALSE(dlg->PreviewImage()->isHidden());
    EXPECT_TRUE(dlg->LoadErrorLabel()->isHidden());
    // The slow page's read ended: it was stopped, not left to draw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->ReadsRunning(); }, kStopWaitMs));
    EXPECT_NE(dlg->LoadedFilePDF(), root + "/slow.pdf");
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_P(OpenDialogReadThreads, HidingTheDialogStopsTheSlowPreview)
{
    dlg->show();
    Select("slow.pdf");
    ASSERT_TRUE(dlg->PreviewReading());
    dlg->hide();
    EXPECT_FALSE(dlg->PreviewReading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->ReadsRunning(); }, kStopWaitMs));
    EXPECT_NE(Buffered(), root + "/slow.pdf");
    EXPECT_TRUE(dlg->PreviewImage()->isHidden());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_P(OpenDialogReadThreads, APreviewPastItsTimeLimitSaysSoAndIsNotTakenForThePage)
{
    dlg->SetPreviewTimeLimit(300);
    Select("slow.pdf");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->PreviewReading(); }, kStopWaitMs));
    EXPECT_FALSE(dlg->LoadErrorLabel()->isHidden());
    EXPECT_EQ(dlg->LoadErrorLabel()->text(), QString::fromUtf8(TdlgShellOpenAdv::kTooSlowText));
    EXPECT_TRUE(dlg->PreviewImage()->isHidden());
    EXPECT_TRUE(boxes.Shown().empty());
    // Confirming it reads again instead of taking the half-drawn page: past the imaging
    // layer's limit the load is refused with the truth about why.
    EXPECT_NE(Buffered(), root + "/slow.pdf");
    const int before = dlg->Reads();
    RenderLimit limit(400);
    EXPECT_FALSE(Load("slow.pdf"));
    if (GetParam() == Road::Raster) {
        EXPECT_GT(dlg->Reads(), before);
    }
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Title, "Error Opening Drawing");
    EXPECT_TRUE(boxes.Shown()[0].Text.startsWith("Error 31 occurred")) << boxes.Shown()[0].Text.toStdString();
    EXPECT_TRUE(boxes.Shown()[0].Text.contains("too long to draw")) << boxes.Shown()[0].Text.toStdString();
    EXPECT_FALSE(boxes.Shown()[0].Text.contains("Invalid file format"));
    EXPECT_TRUE(dlg->LoadedFileLEAD().isEmpty());
    EXPECT_NE(dlg->LoadedPage(), 1);
}

TEST_P(OpenDialogReadThreads, ALoadStopsOnCancelBehindTheBusyDialog)
{
    // The cancelled page never enters the buffer.
    bool busyShown = false;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        TBusyDialog *busy = dlg->ReadBusyDialog();
        if (!busy || !busy->Dialog() || !busy->Dialog()->isVisible())
            return;
        busyShown = true;
        if (auto *cancel = busy->Dialog()->findChild<QPushButton *>("btnCancel");
            cancel && cancel->isVisible())
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    presser.start(50);
    EXPECT_FALSE(Load("slow.pdf"));
    presser.stop();
    EXPECT_TRUE(busyShown);
    EXPECT_TRUE(dlg->ReadBusyDialog()->Cancelled());
    EXPECT_FALSE(dlg->ReadBusyDialog()->Dialog()->isVisible());
    // The user asked for it: no error box.
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_NE(Buffered(), root + "/slow.pdf");
    EXPECT_FALSE(dlg->ReadsRunning());
}

INSTANTIATE_TEST_SUITE_P(Roads, OpenDialogReadThreads, ::testing::Values(Road::Raster, Road::Renderer),
                         RoadName);

} // namespace
