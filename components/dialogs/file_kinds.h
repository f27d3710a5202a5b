// How a drawing file is handled, decided by its extension, and the scale at which a
// document page is rendered so that it holds about 8.3 million pixels.
#pragma once

#include <QString>
#include <cstdint>

namespace tessary {

enum TpcFileType : std::uint8_t { pcft_Unknown, pcft_LEAD, pcft_CAD, pcft_PDF, pcft_CAD2 };

// The lists are searched as plain text: an extension that is a piece of an entry matches
// too (".dw" is a CAD file). Callers rely on that, so it stays.
inline constexpr const char16_t *kCadExtensionList =
    u"*.dwg;*.dxf,*.plt;*.hgl;*.hg;*.hpg;*.plo;*.hp;*.hp1,*.hp;*.hpgl2;*.gl2;*.prn;*.spl";
inline constexpr const char16_t *kDwfExtensionList = u"*.dwf";
inline constexpr const char16_t *kPdfExtensionList = u"*.pdf";

// Never pcft_Unknown: everything that is not CAD, DWF or PDF is read by the imaging layer.
TpcFileType FileTypeFromName(const QString &fileName);

// sqrt(8323072 / pixels) rounded to two decimals (halves to even), at most 3. A count of 0
// or less gives 0, so that no caller ever sees an infinite or undefined factor.
double ResizeMultiplier(std::int32_t pixels);

} // namespace tessary
