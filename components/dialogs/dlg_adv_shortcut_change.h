// The small dialog in which the user presses the key combination a command is to get, or
// picks none, Enter or Backspace with buttons (with the Ctrl and Alt keys held while
// clicking).
#pragma once

#include "components/dialogs/adv_form_styler.h"
#include "components/dialogs/shortcut_text.h"

#include <QDialog>
#include <QLineEdit>

#include <functional>

class QGroupBox;
class QPushButton;

namespace tessary {

// Shows the combination last pressed in it; a modifier alone changes nothing, Esc and Tab
// keep their dialog meaning.
class THotKeyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit THotKeyEdit(QWidget *parent = nullptr);
    TShortCut HotKey() const { return fHotKey; }
    void SetHotKey(TShortCut value);
    std::function<void()> OnChange;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TShortCut fHotKey = 0;
};

class TdlgAdvShortcutChange : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgAdvShortcutChange(QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr;
    THotKeyEdit *HotKey = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QLineEdit *Edit1 = nullptr; // the shortcut's number, behind the hot-key control
    QPushButton *btnNone = nullptr;
    QPushButton *btnEnter = nullptr;
    QPushButton *btnBkSpc = nullptr;

    // Sets the hot key to the named key with the Ctrl and Alt keys of held.
    void ApplyKeyText(const QString &keyText, Qt::KeyboardModifiers held);

    // The component style of the dialog's own styler.
    int Style() const { return afsDialog.Style(); }
    void SetStyle(int value) { afsDialog.SetStyle(value); }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void HotKeyChange();

    TAdvFormStyler afsDialog{this, tsOffice2007Luna, true};
};

} // namespace tessary
