/*
 * Drives the shortcut editor that the main window's shortcuts command opens. Each test registers a
 * WhenModal callback before triggering the command, since the editor runs modally. Inside that
 * callback, ChangeTo picks a row and feeds a key to the nested capture dialog in the same way, and
 * OK closes the editor. After the command returns, the tests check the messages shown, the
 * actions' live shortcuts and, in one test, the settings written by SaveSettings.
 */
#include "../settings_map_io.h"
#include "main_window_fixture.h"

#include "app/shortcut_codes.h"
#include "components/dialogs/adv_shortcut_editor.h"
#include "components/dialogs/dlg_adv_shortcut_change.h"
#include "components/dialogs/kvq_key_value_grid.h"
#include "components/dialogs/widgets/adv_base_modal_helper.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Selects the line of name in the open editor and gives it key in the capture dialog.
void ChangeTo(TdlgAdvShortcutEditor *form, const QString &name, Qt::Key key, Qt::KeyboardModifiers mods)
{
    // The editor's lines read "Name=Key". Matching on the name plus '=' keeps a name from matching
    // a longer one that starts with it. index ends on the last match.
    const QStringList lines = form->vleShortCut->Strings().Lines();
    int index = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(name + QLatin1Char('=')))
            index = i;
    // ASSERT in a void helper only returns from ChangeTo. The calling test carries on, marked
    // failed.
    ASSERT_GE(index, 0) << name.toStdString();
    form->vleShortCut->SetRow(index + 1);
    TdlgAdvShortcutChange *capture = form->ShortcutChangeDialog();
    // Queued before ListDblClick, which opens the capture dialog modally and does not return until
    // btnOK closes it.
    WhenModal(
        [capture, key, mods](QWidget *) {
            QTest::keyClick(capture->HotKey, key, mods);
            QTest::mouseClick(capture->btnOK, Qt::LeftButton);
        },
        form);
    form->ListDblClick();
}

} // namespace

TEST_F(MainWindowTest, ShortcutsCommandEditsTheStoredCommandsShortcuts)
{
    Tfrm_Compare &w = CreateShown();
    ASSERT_TRUE(w.actShortcuts->isEnabled());
    TAdvShortcutEditorDlg *editor = w.ShortcutEditor();
    ASSERT_NE(editor, nullptr);
    // The editor starts with nine used shortcuts, the ninth holding code 49224.
    EXPECT_EQ(editor->UsedShortCutsSize(), 9);
    EXPECT_EQ(editor->UsedShortCuts(8), 49224);

    QStringList listed;
    QString title;
    WhenModal(
        [&](QWidget *) {
            TdlgAdvShortcutEditor *form = editor->Form();
            title = form->windowTitle();
            listed = form->vleShortCut->Strings().Lines();
            // Ctrl+F1 is refused with one message, so Open keeps Ctrl+O. F12 on Compare is
            // accepted and is applied to the action when OK is clicked.
            ChangeTo(form, QStringLiteral("Original-Open"), Qt::Key_F1, Qt::ControlModifier); // reserved
            ChangeTo(form, QStringLiteral("Compare-Compare"), Qt::Key_F12, Qt::NoModifier);
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        },
        &w);
    w.actShortcuts->trigger();

    EXPECT_EQ(title, QStringLiteral("Shortcut Editor"));
    EXPECT_TRUE(listed.contains(QStringLiteral("Compare-Compare=F5")));
    // Help entries and the commands that exist only for their shortcuts are not offered.
    for (const QString &line : listed) {
        for (const char *left : {"Shortcuts", "Contents", "Main", "File"})
            EXPECT_FALSE(line.section('=', 0, 0).endsWith(QLatin1String(left))) << line.toStdString();
    }
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].Text,
              QStringLiteral("Ctrl+F1 is reserved for another use, please select a different shortcut"));
    EXPECT_EQ(w.actCompare->shortcut(), QKeySequence(QStringLiteral("F12")));
    EXPECT_EQ(w.actOpenOriginal->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
}

TEST_F(MainWindowTest, EditorNamesAreUniqueAndKeysOfUnlistedCommandsAreTaken)
{
    Tfrm_Compare &w = CreateShown();
    QStringList listed;
    WhenModal(
        [&](QWidget *) {
            TdlgAdvShortcutEditor *form = w.ShortcutEditor()->Form();
            listed = form->vleShortCut->Strings().Lines();
            // Alt+F belongs to the hidden "File" command: given to Align it would fire neither.
            ChangeTo(form, QStringLiteral("Original-Align"), Qt::Key_F, Qt::AltModifier);
            ChangeTo(form, QStringLiteral("Revised-Fit to Window"), Qt::Key_G, Qt::AltModifier);
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        },
        &w);
    w.actShortcuts->trigger();

    QStringList names;
    for (const QString &line : listed)
        names << line.section('=', 0, 0);
    // removeDuplicates returns how many entries it dropped, so 0 means each listed name occurs
    // once.
    EXPECT_EQ(names.removeDuplicates(), 0) << listed.join(" | ").toStdString();
    for (const char *name :
         {"Original-Align", "Revised-Align", "Original-Zoom to Selection", "Revised-Zoom to Selection",
          "Original-Fit to Window", "Revised-Fit to Window", "Drawing Load-Allow Resizing",
          "View-Show Regions", "Display-Display Drawings Tabbed", "Changes-Show Changes on Revised",
          "Setup-    Addition Color", "Application-Save Project As", "Application-Exit"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // Only the Alt+F change is refused. Alt+G for the revised Fit to Window passes silently.
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].Text,
              QStringLiteral("Alt+F is already used, please select another shortcut"));
    EXPECT_EQ(w.actAlignOriginal->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    EXPECT_EQ(w.actFile->shortcut(), QKeySequence(QStringLiteral("Alt+F")));

    // The stored keys stay named after the captions alone.
    test::TMapSettingsIO io;
    w.SaveSettings(io);
    // Keys of the Keyboard Shortcuts section may not hold the editor's dash. The revised Fit to
    // Window key is stored under "Revised Fit to Window Shortcut" as the integer ShortcutToCode
    // gives for Alt+G.
    const auto keys = io.Sections.value(QStringLiteral("Keyboard Shortcuts"));
    for (const char *key : {"Align Shortcut", "Fit to Window Shortcut", "Exit Shortcut", "Compare Shortcut"})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(key))) << key;
    for (const QString &key : keys.keys())
        EXPECT_FALSE(key.contains('-')) << key.toStdString();
    EXPECT_EQ(keys.value(QStringLiteral("Revised Fit to Window Shortcut")).toInt(),
              ShortcutToCode(QKeySequence(QStringLiteral("Alt+G"))));
}
