// The open dialog's CAD preview: shows one layout of a vector drawing read from a DXF or
// HPGL/2 file, fitted and centred on white, with the interface of the program's drawing
// viewers (mouse tools with cursors by held keys, rotation, conversions between control
// and drawing coordinates). A file it cannot read leaves it empty with a message that says
// why; a layout with nothing in it says so in a line.
//
// Nothing of a file is read or drawn on the window's thread: the file is read on a worker
// thread, and the control paints from a picture of the drawing that a worker makes for its
// size, layout and rotation, made again only when one of them or the drawing changes
// (exposes and repaints only copy it). Both are handed back through queued calls; until
// they arrive the control is white. A picture costs a bounded amount of work and time (the
// draw budget and the time limit of cad_drawing.h). Reading another file, Clear, hiding the
// control and its end cancel a read or a picture still being made, and what a cancelled one
// hands back is dropped; a read cancelled by hiding starts again when the control is shown.
// Reads run one at a time: a newer one waits for the cancelled one before it to stop.
#pragma once

#include "components/viewer/kvq_base_const.h"
#include "components/viewer/kvq_cursors.h"
#include "components/viewer/kvq_custom_viewer.h"
#include "components/viewer/kvq_shift_state.h"
#include "platform/cad/cad_drawing.h"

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

    // Starts reading FileName, in place of the drawing held, on the worker thread. When it is
    // read the control shows it; when it cannot be, LastError says why and OnLoadError is told.
    void LoadFromFile(const QString &FileName);
    void Clear();
    // The file being read or shown (empty after Clear), and whether its read is still on its
    // way.
    QString FileName() const { return fFileName; }
    bool Reading() const { return fReading; }
    // Told on the window's thread when the file asked for cannot be read, with the reason.
    std::function<void(const QString &Error)> OnLoadError;
    // The graphic: the drawing read, or none (also while a file is being read).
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
    // while the file is read, or the picture made, on the worker thread).
    bool PictureReady() const;
    // How the picture shown was drawn (whole or cut short, and its work), and how many
    // pictures the control has made since it was created.
    TCadDrawResult PictureResult() const { return fPictureResult; }
    int PicturesMade() const { return fPicturesMade; }
    // The most reads that ran at the same time since the control was created (one: they take
    // turns).
    int MostReadsAtOnce() const { return fMostReads.load(); }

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
    void showEvent(QShowEvent *Event) override;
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
    void StartReading();
    void CancelReading();
    void TakeDrawing(std::shared_ptr<const TCadDrawing> Drawing, const QString &Error,
                     const QString &Warning);
    void WatchKeys(bool On);
    TPictureKey CurrentKey() const;
    // Starts making the picture for Key on the worker thread.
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
    std::shared_ptr<std::atomic<bool>> fCancel, fReadCancel;
    QString fFileName;
    bool fReading = false;
    std::unique_ptr<QThreadPool> fPool, fReadPool;
    std::atomic<int> fReadsRunning{0}, fMostReads{0};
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
