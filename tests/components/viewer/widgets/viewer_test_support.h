// A drawing viewer over a bitmap made in the test, shown on the offscreen platform with a
// paint box of a chosen size.
#pragma once

#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/lead_image.h"

#include <QApplication>
#include <QLayout>

#include <cstring>
#include <memory>

namespace tessary::test {

// W x H grey bitmap: white paper (index 255), black ink (index 0).
inline void MakeBitmap(TKVQLEADImage &Image, int W, int H)
{
    BITMAPHANDLE &bm = Image.BitmapHdl();
    L_FreeBitmap(&bm);
    L_CreateBitmap(&bm, sizeof(BITMAPHANDLE), W, H, 8);
    for (int i = 0; i < 256; ++i)
        bm.pPalette[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    std::memset(bm.pData, 255, static_cast<std::size_t>(bm.BytesPerLine) * H);
}

inline void Ink(TKVQLEADImage &Image, int X, int Y)
{
    L_BitmapRow(&Image.BitmapHdl(), Y)[X] = 0;
}

struct ViewerHost {
    TKVQLEADImage image;
    TKVQLEADViewer viewer;
    int statusChanges = 0;

    ViewerHost(int BitmapW, int BitmapH, int BoxW, int BoxH)
    {
        MakeBitmap(image, BitmapW, BitmapH);
        viewer.SetLEADImage(&image);
        viewer.OnStatusChange = [this](QObject *) { ++statusChanges; };
        viewer.resize(BoxW, BoxH);
        viewer.show();
        viewer.layout()->activate();
        QApplication::processEvents();
        viewer.RestoreToFullSize();
    }
    TKVQPaintBox *Box() const { return viewer.PaintBox(); }
};

} // namespace tessary::test
