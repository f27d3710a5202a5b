// The open dialog's CAD preview: shows one layout of a vector drawing read from a DXF or
// HPGL/2 file, fitted and centred on white, with the interface of the program's drawing
// viewers (mouse tools with cursors by held keys, rotation, conversions between control
// and drawing coordinates). A file it cannot read leaves it empty with a message that says
// why; a layout with nothing in it says so in a line.
#pragma once

#include "components/viewer/kvq_base_const.h"
#include "components/viewer/kvq_cursors.h"
#include "components/viewer/kvq_custom_viewer.h"
#include "components/viewer/kvq_shift_state.h"
#include "platform/cad_drawing.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tessary {

class TKVQCadNavigator : public QWidget
{
public:
    explicit TKVQCadNavigator(QWidget *Parent = nullptr);
    ~TKVQCadNavigator() override;

    // Reads FileName in place of the drawing held; false when it cannot, with LastError.
    bool LoadFromFile(const QString &FileName);
    void Clear();
    // The graphic: the drawing read, or none.
    const TCadDrawing *Drawing() const { return fDrawing ? &*fDrawing : nullptr; }
    QString LastError() const { return fLastError; }
    // What the drawing shown lacks (a file that ends early), said below the picture.
    QString Warning() const { return fWarning; }
    // The layout shown; setting one that does not exist returns false and keeps the old.
    int CurrentLayout() const { return fLayout; }
    bool SetCurrentLayout(int Index);
    int DefaultLayout() const { return fDrawing ? CadDefaultLayout(*fDrawing) : 0; }
    // Scales and centres the drawing to the control.
    void FitToSize();
    // The line shown instead of an empty layout.
    QString NothingToDrawText() const;

    // ---- the viewers' interface ------------------------------------------------------------
    std::function<void(QObject *Sender)> OnMouseEnter, OnMouseExit;
    // Told after every cursor update, also when the cursor stayed.
    std::function<void(bool IsTakeoffCursor, QObject *Sender)> OnUpdateCursor;
    int Tool = 0, ToolShift = 0, ToolControl = 0, ToolControlShift = 0;
    int PageNo = 1, Pages = 1, DpiX = 0, DpiY = 0;
    bool MouseRect() const { return fMouseRect; }
    TCursor TakeoffCursor() const { return fTakeoffCursor; }
    void SetTakeoffCursor(TCursor Value);
    TCursor CursorNumber() const { return fCursor; }
    void SetCursorNumber(TCursor Value);
    // The cursor of the tool that the held keys select.
    void UpdateCursor(TShiftState KeyState);

    // The recorded rotation in hundredths of a degree. Setting it records the number; only
    // 0 also turns the picture back to its default orientation.
    int Rotation() const { return fRotate; }
    virtual void SetRotation(int Value);
    // Turns the picture by NewRotation hundredths of a degree and adds it to the record.
    virtual void DoRotation(int NewRotation);

    double AbsWidth() const;
    double AbsHeight() const;
    double ScaleX() const;
    double ScaleY() const;
    TFRect Extents() const;
    TKVQRealPoint GetDrawingPoint(int X, int Y) const;
    QPoint IntGetPoint(const TFPoint &Pt) const;
    TKVQRealPoint PointScreenToDrawing(QPoint P) const { return GetDrawingPoint(P.x(), P.y()); }
    int XDrawingToScreen(double X) const;
    double XScreenToDrawing(int X) const { return GetDrawingPoint(X, 0).X; }
    int YDrawingToScreen(double Y) const;
    double YScreenToDrawing(int Y) const { return GetDrawingPoint(0, Y).Y; }
    // The drawing's rectangle in control pixels, and its centre.
    QRect PictureRect() const;
    QPoint PictureRectCenter() const { return PictureRect().center(); }
    int OriginX() const { return PictureRect().left(); }
    int OriginY() const { return PictureRect().top(); }
    int PictureWidth() const { return width(); }
    int PictureHeight() const { return height(); }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TCadView View() const;
    void WatchKeys(bool On);

    void DrawNote(QPainter &P, const QString &Text) const;

    std::optional<TCadDrawing> fDrawing;
    QString fLastError, fWarning;
    int fLayout = 0;
    TCursor fTakeoffCursor = crDefault;
    TCursor fCursor = crDefault;
    bool fMouseRect = false;
    bool fWatchingKeys = false;
    int fRotate = 0;
    double fPictureRotation = 0; // degrees the picture is turned
};

} // namespace tessary
