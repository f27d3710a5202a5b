// The open dialog's face: the name column in the details view and the look its style gives
// the place bar and the file-type box.
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/services/screen_service.h"
#include "components/viewer/kvq_base_const.h"
#include "components/viewer/kvq_base_draw.h"
#include "tests/components/dialogs/widgets/file_list_columns_check.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace tessary;

namespace {

class WideScreen : public TScreenService
{
public:
    QSize ScreenSize(const QWidget *) const override { return {1600, 1000}; }
};

} // namespace

TEST(OpenDialogFace, TheNameColumnTakesTheWidthTheDialogGains)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two names that differ only at their ends.
    for (const char *name : {"breadboard_rev_A_final.tif", "breadboard_rev_A_final_checked.tif"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TdlgShellOpenAdv dlg;
    dlg.ShellList()->SetPath(dir.path());
    dlg.ShellList()->SetViewStyle(vsReport);
    dlg.resize(1000, 500);
    dlg.show();
    QApplication::processEvents();
    auto *details = qobject_cast<QTreeView *>(dlg.ShellList()->CurrentView());
    ASSERT_NE(details, nullptr);
    QHeaderView *header = details->header();
    ASSERT_GT(header->count(), 1);
    const auto othersWidth = [&] {
        int w = 0;
        for (int i = 1; i < header->count(); ++i)
            w += header->isSectionHidden(i) ? 0 : header->sectionSize(i);
        return w;
    };
    const int narrowName = header->sectionSize(0);
    const int narrowOthers = othersWidth();
    EXPECT_EQ(narrowName + narrowOthers, details->viewport()->width());

    dlg.resize(1500, 500);
    QApplication::processEvents();
    EXPECT_EQ(othersWidth(), narrowOthers) << "the other columns keep their widths";
    EXPECT_EQ(header->sectionSize(0) + othersWidth(), details->viewport()->width());
    EXPECT_GE(header->sectionSize(0), narrowName + 450);

    // Too narrow for all columns: the name keeps a readable width and the list scrolls.
    dlg.resize(560, 500);
    QApplication::processEvents();
    EXPECT_GE(header->sectionSize(0), 200);
}

TEST(OpenDialogFace, TheStyleColoursThePlaceBarAndTheFileTypeBox)
{
    struct Case {
        int Style;
        QColor PlaceBar;
    } const cases[] = {
        {tsOffice2003Blue, QColor(0xDD, 0xEC, 0xFE)},
        {tsOffice2003Olive, QColor(0xF4, 0xF7, 0xDE)},
        {tsOffice2007Obsidian, QColor(0xD5, 0xD7, 0xDA)},
        {tsWindows7, QColor(0xF5, 0xF9, 0xFE)},
        {tsOffice2010Black, QColor(0xCF, 0xCF, 0xCF)},
        {tsCustom, QColor(0xCF, 0xCF, 0xCF)}, // the custom style keeps the colour it found
    };
    // The window that owns the dialog has a style sheet of its own, as the main window has.
    QWidget owner;
    owner.setStyleSheet(QStringLiteral("QMenu { background: white; }"));
    TdlgShellOpenAdv dlg(&owner);
    dlg.resize(800, 500);
    for (const Case &c : cases) {
        dlg.hide();
        const TColor before = dlg.TypeBorderColor();
        dlg.SetStyle(c.Style);
        // The main window hands its own look to the dialog each time it runs it.
        dlg.setPalette(owner.palette());
        dlg.setStyleSheet(owner.styleSheet());
        dlg.show();
        QApplication::processEvents();
        EXPECT_EQ(dlg.Style(), c.Style);
        EXPECT_EQ(OpaqueColor(dlg.PlaceBarColor()), c.PlaceBar) << c.Style;
        // Painted, not only set: a pixel of the place bar below its buttons.
        const QImage bar = dlg.PlaceBar()->grab().toImage();
        EXPECT_EQ(bar.pixelColor(2, bar.height() - 3), c.PlaceBar) << c.Style;
        EXPECT_EQ(dlg.TypeBorderColor(), StyleToBorderColor(c.Style, before)) << c.Style;
        const QImage box = dlg.TypeCombo()->grab().toImage();
        EXPECT_EQ(box.pixelColor(0, box.height() / 2), OpaqueColor(dlg.TypeBorderColor())) << c.Style;
    }
}

TEST(OpenDialogFace, AtItsFirstSizeTheListShowsEveryColumnWhole)
{
    // A first showing (nothing stored yet) in a folder of drawings of every day's kinds.
    TScreenService::SetInstance(std::make_unique<WideScreen>());
    QTemporaryDir dir, store;
    ASSERT_TRUE(dir.isValid() && store.isValid());
    const struct {
        const char *name;
        qint64 size;
    } files[] = {{"ground floor plan.tif", 2108}, {"site.pdf", 1'234'567}, {"detail.dxf", 98'765}};
    for (const auto &f : files) {
        QFile out(dir.filePath(QString::fromLatin1(f.name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(f.size, 'x'));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("older issues"));
    {
        TdlgShellOpenAdv dlg;
        dlg.SetINIFile(store.filePath("user.ini"));
        dlg.SetINISection("Open Dialog");
        dlg.SetInitialPath(dir.path());
        dlg.show();
        auto *details = qobject_cast<QTreeView *>(dlg.ShellList()->CurrentView());
        ASSERT_NE(details, nullptr);
        // The rows and their details come from the model's reader thread.
        const bool readable = QTest::qWaitFor(
            [&] {
                return details->model()->rowCount(details->rootIndex()) == 4 &&
                       testing_fixture::ColumnsReadable(*details);
            },
            5000);
        EXPECT_TRUE(readable) << testing_fixture::ColumnsReadable(*details).message();
        EXPECT_LE(dlg.frameGeometry().right(), 1600) << "within its screen";
    }
    TScreenService::SetInstance(nullptr);
}
