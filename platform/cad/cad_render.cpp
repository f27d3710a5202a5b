// Drawing a CAD layout with QPainter: colours, line weights, fills and texts as the file
// gives them. What costs time without showing more is left out: block references and
// paths too small to see become one dot, small or countless texts a line, and straight
// segments of one pen are drawn together. A draw budget that counts what the rasteriser pays
// (the pixels drawn, the edges crossing rows of fills, outlined letters and wide lines), and a
// time limit looked at inside long shapes too, end the picture of a drawing that holds more
// than a preview can show in time; a shape the budget cannot pay for whole is drawn in part
// or simpler (a fill as its outline, letters as a line), so that a picture cut short still
// shows ink where the drawing has it.
#include "platform/cad/cad_drawing.h"
#include "platform/cad/cad_geometry.h"
#include "platform/cad/cad_render_cost.h"
#include "platform/cad/cad_render_pens.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace tessary {

namespace {

// How much a transformation enlarges lengths (the root of its area factor).
double LengthFactor(const QTransform &M)
{
    return std::sqrt(std::fabs(M.determinant()));
}

using cadcost::kLetterPixelsPerUnit;
using cadcost::kLinePixelsPerUnit;
using cadpen::Color;
using cadpen::Dashes;
using cadpen::Pen;
using cadpen::ShapePen;

// Segments and dots of one pen wait to be drawn together until they cost this share of the
// budget, so that the time limit is looked at between batches of bounded work.
constexpr std::uint64_t kBatchShare = 256;
constexpr std::size_t kBatchLines = 8192;

class Renderer : public TCadWalker
{
public:
    Renderer(const TCadDrawing &D, QPainter &P, const TCadView &V, const TCadDrawLimits &L)
        : fD(D), fP(P), fV(V), fLimits(L), fBase(100)
    {
        fClock.start();
    }

    bool Stopped() const { return fStopped; }
    bool Whole() const { return !fStopped && !fSimplified; }
    bool Cancelled() const { return fCancelled; }
    std::uint64_t Spent() const { return fSpent; }
    bool Done() const override { return fStopped; }

    void Flush()
    {
        if (!fLines.empty() || !fDots.empty()) {
            fP.setPen(Pen(QColor::fromRgb(fLineColor), fLineWidth));
            if (!fLines.empty())
                fP.drawLines(fLines.data(), int(fLines.size()));
            if (!fDots.empty())
                fP.drawPoints(fDots.data(), int(fDots.size()));
            fLines.clear();
            fDots.clear();
        }
        fBatchWork = 0;
        CheckLimits();
    }

