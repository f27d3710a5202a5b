// Shows the open dialog's image reduced to fit the preview area. Only the small picture on
// screen is made: a large sheet is never turned into a full-size screen image.
#pragma once

#include "platform/imaging/imaging.h"

#include <QImage>
#include <QWidget>

namespace tessary {

class TKVQLEADImage;

// The bitmap reduced into a box of at most maxSize, keeping its proportions; each screen
// pixel takes the darkest pixel it covers so that thin lines of a drawing stay visible.
QImage ReduceForPreview(const BITMAPHANDLE &bitmap, QSize maxSize);

class TPreviewPane : public QWidget
{
    Q_OBJECT
public:
    explicit TPreviewPane(QWidget *parent = nullptr);
    void SetImage(TKVQLEADImage *image) { fImage = image; }
    // Drops the picture made for the last bitmap; the next paint makes a new one.
    void ForceRepaint();
    // The picture last shown (for tests and the look check).
    const QImage &Shown() const { return fShown; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    TKVQLEADImage *fImage = nullptr;
    QImage fShown;
    bool fStale = true;
};

} // namespace tessary
