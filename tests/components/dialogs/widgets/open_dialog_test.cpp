#include "components/dialogs/aero_wizard_button.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/kvq_adv_edit.h"
#include "components/dialogs/preview_pane.h"
#include "components/services/scripted_message_service.h"
#include "platform/stores/help_service.h"
#include "platform/stores/ini_file.h"
#include "tests/components/dialogs/widgets/counting_dialog.h"
#include "tests/components/dialogs/widgets/open_dialog_fixture.h"
#include "tests/platform/pdf/slow_pdf_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::testing_fixture;

namespace {

void Touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// A Letter document of two pages with a black square one inch wide one inch from the corner.
void WriteLetterPdf(const QString &path, int pages = 2)
{
    QPdfWriter w(path);
    w.setPageSize(QPageSize(QPageSize::Letter));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(72);
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i)
            w.newPage();
        p.fillRect(QRect(72, 72, 72, 72), Qt::black);
    }
    p.end();
}

class OpenDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fHome.isValid());
        // Relative names in the file name box are read against the list's folder: a working
        // folder with a "sub" of its own shows it when they are not.
        ASSERT_TRUE(fWorking.isValid());
        ASSERT_TRUE(QDir(fWorking.path()).mkpath("sub"));
        fOldWorking = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(fWorking.path()));
        fOldHome = qgetenv("HOME");
        qputenv("HOME", fHome.path().toLocal8Bit());
        QDir(fHome.path()).mkpath("Documents");
        QDir(fHome.path()).mkpath("Desktop");
        root = QDir::cleanPath(fTree.path());
        QDir(root).mkpath("plans/sub");
        QDir(root).mkpath("other");
        ASSERT_TRUE(WriteTiff(root + "/plans/a.tif", {TiffPage{}, TiffPage{64, 48, 8, 300, 300, 0}}));
        ASSERT_TRUE(WriteTiff(root + "/plans/b.tif", {TiffPage{80, 60, 1, 200, 200, 0}}));
        ASSERT_TRUE(WriteTiff(root + "/plans/odd.tif", {TiffPage{64, 48, 8, 200, 300, 0}}));
        WriteLetterPdf(root + "/plans/c.pdf");
        Touch(root + "/plans/d.dwg");
        Touch(root + "/plans/notes.txt");
        Touch(root + "/plans/a=b.tif");
        dlg = std::make_unique<CountingDialog>();
        dlg->ShellList()->SetPath(root + "/plans");
    }
    void TearDown() override
    {
        dlg.reset();
        qputenv("HOME", fOldHome);
        QDir::setCurrent(fOldWorking);
    }

    // Selects a file as a mouse release on the list would, and previews it: the page is read
    // on the dialog's reading thread and shown once it has arrived.
    void Preview(const QString &name)
    {
        dlg->ShellList()->SetSelected(root + "/plans/" + name);
        dlg->LoadPreview();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->PreviewReading(); }, 20000));
    }
    // Lets the posted preview start and waits until its page has arrived.
    void WaitForPreview()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->PreviewReading(); }, 20000));
    }
    int Reads() const { return dlg->Reads(); }

    QTemporaryDir fHome, fTree, fWorking;
    QByteArray fOldHome;
    QString fOldWorking;
    QString root;
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    std::unique_ptr<CountingDialog> dlg;
};

} // namespace

// ---- browsing ------------------------------------------------------------------------------

TEST_F(OpenDialog, OpenButtonRules)
{
    // A folder: shown and put at the top of the recent folders.
    dlg->ShellList()->SetSelected(root + "/plans/sub");
    dlg->OpenBtnClick(0);
    EXPECT_EQ(dlg->ShellList()->Path(), root + "/plans/sub");
    EXPECT_EQ(dlg->RecentFolders().value(0), root + "/plans/sub");
    EXPECT_EQ(dlg->result(), 0);

    // A typed folder with a non-drawing selected: the box decides.
    dlg->ShellList()->SetPath(root + "/plans");
    dlg->ShellList()->SetSelected(root + "/plans/notes.txt");
    dlg->FileNameEdit()->setText(root + "/other");
    dlg->OpenBtnClick(0);
    EXPECT_EQ(dlg->ShellList()->Path(), root + "/other");

    // A folder name relative to the list's folder.
    dlg->ShellList()->SetPath(root + "/plans");
    dlg->ShellList()->SetSelected(root + "/plans/notes.txt");
    dlg->FileNameEdit()->setText("sub");
    dlg->OpenBtnClick(0);
    EXPECT_EQ(dlg->ShellList()->Path(), root + "/plans/sub");

    // Wildcard text filters the list; an empty box sets the empty filter.
    dlg->ShellList()->SetPath(root + "/plans");
    dlg->ShellList()->SetSelected(root + "/plans/notes.txt");
    dlg->FileNameEdit()->setText("*.pdf");
    dlg->OpenBtnClick(0);
    EXPECT_EQ(dlg->ShellList()->Filter(), "*.pdf");
    dlg->ShellList()->SetSelected(root + "/plans/notes.txt");
    dlg->FileNameEdit()->clear();
    dlg->OpenBtnClick(0);
    EXPECT_EQ(dlg->ShellList()->Filter(), "");

    // Nothing selected: a pattern still filters.
    dlg->ShellList()->SetSelected(QString());
    dlg->FileNameEdit()->setText("*.tif");
    dlg->OpenBtnClick(0);
    EXPECT_EQ(dlg->ShellList()->Filter(), "*.tif");
    // From the list (a double-click) the selection decides, whatever the box holds.
    dlg->ShellList()->SetSelected(root + "/plans/sub");
    dlg->OpenSelection(0);
    EXPECT_EQ(dlg->ShellList()->Path(), root + "/plans/sub");
    dlg->ShellList()->SetPath(root + "/plans");
    dlg->FileNameEdit()->clear();

    // A drawing: the dialog closes with OK, remembers the folder and which button was used.
    dlg->ShellList()->SetSelected(root + "/plans/a.tif");
    dlg->OpenBtnClick(1);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(dlg->LoadAllPages());
    EXPECT_FALSE(dlg->LoadAllFiles());
    EXPECT_EQ(dlg->InitialPath(), root + "/plans/");
    EXPECT_EQ(dlg->FileName(), root + "/plans/a.tif");
}