    void Path(const TCadPath &Path, const QTransform &M, const TCadResolved &R) override
    {
        if (!Path.Bulges.empty())
            return Arcs(Path, M, R);
        if (!Spend(1))
            return;
        const QTransform full = M * fV.ToScreen;
        const QColor color = Color(R);
        fPoints.clear();
        fPoints.reserve(Path.Points.size());
        double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
        for (const QPointF &q : Path.Points) {
            const QPointF p = full.map(q);
            fPoints.push_back(p);
            l = std::min(l, p.x()), r = std::max(r, p.x()), t = std::min(t, p.y()), b = std::max(b, p.y());
            // A path of millions of points takes a while even to place.
            if ((fPoints.size() & 0xFFFF) == 0 && Stop())
                return;
        }
        const QRectF box(QPointF(l, t), QPointF(r, b));
        if (fPoints.empty() || !box.adjusted(-1, -1, 1, 1).intersects(fClip))
            return;
        if (Path.Filled && fPoints.size() > 2 && (box.width() >= 1 || box.height() >= 1))
            return Fill(Path, color, box);
        double width = CadWeightPixels(R.Weight);
        if (Path.Width > 0)
            width = std::max(width, Path.Width * LengthFactor(full));
        if (fPoints.size() == 1 || (box.width() < 1 && box.height() < 1)) {
            if (Spend(double(fPoints.size() - 1) +
                      std::hypot(box.width(), box.height()) * std::max(width, 1.0)))
                Dot(color.rgb(), width, box.center());
            return;
        }
        const QList<qreal> dashes = Dashes(fD, R, LengthFactor(full), width);
        // A polyline of the drawing's own width ends flat at its vertices and is joined at its
        // corners, as CAD draws it; a plot's wide pens end and join as its line attributes say.
        const bool wide = Path.Width > 0 && width > 1;
        const bool shaped = R.LineShape > 0 && R.LineShape < int(fD.LineShapes.size()) && width > 1;
        const bool stroked = !dashes.isEmpty() || wide || shaped;
        // A line costs by its points and the pixels it covers (a few long lines take as long as
        // countless short ones), and a line the painter strokes as an outline by that outline's
        // edges crossing rows. What the budget cannot pay for whole is drawn as far as it pays.
        const double longest = std::hypot(fClip.width(), fClip.height());
        const double left = Left();
        double work = 0;
        std::size_t shown = fPoints.size();
        for (std::size_t k = 1; k < fPoints.size(); ++k) {
            const QPointF d = fPoints[k] - fPoints[k - 1];
            double w =
                1 + std::min(std::hypot(d.x(), d.y()), longest) * std::max(width, 1.0) / kLinePixelsPerUnit;
            if (stroked)
                w += 2 * (std::min(std::fabs(d.y()), fClip.height()) + width);
            if (!(work + w <= left)) {
                shown = k;
                break;
            }
            work += w;
            if ((k & 0xFFFF) == 0 && Stop())
                return;
        }
        const bool cut = shown < fPoints.size();
        if (!Spend(work) || shown < 2) {
            fStopped = true;
            return;
        }
        if (stroked) {
            Flush();
            QPen pen = Pen(color, width);
            if (!dashes.isEmpty())
                pen.setDashPattern(dashes);
            const TCadLineShape *shape = shaped ? &fD.LineShapes[std::size_t(R.LineShape)] : nullptr;
            if (shape) {
                ShapePen(pen, *shape);
            } else if (wide) {
                pen.setCapStyle(Qt::FlatCap);
                pen.setJoinStyle(Qt::MiterJoin);
            }
            fP.setPen(pen);
            if (shape && shape->Join == ljNone && dashes.isEmpty())
                StrokeSegments(Path, shown, !cut);
            else
                StrokeLoops(Path, shown, !cut, std::max(width, 1.0));
        } else {
            UseLinePen(color.rgb(), width);
            ForEachCadLoop(Path, [&](std::size_t From, std::size_t To) {
                To = std::min(To, shown);
                for (std::size_t k = From + 1; k < To; ++k)
                    fLines.emplace_back(fPoints[k - 1], fPoints[k]);
                if (Path.Closed && !cut && To > From + 2)
                    fLines.emplace_back(fPoints[To - 1], fPoints[From]);
            });
            Batched(work);
        }
        // The budget is spent: what follows is not drawn.
        if (cut)
            fStopped = true;
    }

