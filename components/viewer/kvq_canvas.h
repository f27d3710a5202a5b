// A drawing surface with pen, brush and font state over a QImage, for the code that
// draws at any moment (cursors, rubber bands, overlay marks) rather than only inside a
// paint event. Lines follow the classic device rules: a LineTo leaves out its end
// pixel, so a closed outline covers each corner once, and every exclusive-or shape is
// undone exactly by drawing it a second time.
//
// Marks that are drawn and erased by exclusive-or (transient marks) register a redraw
// here; the owner of the surface calls RedrawTransients after it has rebuilt the image,
// so a mark that was on screen is on screen again and its later erase leaves no ghost.
#pragma once

#include "components/viewer/kvq_base_const.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace tessary {

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode { pmCopy, pmXor, pmNotXor };
enum TBrushStyle { bsSolid, bsClear };

struct TKVQPen {
    TColor Color = 0;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
};

struct TKVQBrush {
    TColor Color = 0xFFFFFF;
    TBrushStyle Style = bsSolid;
};

QColor ToQColor(TColor Color);
TColor FromQColor(const QColor &Color);

class TKVQCanvas
{
public:
    explicit TKVQCanvas(QImage *Image = nullptr);
    TKVQCanvas(const TKVQCanvas &) = delete;
    TKVQCanvas &operator=(const TKVQCanvas &) = delete;

    QImage *Image() const { return fImage; }
    void SetImage(QImage *Image) { fImage = Image; }
    int Width() const;
    int Height() const;

    TKVQPen Pen;
    TKVQBrush Brush;
    QFont Font;
    TColor FontColor = 0;

    QPoint PenPos() const { return fPenPos; }
    void MoveTo(int X, int Y);
    // Draws from the pen position to (X, Y) without that end pixel; the pen moves there.
    void LineTo(int X, int Y);
    // Fills R (right and bottom exclusive) with the brush.
    void FillRect(const QRect &R);
    // Writes Text with its top-left corner at (X, Y) in FontColor over the brush.
    void TextOut(int X, int Y, const QString &Text);
    QSize TextExtent(const QString &Text) const;

    // Runs Draw with a painter on the image (no antialiasing), then reports the change.
    void Paint(const std::function<void(QPainter &)> &Draw);

    void SetTransient(const void *Owner, std::function<void()> Redraw);
    void ClearTransient(const void *Owner);
    bool HasTransient(const void *Owner) const;
    void RedrawTransients();

    // Told of every change, so the widget that shows the image can schedule an update.
    std::function<void(const QRect &)> OnChanged;

private:
    void Changed(const QRect &R);
    void PlotSegment(int X0, int Y0, int X1, int Y1);

    QImage *fImage;
    QPoint fPenPos;
    int fDashPhase = 0;
    struct Transient {
        const void *Owner;
        std::function<void()> Redraw;
    };
    std::vector<Transient> fTransients;
    bool fRedrawing = false;
};

} // namespace tessary
