/*
 * Lays out and drives a panel of toggle buttons that acts as a radio group. TKVQRGPanel_Base lays
 * the buttons out again on each resize and orientation change. TKVQAdvRGPanel places the buttons
 * from Buttons inside the bevel and border inset, in a grid of fColumns or in one row or column,
 * and keeps the selected index. TKVQAdvRadioGroup owns one TKVQGlowButton per item; it rebuilds
 * them when the item count changes and only retitles them when it does not. While fLoading is set,
 * item edits do no button work and Loaded builds the buttons once.
 */
#include "components/dialogs/radio_group_panel.h"

#include <QPainter>
#include <algorithm>
#include <QResizeEvent>

namespace tessary {

TKVQRGPanel_Base::TKVQRGPanel_Base(QWidget *parent) : QFrame(parent) {}

void TKVQRGPanel_Base::setVertical(bool value)
{
    if (value == fVertical)
        return;
    fVertical = value;
    LayoutButtons();
}

void TKVQRGPanel_Base::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    LayoutButtons();
    // OnResize runs after the layout, so its handler sees the buttons' final geometry.
    if (OnResize)
        OnResize(this);
}

int TKVQRGPanel_Base::Inset() const
{
    // The space the bevels and a single border take from each edge; buttons are placed inside it.
    int inset = (static_cast<int>(BevelInner) + static_cast<int>(BevelOuter)) * BevelWidth;
    if (BorderStyle == bsSingle)
        inset += BorderWidth;
    return inset;
}

TKVQAdvRGPanel::TKVQAdvRGPanel(QWidget *parent) : TKVQRGPanel_Base(parent) {}

void TKVQAdvRGPanel::setColumns(int value)
{
    // Values below 1 are ignored; 1 column falls back to a single row or column.
    if (value < 1 || value == fColumns)
        return;
    fColumns = value;
    LayoutButtons();
}

void TKVQAdvRGPanel::LayoutButtons()
{
    const std::vector<QToolButton *> children = Buttons();
    const int count = static_cast<int>(children.size());
    if (count == 0)
        return;
    const int inset = Inset();
    const int innerWidth = width() - 2 * inset;
    const int innerHeight = height() - 2 * inset;
    if (fColumns >= 2) {
        // An incomplete last row still gets a row of its own, so that no button falls
        // outside the panel.
        const int rows = std::max(1, (count + fColumns - 1) / fColumns);
        // Integer division can leave up to fColumns - 1 pixels unused at the right and bottom.
        const int cellWidth = innerWidth / fColumns;
        const int cellHeight = innerHeight / rows;
        for (int i = 0; i < count; ++i)
            children[i]->setGeometry(inset + cellWidth * (i % fColumns),
                                     inset + cellHeight * (i / fColumns), cellWidth, cellHeight);
    } else if (fVertical) {
        const int share = innerHeight / count;
        for (int i = 0; i < count; ++i) {
            // The last button takes the remainder: an inner height of 100 with 3 buttons gives 33,
            // 33 and 34.
            const int h = i == count - 1 ? innerHeight - share * (count - 1) : share;
            children[i]->setGeometry(inset, inset + share * i, innerWidth, h);
        }
    } else {
        const int share = innerWidth / count;
        for (int i = 0; i < count; ++i) {
            const int w = i == count - 1 ? innerWidth - share * (count - 1) : share;
            children[i]->setGeometry(inset + share * i, inset, w, innerHeight);
        }
    }
}

void TKVQAdvRGPanel::SetItemIndexImpl(int value)
{
    if (value == fItemIndex)
        return;
    // OnChanging receives the new value while fItemIndex still holds the old one.
    if (OnChanging && !fLoading)
        OnChanging(value, this);
    fItemIndex = value;
    const std::vector<QToolButton *> children = Buttons();
    // An index of -1, or any index out of range, leaves every button up.
    for (int i = 0; i < static_cast<int>(children.size()); ++i)
        children[i]->setChecked(i == value);
    if (OnChange && !fLoading)
        OnChange(this);
}

