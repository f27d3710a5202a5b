// Small hand-written DXF drawings for the CAD reader and renderer tests.
#pragma once

#include "platform/cad/cad_drawing.h"
#include "platform/cad/cad_geometry.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace tessary::test {

// A minimal DXF: group codes and values on alternate lines.
inline QByteArray Dxf(const QByteArray &Blocks, const QByteArray &Entities, const QByteArray &Tables = {})
{
    QByteArray d;
    if (!Tables.isEmpty())
        d += "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n" + Tables + "0\nENDTAB\n0\nENDSEC\n";
    if (!Blocks.isEmpty())
        d += "0\nSECTION\n2\nBLOCKS\n" + Blocks + "0\nENDSEC\n";
    d += "0\nSECTION\n2\nENTITIES\n" + Entities + "0\nENDSEC\n0\nEOF\n";
    return d;
}

inline QByteArray N(double V)
{
    return QByteArray::number(V);
}

// A line with optional extra group codes (colour, weight, layer, paper space).
inline QByteArray Line(double x1, double y1, double x2, double y2, const QByteArray &Extra = "8\n0\n")
{
    return "0\nLINE\n" + Extra + "10\n" + N(x1) + "\n20\n" + N(y1) + "\n30\n0\n11\n" + N(x2) + "\n21\n" +
           N(y2) + "\n31\n0\n";
}

// A square frame from (0, 0) to (100, 100): rendered at 208 x 208 it maps one drawing unit
// to two pixels, x to 4 + 2x and y to 204 - 2y (Px).
inline QByteArray Frame()
{
    return Line(0, 0, 0, 100) + Line(100, 0, 100, 100);
}

inline QPoint Px(double X, double Y)
{
    return QPoint(int(4 + 2 * X), int(204 - 2 * Y));
}

inline QByteArray Block(const QByteArray &Name, const QByteArray &Content)
{
    return "0\nBLOCK\n8\n0\n2\n" + Name + "\n70\n0\n10\n0\n20\n0\n30\n0\n" + Content + "0\nENDBLK\n8\n0\n";
}

inline QByteArray Insert(const QByteArray &Name, double X = 0, double Y = 0, const QByteArray &Extra = {})
{
    return "0\nINSERT\n8\n0\n2\n" + Name + "\n10\n" + N(X) + "\n20\n" + N(Y) + "\n30\n0\n" + Extra;
}

// The drawing a DXF holds; a test fails when the file is refused.
inline TCadDrawing ReadDrawing(const QByteArray &Data)
{
    TCadReadResult r = ReadDxf(Data);
    EXPECT_TRUE(r.Drawing) << r.Error.toStdString();
    return r.Drawing ? std::move(*r.Drawing) : TCadDrawing{};
}

// Every path point of a layout in drawing coordinates, block references expanded, arcs
// flattened as a picture of PixelsPerUnit pixels a unit draws them.
inline std::vector<std::vector<QPointF>> Flattened(const TCadDrawing &D, int Layout = 0,
                                                   double PixelsPerUnit = 10)
{
    struct Collect : TCadWalker {
        double Scale = 10;
        std::vector<std::vector<QPointF>> Out;
        void Path(const TCadPath &P, const QTransform &M, const TCadResolved &) override
        {
            std::vector<QPointF> points = P.Points;
            if (!P.Bulges.empty())
                CadFlattenBulges(P, Scale, std::size_t(-1), points);
            Out.emplace_back();
            for (const QPointF &q : points)
                Out.back().push_back(M.map(q));
        }
    } c;
    c.Scale = PixelsPerUnit;
    WalkCadLayout(D, Layout, c);
    return c.Out;
}

// The drawing rendered on white at Size, fitted.
inline QImage Rendered(const TCadDrawing &D, QSize Size, int Layout = 0)
{
    QImage img(Size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    RenderCadLayout(D, Layout, p, FitCadLayout(D, Layout, img.rect()));
    return img;
}

inline int InkPixels(const QImage &Img)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            n += qGray(Img.pixel(x, y)) < 128;
    return n;
}

// Files of a few bytes (some of a megabyte) that draw for seconds unless what a preview draws
// is bounded by what the rasteriser pays (the pixels covered, the edges crossing rows): most
// hold far more ink than a picture can show, all in its area, and are cut short; some can be
// drawn whole once their cost is known.
struct THostileDrawing {
    const char *what;
    QByteArray data;
    bool dxf;        // else an HPGL/2 plot
    bool cut = true; // the picture is cut short (at 400 x 300)
};