TEST_F(OpenDialog, EnterActsOnWhatTheBoxHoldsBeforeTheKeptSelection)
{
    // The dialog shows again with a drawing still selected from its last showing; the user
    // types into the file name box (or not) and presses Enter.
    ASSERT_TRUE(WriteTiff(root + "/other/x.tif", {TiffPage{}}));
    ASSERT_TRUE(WriteTiff(root + "/plans/sub/s.tif", {TiffPage{}}));
    const struct {
        const char *what;
        QString typed;  // empty: the box is not touched
        QString kept;   // the selection kept from the last showing
        bool accepted;  // the dialog closed with a drawing
        QString opened; // which one (when accepted)
        QString folder; // the list's folder afterwards
        QString filter; // the list's filter afterwards
    } cases[] = {
        {"pattern over a kept drawing", "*.*", root + "/plans/a.tif", false, {}, root + "/plans", "*.*"},
        {"pattern with nothing selected", "*.pdf", {}, false, {}, root + "/plans", "*.pdf"},
        {"folder name", "sub", root + "/plans/a.tif", false, {}, root + "/plans/sub", "*"},
        {"this folder", ".", root + "/plans/a.tif", false, {}, root + "/plans", "*"},
        {"the folder above", "..", root + "/plans/a.tif", false, {}, root, "*"},
        {"file in a folder below", "sub/s.tif", root + "/plans/a.tif", true, root + "/plans/sub/s.tif",
         root + "/plans/sub", "*"},
        {"folder path", root + "/other", root + "/plans/a.tif", false, {}, root + "/other", "*"},
        {"typed file", "b.tif", root + "/plans/a.tif", true, root + "/plans/b.tif", root + "/plans", "*"},
        {"typed path elsewhere",
         root + "/other/x.tif",
         {},
         true,
         root + "/other/x.tif",
         root + "/other",
         "*"},
        {"typed name of nothing", "missing.tif", root + "/plans/a.tif", false, {}, root + "/plans", "*"},
        {"untouched box", {}, root + "/plans/a.tif", true, root + "/plans/a.tif", root + "/plans", "*"},
    };
    dlg->SetFilter("All Files |*|");
    dlg->SetFilterIndex(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dlg->setResult(0);
        dlg->SetInitialPath(root + "/plans");
        dlg->ShellList()->SetPath(root + "/plans");
        dlg->ShellList()->SetSelected(c.kept);
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        ASSERT_EQ(dlg->ShellList()->Selected(), c.kept);
        dlg->FileNameEdit()->setFocus();
        QTest::keyClicks(dlg->FileNameEdit(), c.typed);
        QTest::keyClick(dlg->FileNameEdit(), Qt::Key_Return);
        EXPECT_EQ(dlg->result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dlg->FileName(), c.opened);
        }
        EXPECT_EQ(dlg->ShellList()->Path(), c.folder);
        EXPECT_EQ(dlg->ShellList()->Filter(), c.filter);
        dlg->hide();
    }
}

