#include "components/dialogs/file_kinds.h"

#include "components/viewer/kvq_base_const.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// The extension of the last path component, dot included; empty without a dot. Both
// separators count, so a dot in a folder name is never taken for an extension.
QString ExtensionOf(const QString &fileName)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot <= slash ? QString() : fileName.mid(dot);
}

bool InList(const QString &ext, const char16_t *list)
{
    return !ext.isEmpty() && QString::fromUtf16(list).contains(ext, Qt::CaseSensitive);
}

} // namespace

TpcFileType FileTypeFromName(const QString &fileName)
{
    const QString ext = ExtensionOf(fileName).toLower();
    if (InList(ext, kCadExtensionList))
        return pcft_CAD;
    if (InList(ext, kDwfExtensionList))
        return pcft_CAD2;
    if (InList(ext, kPdfExtensionList))
        return pcft_PDF;
    return pcft_LEAD;
}

double ResizeMultiplier(std::int32_t pixels)
{
    if (pixels <= 0)
        return 0.0;
    const long double q = 8323072.0L / static_cast<long double>(pixels);
    const double r = static_cast<double>(std::sqrt(q));
    const double m = static_cast<double>(Round(r * 100.0)) / 100.0;
    return m > 3.0 ? 3.0 : m;
}

} // namespace tessary
