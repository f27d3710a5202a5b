// A pair of round Back and Forward buttons with an optional drop-down arrow: the travel
// control at the left of the open dialog's folder bar.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

class QMenu;
class QPainter;

namespace tessary {

enum TButtonType { btBack, btForward, btBackForward };
enum TButtonPart { bpNone, bpBack, bpForward, bpDropDown };
enum TWizButton { wbBack, wbForward };

// Rectangles of the parts in client coordinates, with exclusive right and bottom edges; a part
// that is not shown is (-1, -1, -1, -1). Kept free of the widget so the geometry can be checked
// for any size.
struct TAeroPartRects {
    QRect Back{-1, -1, 0, 0};
    QRect Forward{-1, -1, 0, 0};
    QRect DropDown{-1, -1, 0, 0};
};
// A rectangle from edges (left, top, right, bottom); right and bottom exclusive.
inline QRect EdgeRect(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }
inline bool PartShown(const QRect &r) { return r.left() != -1 || r.top() != -1; }
TAeroPartRects AeroPartRects(TButtonType type, bool dropDown, bool autoHeight, int width, int height);

class TAeroWizardButton : public QWidget
{
    Q_OBJECT
public:
    explicit TAeroWizardButton(QWidget *parent = nullptr);

    bool AutoHeight() const { return FAutoHeight; }
    void SetAutoHeight(bool v);
    TButtonType ButtonType() const { return FButtonType; }
    void SetButtonType(TButtonType v);
    bool DropDownButton() const { return FDropDownButton; }
    void SetDropDownButton(bool v);
    bool BackEnabled() const { return FBackEnabled; }
    void SetBackEnabled(bool v);
    bool ForwardEnabled() const { return FForwardEnabled; }
    void SetForwardEnabled(bool v);

    QString BackHint, ForwardHint, DropDownButtonHint;
    QMenu *DropDownMenu = nullptr; // not owned

    std::function<void(TAeroWizardButton *, TWizButton)> OnClick;
    std::function<void(TAeroWizardButton *)> OnDropDown;
    std::function<void(TAeroWizardButton *)> OnMouseEnter;
    std::function<void(TAeroWizardButton *)> OnMouseLeave;

    TAeroPartRects PartRects() const;
    TButtonPart PartAtPoint(QPoint p) const;
    // The hint shown for a point: the part's own hint, else the control's tool tip.
    QString HintAt(QPoint p) const;
    bool DropDownUsable() const;
    TButtonPart HotPart() const { return FHotButton; }
    TButtonPart DownPart() const { return FDownButton; }
    TButtonPart FocusedPart() const { return FFocusedPart; }

    virtual void UpdateAutoHeight();
    virtual void ShowDropDown();
    virtual void DoButtonClick(TButtonPart part);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool event(QEvent *e) override;

private:
    enum class PartState { Normal, Hot, Down, Disabled };
    PartState StateOf(TButtonPart part) const;
    bool PartUsable(TButtonPart part) const;
    QRect RectOf(TButtonPart part) const;
    void InvalidatePart(TButtonPart part);
    void PressAt(QPoint p);
    void PaintCircleButton(QPainter &g, TButtonPart part);
    void PaintArrow(QPainter &g, const QRect &r, bool back, bool disabled);
    void PaintFrame(QPainter &g);
    void PaintDropDown(QPainter &g);

    bool FDropDownButton = true;
    TButtonType FButtonType = btBackForward;
    bool FAutoHeight = true;
    bool FUpdatingSize = false;
    TButtonPart FHotButton = bpNone;
    TButtonPart FDownButton = bpNone;
    bool FForwardEnabled = true;
    bool FBackEnabled = true;
    TButtonPart FFocusedPart = bpBack;
};

} // namespace tessary