TEST_F(OpenDialog, AFileChosenInTheListAfterATypedFolderIsOpened)
{
    // The user types a folder's path and presses Enter, clicks into the list where no item
    // is, picks a file with the keyboard and presses one of the open buttons: that file opens,
    // whatever the box still holds.
    ASSERT_TRUE(WriteTiff(root + "/other/x.tif", {TiffPage{}}));
    const struct {
        const char *button;
        QPushButton *(CountingDialog::*get)() const;
        bool pages, files;
    } buttons[] = {{"Open", &CountingDialog::OpenButton, false, false},
                   {"Pages", &CountingDialog::OpenPagesButton, true, false},
                   {"Files", &CountingDialog::OpenFilesButton, false, true}};
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.button);
        dlg->setResult(0);
        dlg->SetInitialPath(root + "/plans");
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        dlg->FileNameEdit()->setFocus();
        QTest::keyClicks(dlg->FileNameEdit(), root + "/other");
        QTest::keyClick(dlg->FileNameEdit(), Qt::Key_Return);
        ASSERT_EQ(dlg->ShellList()->Path(), root + "/other");
        ASSERT_NE(dlg->result(), QDialog::Accepted);
        QAbstractItemView *view = dlg->ShellList()->CurrentView();
        const QModelIndex x = dlg->ShellList()->Model()->index(root + "/other/x.tif");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->visualRect(x).isEmpty(); }, 5000));
        const QPoint empty(view->viewport()->width() / 2, view->viewport()->height() - 4);
        ASSERT_FALSE(view->indexAt(empty).isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, empty);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        ASSERT_EQ(dlg->ShellList()->Selected(), root + "/other/x.tif");
        QTest::mouseClick((dlg.get()->*b.get)(), Qt::LeftButton);
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(dlg->FileName(), root + "/other/x.tif");
        EXPECT_EQ(dlg->LoadAllPages(), b.pages);
        EXPECT_EQ(dlg->LoadAllFiles(), b.files);
        dlg->hide();
    }
}

TEST_F(OpenDialog, AClickOnTheSelectedFileTakesTheBoxBackFromAPattern)
{
    // The file is previewed on the first release; after a filter typed into the box, a
    // click on the same file (no new preview) makes it the one Open acts on again.
    dlg->SetInitialPath(root + "/plans");
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    QAbstractItemView *view = dlg->ShellList()->CurrentView();
    // The file's row as the list shows it now: a filter moves it.
    const auto b = [&] { return dlg->ShellList()->Model()->index(root + "/plans/b.tif"); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->visualRect(b()).isEmpty(); }, 5000));
    const auto click = [&] {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(b()).center());
        WaitForPreview(); // the posted preview, read on the reading thread
    };
    click();
    EXPECT_EQ(dlg->LoadedFileLEAD(), root + "/plans/b.tif");
    EXPECT_EQ(dlg->FileNameEdit()->text(), root + "/plans/b.tif");
    dlg->FileNameEdit()->setFocus();
    dlg->FileNameEdit()->selectAll();
    QTest::keyClicks(dlg->FileNameEdit(), "*.tif");
    QTest::keyClick(dlg->FileNameEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg->ShellList()->Filter(), "*.tif");
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    click();
    EXPECT_EQ(dlg->FileNameEdit()->text(), root + "/plans/b.tif");
    QTest::keyClick(dlg->FileNameEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->FileName(), root + "/plans/b.tif");
}

// A file still being written when the dialog first listed its folder shows its size of now
// when the dialog shows the same folder again, not the size of that first listing.
TEST_F(OpenDialog, AReopenedDialogShowsTheCurrentSizeOfAFile)
{
    const QString growing = root + "/plans/growing.tif";
    Touch(growing);
    QFile::resize(growing, 0);
    QFileSystemModel *model = dlg->ShellList()->Model();
    const auto sizeText = [&] { return model->data(model->index(growing).siblingAtColumn(1)).toString(); };
    dlg->SetInitialPath(root + "/plans");
    dlg->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizeText() == QLocale::system().formattedDataSize(0); }, 5000));
    dlg->hide();
    ASSERT_TRUE(QFile::resize(growing, 50 * 1024));
    dlg->show();
    EXPECT_EQ(sizeText(), QLocale::system().formattedDataSize(50 * 1024));
    dlg->hide();
}

TEST_F(OpenDialog, TypedFolderBrowsesAndTypedFileIsSelectedAndPreviewed)
{
    dlg->show();
    dlg->FileNameEdit()->setFocus();
    QApplication::setActiveWindow(dlg.get());
    ASSERT_TRUE(dlg->FileNameEdit()->hasFocus());
    dlg->FileNameEdit()->setText(root + "/other");
    EXPECT_EQ(dlg->ShellList()->Path(), root + "/other");
    dlg->ShellList()->SetPath(root + "/plans");
    dlg->FileNameEdit()->setText(root + "/plans/a.tif");
    EXPECT_EQ(dlg->ShellList()->Selected(), root + "/plans/a.tif");
    WaitForPreview(); // the posted preview, read on the reading thread
    EXPECT_FALSE(dlg->PreviewImage()->isHidden());
    EXPECT_EQ(dlg->LoadedFileLEAD(), root + "/plans/a.tif");
}

