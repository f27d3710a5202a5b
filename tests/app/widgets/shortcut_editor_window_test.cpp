#include "main_window_fixture.h"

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
    const QStringList lines = form->vleShortCut->Strings().Lines();
    int index = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(name + QLatin1Char('=')))
            index = i;
    ASSERT_GE(index, 0) << name.toStdString();
    form->vleShortCut->SetRow(index + 1);
    TdlgAdvShortcutChange *capture = form->ShortcutChangeDialog();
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
    EXPECT_EQ(editor->UsedShortCutsSize(), 9);
    EXPECT_EQ(editor->UsedShortCuts(8), 49224);

    QStringList listed;
    QString title;
    WhenModal(
        [&](QWidget *) {
            TdlgAdvShortcutEditor *form = editor->Form();
            title = form->windowTitle();
            listed = form->vleShortCut->Strings().Lines();
            ChangeTo(form, QStringLiteral("Open"), Qt::Key_F1, Qt::ControlModifier); // reserved
            ChangeTo(form, QStringLiteral("Compare"), Qt::Key_F12, Qt::NoModifier);
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        },
        &w);
    w.actShortcuts->trigger();

    EXPECT_EQ(title, QStringLiteral("Shortcut Editor"));
    EXPECT_TRUE(listed.contains(QStringLiteral("Compare=F5")));
    // Help entries and the commands that exist only for their shortcuts are not offered.
    for (const QString &line : listed) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("Shortcuts="))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("Contents="))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("Main="))) << line.toStdString();
    }
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].Text,
              QStringLiteral("Ctrl+F1 is reserved for another use, please select a different shortcut"));
    EXPECT_EQ(w.actCompare->shortcut(), QKeySequence(QStringLiteral("F12")));
    EXPECT_EQ(w.actOpenOriginal->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
}