    void Text(const TCadText &T, const QTransform &M, const TCadResolved &R) override
    {
        const QTransform full = M * fV.ToScreen;
        const double heightPx = T.Height * LengthFactor(full);
        if (!(heightPx >= 1) || heightPx > 1e7 || !Spend(1))
            return; // too small to show at this size, or absurd
        const bool letters = heightPx >= kCadSmallestLetters && fLetters < kCadLetterBudget;
        // Letters taller than the whole picture (a window cuts them) are filled as outlines:
        // the font engine's glyph images fail at such sizes.
        const bool outlines = heightPx > fClip.width() + fClip.height();
        // A font of about the size drawn keeps the painter's scale near one, where glyphs come
        // from its cache instead of being drawn as outlines.
        const Letters &font = letters ? Sized(heightPx * 100 / fBase.Cap) : fBase;
        const QStringList lines = T.Text.contains('\n') ? T.Text.split('\n') : QStringList{T.Text};
        const double k = T.Height / font.Cap; // drawing units per font unit
        const double lineStep = kCadLineSpacing * font.Cap;
        const double dy = -CadTextRaise(T.VAlign, lines.size()) * font.Cap;
        // Font units (y down) to the text's own drawing coordinates, then to the screen.
        QTransform place;
        place.translate(T.Pos.x(), T.Pos.y());
        place.rotate(T.AngleDeg);
        place.scale(T.WidthFactor * k * (T.Mirrored ? -1 : 1), -k);
        const QTransform toScreen = place * full;
        QTransform painterBase;
        const bool clipped = !T.Clip.isNull();
        if (letters || clipped) {
            Flush();
            fP.save();
            painterBase = fP.worldTransform();
        }
        if (clipped) {
            QPainterPath window;
            window.addRect(T.Clip);
            fP.setClipPath(full.map(window), Qt::IntersectClip);
        }
        if (letters) {
            fP.setFont(font.Font);
            fP.setPen(Color(R));
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = lines[i].left(kCadLineLetters);
            fLetters += std::uint64_t(line.size());
            // Letters take the width they were measured with: a small font's hinted letters are
            // wider or narrower, which would cut a text at the drawing's edge or miss its
            // fitted length.
            const double w = letters ? CadTextAdvance(line) * font.Cap : font.Advance * double(line.size());
            const double x = CadLineStart(T.HAlign, w);
            const double y = dy + double(i) * lineStep;
            // Letters cost by the area of the picture they cover (with their ascent and
            // descent), a line that stands in for them as a line.
            const QRectF shown =
                toScreen.mapRect(QRectF(x, y - 1.2 * font.Cap, w, 1.5 * font.Cap)).intersected(fClip);
            double work = letters
                              ? double(line.size()) + shown.width() * shown.height() / kLetterPixelsPerUnit
                              : 1 + std::hypot(shown.width(), shown.height()) / kLinePixelsPerUnit;
            // Letters taller than the picture are filled as outlines: what that costs is
            // known only from the outline, and letters it cannot pay for are a line too.
            QList<QPolygonF> outline;
            double drawn = 0;
            if (letters) {
                drawn = font.Metrics.horizontalAdvance(line);
                if (outlines) {
                    QPainterPath glyphs;
                    glyphs.addText(QPointF(0, 0), font.Font, line);
                    outline = glyphs.toSubpathPolygons(QTransform::fromScale(drawn > 0 ? w / drawn : 1, 1) *
                                                       QTransform::fromTranslate(x, y) * toScreen);
                }
            }
            if (outlines && letters && Affordable(work) && ClipLoops(outline)) {
                Flush();
                fP.setTransform(painterBase);
                if (FillLoops(outline, Color(R), false, Left() - work)) {
                    Spend(work);
                    continue;
                }
            }
            const bool asLetters = letters && !outlines;
            if (!asLetters) {
                if (letters)
                    fSimplified = true; // drawn as the line that stands in for them
                work = 1 + std::hypot(shown.width(), shown.height()) / kLinePixelsPerUnit;
            }
            if (!Spend(work))
                break;
            if (asLetters) {
                const double stretch = drawn > 0 ? w / drawn : 1;
                fP.setTransform(QTransform::fromScale(stretch, 1) * QTransform::fromTranslate(x, y) *
                                toScreen * painterBase);
                fP.drawText(QPointF(0, 0), line);
                continue;
            }
            UseLinePen(Color(R).rgb(), 1);
            fLines.emplace_back(toScreen.map(QPointF(x, y - font.Cap / 2)),
                                toScreen.map(QPointF(x + w, y - font.Cap / 2)));
            Batched(work);
        }
        if (clipped)
            Flush(); // the lines standing in for letters are clipped too
        if (letters || clipped)
            fP.restore();
    }

    bool Insert(const TCadBlock &B, const QTransform &M, const TCadResolved &R) override
    {
        // Every reference walked is work, whether or not it shows anything.
        if (!Spend(1) || B.Box.isNull())
            return false;
        const QRectF box = (M * fV.ToScreen).mapRect(B.Box);
        if (!box.intersects(fClip))
            return false;
        if (box.width() < 1 && box.height() < 1) {
            Dot(Color(R).rgb(), 1, box.center());
            return false;
        }
        return true;
    }

