#include "app/drawing_filters.h"

#include <QStringList>

namespace tessary {

const QString kRasterFilter = QStringLiteral(
    "LEAD CMP |*.cmp|JPEG |*.jpeg;*.jpg|Portable Document |*.pdf|PostScript |*.eps;*.ps|"
    "Portable Network Graphics |*.png|Tagged Image File (TIFF) |*.tif;*.tiff|Windows Bitmap |*.bmp|"
    "Windows Metafile |*.wmf|All |*.*|");

namespace {
// Every kind a drawing may have, CAD kinds included, so that the revised side is offered
// the kind of the original even where it cannot be compared.
const QString kKnownTypes = QStringLiteral(
    "AutoCAD DWF |*.dwf|AutoCAD DWG |*.dwg|AutoCAD DXF |*.dxf|CALS |*.cal|Intergraph Vector | *.dgn|"
    "Hewlett-Packard HPGL |*.plt|LEAD CMP |*.cmp|JPEG |*.jpeg;*.jpg|Portable Document |*.pdf|"
    "PostScript |*.eps;*.ps|Portable Network Graphics |*.png|Tagged Image File (TIFF) |*.tif;*.tiff|"
    "Windows Bitmap |*.bmp|Windows Metafile |*.wmf|All |*.*|");
} // namespace

QString FilterForExtension(const QString &ext)
{
    const QStringList parts = kKnownTypes.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts[i];
        const QString &mask = parts[i + 1];
        if (!mask.toLower().contains(ext))
            continue;
        QString result = description + QLatin1Char('|') + mask;
        if (mask == QStringLiteral("*.cmp"))
            result += QStringLiteral("|Tagged Image File (TIFF) |*.tif;*.tiff|");
        return result;
    }
    return QStringLiteral("Unknown|") + ext;
}

} // namespace tessary
