// Plain types shared by the viewers, the mouse interface, the overlay engines and the
// workbench, and the rounding helpers every unit uses.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace tessary {

// A colour with red in the low byte, then green, then blue; the top byte is ignored by
// every drawing routine.
using TColor = std::uint32_t;

constexpr TColor RGBColor(int r, int g, int b)
{
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int ColorRed(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int ColorGreen(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int ColorBlue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

// Rounds halves to the even neighbour (the default floating-point rounding mode).
// The caller checks that the value is finite and in range where it comes from outside.
inline long long Round(double v) { return static_cast<long long>(std::nearbyint(v)); }
// Rounds toward zero.
inline long long Trunc(double v) { return static_cast<long long>(std::trunc(v)); }

// Round for values that may come from outside (files, user input): empty when the value
// is not finite or does not fit in an int.
inline std::optional<int> RoundChecked(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = std::nearbyint(v);
    if (r < static_cast<double>(std::numeric_limits<int>::min()) ||
        r > static_cast<double>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(r);
}

struct TKVQRealPoint {
    double X = 0.0;
    double Y = 0.0;
    friend bool operator==(const TKVQRealPoint &, const TKVQRealPoint &) = default;
};

inline TKVQRealPoint MakeRealPoint(double X, double Y) { return TKVQRealPoint{X, Y}; }

enum TOSMouseAction { osm_None, osm_Draw, osm_ZoomIn, osm_ZoomOut, osm_ZoomSel, osm_Pan };

enum TBWPointStyle {
    bwpsCross, bwpsX, bwpsBox, bwpsCircle, bwpsTriangle, bwpsDiamond, bwpsBoxCross, bwpsBoxX,
    bwpsCircleCross, bwpsCircleX, bwpsDiamondCross, bwpsDiamondX, bwpsCustom
};

enum TKVQZoomMode { zm_None, zm_In, zm_Out, zm_Selection, zm_Pan, zm_Zoom };

// Stored by the viewer; nothing in this program branches on it.
namespace takeoff {
enum TTakeoffMode {
    tm_None, tm_ContourLine, tm_PointElev, tm_AreaElev, tm_SetElev, tm_Edit, tm_Register,
    tm_Region, tm_SetElevStep, tm_Trench, tm_CopyArea, tm_BoreLog, tm_ScaleRegister,
    tm_DesignLine, tm_BoringLog, tm_Length, tm_Review
};
}
using takeoff::TTakeoffMode;

enum TAdvKVQStyle {
    kvOffice2003Blue, kvOffice2003Olive, kvOffice2003Silver, kvOffice2003Classic,
    kvOffice2007Luna, kvOffice2007Obsidian, kvWindowsXP, kvWhidbey, kvCustom,
    kvOffice2007Silver, kvWindowsVista, kvWindows7, kvTerminal, kvOffice2010Blue,
    kvOffice2010Silver, kvOffice2010Black, kvWindows8, kvOffice2013White,
    kvOffice2013LightGray, kvOffice2013Gray
};

// The style numbering the styled controls and dialogs take (form stylers, borders, panels).
// It is TAdvKVQStyle's but for its second and third rows, which come the other way round.
enum TTMSStyle {
    tsOffice2003Blue, tsOffice2003Silver, tsOffice2003Olive, tsOffice2003Classic,
    tsOffice2007Luna, tsOffice2007Obsidian, tsWindowsXP, tsWhidbey, tsCustom,
    tsOffice2007Silver, tsWindowsVista, tsWindows7, tsTerminal, tsOffice2010Blue,
    tsOffice2010Silver, tsOffice2010Black, tsWindows8, tsOffice2013White,
    tsOffice2013LightGray, tsOffice2013Gray
};

} // namespace tessary
