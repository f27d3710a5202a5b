// The open dialog's CAD preview: shows one layout of a vector drawing read from a DXF or
// HPGL/2 file, fitted and centred on white. A file it cannot read leaves it empty with a
// message that says why.
#pragma once

#include "components/viewer/kvq_cursors.h"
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

    // Reads FileName in place of the drawing held; false when it cannot, with LastError.
    bool LoadFromFile(const QString &FileName);
    void Clear();
    const TCadDrawing *Drawing() const { return fDrawing ? &*fDrawing : nullptr; }
    QString LastError() const { return fLastError; }
    // The layout shown; setting one that does not exist returns false and keeps the old.
    int CurrentLayout() const { return fLayout; }
    bool SetCurrentLayout(int Index);
    int DefaultLayout() const { return fDrawing ? CadDefaultLayout(*fDrawing) : 0; }
    // The drawing is always fitted; this repaints it at the control's present size.
    void FitToSize() { update(); }

    // ---- the viewers' mouse-tool interface ------------------------------------------------
    std::function<void(QObject *Sender)> OnMouseEnter, OnMouseExit;
    // Told after every cursor update, also when the cursor stayed.
    std::function<void(bool IsTakeoffCursor, QObject *Sender)> OnUpdateCursor;
    int Tool = 0, ToolShift = 0, ToolControl = 0, ToolControlShift = 0;
    int PageNo = 1, Pages = 1, DpiX = 0, DpiY = 0;
    bool MouseRect() const { return fMouseRect; }
    TCursor TakeoffCursor() const { return fTakeoffCursor; }
    void SetTakeoffCursor(TCursor Value);
    TCursor CursorNumber() const { return fCursor; }
    int Rotation() const { return fRotate; }
    // Records the rotation; the preview is always shown unrotated.
    virtual void SetRotation(int Value) { fRotate = Value; }
    // The cursor of the tool that the held keys select.
    void UpdateCursor(TShiftState KeyState);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;

private:
    std::optional<TCadDrawing> fDrawing;
    QString fLastError;
    int fLayout = 0;
    TCursor fTakeoffCursor = crDefault;
    TCursor fCursor = crDefault;
    bool fMouseRect = false;
    int fRotate = 0;
};

} // namespace tessary
