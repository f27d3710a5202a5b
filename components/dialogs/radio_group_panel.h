// A panel of push buttons of which at most one is down, reporting the chosen index:
// a radio group whose choices look like the ribbon's buttons.
#pragma once

#include <QFrame>
#include <QIcon>
#include <QStringList>
#include <QToolButton>

#include <functional>
#include <vector>

namespace tessary {

enum TBevelCut { bvNone = 0, bvLowered = 1, bvRaised = 2, bvSpace = 3 };
enum TBorderStyle { bsNone, bsSingle };

// The index, its events and the two operations that a concrete panel supplies.
class TKVQRGPanel_Base : public QFrame {
    Q_OBJECT
public:
    explicit TKVQRGPanel_Base(QWidget *parent = nullptr);

    int ItemIndex() const { return fItemIndex; }
    void setItemIndex(int value) { SetItemIndexImpl(value); }
    bool ChangeFontColor() const { return fChangeFontColor; }
    void setChangeFontColor(bool value) { fChangeFontColor = value; }
    bool Vertical() const { return fVertical; }
    void setVertical(bool value);

    TBevelCut BevelInner = bvNone;
    TBevelCut BevelOuter = bvNone;
    int BevelWidth = 1;
    TBorderStyle BorderStyle = bsNone;
    int BorderWidth = 0;

    // Events get the panel as their sender.
    std::function<void(QObject *Sender)> OnChange;
    std::function<void(int NewIndex, QObject *Sender)> OnChanging;
    std::function<void(QObject *Sender)> OnResize;

    // While loading, index changes fire no events; Loaded ends it.
    void BeginLoading() { fLoading = true; }
    virtual void Loaded() { fLoading = false; }
    bool IsLoading() const { return fLoading; }

protected:
    virtual void LayoutButtons() = 0;
    virtual void SetItemIndexImpl(int value) = 0;
    void resizeEvent(QResizeEvent *event) override;
    // Space between the panel's edge and its buttons.
    int Inset() const;

    int fItemIndex = -1;
    bool fChangeFontColor = false;
    bool fVertical = false;
    bool fLoading = false;
};

// One row, one column or a grid of buttons.
class TKVQAdvRGPanel : public TKVQRGPanel_Base {
    Q_OBJECT
public:
    explicit TKVQAdvRGPanel(QWidget *parent = nullptr);

    int Columns() const { return fColumns; }
    void setColumns(int value);

protected:
    void LayoutButtons() override;
    void SetItemIndexImpl(int value) override;
    // The buttons in creation order; the concrete panel owns them.
    virtual std::vector<QToolButton *> Buttons() const = 0;

    int fColumns = 1;
};

enum TButtonLayout {
    blGlyphLeft, blGlyphTop, blGlyphRight, blGlyphBottom,
    blGlyphLeftAdjusted, blGlyphRightAdjusted, blGlyphTopAdjusted, blGlyphBottomAdjusted
};

// A checkable push button that an owner may paint itself.
class TKVQGlowButton : public QToolButton {
    Q_OBJECT
public:
    explicit TKVQGlowButton(QWidget *parent = nullptr);
    int Tag = 0;
    std::function<void(TKVQGlowButton *button, QPainter &painter)> OnDraw;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TKVQAdvRadioGroup : public TKVQAdvRGPanel {
    Q_OBJECT
public:
    explicit TKVQAdvRadioGroup(QWidget *parent = nullptr);

    const QStringList &Items() const { return fItems; }
    // Replaces the whole list: the buttons are built again (unless loading).
    void setItems(const QStringList &items);
    // Edits of the list: a caption change keeps the buttons, a count change rebuilds them.
    void setItem(int index, const QString &text);
    void addItem(const QString &text);
    void deleteItem(int index);

    bool AllowAllUp() const { return fAllowAllUp; }
    void setAllowAllUp(bool value);
    bool Flat() const { return fFlat; }
    void setFlat(bool value);
    void setImageList(const std::vector<QIcon> *images);
    void setButtonLayout(TButtonLayout value);
    void setOnOwnerDrawButton(std::function<void(TKVQGlowButton *, QPainter &)> draw);
    // Passes a look (a style sheet) to every button.
    void SetComponentStyle(const QString &styleSheet);

    std::function<void(QObject *Sender)> OnClick;

    void Loaded() override;
    std::vector<TKVQGlowButton *> GlowButtons() const { return fButtons; }

protected:
    std::vector<QToolButton *> Buttons() const override;

private:
    void RebuildButtons();
    void RefreshButtons();
    void ListChanged();
    void ButtonClicked(TKVQGlowButton *button);
    void ApplyLayout(TKVQGlowButton *button) const;

    bool fFlat = false;
    QStringList fItems;
    bool fAllowAllUp = false;
    TButtonLayout fLayout = blGlyphLeft;
    std::function<void(TKVQGlowButton *, QPainter &)> fOnOwnerDrawButton;
    const std::vector<QIcon> *fImageList = nullptr;
    std::vector<TKVQGlowButton *> fButtons;
};

} // namespace tessary