// The corners of a closed polygon of Edges edges, each from one side of a circle of radius
// 5000 about (5000, 5000) nearly to the other: every edge crosses most rows of a picture.
inline std::vector<QPoint> StarPolygon(int Edges)
{
    int step = Edges / 2 - 1;
    while (std::gcd(Edges, step) != 1)
        --step;
    std::vector<QPoint> out;
    for (int i = 0; i < Edges; ++i) {
        const double a = 2 * 3.14159265358979 * double(std::int64_t(i) * step % Edges) / Edges;
        out.emplace_back(int(5000 + 5000 * std::cos(a)), int(5000 + 5000 * std::sin(a)));
    }
    return out;
}

// The star filled in a plot's polygon mode, and as a solid DXF hatch.
inline QByteArray StarFillPlot(int Edges)
{
    const std::vector<QPoint> p = StarPolygon(Edges);
    QByteArray out = "IN;SP1;PA" + N(p[0].x()) + "," + N(p[0].y()) + ";PM0;PD";
    // Appended piece by piece: a joined expression would reserve the exact size each time.
    for (std::size_t i = 1; i < p.size(); ++i)
        out.append(i > 1 ? "," : "").append(N(p[i].x())).append(',').append(N(p[i].y()));
    return out + ";PM2;FP;";
}
inline QByteArray StarHatch(int Edges)
{
    QByteArray loop;
    for (const QPoint &q : StarPolygon(Edges))
        loop.append("10\n").append(N(q.x())).append("\n20\n").append(N(q.y())).append('\n');
    return Dxf({}, "0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n" + N(Edges) +
                       "\n" + loop + "97\n0\n75\n0\n76\n1\n98\n0\n");
}

inline std::vector<THostileDrawing> HostileDrawings()
{
    // Levels of blocks each inserting the next twice; the last holds a line as long as the
    // whole drawing, so that every one of its copies crosses the picture.
    QByteArray levels;
    const int depth = 18;
    for (int l = 0; l < depth; ++l) {
        const double step = double(1 << (depth - 1 - l));
        levels += Block("L" + N(l), l + 1 == depth
                                        ? Line(0, 0, 1 << depth, 1 << depth)
                                        : Insert("L" + N(l + 1)) +
                                              Insert("L" + N(l + 1), l % 2 ? step : 0, l % 2 ? 0 : step));
    }
    QByteArray labels = "IN;SP1;SI5,7.5;";
    for (int i = 0; i < 100'000; ++i)
        labels += "PA9,9;LBW\x03";
    labels += "PU0,0;PD10000,7000;";
    QByteArray zigzag;
    for (int i = 0; i < 3000; ++i)
        zigzag.append("10\n").append(N(i * 3)).append("\n20\n").append(N(i % 2 ? 0 : 5000)).append('\n');
    const QByteArray WideZigzag = Dxf({}, "0\nLWPOLYLINE\n8\n0\n90\n3000\n70\n0\n43\n60\n" + zigzag);
    QByteArray fills = "IN;SP1;";
    for (int i = 0; i < 300; ++i)
        fills += "FT4,10,45;PA0,0;RA10000,7000;";
    return {
        {"a large W arrayed 317 x 317 times",
         Dxf(Block("B", "0\nTEXT\n8\n0\n1\nW\n40\n10\n"),
             Insert("B", 0, 0, "70\n317\n71\n317\n44\n.1\n45\n.1\n")),
         true},
        {"a long line arrayed 2500 x 2500 times",
         Dxf(Block("B", Line(0, 0, 99, 99)), Insert("B", 0, 0, "70\n2500\n71\n2500\n44\n.01\n45\n.01\n")),
         true},
        {"18 levels of blocks each inserting the next twice", Dxf(levels, Insert("L0")), true},
        {"100,000 labels at one point", labels, false},
        {"300 hatch fills of the whole page", fills, false},
        // Letters a hundredth of a millimetre wide and ten centimetres tall seen through a
        // window of ten plotter units: each letter's outline crosses every row.
        {"30 letters far taller than their window",
         "IN;SP1;SI0.001,10;IW0,0,10,10;PA0,0;LB" + QByteArray(30, 'W') + "\x03PA0,0;PD10,10;", false, false},
        {"a plot's fill of 2,000 edges across the picture", StarFillPlot(2000), false, false},
        {"a plot's fill of 10,000 edges across the picture", StarFillPlot(10'000), false},
        {"a plot's fill of 100,000 edges across the picture", StarFillPlot(100'000), false},
        {"a solid hatch of 10,000 edges across the picture", StarHatch(10'000), true},
        {"a polyline 60 wide zigzagging over 3,000 vertices", WideZigzag, true},
    };
}

} // namespace tessary::test