    QRectF fClip;

private:
    // A path of arcs is drawn as the chords that keep it within a fraction of a pixel at this
    // size (a path of countless tiny arcs is its vertices), no more of them than the budget
    // pays for.
    void Arcs(const TCadPath &Path, const QTransform &M, const TCadResolved &R)
    {
        const QTransform full = M * fV.ToScreen;
        // The most a length is stretched (rounded up: the root of the squares of the matrix).
        const double scale = std::sqrt(full.m11() * full.m11() + full.m12() * full.m12() +
                                       full.m21() * full.m21() + full.m22() * full.m22());
        TCadPath flat;
        flat.Closed = Path.Closed;
        flat.Filled = Path.Filled;
        flat.Width = Path.Width;
        flat.Style = Path.Style;
        CadFlattenBulges(Path, scale, std::size_t(std::min(Left(), 1e9)) + 2, flat.Points);
        if (!Stop())
            Renderer::Path(flat, M, R);
    }

    // Strokes the loops of Path up to point Shown (closing them when Close) with the pen set.
    // The painter strokes a polyline as one outline, whose edges all cross the rows it spans:
    // the time that takes grows with the square of the edges crossing each row, so a long
    // polyline is drawn in pieces of a few segments, each overlapping the next by a segment
    // so that every corner keeps its join, and each dashed on from where the last left off.
    void StrokeLoops(const TCadPath &Path, std::size_t Shown, bool Close, double DashUnit)
    {
        constexpr std::size_t kPiece = 64;
        std::vector<QPointF> loop;
        ForEachCadLoop(Path, [&](std::size_t From, std::size_t To) {
            To = std::min(To, Shown);
            if (To < From + 2 || fStopped)
                return;
            if (To - From <= kPiece + 1) {
                if (Path.Closed && Close)
                    fP.drawPolygon(fPoints.data() + From, int(To - From));
                else
                    fP.drawPolyline(fPoints.data() + From, int(To - From));
                return;
            }
            loop.assign(fPoints.begin() + std::ptrdiff_t(From), fPoints.begin() + std::ptrdiff_t(To));
            if (Path.Closed && Close)
                loop.push_back(loop.front());
            QPen pen = fP.pen();
            const double offset = pen.dashOffset();
            double along = 0;
            for (std::size_t a = 0; a + 1 < loop.size(); a += kPiece) {
                const std::size_t b = std::min(loop.size() - 1, a + kPiece + 1);
                pen.setDashOffset(offset + along / DashUnit);
                fP.setPen(pen);
                fP.drawPolyline(loop.data() + a, int(b - a + 1));
                for (std::size_t k = a + 1; k <= a + kPiece && k < loop.size(); ++k)
                    along += QLineF(loop[k - 1], loop[k]).length();
                if (Stop())
                    return;
            }
        });
    }

    // Segments each with its own ends, unjoined, as a plot draws them with no join.
    void StrokeSegments(const TCadPath &Path, std::size_t Shown, bool Close)
    {
        std::vector<QLineF> segments;
        ForEachCadLoop(Path, [&](std::size_t From, std::size_t To) {
            To = std::min(To, Shown);
            for (std::size_t k = From + 1; k < To; ++k)
                segments.emplace_back(fPoints[k - 1], fPoints[k]);
            if (Path.Closed && Close && To > From + 2)
                segments.emplace_back(fPoints[To - 1], fPoints[From]);
        });
        fP.drawLines(segments.data(), int(segments.size()));
    }

    // Lines of one colour and width are drawn together.
    void UseLinePen(QRgb Color, double Width)
    {
        if (Color == fLineColor && Width == fLineWidth)
            return;
        Flush();
        fLineColor = Color;
        fLineWidth = Width;
    }

