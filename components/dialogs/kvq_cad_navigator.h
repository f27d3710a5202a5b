// The open dialog's CAD preview: shows one layout of a vector drawing read from a DXF or
// HPGL/2 file, fitted and centred on white, with the interface of the program's drawing
// viewers (mouse tools with cursors by held keys, rotation, conversions between control
// and drawing coordinates). A file it cannot read leaves it empty with a message that says
// why; a layout with nothing in it says so in a line.
//
// The control paints from a picture of the drawing made for its size, layout and rotation,
// and made again only when one of them or the drawing changes: exposes and repaints only
// copy it. A picture costs a bounded amount of work and time (the draw budget and the time
// limit of cad_drawing.h); a drawing that costs more than a little is drawn on a worker
// thread, so that the window keeps answering, and the picture is handed back through a queued
// call. Reading another file, or hiding the control, cancels a picture still being made.
#pragma once

#include "components/viewer/kvq_base_const.h"
#include "components/viewer/kvq_cursors.h"
#include "components/viewer/kvq_custom_viewer.h"
#include "components/viewer/kvq_shift_state.h"
#include "platform/cad_drawing.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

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
    const TCadDrawing *Drawing() const { return fDrawing.get(); }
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
    // The picture shown is the one for the present drawing, layout, size and rotation (false
    // while it is being made on the worker thread).
    bool PictureReady() const;
    // How the picture shown was drawn (whole or cut short, and its work), and how many
    // pictures the control has made since it was created.
    TCadDrawResult PictureResult() const { return fPictureResult; }
    int PicturesMade() const { return fPicturesMade; }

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
    // What a picture is made for; the serial number changes with every drawing read.
    struct TPictureKey {
        std::uint64_t Drawing = 0;
        int Layout = 0;
        QSize Size;
        qreal PixelRatio = 1;
        double Rotation = 0;
        bool operator==(const TPictureKey &) const = default;
    };

    TCadView View() const;
    void WatchKeys(bool On);
    TPictureKey CurrentKey() const;
    // Starts making the picture for Key (drawn here at once when the drawing costs little).
    void MakePicture(const TPictureKey &Key);
    void TakePicture(const TPictureKey &Key, QImage Picture, const TCadDrawResult &Result);
    void CancelPicture();

    void DrawNote(QPainter &P, const QString &Text) const;

    std::shared_ptr<const TCadDrawing> fDrawing;
    std::uint64_t fSerial = 0;
    QImage fPicture;
    std::optional<TPictureKey> fPictureKey, fPendingKey;
    TCadDrawResult fPictureResult;
    int fPicturesMade = 0;
    std::shared_ptr<std::atomic<bool>> fCancel;
    std::unique_ptr<QThreadPool> fPool;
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
