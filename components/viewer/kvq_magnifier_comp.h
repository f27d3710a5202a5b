// A small control that shows the pixels around one bitmap position, each enlarged to a
// square cell, with a grid, a frame and diagonals crossing over the centre cell.
#pragma once

#include "platform/imaging/imaging.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace tessary {

class TKVQMagnifier_Comp : public QWidget
{
    Q_OBJECT
public:
    explicit TKVQMagnifier_Comp(QWidget *Parent = nullptr);

    int Columns() const { return fNumCols; }
    void SetColumns(int Value) { fNumCols = Value; }
    int Rows() const { return fNumRows; }
    void SetRows(int Value) { fNumRows = Value; }
    int CellWidth() const { return fCellWidth; }
    void SetCellWidth(int Value) { fCellWidth = Value; }
    BITMAPHANDLE *pBitmap() const { return fpBitmap; }
    void SetpBitmap(BITMAPHANDLE *Value) { fpBitmap = Value; }
    QPoint Cursor() const { return fCursor; }
    void SetCursor(const QPoint &Value) { fCursor = Value; }

    // Paints the control's picture into Target (the control's size); false when there is
    // nothing to show (no bitmap) and Target was left alone.
    bool PaintTo(QImage &Target) const;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    int fNumCols = 11;
    int fNumRows = 11;
    int fCellWidth = 7;
    BITMAPHANDLE *fpBitmap = nullptr;
    QPoint fCursor;
};

} // namespace tessary