TEST_F(OpenDialog, TypedFileNameTakesTheFileOfExactlyThatCase)
{
    // Two files whose names differ only in case: each typed name selects, previews and
    // opens its own file, whichever of the two the list shows first.
    ASSERT_TRUE(WriteTiff(root + "/plans/plan.tif", {TiffPage{40, 30, 8, 300, 300, 0}}));
    ASSERT_TRUE(WriteTiff(root + "/plans/Plan.tif", {TiffPage{50, 20, 8, 300, 300, 0}}));
    for (const QString &name : {QStringLiteral("plan.tif"), QStringLiteral("Plan.tif")}) {
        SCOPED_TRACE(name.toStdString());
        dlg->setResult(0);
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        dlg->ShellList()->SetPath(root + "/other");
        dlg->ShellList()->SetPath(root + "/plans");
        dlg->FileNameEdit()->setFocus();
        ASSERT_TRUE(dlg->FileNameEdit()->hasFocus());
        dlg->FileNameEdit()->setText(root + "/plans/" + name);
        EXPECT_EQ(dlg->ShellList()->Selected(), root + "/plans/" + name);
        WaitForPreview(); // the posted preview, read on the reading thread
        EXPECT_EQ(dlg->LoadedFileLEAD(), root + "/plans/" + name);
        dlg->OpenBtnClick(0);
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(dlg->FileName(), root + "/plans/" + name);
    }
}

TEST_F(OpenDialog, TravelHistoryStepsBackAndForwardWithinTheList)
{
    TAeroWizardButton *travel = dlg->TravelButton();
    dlg->AddRecentFolder(root + "/plans");
    EXPECT_FALSE(travel->BackEnabled());
    EXPECT_FALSE(travel->ForwardEnabled());
    dlg->AddRecentFolder(root + "/other");
    dlg->AddRecentFolder(root + "/plans/sub");
    EXPECT_TRUE(travel->BackEnabled()); // every change of the list updates the buttons
    EXPECT_FALSE(travel->ForwardEnabled());

    const struct {
        bool back;
        int index;
        const char *folder;
        bool backOn, forwardOn;
    } steps[] = {
        {true, 1, "/other", true, true},
        {true, 2, "/plans", false, true},
        {true, 2, "/plans", false, true}, // at the oldest: stays
        {false, 1, "/other", true, true},
        {false, 0, "/plans/sub", true, false},
        {false, 0, "/plans/sub", true, false},
    };
    for (const auto &s : steps) {
        dlg->TravelClick(s.back);
        EXPECT_EQ(dlg->FolderListIndex(), s.index);
        EXPECT_EQ(dlg->ShellList()->Path(), root + s.folder);
        EXPECT_EQ(travel->BackEnabled(), s.backOn);
        EXPECT_EQ(travel->ForwardEnabled(), s.forwardOn);
    }
    EXPECT_EQ(dlg->RecentFolders().size(), 3); // travelling does not change the list

    // The drop-down lists the folders newest first; choosing one moves it to the top.
    dlg->TravelDropDown();
    ASSERT_EQ(dlg->FolderMenu()->actions().size(), 3);
    EXPECT_EQ(dlg->FolderMenu()->actions()[2]->text(), root + "/plans");
    dlg->FolderMenu()->actions()[2]->trigger();
    EXPECT_EQ(dlg->ShellList()->Path(), root + "/plans");
    EXPECT_EQ(dlg->RecentFolders().value(0), root + "/plans");
}

TEST_F(OpenDialog, FoldersThatDifferOnlyInCaseAreTwoEntries)
{
    ASSERT_TRUE(QDir(root).mkpath("Plans"));
    dlg->AddRecentFolder(root + "/plans");
    dlg->AddRecentFolder(root + "/Plans");
    EXPECT_EQ(dlg->RecentFolders(), (QStringList{root + "/Plans", root + "/plans"}));
    dlg->TravelClick(true);
    EXPECT_EQ(dlg->ShellList()->Path(), root + "/plans");
}

TEST_F(OpenDialog, TravelStartsFromTheNewestFolderAfterARestore)
{
    dlg->AddRecentFolder(root + "/plans");
    dlg->AddRecentFolder(root + "/other");
    dlg->AddRecentFolder(root + "/plans/sub");
    dlg->TravelClick(true);
    dlg->TravelClick(true);
    ASSERT_EQ(dlg->FolderListIndex(), 2);
    // The restored folder goes to the top of the list (which never shrinks): the index
    // comes back to it, not to wherever it pointed before.
    const QString ini = root + "/user.ini";
    IniFile(ini).WriteString("Open Dialog", "Folder List Item 1", root + "/other");
    dlg->SetINISection("Open Dialog");
    dlg->SetINIFile(ini);
    dlg->show();
    ASSERT_EQ(dlg->RecentFolders(), (QStringList{root + "/other", root + "/plans/sub", root + "/plans"}));
    EXPECT_EQ(dlg->FolderListIndex(), 0);
    EXPECT_TRUE(dlg->TravelButton()->BackEnabled());
    EXPECT_FALSE(dlg->TravelButton()->ForwardEnabled());
    dlg->TravelClick(true);
    EXPECT_EQ(dlg->ShellList()->Path(), root + "/plans/sub");
    // Without any folder there is nowhere to travel.
    CountingDialog fresh;
    fresh.TravelClick(true); // no folders at all: nothing to show, no crash
    EXPECT_EQ(fresh.FolderListIndex(), 0);
    EXPECT_FALSE(fresh.TravelButton()->BackEnabled());
    EXPECT_FALSE(fresh.TravelButton()->ForwardEnabled());
}

