/*
 * Maps cursor numbers to pixmap resources and hot spots through a fixed table and builds QCursor
 * objects from them. Every lookup goes through Find, a linear scan of that table. SetWidgetCursor
 * stores the number on the widget as a dynamic property, and WidgetCursor reads the same property
 * back.
 */
#include "components/viewer/kvq_cursors.h"

#include <QBitmap>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

namespace tessary {

namespace {

struct CursorImage {
    TCursor Number;
    const char *Resource;
    QPoint HotSpot;
};

// The selection-mode cursor has its hot spot at the top-left corner; every other entry uses (15,
// 15).
constexpr CursorImage kCursors[] = {
    {crKVQCrossHair, ":/cursors/cross_hair.xpm", {15, 15}},
    {crKVQZoomOutMode, ":/cursors/zoom_out_mode.xpm", {15, 15}},
    {crKVQPanMode, ":/cursors/pan_mode.xpm", {15, 15}},
    {crKVQSelectionMode, ":/cursors/selection_mode.xpm", {0, 0}},
    {crKVQZoomIn, ":/cursors/zoom_in.xpm", {15, 15}},
    {crKVQZoomOut, ":/cursors/zoom_out.xpm", {15, 15}},
    {crKVQHand, ":/cursors/hand.xpm", {15, 15}},
    {crKVQZoomSelection, ":/cursors/zoom_selection.xpm", {15, 15}},
};

// Returns nullptr for any number not in the table, crDefault and crNone included.
const CursorImage *Find(TCursor Number)
{
    for (const auto &c : kCursors)
        if (c.Number == Number)
            return &c;
    return nullptr;
}

constexpr const char *kCursorProperty = "tessaryCursorNumber";

} // namespace

QCursor KVQCursor(TCursor Number)
{
    // crNone is checked before the table, so it gives a blank cursor, not the arrow.
    if (Number == crNone)
        return QCursor(Qt::BlankCursor);
    if (const CursorImage *c = Find(Number)) {
        const QPixmap pixmap(QString::fromLatin1(c->Resource));
        // A resource that fails to load falls back to the arrow, like an unknown number.
        // KVQCursorIsCustom still answers true for that number, because it only checks the table.
        if (!pixmap.isNull())
            return QCursor(pixmap, c->HotSpot.x(), c->HotSpot.y());
    }
    return QCursor(Qt::ArrowCursor);
}

bool KVQCursorIsCustom(TCursor Number) { return Find(Number) != nullptr; }

QPoint KVQCursorHotSpot(TCursor Number)
{
    const CursorImage *c = Find(Number);
    return c ? c->HotSpot : QPoint(0, 0);
}

void SetWidgetCursor(QWidget *Widget, TCursor Number)
{
    if (!Widget)
        return;
    // The property is stored for crDefault too, so WidgetCursor then returns 0, the same as for a
    // widget that was never given a cursor.
    Widget->setProperty(kCursorProperty, Number);
    // The default shows the parent's cursor, as a control without a cursor of its own does.
    if (Number == crDefault)
        Widget->unsetCursor();
    else
        Widget->setCursor(KVQCursor(Number));
}

TCursor WidgetCursor(const QWidget *Widget)
{
    if (!Widget)
        return crDefault;
    const QVariant v = Widget->property(kCursorProperty);
    return v.isValid() ? v.toInt() : crDefault;
}

} // namespace tessary
