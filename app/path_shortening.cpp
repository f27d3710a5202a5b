#include "app/path_shortening.h"

#include <QStringList>

#include <algorithm>

namespace tessary {

QString MinimizeName(const QString &path, const QFontMetrics &metrics, int maxWidth)
{
    if (metrics.horizontalAdvance(path) <= maxWidth)
        return path;
    const QString ellipsis = QStringLiteral("...");
    QStringList parts = path.split(QLatin1Char('/'));
    // An absolute path keeps its first folder as its start ("/home").
    if (parts.size() > 1 && parts.first().isEmpty()) {
        parts.removeFirst();
        parts.first().prepend(QLatin1Char('/'));
    }
    if (parts.size() < 3)
        return metrics.elidedText(path, Qt::ElideLeft, std::max(0, maxWidth));
    const QString head = parts.first();
    const QString name = parts.last();
    // Drop inner folders one by one, from the first, until the rest fits.
    QStringList middle = parts.mid(1, parts.size() - 2);
    while (!middle.isEmpty()) {
        middle.removeFirst();
        QStringList shown{head, ellipsis};
        shown << middle << name;
        const QString candidate = shown.join(QLatin1Char('/'));
        if (metrics.horizontalAdvance(candidate) <= maxWidth)
            return candidate;
    }
    const QString bare = ellipsis + QLatin1Char('/') + name;
    if (metrics.horizontalAdvance(bare) <= maxWidth)
        return bare;
    return metrics.elidedText(name, Qt::ElideRight, std::max(0, maxWidth));
}

} // namespace tessary