TEST_F(OpenDialog, PlaceButtons)
{
    const struct {
        TSpecialFolder place;
        QString folder;
        bool remembered;
    } cases[] = {
        {SF_PERSONAL, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), true},
        {SF_DESKTOP, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), true},
        {SF_DRIVES, QDir::rootPath(), false},
        {SF_TEMP, QDir::cleanPath(QDir::tempPath()), true},
    };
    for (const auto &c : cases) {
        dlg->PlaceButton(c.place)->click();
        EXPECT_EQ(dlg->ShellList()->Path(), QDir::cleanPath(c.folder)) << c.place;
        EXPECT_EQ(dlg->RecentFolders().value(0) == QDir::cleanPath(c.folder), c.remembered) << c.place;
    }
    // "Drawings" leads to its folder, or to the documents folder without one.
    dlg->DrawingsButton()->click();
    EXPECT_EQ(dlg->ShellList()->Path(),
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    dlg->SetCustomButtonPath(root + "/other");
    dlg->DrawingsButton()->click();
    EXPECT_EQ(dlg->ShellList()->Path(), root + "/other");
}

TEST_F(OpenDialog, AltOnDrawingsAsksToChangeItsFolder)
{
    dlg->Alt = true;
    dlg->DrawingsButton()->click(); // nothing selected: no question
    EXPECT_TRUE(boxes.Shown().empty());
    dlg->ShellList()->SetSelected(root + "/plans/sub");
    boxes.Answer(TMsgResult::No);
    dlg->DrawingsButton()->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Title, "Change Folder");
    EXPECT_EQ(boxes.Shown()[0].Text, "Press Yes to change the folder for the Drawings button to \n" + root +
                                         "/plans/sub.\n\nOtherwise Press No.");
    EXPECT_EQ(boxes.Shown()[0].Buttons, TMsgButtons::YesNo);
    EXPECT_TRUE(dlg->CustomButtonPath().isEmpty());
    boxes.Answer(TMsgResult::Yes);
    dlg->DrawingsButton()->click();
    EXPECT_EQ(dlg->CustomButtonPath(), root + "/plans/sub");
    EXPECT_EQ(dlg->ShellList()->Path(), root + "/plans"); // the list does not move
}

TEST_F(OpenDialog, FilterItemsApplyTheirMasks)
{
    dlg->SetFilter("Tagged Image File (TIFF) |*.tif;*.tiff|Portable Document |*.pdf|All Files |*.*|");
    EXPECT_EQ(dlg->Filter(), "Tagged Image File (TIFF) (*.tif;*.tiff)|Portable Document (*.pdf)|All Files (*.*)");
    dlg->SetFilterIndex(7); // out of range: ignored
    dlg->SetFilterIndex(1);
    EXPECT_EQ(dlg->FilterIndex(), 1);
    dlg->TypeCbChange();
    EXPECT_EQ(dlg->ShellList()->Filter(), "*.pdf");
    dlg->TypeCombo()->setCurrentIndex(0);
    EXPECT_EQ(dlg->ShellList()->Filter(), "*.tif;*.tiff");
}

TEST_F(OpenDialog, HelpOpensTheDialogsPageAndNothingWithoutIt)
{
    std::vector<QUrl> opened;
    const auto old = THelpService::SetOpener([&](const QUrl &u) {
        opened.push_back(u);
        return true;
    });
    THelpService::SetHelpFolder(root);
    QList<QToolButton *> buttons = dlg->findChildren<QToolButton *>();
    QToolButton *helpBtn = nullptr;
    for (QToolButton *b : buttons)
        if (b->toolTip() == "Help")
            helpBtn = b;
    ASSERT_NE(helpBtn, nullptr);
    helpBtn->click(); // no page yet
    EXPECT_TRUE(opened.empty());
    Touch(root + "/2200.html");
    helpBtn->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(root + "/2200.html"));
    THelpService::SetHelpFolder({});
    THelpService::SetOpener(old);
}

// ---- settings ------------------------------------------------------------------------------

