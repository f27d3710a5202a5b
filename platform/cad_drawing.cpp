/*
 * Picks a reader for a CAD file by its extension, chooses the layout a preview opens on, and draws
 * a layout's polylines into a rectangle of a painter. ReadCadFile sends .dxf to the DXF reader and
 * answers DWG and DWF with a message. Any other file goes to the HPGL reader after a size check.
 * RenderCadLayout uses Extents to scale and centre the drawing, flipping Y so that drawings with Y
 * pointing up appear upright on screen.
 */
#include "platform/cad_drawing.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace tessary {

QRectF TCadLayout::Extents() const
{
    // The first point seeds all four sides, and after that each side only widens. Since Y points
    // up, t ends as the smallest y and b as the largest, so the rectangle's top is the drawing's
    // lowest edge.
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    for (const TCadPath &p : Paths)
        for (const QPointF &q : p.Points) {
            if (!any) {
                l = r = q.x();
                t = b = q.y();
                any = true;
                continue;
            }
            l = std::min(l, q.x());
            r = std::max(r, q.x());
            t = std::min(t, q.y());
            b = std::max(b, q.y());
        }
    return any ? QRectF(QPointF(l, t), QPointF(r, b)) : QRectF();
}

int CadDefaultLayout(const TCadDrawing &Drawing)
{
    // For layouts named "Layout1" and " MODEL " the result is 1; with no match DefaultLayoutIndex
    // is returned as it is.
    int result = Drawing.DefaultLayoutIndex;
    for (std::size_t i = 0; i < Drawing.Layouts.size(); ++i)
        if (Drawing.Layouts[i].Name.trimmed().toLower() == QStringLiteral("model"))
            result = static_cast<int>(i);
    return result;
}

TCadReadResult ReadCadFile(const QString &FileName)
{
    const QString ext = QFileInfo(FileName).suffix().toLower();
    if (ext == QStringLiteral("dxf"))
        return ReadDxfFile(FileName);
    if (ext == QStringLiteral("dwg"))
        return {std::nullopt, QStringLiteral("DWG drawings cannot be read by this program. "
                                             "Save the drawing as DXF to preview it.")};
    if (ext == QStringLiteral("dwf") || ext == QStringLiteral("dwfx"))
        return {std::nullopt, QStringLiteral("DWF drawings cannot be read by this program.")};
    // Every extension not matched above, an empty one included, is taken as an HPGL plot file.
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("The file cannot be opened: ") + file.errorString()};
    // Plot files are small next to the sheets they describe; a huge one is not a plot.
    constexpr qint64 kMaxPlotBytes = 256LL * 1024 * 1024;
    if (file.size() > kMaxPlotBytes)
        return {std::nullopt, QStringLiteral("The plot file is too large to preview.")};
    return ReadHpgl(file.readAll());
}

void RenderCadLayout(const TCadLayout &Layout, QPainter &Painter, const QRect &Target, QRgb Color)
{
    const QRectF ext = Layout.Extents();
    if (Target.width() <= 0 || Target.height() <= 0 || Layout.IsEmpty())
        return;
    // A drawing of one point or one straight line has no area: give it a unit extent.
    const double w = std::max(ext.width(), 1e-9);
    const double h = std::max(ext.height(), 1e-9);
    const double margin = 4;
    const double availW = std::max(1.0, Target.width() - 2 * margin);
    const double availH = std::max(1.0, Target.height() - 2 * margin);
    // The smaller fit keeps the proportions: a 100 × 50 extent in a 216 × 116 target leaves 208 ×
    // 108, giving min(2.08, 2.16) = 2.08.
    double s = std::min(availW / w, availH / h);
    // A single point has both sizes zero and would get a scale near 1e9, so it is drawn at scale 1
    // in the centre instead.
    if (ext.width() <= 0 && ext.height() <= 0)
        s = 1;
    const double offX = Target.left() + (Target.width() - w * s) / 2;
    // offY is the bottom edge of the centred drawing; map subtracts from it, so the lowest y lands
    // at the bottom and y grows upward on screen.
    const double offY = Target.top() + (Target.height() + h * s) / 2;
    auto map = [&](const QPointF &p) {
        return QPointF(offX + (p.x() - ext.left()) * s, offY - (p.y() - ext.top()) * s);
    };
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen{QColor::fromRgba(Color)};
    pen.setWidthF(1.0);
    // A cosmetic pen stays one pixel wide whatever transform the painter carries.
    pen.setCosmetic(true);
    Painter.setPen(pen);
    Painter.setBrush(Qt::NoBrush);
    std::vector<QPointF> pts;
    for (const TCadPath &p : Layout.Paths) {
        if (p.Points.empty())
            continue;
        pts.clear();
        pts.reserve(p.Points.size());
        for (const QPointF &q : p.Points)
            pts.push_back(map(q));
        if (pts.size() == 1)
            Painter.drawPoint(pts[0]);
        else if (p.Closed)
            Painter.drawPolygon(pts.data(), static_cast<int>(pts.size()));
        else
            Painter.drawPolyline(pts.data(), static_cast<int>(pts.size()));
    }
    Painter.restore();
}

} // namespace tessary