    // Adds Work to what the picture cost; false, and nothing added, when it is more than the
    // budget leaves, or when the time limit or a cancel has ended the picture.
    bool Spend(double Work)
    {
        if (fStopped)
            return false;
        if (std::isnan(Work))
            Work = 0; // what cannot be placed is not drawn either
        if (!(Work <= double(fLimits.Budget - fSpent))) {
            fStopped = true;
            return false;
        }
        fSpent += std::uint64_t(Work);
        if (++fCalls % 64 == 0)
            CheckLimits();
        return !fStopped;
    }

    // What the budget leaves, and whether it pays for Work, spending nothing.
    double Left() const { return double(fLimits.Budget - fSpent); }
    bool Affordable(double Work) const { return !fStopped && Work <= Left(); }
    // Looks at the clock and the cancel flag inside long work; true when the picture ends.
    bool Stop()
    {
        CheckLimits();
        return fStopped;
    }

    void CheckLimits()
    {
        if (fLimits.Cancel && fLimits.Cancel->load(std::memory_order_relaxed))
            fStopped = fCancelled = true;
        else if (fLimits.TimeLimitMs >= 0 && fClock.hasExpired(fLimits.TimeLimitMs))
            fStopped = true;
    }

    // Work waiting in the batch; a batch that has grown large enough is drawn.
    void Batched(double Work)
    {
        fBatchWork += Work;
        if (fBatchWork >= double(fLimits.Budget / kBatchShare) || fLines.size() + fDots.size() >= kBatchLines)
            Flush();
    }

    // What is too small to show more of is one dot: dots of one pen are drawn together.
    void Dot(QRgb Color, double Width, QPointF At)
    {
        UseLinePen(Color, Width);
        fDots.push_back(At);
        Batched(1);
    }

    // A fill of the path's loops: filled when the budget pays for it, else drawn simpler, as
    // its outline, as far as the budget pays for that.
    void Fill(const TCadPath &Path, const QColor &Color, const QRectF &Box)
    {
        QList<QPolygonF> loops;
        ForEachCadLoop(Path, [&](std::size_t From, std::size_t To) {
            if (To >= From + 2)
                loops.emplace_back(fPoints.begin() + std::ptrdiff_t(From),
                                   fPoints.begin() + std::ptrdiff_t(To));
        });
        if (!fClip.contains(Box) && !ClipLoops(loops))
            return;
        Flush();
        if (FillLoops(loops, Color, true, Left()))
            return;
        fSimplified = true;
        UseLinePen(Color.rgb(), 1);
        for (const QPolygonF &loop : loops)
            for (qsizetype k = 0; k < loop.size(); ++k) {
                const QLineF edge(loop[k], loop[(k + 1) % loop.size()]);
                const double work = 1 + edge.length() / kLinePixelsPerUnit;
                if (!Spend(work))
                    return;
                fLines.push_back(edge);
                Batched(work);
            }
    }

    // The rasteriser walks every row an edge spans, in the picture or not: loops are cut to
    // the picture first. False when the picture ended meanwhile.
    bool ClipLoops(QList<QPolygonF> &Loops)
    {
        for (QPolygonF &loop : Loops) {
            const std::vector<QPointF> clipped = CadClipLoop({loop.begin(), loop.end()}, fClip);
            loop = QPolygonF(clipped.begin(), clipped.end());
            if (Stop())
                return false;
        }
        return true;
    }

    // Fills Loops (in picture coordinates, edged with a thin line of the colour when Edged)
    // when that costs no more than Most and spends it; false, with nothing drawn or spent,
    // when it would cost more.
    bool FillLoops(const QList<QPolygonF> &Loops, const QColor &Color, bool Edged, double Most)
    {
        const cadcost::TFillCost cost =
            cadcost::FillCost(Loops, fClip, Edged, fP.testRenderHint(QPainter::Antialiasing));
        if (!(cost.Work <= Most) || !Spend(cost.Work))
            return false;
        QPainterPath area;
        area.setFillRule(Qt::OddEvenFill);
        for (const QPolygonF &loop : Loops)
            if (loop.size() >= 2) {
                area.addPolygon(loop);
                area.closeSubpath();
            }
        fP.save();
        fP.setRenderHint(QPainter::Antialiasing, cost.Smooth);
        if (Edged) {
            fP.setPen(Pen(Color, 1));
            fP.setBrush(Color);
            fP.drawPath(area);
        } else {
            fP.fillPath(area, Color);
        }
        fP.restore();
        return true;
    }

