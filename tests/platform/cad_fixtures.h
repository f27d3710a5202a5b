// Small hand-written DXF drawings for the CAD reader and renderer tests.
#pragma once

#include "platform/cad_drawing.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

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

// Every path point of a layout in drawing coordinates, block references expanded.
inline std::vector<std::vector<QPointF>> Flattened(const TCadDrawing &D, int Layout = 0)
{
    struct Collect : TCadWalker {
        std::vector<std::vector<QPointF>> Out;
        void Path(const TCadPath &P, const QTransform &M, const TCadResolved &) override
        {
            Out.emplace_back();
            for (const QPointF &q : P.Points)
                Out.back().push_back(M.map(q));
        }
    } c;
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

// Files of a few bytes (one of a megabyte) that draw for seconds unless what a preview draws
// is bounded by the pixels it covers: far more ink than a picture can show, all in its area.
struct THostileDrawing {
    const char *what;
    QByteArray data;
    bool dxf; // else an HPGL/2 plot
};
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
    };
}

} // namespace tessary::test