TEST_F(OpenDialog, SettingsOfSectionOpenDialogWithTheirDefaults)
{
    const QString ini = root + "/user.ini";
    dlg->SetINISection("Open Dialog");
    dlg->SetINIFile(ini);
    dlg->show(); // restores: everything missing takes its default
    EXPECT_TRUE(dlg->PreviewEnabled());
    EXPECT_FALSE(dlg->PreviewPanel()->isHidden());
    EXPECT_EQ(dlg->ShellList()->ViewStyle(), vsReport);
    EXPECT_TRUE(dlg->DetailsButton()->isChecked());
    EXPECT_EQ(dlg->InitialPath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dlg->hide();

    {
        IniFile f(ini);
        f.WriteString("Open Dialog", "Folder List Item 1", root + "/plans");
        f.WriteString("Open Dialog", "Folder List Item 2", root + "/other");
        f.WriteBool("Open Dialog", "Show Preview Panel", false);
        f.WriteInteger("Open Dialog", "View Style", 2);
    }
    CountingDialog second;
    second.SetINISection("Open Dialog");
    second.SetINIFile(ini);
    second.show();
    EXPECT_EQ(second.RecentFolders(), (QStringList{root + "/plans", root + "/other"}));
    EXPECT_FALSE(second.PreviewEnabled());
    EXPECT_TRUE(second.PreviewPanel()->isHidden());
    EXPECT_EQ(second.ShellList()->ViewStyle(), vsList);
    EXPECT_TRUE(second.ListButton()->isChecked());

    // Confirming a drawing writes the keys back.
    second.ShellList()->SetPath(root + "/plans");
    second.ShellList()->SetSelected(root + "/plans/a.tif");
    second.OpenBtnClick(0);
    IniFile f(ini);
    EXPECT_EQ(f.ReadString("Open Dialog", "Last Drawing Path", ""), root + "/plans/");
    EXPECT_EQ(f.ReadString("Open Dialog", "Folder List Item 1", ""), root + "/plans");
    EXPECT_FALSE(f.ReadBool("Open Dialog", "Show Preview Panel", true));
    EXPECT_FALSE(f.ValueExists("Open Dialog", "Preview Width")); // only while shown
    EXPECT_EQ(f.ReadInteger("Open Dialog", "View Style", 0), 2);
}

TEST_F(OpenDialog, WithoutAnIniFileTheDialogShowsAndWorksWithoutSaving)
{
    dlg->show();
    EXPECT_TRUE(dlg->PreviewEnabled());
    EXPECT_EQ(dlg->PreviewPanel()->width(), 225);
    dlg->ShellList()->SetPath(root + "/plans");
    dlg->ShellList()->SetSelected(root + "/plans/a.tif");
    dlg->OpenBtnClick(0);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(QDir(root).entryList({"*.ini"}, QDir::Files).isEmpty());
}

// ---- preview and raster buffer -------------------------------------------------------------

TEST_F(OpenDialog, ItemsThatAreNoDrawingsAreNotPreviewedAndAFileOnlyOnce)
{
    for (const char *name : {"sub", "notes.txt"})
        Preview(name);
    EXPECT_EQ(Reads(), 0);
    Preview("a.tif");
    const int once = Reads();
    EXPECT_GT(once, 0);
    Preview("a.tif");
    EXPECT_EQ(Reads(), once);
    EXPECT_FALSE(dlg->PreviewImage()->isHidden());
    EXPECT_FALSE(dlg->PagePanel()->isHidden()); // two pages
    EXPECT_EQ(dlg->PageSpinner()->maximum(), 2);
    EXPECT_TRUE(dlg->OpenPagesButton()->isEnabled());
}

TEST_F(OpenDialog, RasterBufferScenarios)
{
    // TIFF, a PDF read by the raster reader in its place, TIFF again: read again.
    Preview("a.tif");
    const int first = Reads();
    EXPECT_EQ(first, 2); // information and page 1; page 1 is not decoded a second time
    Preview("c.pdf");
    EXPECT_EQ(Reads(), 2 * first);
    EXPECT_EQ(dlg->LoadedFileLEAD(), root + "/plans/c.pdf");
    Preview("a.tif");
    EXPECT_EQ(Reads(), 3 * first);
    // The same with the PDF rendered by the PDF layer: the raster reader is not asked for
    // the PDF, and the TIFF is read again afterwards.
    dlg->SetEnableAcrobat(true);
    Preview("c.pdf");
    EXPECT_EQ(dlg->LastOpen(), fo_PDF);
    EXPECT_EQ(Reads(), 3 * first);
    Preview("a.tif");
    EXPECT_EQ(Reads(), 4 * first);

    // TIFF, a CAD file (no preview, buffer untouched), TIFF again: not read.
    Preview("d.dwg");
    // The CAD preview reads on its worker thread and says so when it cannot.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->LoadErrorLabel()->isHidden(); }, 60'000));
    EXPECT_EQ(dlg->LoadErrorLabel()->text(), "Unable to Load Drawing");
    Preview("a.tif");
    EXPECT_EQ(Reads(), 4 * first);
    EXPECT_FALSE(dlg->PreviewImage()->isHidden());

    // Confirming the previewed file does not read it again.
    EXPECT_TRUE(dlg->LoadLead(root + "/plans/a.tif", 1));
    EXPECT_FALSE(dlg->Reloaded());
    EXPECT_EQ(Reads(), 4 * first);
    // Page 0 is the first page for the buffer; the page stays as asked.
    EXPECT_TRUE(dlg->LoadLead(root + "/plans/a.tif", 0));
    EXPECT_FALSE(dlg->Reloaded());
    EXPECT_EQ(dlg->LoadedPage(), 0);
    // Another page is read.
    EXPECT_TRUE(dlg->LoadLead(root + "/plans/a.tif", 2));
    EXPECT_TRUE(dlg->Reloaded());
    EXPECT_EQ(Reads(), 4 * first + 1);
    EXPECT_EQ(dlg->LeadImage().BitmapBits(), 8);
}

TEST_F(OpenDialog, ADrawingSavedAgainUnderItsNameIsReadAgain)
{
    EXPECT_TRUE(dlg->LoadLead(root + "/plans/b.tif", 1));
    const int first = Reads();
    EXPECT_TRUE(dlg->LoadLead(root + "/plans/b.tif", 1));
    EXPECT_EQ(Reads(), first);
    ASSERT_TRUE(WriteTiff(root + "/plans/b.tif", {TiffPage{120, 90, 1, 200, 200, 0}}));
    EXPECT_TRUE(dlg->LoadLead(root + "/plans/b.tif", 1));
    EXPECT_TRUE(dlg->Reloaded());
    EXPECT_GT(Reads(), first);
    EXPECT_EQ(dlg->LeadImage().BitmapWidth(), 120);
}

TEST_F(OpenDialog, APdfSavedAgainUnderItsNameIsRenderedAgain)
{
    const QString pdf = root + "/plans/c.pdf";
    ASSERT_TRUE(dlg->LoadPDF(pdf, 1));
    dlg->SetAcrobatMultiplier(1.0);
    ASSERT_TRUE(dlg->LoadPDF(pdf, 1));
    ASSERT_TRUE(dlg->LoadPDF(pdf, 1));
    EXPECT_FALSE(dlg->Reloaded());
    WriteLetterPdf(pdf, 1);
    ASSERT_TRUE(dlg->LoadPDF(pdf, 1));
    EXPECT_TRUE(dlg->Reloaded());
    EXPECT_EQ(dlg->LeadImage().InfoTotalPages(), 1);
}

TEST_F(OpenDialog, AFailedPageLoadLeavesTheBufferEmpty)
{
    EXPECT_TRUE(dlg->LoadLead(root + "/plans/a.tif", 1));
    boxes.Answer(TMsgResult::OK);
    EXPECT_FALSE(dlg->LoadLead(root + "/plans/a.tif", 9)); // no such page
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Title, "Error Opening Drawing");
    EXPECT_TRUE(dlg->LoadedFileLEAD().isEmpty());
    // The next request reads again instead of reporting success with no image.
    const int before = Reads();
    EXPECT_TRUE(dlg->LoadLead(root + "/plans/a.tif", 1));
    EXPECT_GT(Reads(), before);
    EXPECT_GT(dlg->LeadImage().BitmapWidth(), 0);
}

