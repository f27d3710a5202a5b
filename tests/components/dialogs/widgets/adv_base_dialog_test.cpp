/*
 * Checks TKVQAdvBaseDlg, which runs a TdlgAdvBase form given through SetDialog and turns the
 * result into 1 for OK and 2 for anything else. PrepareDialog copies the wrapper's INI, help,
 * hint, font and style settings into the form. WhenModal hands the open form to a callback inside
 * the modal loop, which clicks, types or closes it. The runs check the cursor, the caller's style,
 * the position kept in the INI file and the report of a registry mode without a key.
 */
#include "components/dialogs/kvq_adv_base_dlg.h"

#include "adv_base_modal_helper.h"
#include "components/services/form_pos_saver.h"
#include "components/services/scripted_message_service.h"
#include "components/viewer/kvq_base_draw.h"
#include "platform/stores/help_service.h"

#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessary;
using tessary::test::WhenModal;

namespace {

class TTestDlg : public TKVQAdvBaseDlg
{
public:
    explicit TTestDlg(bool withForm)
    {
        // The form is installed only when asked, so one subclass also covers the case with no
        // form.
        if (withForm)
            SetDialog(std::make_unique<TdlgAdvBase>());
    }
};

} // namespace

TEST(AdvBaseDialog, WithoutAFormNothingIsShownAndTheAnswerIsCancel)
{
    TTestDlg dlg(false);
    // With no form, Execute_Int gives 2, the cancel result, and Execute gives false.
    EXPECT_EQ(dlg.Execute_Int(), 2);
    EXPECT_FALSE(dlg.Execute());
    dlg.PrepareDialog(); // nothing to prepare, no crash
}

TEST(AdvBaseDialog, OnlyOkCountsAsOk)
{
    const struct {
        const char *how;
        int result;
    } cases[] = {{"ok", 1}, {"cancel", 2}, {"esc", 2}, {"close", 2}};
    for (const auto &c : cases) {
        // Each case gets its own folder and INI file, so a position stored by one run does not
        // reach the next.
        QTemporaryDir dir;
        TTestDlg dlg(true);
        // Registry off with an INI file set keeps the missing-registry-key message, tested below,
        // out of these runs.
        dlg.SetUseRegistry(false);
        dlg.SetINIFile(dir.filePath(QStringLiteral("user.ini")));
        // Copied into a std::string so the lambda owns its own value by capture.
        const std::string how = c.how;
        WhenModal([how](QWidget *w) {
            auto *form = static_cast<TdlgAdvBase *>(w);
            if (how == "ok")
                QTest::mouseClick(form->btnOK, Qt::LeftButton);
            else if (how == "cancel")
                QTest::mouseClick(form->btnCancel, Qt::LeftButton);
            else if (how == "esc")
                QTest::keyClick(form, Qt::Key_Escape);
            else
                form->close();
        });
        // Only the OK button gives 1; Cancel, Escape and closing the window all give 2.
        EXPECT_EQ(dlg.Execute_Int(), c.result) << c.how;
    }
}

TEST(AdvBaseDialog, TheDialogShowsTheArrowAndGivesTheCallersCursorBack)
{
    QTemporaryDir dir;
    TTestDlg dlg(true);
    dlg.SetUseRegistry(false);
    dlg.SetINIFile(dir.filePath(QStringLiteral("user.ini")));
    // The caller's wait cursor is pushed first. The dialog must show the arrow while it runs, and
    // the wait cursor must be back on top afterwards.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Qt::CursorShape during = Qt::BlankCursor;
    WhenModal([&](QWidget *w) {
        during = QApplication::overrideCursor()->shape();
        static_cast<TdlgAdvBase *>(w)->reject();
    });
    dlg.Execute();
    EXPECT_EQ(during, Qt::ArrowCursor);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Pops the override this test pushed, so later tests start without one.
    QApplication::restoreOverrideCursor();
}

