// Texts measured in the font the preview draws them in. Without a running GUI application
// (no fonts can be asked for) an average letter width stands in.
#include "platform/cad_drawing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

struct TFontMeasure {
    TFontMeasure() : Font(QStringLiteral("Sans Serif")), Metrics((Font.setPixelSize(100), Font))
    {
        Cap = std::max(1.0, Metrics.capHeight());
    }
    QFont Font;
    QFontMetricsF Metrics;
    double Cap = 1;
};

const TFontMeasure *Measure()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    static const TFontMeasure measure;
    return &measure;
}

// What no preview shows of one line; measuring more would only cost time.
constexpr qsizetype kMeasuredLetters = 2000;

} // namespace

double CadTextAdvance(const QString &Line)
{
    const QString line = Line.left(kMeasuredLetters);
    if (const TFontMeasure *m = Measure())
        return m->Metrics.horizontalAdvance(line) / m->Cap;
    return 0.9 * double(line.size());
}

double CadTextDescent()
{
    if (const TFontMeasure *m = Measure())
        return m->Metrics.descent() / m->Cap;
    return 0.3;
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
    double longest = 0;
    for (const QString &l : lines)
        longest = std::max(longest, CadTextAdvance(l));
    const double n = double(lines.size() - 1);
    const double w = T.Height * T.WidthFactor * longest;
    const double below = T.Height * CadTextDescent();
    // From the top of the first line's capitals to the lowest letter of the last line, as
    // the renderer places the lines for each vertical alignment.
    const double dy = T.VAlign == 1   ? n * kCadLineSpacing
                      : T.VAlign == 2 ? (n * kCadLineSpacing - 1) / 2
                      : T.VAlign == 3 ? -1
                                      : 0;
    const double top = T.Height * (dy + 1), bottom = T.Height * (dy - n * kCadLineSpacing) - below;
    const double x = T.HAlign == 1 ? -w / 2 : T.HAlign == 2 ? -w : 0;
    QTransform m;
    m.translate(T.Pos.x(), T.Pos.y());
    m.rotate(T.AngleDeg);
    return m.mapRect(QRectF(QPointF(x, bottom), QPointF(x + std::max(w, 1e-9), std::max(top, bottom + 1e-9))));
}

double CadWeightPixels(int Weight)
{
    const double px = double(std::max(Weight, 0)) / kCadDefaultWeight;
    return std::clamp(px, 1.0, kCadMaxWeightPixels);
}

} // namespace tessary
