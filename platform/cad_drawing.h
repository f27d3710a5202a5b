// Vector drawings read from CAD files for the open dialog's preview: DXF (through dxflib)
// and HPGL/2 plot files (our own reader). A drawing is a set of layouts, each a list of
// polylines in drawing units with Y pointing up; curves are flattened when read.
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
class QRect;

namespace tessary {

struct TCadPath {
    std::vector<QPointF> Points;
    bool Closed = false;
};

struct TCadLayout {
    QString Name;
    std::vector<TCadPath> Paths;
    bool IsEmpty() const { return Paths.empty(); }
    // The box around every point; an empty rectangle for an empty layout.
    QRectF Extents() const;
};

struct TCadDrawing {
    std::vector<TCadLayout> Layouts;
    int DefaultLayoutIndex = 0;
};

// A drawing, or why there is none (a message the user can read).
struct TCadReadResult {
    std::optional<TCadDrawing> Drawing;
    QString Error;
};

// Limits that keep a damaged or hostile file from exhausting memory.
inline constexpr std::size_t kCadMaxPoints = 20'000'000;
inline constexpr int kCadMaxBlockDepth = 16;

// Reads the file by its extension: .dxf, the HPGL/2 plot extensions; DWG and DWF files
// get a message that they cannot be read.
TCadReadResult ReadCadFile(const QString &FileName);
TCadReadResult ReadDxfFile(const QString &FileName);
TCadReadResult ReadHpgl(const QByteArray &Data);

// The default layout of the preview: the last layout named "model" (blanks trimmed, any
// case), else the file's own default.
int CadDefaultLayout(const TCadDrawing &Drawing);

// Draws Layout scaled to fit Target with its proportions kept, centred, in black on the
// painter's current background (the caller fills it).
void RenderCadLayout(const TCadLayout &Layout, QPainter &Painter, const QRect &Target,
                     QRgb Color = 0xFF000000);

} // namespace tessary