TEST(AdvBaseDialog, SettingsAreCopiedIntoTheFormAndThePositionIsKept)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("user.ini"));
    TTestDlg dlg(true);
    dlg.SetINIFile(ini);
    dlg.SetINISection(QStringLiteral("Shortcut Editor"));
    dlg.SetUseRegistry(false);
    dlg.SetHelpContext(1710);
    dlg.SetHelpFile(QStringLiteral("tessary.help"));
    dlg.SetShowHints(true);
    QFont font(QStringLiteral("Sans"), 13);
    dlg.SetFont(font);
    // PrepareDialog copies the settings into the form without showing it, so they can be read back
    // at once.
    dlg.PrepareDialog();
    TdlgAdvBase *form = dlg.Dialog();
    EXPECT_EQ(form->INIFile(), ini);
    EXPECT_EQ(form->INISection(), QStringLiteral("Shortcut Editor"));
    // With the registry off and an INI file set, the form reports that it uses the INI.
    EXPECT_TRUE(form->UseINI());
    EXPECT_EQ(form->HelpContext(), 1710);
    EXPECT_EQ(form->HelpFile(), QStringLiteral("tessary.help"));
    EXPECT_TRUE(form->ShowHint());
    EXPECT_EQ(form->font().pointSize(), 13);

    // OK ends the dialog without a close event; the position is written all the same.
    WhenModal([](QWidget *w) {
        // This size is what should end up as the stored Width.
        w->resize(300, 250);
        QTest::mouseClick(static_cast<TdlgAdvBase *>(w)->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(dlg.Execute());
    QSettings stored(ini, QSettings::IniFormat);
    // Values are stored under "Section/Name" keys in the INI file.
    EXPECT_EQ(stored.value(QStringLiteral("Shortcut Editor/Width")).toInt(), 300);
}

TEST(AdvBaseDialog, TheFormTakesTheCallersStyleEachTimeItRuns)
{
    QTemporaryDir dir;
    TTestDlg dlg(true);
    dlg.SetUseRegistry(false);
    dlg.SetINIFile(dir.filePath(QStringLiteral("user.ini")));
    // Dialog() gives the form before any run, so its untouched background colour can be kept for
    // comparison.
    TdlgAdvBase *form = dlg.Dialog();
    const QColor unstyled = form->palette().color(QPalette::Window);
    // Without a styler of the caller's the form keeps its own, switched off.
    dlg.PrepareDialog();
    EXPECT_FALSE(form->DialogFormStyler().Enabled());
    EXPECT_EQ(form->DialogFormStyler().Style(), tsOffice2007Luna);
    EXPECT_EQ(form->palette().color(QPalette::Window), unstyled);

    // With one, every run takes its style as it is then: the form's background and text
    // are the style's, and the text reads on the background.
    TAdvFormStyler caller;
    dlg.SetFormStyler(&caller);
    // The caller's style changes before each run, and the form must follow, so the style is taken
    // at every Execute, not once at SetFormStyler.
    for (int style : {tsOffice2007Obsidian, tsOffice2003Olive, tsWindows7}) {
        caller.SetStyle(style);
        QColor painted;
        WhenModal([&painted](QWidget *w) {
            // A pixel near the bottom-left corner, on the form's background.
            painted = w->grab().toImage().pixelColor(2, w->height() - 3);
            static_cast<TdlgAdvBase *>(w)->reject();
        });
        dlg.Execute();
        EXPECT_TRUE(form->DialogFormStyler().Enabled());
        EXPECT_EQ(form->DialogFormStyler().Style(), style);
        EXPECT_EQ(painted, OpaqueColor(StyleToPanelColor(style, 0))) << style;
        // 4.5 to 1 is the WCAG minimum contrast for normal text.
        EXPECT_GE(ContrastRatio(form->palette().color(QPalette::WindowText), painted), 4.5) << style;
    }
}

TEST(AdvBaseDialog, RegistryModeWithoutAKeyIsReportedWhenShown)
{
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    TTestDlg dlg(true); // UseRegistry is on by default
    dlg.SetINISection(QStringLiteral("X"));
    WhenModal([](QWidget *w) { static_cast<TdlgAdvBase *>(w)->reject(); });
    dlg.Execute();
    // Without an INI file and with no registry key, the form does not use the INI. The message
    // starts with the form's name, "dlgAdvBase", and says the key is missing.
    EXPECT_FALSE(dlg.Dialog()->UseINI());
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_TRUE(boxes.Shown().front().Text.endsWith(QStringLiteral(" - Registry key not assigned.")))
        << boxes.Shown().front().Text.toStdString();
    EXPECT_TRUE(boxes.Shown().front().Text.startsWith(QStringLiteral("dlgAdvBase")));
}

TEST(AdvBaseDialog, F1OpensTheContextTheContentsOrNothing)
{
    QTemporaryDir dir;
    // Both pages exist, so the cases differ only in which page is chosen.
    for (const char *page : {"index.html", "1710.html"}) {
        QFile f(dir.filePath(QString::fromLatin1(page)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString oldFolder = THelpService::HelpFolder();
    THelpService::SetHelpFolder(dir.path());
    QStringList opened;
    // The opener only records file names, so nothing really opens.
    auto old = THelpService::SetOpener([&](const QUrl &url) {
        opened << url.fileName();
        return true;
    });
    const struct {
        const char *helpFile;
        int context;
        const char *page; // empty: nothing opens
    } cases[] = {{"tessary.help", 1710, "1710.html"}, {"tessary.help", 0, "index.html"}, {"", 1710, ""}};
    for (const auto &c : cases) {
        opened.clear();
        // The form is used directly, without the wrapper, and takes the key press without being
        // shown.
        TdlgAdvBase form;
        form.SetHelpFile(QString::fromLatin1(c.helpFile));
        form.SetHelpContext(c.context);
        QTest::keyClick(&form, Qt::Key_F1);
        EXPECT_EQ(opened.join(QLatin1Char(',')), QString::fromLatin1(c.page)) << c.context;
    }
    THelpService::SetOpener(old);
    THelpService::SetHelpFolder(oldFolder);
}