    struct Letters {
        explicit Letters(int Pixels) : Font(CadTextFont(Pixels)), Metrics(Font)
        {
            Cap = std::max(1.0, Metrics.capHeight());
            Advance = std::max(1.0, Metrics.averageCharWidth());
        }
        QFont Font;
        QFontMetricsF Metrics;
        double Cap = 1, Advance = 1;
    };

    // Font sizes go in steps of an eighth, so that a drawing's many text heights need few fonts.
    const Letters &Sized(double Size)
    {
        const double step = std::log(1.125);
        const int Pixels = int(
            std::clamp(std::exp(std::nearbyint(std::log(std::max(Size, 1.0)) / step) * step), 1.0, 2000.0));
        auto it = fSized.find(Pixels);
        if (it == fSized.end())
            it = fSized.emplace(Pixels, std::make_unique<Letters>(Pixels)).first;
        return *it->second;
    }

    const TCadDrawing &fD;
    QPainter &fP;
    const TCadView &fV;
    const TCadDrawLimits fLimits;
    QElapsedTimer fClock;
    const Letters fBase;
    std::map<int, std::unique_ptr<Letters>> fSized;
    std::vector<QPointF> fPoints;
    std::vector<QLineF> fLines;
    std::vector<QPointF> fDots;
    QRgb fLineColor = 0;
    double fLineWidth = 1;
    std::uint64_t fSpent = 0, fLetters = 0, fCalls = 0;
    double fBatchWork = 0;
    bool fStopped = false, fCancelled = false;
    // Something was drawn simpler than the drawing has it (a fill as its outline, letters as
    // a line): the picture is not whole, though it went on to its end.
    bool fSimplified = false;
};

} // namespace

TCadView FitCadLayout(const TCadDrawing &Drawing, int Layout, const QRect &Target, double RotationDeg)
{
    TCadView v;
    QRectF box;
    if (Layout >= 0 && Layout < int(Drawing.Layouts.size()))
        box = Drawing.Layouts[std::size_t(Layout)].Box;
    const QPointF c = box.center();
    QTransform turn;
    turn.translate(-c.x(), -c.y());
    turn *= QTransform().rotate(RotationDeg);
    v.Extents = box.isNull() ? QRectF() : turn.mapRect(box).translated(c);
    const double margin = kCadFitMargin;
    const double w = std::max(v.Extents.width(), 1e-9), h = std::max(v.Extents.height(), 1e-9);
    v.Scale = std::min((std::max(1, Target.width()) - 2 * margin) / w,
                       (std::max(1, Target.height()) - 2 * margin) / h);
    if (!std::isfinite(v.Scale) || v.Scale <= 0 || box.isNull())
        v.Scale = 1;
    const QPointF t = QRectF(Target).center();
    v.ToScreen = turn * QTransform::fromScale(v.Scale, -v.Scale) * QTransform::fromTranslate(t.x(), t.y());
    return v;
}

TCadDrawResult RenderCadLayout(const TCadDrawing &Drawing, int Layout, QPainter &Painter,
                               const TCadView &View, const TCadDrawLimits &Limits)
{
    Painter.save();
    // Smoothing costs more than it shows when the lines are many.
    Painter.setRenderHint(QPainter::Antialiasing, Drawing.Cost < 200'000);
    Painter.setBrush(Qt::NoBrush);
    Renderer r(Drawing, Painter, View, Limits);
    r.fClip = QRectF(Painter.window()).adjusted(-2, -2, 2, 2);
    WalkCadLayout(Drawing, Layout, r);
    r.Flush();
    Painter.restore();
    return {r.Whole(), r.Cancelled(), r.Spent()};
}

QString CadCutShortNote()
{
    return QStringLiteral(
        "The drawing is too large to show whole: the preview shows what was drawn in time.");
}

} // namespace tessary