TEST_F(OpenDialog, UnequalResolutionsAreRefused)
{
    Preview("odd.tif");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Title, "Error Opening Drawing");
    EXPECT_EQ(boxes.Shown()[0].Text,
              "This drawing has a horizontal resolution of 200 dpi and a vertical resolution of 300 dpi. "
              "Pellcast XL does  not support drawings with different horizontal and vertical resolutions.");
    EXPECT_EQ(boxes.Shown()[0].Icon, TMsgIcon::Error);
    EXPECT_FALSE(dlg->LoadErrorLabel()->isHidden());
    EXPECT_TRUE(dlg->LoadedFileLEAD().isEmpty());
}

TEST_F(OpenDialog, InvalidNamesAreRefusedOnlyWhenAsked)
{
    dlg->SetLookForInvalid(true);
    Preview("a=b.tif");
    EXPECT_FALSE(dlg->OpenButton()->isEnabled());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Title, "Invalid Filename");
    EXPECT_EQ(boxes.Shown()[0].Text,
              "The selected filename (a=b.tif) contains an equal sign (=). Pellcast XL can not process filenames "
              "containing an equal sign. Please change the file name.");
    EXPECT_EQ(Reads(), 0);
}

// ---- PDF ----------------------------------------------------------------------------------

TEST_F(OpenDialog, PdfLetterPageWithTheAutomaticAndAGivenMultiplier)
{
    const QString pdf = root + "/plans/c.pdf";
    dlg->SetAcrobatMultiplier(-1.0);
    ASSERT_TRUE(dlg->LoadPDF(pdf, 1));
    EXPECT_EQ(dlg->AcrobatMultiplier(), 3.0);
    EXPECT_EQ(dlg->LeadImage().BitmapWidth(), 1836);
    EXPECT_EQ(dlg->LeadImage().BitmapHeight(), 2376);
    EXPECT_EQ(dlg->LeadImage().BitmapXRes(), 216);
    EXPECT_EQ(dlg->LeadImage().BitmapBits(), 8);
    EXPECT_EQ(dlg->LeadImage().InfoTotalPages(), 2);
    EXPECT_EQ(dlg->PDFSize(), QPoint(612, 792));
    EXPECT_TRUE(dlg->MultiplePage());
    EXPECT_EQ(dlg->LastOpen(), fo_PDF);

    // A pixel of the black square, inked by the test in the buffer: a page rendered again
    // puts the paper back, a page kept in the buffer keeps the mark.
    const auto pixel = [&](int x, int y) {
        BITMAPHANDLE &b = dlg->LeadImage().BitmapHdl();
        EXPECT_EQ(L_AccessBitmap(&b), SUCCESS);
        const COLORREF c = L_GetPixelColor(&b, y, x);
        L_ReleaseBitmap(&b);
        return c;
    };
    const auto mark = [&](int x, int y) {
        BITMAPHANDLE &b = dlg->LeadImage().BitmapHdl();
        ASSERT_EQ(pixel(x, y), 0x000000u);
        ASSERT_EQ(L_AccessBitmap(&b), SUCCESS);
        EXPECT_EQ(L_PutPixelColor(&b, y, x, 0xFFFFFF), SUCCESS);
        L_ReleaseBitmap(&b);
        ASSERT_EQ(pixel(x, y), 0xFFFFFFu);
    };

    // The same page with an automatic multiplier is rendered again and stays in the buffer.
    mark(300, 300); // one inch from the corner at 216 dpi lies in the square
    dlg->SetAcrobatMultiplier(-1.0);
    ASSERT_TRUE(dlg->LoadPDF(pdf, 1));
    EXPECT_EQ(pixel(300, 300), 0x000000u);
    EXPECT_EQ(dlg->LeadImage().BitmapWidth(), 1836);
    EXPECT_EQ(dlg->LeadImage().InfoTotalPages(), 2);

    dlg->SetAcrobatMultiplier(0.5);
    ASSERT_TRUE(dlg->LoadPDF(pdf, 2));
    EXPECT_EQ(dlg->LeadImage().BitmapWidth(), 306);
    EXPECT_EQ(dlg->LeadImage().BitmapHeight(), 396);
    EXPECT_EQ(dlg->LeadImage().BitmapXRes(), 36);
    // With a given multiplier the same page is not rendered again: the mark stays.
    mark(50, 50);
    ASSERT_TRUE(dlg->LoadPDF(pdf, 2));
    EXPECT_FALSE(dlg->Reloaded());
    EXPECT_EQ(pixel(50, 50), 0xFFFFFFu);
    EXPECT_EQ(Reads(), 0); // the raster reader was never asked
}

