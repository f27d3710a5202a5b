// The open dialog's file-type filters for drawings.
#pragma once

#include <QString>

namespace tessary {

// The raster filter the open dialogs start with; "All" (index 8) is the one selected.
extern const QString kRasterFilter;
constexpr int kRasterFilterAllIndex = 8;

// The filter offered for a drawing whose other side has a file with this extension
// mask (lower case, such as "*.tif"): the first known type whose masks contain it, CMP
// together with TIFF, or a type "Unknown" listing only that mask.
QString FilterForExtension(const QString &ext);

} // namespace tessary
