/*
 * Draws the comparison engine's overlay marks through the base engine's Draw, which hands the code
 * a QPainter. AlignPointAt marks a point with a cross, two opposite filled quarter pies and a
 * circle, red for the first point and blue for any other. DrawRectangle hatches and outlines a
 * rectangle and moves the engine's current point to its second corner. Both methods call
 * CheckDrawingEvent before they draw.
 */
#include "components/viewer/kvq_comp_draw_engine.h"

#include "components/viewer/kvq_base_draw.h"

#include <QPainter>
#include <QPolygonF>

namespace tessary {

int TKVQDirtDrawEngineComp::MarkSize() const
{
    const int size = TKVQDirtDrawEngine::MarkSize();
    // With BigAlign set, the base size is doubled: a base of 8 gives 16.
    return BigAlign ? 2 * size : size;
}

void TKVQDirtDrawEngineComp::AlignPointAt(const TKVQRealPoint &thePoint, bool First)
{
    CheckDrawingEvent();
    QPoint s;
    const int r = AlignRadius(thePoint, s);
    // The cross arms reach 11/8 of the radius, past the circle: with r = 8, a = 11, so each arm
    // sticks 3 pixels out of the circle.
    const int a = (11 * r) / 8;
    const TColor color = First ? RGBColor(255, 0, 0) : RGBColor(0, 0, 255);
    Draw([&](QPainter &p) {
        const QRect box(s.x() - r, s.y() - r, 2 * r, 2 * r);
        p.setPen(MakeGPPen(color, 1, 0));
        p.drawLine(s.x() - a, s.y(), s.x() + a, s.y());
        p.drawLine(s.x(), s.y() - a, s.x(), s.y() + a);
        p.setPen(Qt::NoPen);
        p.setBrush(MakeGPSolidBrush(color, false));
        // Clockwise on screen from 0 and from 180 degrees: lower right and upper left.
        p.drawPie(box, 0, -90 * 16);
        p.drawPie(box, -180 * 16, -90 * 16);
        p.setBrush(Qt::NoBrush);
        p.setPen(MakeGPPen(color, 1, 0));
        p.drawEllipse(box);
    });
}

void TKVQDirtDrawEngineComp::DrawRectangle(const TKVQRealPoint &pt1, const TKVQRealPoint &pt2,
                                           bool Include)
{
    CheckDrawingEvent();
    // The chosen colour is written into LineColor and stays there after the call; FillStyle and
    // the hatch brush below both use 255.
    LineColor = Include ? IncludeColor : ExcludeColor;
    FillStyle = 255;
    const QPointF a(Convert(pt1));
    const QPoint c = Convert(pt2);
    // The current point moves to the second corner, in both screen and drawing form, so drawing
    // that continues from the current point starts there.
    fCurrentPointScreen = c;
    fCurrentPoint = pt2;
    // The first corner is repeated so that drawPolyline closes the outline. The hatch is filled
    // first with no pen, then the outline is drawn on top so the hatch never covers the line.
    const QPolygonF outline{a, QPointF(a.x(), c.y()), QPointF(c), QPointF(c.x(), a.y()), a};
    Draw([&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(MakeGPHatchBrush(LineColor, 255, false));
        p.drawPolygon(outline);
        p.setBrush(Qt::NoBrush);
        p.setPen(MakeGPPen(LineColor, LineWidth, LineStyle));
        p.drawPolyline(outline);
    });
}

} // namespace tessary
