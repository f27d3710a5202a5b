#include "app/toolbar_icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace tessary {

namespace {

using Draw = std::function<void(QPainter &)>;

const QColor kInk(0x2B, 0x4C, 0x7E);
const QColor kGreen(0x1E, 0x8C, 0x3A);
const QColor kRed(0xC8, 0x28, 0x28);
const QColor kPaper(0xFF, 0xFF, 0xFF);

void Sheet(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 1.5, 10, 13));
}

void Folder(QPainter &p)
{
    p.setPen(QPen(QColor(0x9A, 0x6B, 0x12), 1));
    p.setBrush(QColor(0xF3, 0xC6, 0x4F));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 3.5, 5, 2));
}

void Lens(QPainter &p)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(0xDD, 0xEE, 0xFF));
    p.drawEllipse(QRectF(2, 2, 8, 8));
    p.drawLine(QPointF(9, 9), QPointF(14, 14));
}

void Cross(QPainter &p, QColor c)
{
    p.setPen(QPen(c, 1.5));
    p.drawLine(QPointF(8, 2), QPointF(8, 14));
    p.drawLine(QPointF(2, 8), QPointF(14, 8));
    p.drawEllipse(QRectF(5, 5, 6, 6));
}

void Region(QPainter &p, QColor c, bool erase)
{
    p.setPen(QPen(c, 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 3.5, 11, 9));
    if (erase) {
        p.setPen(QPen(kRed, 2));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    }
}

void Arrow(QPainter &p, double angle)
{
    p.translate(8, 8);
    p.rotate(angle);
    QPainterPath path;
    path.moveTo(0, -6);
    path.lineTo(5, 1);
    path.lineTo(2, 1);
    path.lineTo(2, 6);
    path.lineTo(-2, 6);
    path.lineTo(-2, 1);
    path.lineTo(-5, 1);
    path.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0x6A, 0x9E, 0xE0));
    p.drawPath(path);
}

void Turn(QPainter &p, int spanDegrees)
{
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, spanDegrees * 16);
    p.setBrush(kInk);
    p.drawEllipse(QRectF(7, 1.5, 3, 3));
}

