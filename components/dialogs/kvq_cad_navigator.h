// The open dialog's CAD preview: shows one layout of a vector drawing read from a DXF or
// HPGL/2 file, fitted and centred on white. A file it cannot read leaves it empty with a
// message that says why.
#pragma once

#include "platform/cad_drawing.h"

#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    std::optional<TCadDrawing> fDrawing;
    QString fLastError;
    int fLayout = 0;
};

} // namespace tessary