TKVQGlowButton::TKVQGlowButton(QWidget *parent) : QToolButton(parent)
{
    setCheckable(true);
    setAutoRaise(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TKVQGlowButton::paintEvent(QPaintEvent *event)
{
    if (!OnDraw) {
        QToolButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    OnDraw(this, painter);
}

TKVQAdvRadioGroup::TKVQAdvRadioGroup(QWidget *parent) : TKVQAdvRGPanel(parent) {}

std::vector<QToolButton *> TKVQAdvRadioGroup::Buttons() const
{
    return {fButtons.begin(), fButtons.end()};
}

void TKVQAdvRadioGroup::setItems(const QStringList &items)
{
    // A new item list always rebuilds the buttons, even when the count is unchanged.
    fItems = items;
    if (!fLoading)
        RebuildButtons();
}

void TKVQAdvRadioGroup::setItem(int index, const QString &text)
{
    if (index < 0 || index >= fItems.size())
        return;
    fItems[index] = text;
    ListChanged();
}

void TKVQAdvRadioGroup::addItem(const QString &text)
{
    fItems.append(text);
    ListChanged();
}

void TKVQAdvRadioGroup::deleteItem(int index)
{
    if (index < 0 || index >= fItems.size())
        return;
    fItems.removeAt(index);
    ListChanged();
}

void TKVQAdvRadioGroup::ListChanged()
{
    if (fLoading)
        return;
    // With the same count the buttons and their connections stay, and only the texts change.
    if (fItems.size() == static_cast<qsizetype>(fButtons.size()))
        RefreshButtons();
    else
        RebuildButtons();
}

void TKVQAdvRadioGroup::setAllowAllUp(bool value)
{
    if (value == fAllowAllUp)
        return;
    fAllowAllUp = value;
    RefreshButtons();
}

void TKVQAdvRadioGroup::setFlat(bool value)
{
    if (value == fFlat)
        return;
    fFlat = value;
    RefreshButtons();
}

void TKVQAdvRadioGroup::setImageList(const std::vector<QIcon> *images)
{
    fImageList = images;
    // Every button gets the first icon of the list; a null or empty list clears the icons.
    for (TKVQGlowButton *b : fButtons)
        b->setIcon(fImageList && !fImageList->empty() ? fImageList->front() : QIcon());
}

void TKVQAdvRadioGroup::setButtonLayout(TButtonLayout value)
{
    fLayout = value;
    for (TKVQGlowButton *b : fButtons)
        ApplyLayout(b);
}

void TKVQAdvRadioGroup::setOnOwnerDrawButton(std::function<void(TKVQGlowButton *, QPainter &)> draw)
{
    // The handler is kept so that buttons made by later rebuilds get it too.
    fOnOwnerDrawButton = std::move(draw);
    for (TKVQGlowButton *b : fButtons)
        b->OnDraw = fOnOwnerDrawButton;
}

void TKVQAdvRadioGroup::SetComponentStyle(const QString &styleSheet)
{
    // The style sheet is not kept, so buttons made by a later rebuild do not get it.
    for (TKVQGlowButton *b : fButtons)
        b->setStyleSheet(styleSheet);
}

void TKVQAdvRadioGroup::Loaded()
{
    TKVQAdvRGPanel::Loaded();
    RebuildButtons();
}

void TKVQAdvRadioGroup::ApplyLayout(TKVQGlowButton *button) const
{
    switch (fLayout) {
    case blGlyphTop:
    case blGlyphBottom:
    case blGlyphTopAdjusted:
    case blGlyphBottomAdjusted:
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        break;
    default:
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        break;
    }
}

void TKVQAdvRadioGroup::RebuildButtons()
{
    // Deleting a button also ends its click connection.
    for (TKVQGlowButton *b : fButtons)
        delete b;
    fButtons.clear();
    if (fItems.isEmpty())
        return;
    for (int i = 0; i < fItems.size(); ++i) {
        auto *button = new TKVQGlowButton(this);
        button->setText(fItems[i]);
        // Tag holds the item index, which ButtonClicked reports as the new selection.
        button->Tag = i;
        button->setFont(font());
        button->setChecked(i == fItemIndex);
        ApplyLayout(button);
        button->OnDraw = fOnOwnerDrawButton;
        connect(button, &QToolButton::clicked, this, [this, button] { ButtonClicked(button); });
        button->show();
        fButtons.push_back(button);
    }
    LayoutButtons();
}

void TKVQAdvRadioGroup::RefreshButtons()
{
    for (int i = 0; i < static_cast<int>(fButtons.size()) && i < fItems.size(); ++i)
        fButtons[i]->setText(fItems[i]);
}

void TKVQAdvRadioGroup::ButtonClicked(TKVQGlowButton *button)
{
    // A click has already toggled the button; the group keeps at most one down, and
    // without AllowAllUp the down button cannot be released.
    if (!button->isChecked() && !fAllowAllUp)
        button->setChecked(true);
    // The other buttons all go up, whatever state they were in.
    for (TKVQGlowButton *b : fButtons)
        if (b != button)
            b->setChecked(false);
    // With AllowAllUp, a click that releases the down button gives -1, meaning no selection.
    const int newIndex = button->isChecked() || !fAllowAllUp ? button->Tag : -1;
    setItemIndex(newIndex);
    // OnClick runs after setItemIndex, so any OnChange has fired by then.
    if (OnClick)
        OnClick(this);
}

} // namespace tessary
