// Overlay draw engines: they paint marks, lines, areas, grids and labels over a drawing
// that a viewer shows. They hold no drawing of their own; the owner gives them a canvas
// and turns every drawing point into a screen pixel through OnDrawingToScreen, so one
// engine serves any viewer at any zoom.
#pragma once

#include "components/viewer/kvq_base_const.h"
#include "components/viewer/kvq_canvas.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <stdexcept>

class QPainter;

namespace tessary {

class e_MissingEventException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TKVQDirtDrawEngine_Base;
using TKVQOnDrawingToScreenEvent =
    std::function<void(TKVQDirtDrawEngine_Base *Sender, const TKVQRealPoint &ptDrawing, QPoint &ptScreen)>;
using TKVQOnScreenToDrawingEvent =
    std::function<void(TKVQDirtDrawEngine_Base *Sender, const QPoint &ptScreen, TKVQRealPoint &ptDrawing)>;

class TKVQDirtDrawEngine_Base
{
public:
    TKVQDirtDrawEngine_Base() = default;
    virtual ~TKVQDirtDrawEngine_Base() = default;
    TKVQDirtDrawEngine_Base(const TKVQDirtDrawEngine_Base &) = delete;
    TKVQDirtDrawEngine_Base &operator=(const TKVQDirtDrawEngine_Base &) = delete;

    QString Name;
    TKVQCanvas *Canvas = nullptr;
    bool InvertY = false;
    TColor LineColor = 0;
    int LineWidth = 1;
    TPenStyle LineStyle = psSolid;
    int FillStyle = 0;
    TBWPointStyle PointStyle = bwpsCross;
    TColor GridColor = 0;
    double MaxZoom = 0.0;
    TKVQRealPoint ProjectExtent;
    TKVQRealPoint ProjectOrigin;
    int PointUnitLength = 0;
    double Scale = 0.0;

    double Zoom() const { return fZoom; }
    virtual void SetZoom(double Value);

    virtual int MarkSize() const;
    virtual int DrawGrid(double GridFactor) = 0;

protected:
    double fZoom = 0.0;
};

class TKVQDirtDrawEngine : public TKVQDirtDrawEngine_Base
{
public:
    int BitmapHeight = 0;
    int BitmapWidth = 0;
    int CanvasWidth = 0;
    int CanvasHeight = 0;
    QPoint Pan;
    TKVQRealPoint BmpMax;
    TKVQRealPoint GridOrigin;
    TKVQRealPoint Extent;
    double GridSize = 0.0;
    int GridNumX = 0;
    int GridNumY = 0;
    bool RubberbandAllow = false;
    bool RubberbandEnable = false;
    TKVQRealPoint LastPoint;
    TKVQRealPoint CalculationOrigin;
    TKVQRealPoint CalculationExtent;

    TKVQOnDrawingToScreenEvent OnDeskewGridPoint;
    TKVQOnDrawingToScreenEvent OnDrawingToScreen;
    TKVQOnDrawingToScreenEvent OnDrawingToScreenSnap;
    TKVQOnScreenToDrawingEvent OnScreenToDrawing;
    std::function<void(TKVQDirtDrawEngine *Sender)> OnOriginChange;

    bool RubberBandOn() const { return false; }
    bool SnapBoxOn() const { return false; }
    TKVQRealPoint CurrentPoint() const { return fCurrentPoint; }
    QPoint CurrentPointScreen() const { return fCurrentPointScreen; }
    TKVQRealPoint Origin() const { return fOrigin; }
    void SetOrigin(const TKVQRealPoint &Value);

    void ResetCanvas();
    // -1: no grid (spacing 0), 1: more than 10 000 lines in one direction, 0: drawn.
    int DrawGrid(double GridFactor) override;
    virtual void AlignPointAt(const TKVQRealPoint &thePoint, bool First);
    virtual void PointAt(const TKVQRealPoint &thePoint);
    virtual void PolyLine(const TKVQRealPoint *pPoints, int Count);
    virtual void Polygon(const TKVQRealPoint *pPoints, int Count, bool bNegative);
    virtual void PrintElevation(const TKVQRealPoint &thePoint, const QString &theElevation);

    QPoint BMPtoPBox(const TKVQRealPoint &inPoint) const;
    TKVQRealPoint PBoxtoBMP(const QPoint &inPoint) const;

    // The spreadsheet-style label of a grid cell: column 0, row 0 is "A1".
    static QString CellLabel(int Column, int Row);

protected:
    void CheckDrawingEvent() const;
    QPoint Convert(const TKVQRealPoint &P);
    QPoint ConvertGrid(const TKVQRealPoint &P);
    // Runs Draw on the canvas; nothing without one.
    void Draw(const std::function<void(QPainter &)> &Draw);
    // The screen length of 30 drawing units at P, never below 3 pixels.
    int AlignRadius(const TKVQRealPoint &P, QPoint &S);

    TKVQRealPoint fCurrentPoint;
    QPoint fCurrentPointScreen;
    TKVQRealPoint fOrigin;
    TKVQRealPoint fOldCenter;
};

} // namespace tessary
