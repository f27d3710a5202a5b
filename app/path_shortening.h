// Shortens a file path to a width by replacing inner folders with an ellipsis, keeping the
// start (drive or first folder) and the file name as long as they fit.
#pragma once

#include <QFontMetrics>
#include <QString>

namespace tessary {

QString MinimizeName(const QString &path, const QFontMetrics &metrics, int maxWidth);

} // namespace tessary
