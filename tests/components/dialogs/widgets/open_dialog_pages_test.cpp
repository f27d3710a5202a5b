// The open dialog's pages of a multi-page file whose pages differ in depth: a bilevel first
// page before grey and colour ones. Each page, chosen in the page chooser or loaded by the
// owner, is read at its own depth, whatever page was read before it.
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/services/scripted_message_service.h"
#include "tests/components/dialogs/widgets/counting_dialog.h"
#include "tests/support/file_fixtures.h"

#include <QDir>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessary;
using testing_fixture::CountingDialog;

namespace {

class OpenDialogPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTree.isValid());
        root = QDir::cleanPath(fTree.path());
        fixtures::WriteMixedTiff(root + "/mixed.tif");
        dlg = std::make_unique<CountingDialog>();
        dlg->ShellList()->SetPath(root);
    }
    void TearDown() override { dlg.reset(); }

    void WaitForPreview()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->PreviewReading(); }, 20000));
    }
    // The page in the dialog's buffer is `page` of the mixed file, pixel for pixel.
    void ExpectPage(int page)
    {
        SCOPED_TRACE(testing::Message() << "page " << page);
        const fixtures::MixedTiffPage &made = fixtures::MixedTiffPages()[static_cast<std::size_t>(page - 1)];
        TKVQLEADImage &img = dlg->LeadImage();
        EXPECT_EQ(img.BitmapBits(), 8);
        EXPECT_EQ(img.InfoBits(), made.bits);
        ASSERT_EQ(img.BitmapWidth(), made.width);
        ASSERT_EQ(img.BitmapHeight(), made.height);
        EXPECT_EQ(fixtures::MixedTiffWrongPixels(img.BitmapHdl(), page), 0);
    }

    QTemporaryDir fTree;
    QString root;
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    std::unique_ptr<CountingDialog> dlg;
};

TEST_F(OpenDialogPages, ThePageChooserShowsEveryPageAtItsOwnDepth)
{
    dlg->ShellList()->SetSelected(root + "/mixed.tif");
    dlg->LoadPreview();
    WaitForPreview();
    ASSERT_EQ(dlg->PageSpinner()->maximum(), 3);
    ExpectPage(1);
    for (const int page : {2, 3, 1, 3, 2}) {
        dlg->PageSpinner()->setValue(page);
        WaitForPreview();
        EXPECT_EQ(dlg->LoadedPage(), page);
        ExpectPage(page);
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(OpenDialogPages, TheOwnersLoadsReadEveryPageAtItsOwnDepth)
{
    // A file not in the buffer (its first page checked first), then pages of the buffered file.
    for (const int page : {3, 2, 1, 2}) {
        ASSERT_TRUE(dlg->LoadLead(root + "/mixed.tif", page));
        ExpectPage(page);
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

} // namespace