TEST_F(OpenDialog, PdfPageErrorsNameThePageAskedForAndLeaveTheBufferEmpty)
{
    const QString pdf = root + "/plans/c.pdf";
    ASSERT_TRUE(dlg->LoadPDF(pdf, 1));
    EXPECT_FALSE(dlg->LoadPDF(pdf, 5));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Title, "File Open Error");
    EXPECT_EQ(boxes.Shown()[0].Text, "Error opening page 5 of " + pdf + ".");
    // Page 1 is rendered again: nothing was left in the buffer.
    ASSERT_TRUE(dlg->LoadPDF(pdf, 1));
    EXPECT_TRUE(dlg->Reloaded());

    // A page too large for the given scale: a clear error, no image.
    dlg->SetAcrobatMultiplier(200.0);
    EXPECT_FALSE(dlg->LoadPDF(pdf, 2));
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(boxes.Shown()[1].Text.contains("too large")) << boxes.Shown()[1].Text.toStdString();
    EXPECT_FALSE(dlg->LoadPDF(pdf, 2)); // still nothing buffered: it fails again, no false success

    EXPECT_FALSE(dlg->LoadPDF(root + "/plans/notes.txt", 1));
    EXPECT_EQ(boxes.Shown().back().Text, "Error opening document " + root + "/plans/notes.txt.");
}

// A document locked by a password says so under the error, and leaves nothing buffered.
TEST_F(OpenDialog, AnEncryptedPdfSaysItNeedsAPassword)
{
    const QString pdf = root + "/plans/locked.pdf";
    const QByteArray key = QByteArray(32, '\x5A').toHex();
    const QByteArray id = "<00112233445566778899AABBCCDDEEFF>";
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(OnePagePdf("<< >>", "<< /Length 0 >>\nstream\n\nendstream",
                       "<< /Filter /Standard /V 1 /R 2 /O <" + key + "> /U <" + key + "> /P -4 >>",
                       "/Root 1 0 R /Encrypt 5 0 R /ID [" + id + " " + id + "]"));
    f.close();
    EXPECT_FALSE(dlg->LoadPDF(pdf, 1));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Title, "File Open Error");
    EXPECT_EQ(boxes.Shown()[0].Text,
              "Error opening document " + pdf + ".\n\nThe file is protected by a password.");
    EXPECT_TRUE(dlg->LoadedFilePDF().isEmpty());
    EXPECT_EQ(dlg->PDFSize(), QPoint(-1, -1));
    // The next document opens as if the locked one had never been asked for.
    ASSERT_TRUE(dlg->LoadPDF(root + "/plans/c.pdf", 1));
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(OpenDialog, PdfPreviewShowsThePageAndItsCount)
{
    dlg->SetEnableAcrobat(true);
    Preview("c.pdf");
    EXPECT_FALSE(dlg->PreviewImage()->isHidden());
    EXPECT_FALSE(dlg->PagePanel()->isHidden());
    EXPECT_EQ(dlg->PageSpinner()->maximum(), 2);
    dlg->PageSpinner()->setValue(2);
    WaitForPreview();
    EXPECT_EQ(dlg->LoadedPagePDF(), 2);
    // Closing the document through the property empties the PDF buffer.
    dlg->SetLoadedFilePDF(QString());
    EXPECT_TRUE(dlg->LoadedFilePDF().isEmpty());
    EXPECT_EQ(dlg->PDFSize(), QPoint(-1, -1));
}
