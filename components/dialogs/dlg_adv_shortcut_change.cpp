/*
 * Implements a shortcut picker dialog. THotKeyEdit is a read-only line edit that turns key presses
 * into a TShortCut and shows it as text. TdlgAdvShortcutChange wraps it with None, Enter and
 * Backspace buttons plus OK and Cancel. Every change goes through SetHotKey, which calls OnChange;
 * the dialog's HotKeyChange then copies the numeric code into Edit1, which lies under the hot-key
 * control at the same position.
 */
#include "components/dialogs/dlg_adv_shortcut_change.h"

#include "components/services/form_placement.h"
#include "components/services/screen_service.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace tessary {

THotKeyEdit::THotKeyEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

// A value of zero shows "None". OnChange runs on every call, even when the value has not changed.
void THotKeyEdit::SetHotKey(TShortCut value)
{
    fHotKey = value;
    setText(value == 0 ? QStringLiteral("None") : ShortCutToText(value));
    if (OnChange)
        OnChange();
}

void THotKeyEdit::keyPressEvent(QKeyEvent *event)
{
    // Only Shift, Ctrl and Alt count. Other modifier flags, such as the keypad flag, are dropped
    // before Esc is matched and the key is converted.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Plain Esc is left for the dialog to handle. Esc with a modifier is taken as a hot key like
    // any other combination.
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        event->ignore(); // the dialog's Cancel
        return;
    }
    const TShortCut code = KeyToShortCut(event->key(), mods);
    // A control character typed with Ctrl never replaces what was pressed.
    if (code != 0)
        SetHotKey(code);
    // Accepted even when no code results, so the key does not go on to the dialog's own key
    // handling.
    event->accept();
}

TdlgAdvShortcutChange::TdlgAdvShortcutChange(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgAdvShortcutChange"));
    setWindowTitle(QStringLiteral("Change Shortcut"));
    setFixedSize(319, 93);

    GroupBox1 = new QGroupBox(QStringLiteral("Change shortcut"), this);
    GroupBox1->setGeometry(8, 8, 210, 73);
    // Edit1 and HotKey share a top-left corner. HotKey is created later and is wider, so it is
    // stacked above Edit1 and covers it.
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setGeometry(7, 17, 104, 19);
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::NoFocus);
    HotKey = new THotKeyEdit(GroupBox1);
    HotKey->setGeometry(7, 17, 195, 20);
    HotKey->OnChange = [this] { HotKeyChange(); };
    // Setting a key here runs OnChange, which is already wired, so Edit1 holds a number from the
    // start.
    HotKey->SetHotKey(0x0D);

    auto button = [](QWidget *owner, const char *caption, QRect r) {
        auto *b = new QPushButton(QString::fromLatin1(caption), owner);
        b->setGeometry(r);
        // None of the buttons becomes default when it gets the focus.
        b->setAutoDefault(false);
        return b;
    };
    btnNone = button(GroupBox1, "&None", QRect(7, 43, 61, 25));
    btnEnter = button(GroupBox1, "Enter", QRect(74, 43, 61, 25));
    btnBkSpc = button(GroupBox1, "Bk Sp", QRect(141, 43, 61, 25));
    btnOK = button(this, "OK", QRect(232, 8, 74, 30));
    btnCancel = button(this, "Cancel", QRect(232, 51, 74, 30));

    // Focus returns to the hot-key control so that the next key press is captured.
    connect(btnNone, &QPushButton::clicked, this, [this] {
        HotKey->SetHotKey(0);
        HotKey->setFocus();
    });
    // The modifiers are read from the application at click time, so Ctrl or Alt held while
    // clicking become part of the shortcut.
    connect(btnEnter, &QPushButton::clicked, this,
            [this] { ApplyKeyText(QStringLiteral("Enter"), QGuiApplication::keyboardModifiers()); });
    connect(btnBkSpc, &QPushButton::clicked, this,
            [this] { ApplyKeyText(QStringLiteral("BkSp"), QGuiApplication::keyboardModifiers()); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(HotKey, btnNone);
}

void TdlgAdvShortcutChange::ApplyKeyText(const QString &keyText, Qt::KeyboardModifiers held)
{
    HotKey->SetHotKey(ShortCutFromKeyText(keyText, held));
}

void TdlgAdvShortcutChange::showEvent(QShowEvent *event)
{
    // Centred on the desktop, not over the editor that opens it.
    const QSize frame = frameGeometry().size();
    // CenteredDefault gets the frame size, title bar included, and the screen size, and returns
    // the top-left corner to move to.
    const TPlacementPoint at = CenteredDefault(
        frame.width(), frame.height(), TScreenService::Instance().ScreenSize(nullptr), std::nullopt, false);
    move(at.x, at.y);
    QDialog::showEvent(event);
    // Focus is set after the base show so that the first key press goes to the hot-key control.
    HotKey->setFocus();
}

void TdlgAdvShortcutChange::keyPressEvent(QKeyEvent *event)
{
    // A character typed while a button has the focus names its key; one that names no key
    // leaves the hot key alone.
    const QString text = event->text();
    // Only a single visible, non-space character is tried. Space, Enter and control keys take the
    // normal dialog path, so a focused button can still be pressed.
    if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
        const TShortCut code = ShortCutFromKeyText(text, event->modifiers());
        if (code != 0) {
            HotKey->SetHotKey(code);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TdlgAdvShortcutChange::HotKeyChange()
{
    // Edit1 shows the raw shortcut code in decimal.
    Edit1->setText(QString::number(HotKey->HotKey()));
}

} // namespace tessary