const QHash<QString, Draw> &Painters()
{
    static const QHash<QString, Draw> painters = {
        {"actOpenOriginal", Folder},
        {"actOpenNew", [](QPainter &p) { Folder(p); p.setPen(QPen(kGreen, 2)); p.drawLine(11, 9, 15, 9); p.drawLine(13, 7, 13, 11); }},
        {"actZoomSelOriginal", Lens},
        {"actZoomSelNew", Lens},
        {"actZoomMaxOriginal", [](QPainter &p) { Sheet(p); Arrow(p, -45); }},
        {"actZoomMaxNew", [](QPainter &p) { Sheet(p); Arrow(p, -45); }},
        {"actZoomMatchNew", [](QPainter &p) { Lens(p); p.setPen(QPen(kGreen, 1.5)); p.drawLine(4, 6, 8, 6); }},
        {"actZoomMatchOriginal", [](QPainter &p) { Lens(p); p.setPen(QPen(kGreen, 1.5)); p.drawLine(4, 6, 8, 6); }},
        {"actDefaultAlignment", [](QPainter &p) { Sheet(p); p.setBrush(kRed); p.setPen(Qt::NoPen); p.drawEllipse(QRectF(2, 0, 4, 4)); p.drawEllipse(QRectF(11, 12, 4, 4)); }},
        {"actIncludeRegion", [](QPainter &p) { Region(p, kGreen, false); }},
        {"actExcludeRegion", [](QPainter &p) { Region(p, kRed, false); }},
        {"actDeleteInclude", [](QPainter &p) { Region(p, kGreen, true); }},
        {"actDeleteExclude", [](QPainter &p) { Region(p, kRed, true); }},
        {"actAlignOriginal", [](QPainter &p) { Cross(p, kRed); }},
        {"actAlignNew", [](QPainter &p) { Cross(p, kRed); }},
        {"actCompare", [](QPainter &p) { p.setPen(QPen(kInk, 1)); p.setBrush(kGreen); p.drawRect(QRectF(1.5, 3.5, 7, 9)); p.setBrush(kRed); p.drawRect(QRectF(7.5, 3.5, 7, 9)); }},
        {"actSaveComparison", [](QPainter &p) { p.setPen(QPen(kInk, 1)); p.setBrush(QColor(0x6A, 0x9E, 0xE0)); p.drawRect(QRectF(2.5, 2.5, 11, 11)); p.setBrush(kPaper); p.drawRect(QRectF(4.5, 2.5, 7, 4)); }},
        {"actReset", [](QPainter &p) { Turn(p, 300); }},
        {"actRotateNewCCW90", [](QPainter &p) { Turn(p, 270); }},
        {"actRotateNewCW90", [](QPainter &p) { Turn(p, -270); }},
        {"actRotateNew180", [](QPainter &p) { Turn(p, 180); }},
        {"actSelPt1New", [](QPainter &p) { Cross(p, kInk); p.drawText(QRectF(9, 8, 7, 8), Qt::AlignCenter, QStringLiteral("1")); }},
        {"actSelPt2New", [](QPainter &p) { Cross(p, kInk); p.drawText(QRectF(9, 8, 7, 8), Qt::AlignCenter, QStringLiteral("2")); }},
        {"actMovePtUp", [](QPainter &p) { Arrow(p, 0); }},
        {"actMovePtRight", [](QPainter &p) { Arrow(p, 90); }},
        {"actMovePtDown", [](QPainter &p) { Arrow(p, 180); }},
        {"actMovePtLeft", [](QPainter &p) { Arrow(p, 270); }},
        {"actHelp", [](QPainter &p) { p.setPen(QPen(kInk, 1)); p.setBrush(QColor(0x6A, 0x9E, 0xE0)); p.drawEllipse(QRectF(1.5, 1.5, 13, 13)); p.setPen(Qt::white); QFont f = p.font(); f.setBold(true); f.setPixelSize(11); p.setFont(f); p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?")); }},
        {"actExit", [](QPainter &p) { p.setPen(QPen(kRed, 2.2)); p.drawLine(4, 4, 12, 12); p.drawLine(12, 4, 4, 12); }},
        {"actDrawingInfo", [](QPainter &p) { p.setPen(QPen(kInk, 1)); p.setBrush(QColor(0x6A, 0x9E, 0xE0)); p.drawEllipse(QRectF(1.5, 1.5, 13, 13)); p.setPen(QPen(Qt::white, 2)); p.drawLine(8, 7, 8, 12); p.drawPoint(8, 4); }},
        {"actOptUseAcrobat", [](QPainter &p) { Sheet(p); p.setPen(kRed); QFont f = p.font(); f.setPixelSize(7); f.setBold(true); p.setFont(f); p.drawText(QRectF(3, 4, 11, 8), Qt::AlignCenter, QStringLiteral("PDF")); }},
        {"actOptAllowResizing", [](QPainter &p) { Sheet(p); Arrow(p, 135); }},
        {"actOptShowAlignment", [](QPainter &p) { Cross(p, kRed); }},
        {"actOptShowRegions", [](QPainter &p) { Region(p, kGreen, false); }},
        {"actOptShowScrollbars", [](QPainter &p) { p.setPen(QPen(kInk, 1)); p.setBrush(kPaper); p.drawRect(QRectF(1.5, 1.5, 13, 13)); p.setBrush(QColor(0xC0, 0xC0, 0xC0)); p.drawRect(QRectF(10.5, 1.5, 4, 13)); }},
        {"actOptDrawingSideBySide", [](QPainter &p) { p.setPen(QPen(kInk, 1)); p.setBrush(kPaper); p.drawRect(QRectF(1.5, 2.5, 6, 11)); p.drawRect(QRectF(8.5, 2.5, 6, 11)); }},
        {"actOptDrawingTabbed", [](QPainter &p) { p.setPen(QPen(kInk, 1)); p.setBrush(kPaper); p.drawRect(QRectF(1.5, 4.5, 13, 10)); p.drawRect(QRectF(1.5, 1.5, 5, 3)); }},
        {"actOptShowChangesOriginal", [](QPainter &p) { Sheet(p); p.setPen(QPen(kGreen, 2)); p.drawLine(5, 5, 11, 5); p.setPen(QPen(kRed, 2)); p.drawLine(5, 10, 11, 10); }},
        {"actOptShowChangesRevised", [](QPainter &p) { Sheet(p); p.setPen(QPen(kRed, 2)); p.drawLine(5, 5, 11, 5); p.setPen(QPen(kGreen, 2)); p.drawLine(5, 10, 11, 10); }},
        {"actOpenJob", Folder},
        {"actNewJob", Sheet},
        {"actSaveJob", [](QPainter &p) { p.setPen(QPen(kInk, 1)); p.setBrush(QColor(0x6A, 0x9E, 0xE0)); p.drawRect(QRectF(2.5, 2.5, 11, 11)); p.setBrush(kPaper); p.drawRect(QRectF(4.5, 2.5, 7, 4)); }},
    };
    return painters;
}

QPixmap Render(const Draw &draw, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    return pixmap;
}

} // namespace

QIcon ToolbarIcon(const QString &actionName)
{
    const auto it = Painters().find(actionName);
    const Draw draw = it != Painters().end() ? *it : Draw([](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QRectF(5, 5, 6, 6));
    });
    QIcon icon;
    icon.addPixmap(Render(draw, 16));
    icon.addPixmap(Render(draw, 32));
    return icon;
}

QIcon ApplicationIcon()
{
    const Draw draw = [](QPainter &p) {
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5, 2.5, 8, 11));
        p.drawRect(QRectF(6.5, 0.5, 8, 11));
        p.setPen(QPen(kGreen, 1.4));
        p.drawLine(QPointF(8, 4), QPointF(13, 4));
        p.setPen(QPen(kRed, 1.4));
        p.drawLine(QPointF(8, 7), QPointF(13, 7));
    };
    QIcon icon;
    icon.addPixmap(Render(draw, 32));
    icon.addPixmap(Render(draw, 64));
    return icon;
}

} // namespace tessary
