// tessary-bench plot-pdf FILE: writes a large vector drawing as a plotter would print a CAD
// sheet: one page of 41 x 22 inches (8214 x 4381 pixels at 200 dpi) of grey line work,
// circles, hatching and lettering, and no raster image. The PDF benchmarks render it.
#include "harness_common.h"

#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <cstdint>
#include <cstdio>

namespace tessary::bench {

namespace {

// With setResolution, the writer's width and height come out in units of this many per inch, so
// every coordinate below is in these units.
constexpr int kDpi = 600;

// A fixed starting seed, so every run writes the same drawing.
class Random
{
public:
    int Next(int range)
    {
        seed = seed * 1103515245u + 12345u;
        // Takes the higher bits of the state and reduces them into 0..range-1; range must be
        // positive.
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    }

private:
    std::uint32_t seed = 2026;
};

// Border 120 units in from the page edge, a title block in the lower-right corner split by five
// rules 230 apart, and grid lines every 600 units running between the border's edges.
void Frame(QPainter &p, int w, int h)
{
    p.setPen(QPen(Qt::black, 12));
    p.drawRect(120, 120, w - 240, h - 240);
    p.drawRect(w - 4200, h - 1500, 4080, 1380); // title block
    for (int i = 1; i < 6; ++i)
        p.drawLine(w - 4200, h - 1500 + i * 230, w - 120, h - 1500 + i * 230);
    p.setPen(QPen(QColor(150, 150, 150), 3)); // a light grid
    for (int x = 600; x < w; x += 600)
        p.drawLine(x, 120, x, h - 120);
    for (int y = 600; y < h; y += 600)
        p.drawLine(120, y, w - 120, y);
}

// One Random is shared by Parts, Hatching and Lettering, so changing a count or the order of calls
// to Next moves every shape drawn after it.
void Parts(QPainter &p, int w, int h, Random &r)
{
    p.setPen(QPen(Qt::black, 6));
    // Each run goes right or down from a random start and is cut 200 units short of the far edge.
    for (int i = 0; i < 4000; ++i) { // outlines and runs of pipe
        const int x = 200 + r.Next(w - 400), y = 200 + r.Next(h - 400);
        const int len = 40 + r.Next(900);
        if (r.Next(2))
            p.drawLine(x, y, std::min(w - 200, x + len), y);
        else
            p.drawLine(x, y, x, std::min(h - 200, y + len));
    }
    for (int i = 0; i < 600; ++i) { // diagonals
        const int x = 200 + r.Next(w - 600), y = 200 + r.Next(h - 600);
        p.drawLine(x, y, x + r.Next(400), y + r.Next(400));
    }
    p.setPen(QPen(Qt::black, 5));
    for (int i = 0; i < 400; ++i) { // holes, bolts and arcs
        const int rad = 20 + r.Next(300);
        // Left and top are at most w-1000 and h-1000, which leaves room for the largest diameter,
        // 2 * 319 = 638.
        const QRect box(200 + r.Next(w - 1000), 200 + r.Next(h - 1000), 2 * rad, 2 * rad);
        // One shape in three becomes an arc; Qt angles are in sixteenths of a degree, so an arc
        // starts at 0 to 359 degrees and spans 30 to 329 degrees.
        if (r.Next(3) == 0)
            p.drawArc(box, 16 * r.Next(360), 16 * (30 + r.Next(300)));
        else
            p.drawEllipse(box);
    }
}

void Hatching(QPainter &p, int w, int h, Random &r)
{
    p.setPen(QPen(QColor(60, 60, 60), 3));
    for (int i = 0; i < 30; ++i) {
        // Each area is 200 to 1199 units on a side.
        const QRect area(200 + r.Next(w - 1500), 200 + r.Next(h - 1500), 200 + r.Next(1000),
                         200 + r.Next(1000));
        p.save();
        p.setClipRect(area);
        // Lines rise at 45 degrees, 40 apart. d starts at minus the height so the lower-left
        // corner is covered, and the clip trims the ends outside the area. restore drops the clip
        // before the outline is drawn.
        for (int d = -area.height(); d < area.width(); d += 40)
            p.drawLine(area.left() + d, area.bottom(), area.left() + d + area.height(), area.top());
        p.restore();
        p.drawRect(area);
    }
}

void Lettering(QPainter &p, int w, int h, Random &r)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(50);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < 150; ++i)
        p.drawText(200 + r.Next(w - 1500), 250 + r.Next(h - 400),
                   QStringLiteral("DET %1 / M%2 x 1.5").arg(i).arg(6 + r.Next(20)));
}

int RunPlotPdf(const QStringList &args)
{
    const QString file = Positional(args, 0);
    if (file.isEmpty()) {
        PrintUsage();
        return 2;
    }
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QSizeF(41.07, 21.905), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(kDpi);
    QPainter p(&writer);
    // The page is 41.07 x 21.905 inches with no margins, so w and h span the whole sheet in kDpi
    // units.
    const int w = writer.width(), h = writer.height();
    Random r;
    Frame(p, w, h);
    Parts(p, w, h, r);
    Hatching(p, w, h, r);
    Lettering(p, w, h, r);
    // Ending the painter finishes the PDF, so a false result is reported as a failed write.
    if (!p.end()) {
        std::printf("could not write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("page=%dx%d at %d dpi\n", w, h, kDpi);
    return 0;
}

const Registration registration({"plot-pdf", "plot-pdf FILE", RunPlotPdf});

} // namespace

} // namespace tessary::bench
