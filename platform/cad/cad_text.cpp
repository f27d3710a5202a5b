// Texts measured in the font the preview draws them in. Without a running GUI application
// (no fonts can be asked for) an average letter width stands in.
#include "platform/cad/cad_drawing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace tessary {

namespace {

// One letter's advance and side bearings in units of the font's capital height.
struct TGlyph {
    double Advance = 0, Left = 0, Right = 0;
};

// Letters are measured once each and lines summed from them: measuring every line of a
// drawing of ninety thousand texts through the font would take a second.
class TFontMeasure
{
public:
    TFontMeasure() : fMetrics(CadTextFont(100))
    {
        fCap = std::max(1.0, fMetrics.capHeight());
        fDescent = fMetrics.descent() / fCap;
    }

    TGlyph Glyph(QChar C) const
    {
        const std::lock_guard lock(fMutex);
        auto it = fGlyphs.find(C.unicode());
        if (it == fGlyphs.end())
            it = fGlyphs
                     .emplace(C.unicode(),
                              TGlyph{fMetrics.horizontalAdvance(C) / fCap, fMetrics.leftBearing(C) / fCap,
                                     fMetrics.rightBearing(C) / fCap})
                     .first;
        return it->second;
    }
    double Descent() const { return fDescent; }

private:
    QFontMetricsF fMetrics;
    double fCap = 1, fDescent = 0.3;
    mutable std::mutex fMutex;
    mutable std::unordered_map<char16_t, TGlyph> fGlyphs;
};

const TFontMeasure *Measure()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    static const TFontMeasure measure;
    return &measure;
}

} // namespace

QFont CadTextFont(int Pixels)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(Pixels);
    return font;
}

double CadTextRaise(int VAlign, qsizetype Lines)
{
    const double n = double(Lines - 1);
    return VAlign == 1   ? n * kCadLineSpacing + CadTextDescent()
           : VAlign == 2 ? (n * kCadLineSpacing - 1) / 2
           : VAlign == 3 ? -1
                         : 0;
}

double CadLineStart(int HAlign, double Width)
{
    return HAlign == 1 ? -Width / 2 : HAlign == 2 ? -Width : 0;
}

double CadTextAdvance(const QString &Line)
{
    const qsizetype n = std::min(Line.size(), kCadLineLetters);
    const TFontMeasure *m = Measure();
    if (!m)
        return 0.9 * double(n);
    double advance = 0;
    for (qsizetype i = 0; i < n; ++i)
        advance += m->Glyph(Line[i]).Advance;
    return advance;
}

namespace {

// From where a line's letters begin to where they end, in heights: its Advance, widened
// where a letter reaches out of it (a j below the line before it starts, an italic end).
std::pair<double, double> InkSpan(const QString &Line, double Advance)
{
    const TFontMeasure *m = Measure();
    if (!m || Line.isEmpty())
        return {0, Advance};
    const qsizetype last = std::min(Line.size(), kCadLineLetters) - 1;
    return {std::min(0.0, m->Glyph(Line[0]).Left), std::max(Advance, Advance - m->Glyph(Line[last]).Right)};
}

} // namespace

double CadTextDescent()
{
    const TFontMeasure *m = Measure();
    return m ? m->Descent() : 0.3;
}

QString CadWrapText(const QString &Text, double Width)
{
    if (!(Width > 0) || !std::isfinite(Width))
        return Text;
    QStringList out;
    const double blank = CadTextAdvance(QStringLiteral(" "));
    for (const QString &paragraph : Text.split('\n')) {
        QString line;
        double used = 0;
        // Widths add up word by word: measuring each longer line again would cost its square.
        for (const QString &word : paragraph.split(' ')) {
            const double w = CadTextAdvance(word);
            if (!line.isEmpty() && used + blank + w > Width) {
                out.append(line);
                line.clear();
                used = 0;
            }
            if (!line.isEmpty()) {
                line += ' ';
                used += blank;
            }
            line += word;
            used += w;
        }
        out.append(line);
    }
    return out.join('\n');
}

QRectF CadTextBox(const TCadText &T)
{
    const QStringList lines = T.Text.split('\n');
    // Each line placed by its advance as the renderer places it, its ink where it reaches.
    double left = 0, right = 0;
    for (const QString &l : lines) {
        const double advance = CadTextAdvance(l);
        const auto [from, to] = InkSpan(l, advance);
        const double shift = CadLineStart(T.HAlign, advance);
        left = std::min(left, shift + from), right = std::max(right, shift + to);
    }
    const double n = double(lines.size() - 1);
    const double below = T.Height * CadTextDescent();
    // From the top of the first line's capitals to the lowest letter of the last line.
    const double dy = CadTextRaise(T.VAlign, lines.size());
    const double top = T.Height * (dy + 1), bottom = T.Height * (dy - n * kCadLineSpacing) - below;
    const double k = T.Height * T.WidthFactor;
    QTransform m;
    m.translate(T.Pos.x(), T.Pos.y());
    m.rotate(T.AngleDeg);
    if (T.Mirrored)
        m.scale(-1, 1);
    const QRectF box =
        m.mapRect(QRectF(QPointF(k * left, bottom),
                         QPointF(std::max(k * right, k * left + 1e-9), std::max(top, bottom + 1e-9))));
    return T.Clip.isNull() ? box : box.intersected(T.Clip);
}

} // namespace tessary
