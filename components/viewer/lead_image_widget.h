// The raster image's own control: paints the image it shows scaled to fit, over its
// background colour. The image itself (tessary::TKVQLEADImage) holds and does everything
// else; the control only refers to it.
#pragma once

#include "components/viewer/kvq_base_const.h"
#include "components/viewer/lead_image.h"

#include <QRect>
#include <QWidget>

namespace tessary::widgets {

class TKVQLEADImage : public QWidget
{
    Q_OBJECT
public:
    explicit TKVQLEADImage(QWidget *parent = nullptr);

    void SetImage(tessary::TKVQLEADImage *image);
    tessary::TKVQLEADImage *Image() const { return fImage; }
    TColor Color() const { return fColor; }
    void SetColor(TColor c);
    bool ForceRepaint();

    // Where a bitmap of bitmapWidth x bitmapHeight is painted in a client area of
    // clientWidth x clientHeight: the whole bitmap, aspect kept, anchored top left. Empty
    // when either has no area.
    static QRect FitRect(int bitmapWidth, int bitmapHeight, int clientWidth, int clientHeight);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    tessary::TKVQLEADImage *fImage = nullptr;
    TColor fColor = RGBColor(255, 255, 255);
};

} // namespace tessary::widgets
