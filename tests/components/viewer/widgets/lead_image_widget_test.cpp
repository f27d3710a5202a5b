#include "components/viewer/lead_image_widget.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace tessary;
using Control = tessary::widgets::TKVQLEADImage;
using Image = tessary::TKVQLEADImage;

namespace {

// A w x h 24-bit image, black with a red last column and a blue last row.
void MakeImage(Image &img, int w, int h)
{
    BITMAPHANDLE &b = img.BitmapHdl();
    ASSERT_EQ(L_CreateBitmap(&b, sizeof(b), w, h, 24), SUCCESS);
    L_AccessBitmap(&b);
    for (int y = 0; y < h; ++y)
        L_PutPixelColor(&b, y, w - 1, RGBColor(255, 0, 0));
    for (int x = 0; x < w; ++x)
        L_PutPixelColor(&b, h - 1, x, RGBColor(0, 0, 255));
    L_ReleaseBitmap(&b);
}

QImage Render(Control &c)
{
    QImage shot(c.size(), QImage::Format_RGB32);
    shot.fill(Qt::magenta);
    c.render(&shot);
    return shot;
}

} // namespace

TEST(LeadImageWidget, FitRect)
{
    const struct {
        int bw, bh, w, h;
        QRect fit;
    } cases[] = {
        {10, 10, 100, 50, QRect(0, 0, 50, 50)},   // wider client: right part left over
        {10, 10, 50, 100, QRect(0, 0, 50, 50)},   // taller client: bottom part left over
        {30, 10, 100, 100, QRect(0, 0, 100, 33)}, // truncated, not rounded
        {10, 30, 100, 100, QRect(0, 0, 33, 100)},
        {10, 10, 0, 50, QRect()},
        {10, 10, 50, 0, QRect()},
        {0, 10, 50, 50, QRect()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Control::FitRect(c.bw, c.bh, c.w, c.h), c.fit)
            << c.bw << "x" << c.bh << " in " << c.w << "x" << c.h;
}

TEST(LeadImageWidget, PaintsTheImageScaledToFitOverItsColour)
{
    Image img;
    MakeImage(img, 10, 10);
    Control c;
    c.SetImage(&img);
    c.SetColor(RGBColor(0, 255, 0));
    c.resize(100, 50);
    const QImage shot = Render(c);
    EXPECT_EQ(shot.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(49, 10), qRgb(255, 0, 0)); // the last column is shown
    EXPECT_EQ(shot.pixel(10, 49), qRgb(0, 0, 255)); // and the last row
    EXPECT_EQ(shot.pixel(50, 10), qRgb(0, 255, 0)); // right of the image: the colour
    EXPECT_EQ(shot.pixel(99, 49), qRgb(0, 255, 0));
}

TEST(LeadImageWidget, WithoutImageOrAreaOnlyTheColour)
{
    Control c;
    c.SetColor(RGBColor(10, 20, 30));
    c.resize(20, 20);
    EXPECT_EQ(Render(c).pixel(5, 5), qRgb(10, 20, 30));
    Image empty;
    c.SetImage(&empty);
    EXPECT_EQ(Render(c).pixel(5, 5), qRgb(10, 20, 30));
    Image img;
    MakeImage(img, 5, 5);
    c.SetImage(&img);
    c.resize(0, 0);
    QImage shot(1, 1, QImage::Format_RGB32);
    shot.fill(Qt::magenta);
    c.render(&shot); // nothing to paint, nothing divided by zero
    EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 0, 255));
    EXPECT_TRUE(c.ForceRepaint());
}
