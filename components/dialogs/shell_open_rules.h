// The open dialog's rules that need no window: which files count as drawings, how the
// file-type list is built from a filter text and read back as a mask, when a PDF renderer is
// registered, and how large a PDF page is rendered.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace tessary {

enum TKVQOpenType { fo_None, fo_LEAD, fo_PDF, fo_CAD };

inline constexpr const char *kDrawingExtensions =
    ".JPEG.JPG.PDF.EPS.TIFF.CALS.PLN.DGN.DRW.PLT.DXF.DWG.DWF.CGM.HPG.BMP.WMF.PNG.CMP";
inline constexpr const char *kExcludedExtensions = ".LNK.URL.EXE.DLL";

// The extension of the last path component, dot included; empty without a dot.
QString FileExtension(const QString &path);
// The upper-cased extension occurs in the list (so .TIF, a piece of .TIFF, is a drawing); an
// empty extension never does.
bool IsDrawingFile(const QString &path);
bool IsExcludedFile(const QString &path);

// A file name box text with a wildcard ("*" or "?"): a pattern that filters the list.
bool IsFileNamePattern(const QString &text);
// Open acts on the file name box before the list's selection when the box holds a pattern,
// or a name the user typed since the dialog last wrote it.
bool FileNameBoxDecides(const QString &text, bool typed);

// "desc|mask|desc|mask|" -> "desc(mask)" items. A description without a mask is taken whole.
QStringList FilterItemsFromText(const QString &filter);
// The mask of a file-type item: the text inside its last pair of the two first "(".
QString MaskFromFilterItem(const QString &item);

// The question of the "Drawings" place button when Alt is held.
QString ChangeFolderQuestion(const QString &buttonCaption, const QString &selectedPath);

// Whether a registered PDF renderer of version 7 or later opens documents. readDefault gives
// the default value of a key of the class registry (empty when the key is missing); it may
// throw, which counts as not registered.
bool AcrobatRegistered(const std::function<QString(const QString &key)> &readDefault);
// The number after the last "." of a version text ("0" without a dot), converted with the
// user's locale; 0 when it does not convert.
double AcrobatVersionNumber(const QString &versionText);

// How one PDF page is rendered: the multiplier, the zoom in percent, the resolution and the
// pixel size, all in wide integers.
struct TPdfRenderPlan {
    double Multiplier = 1.0;
    int Zoom = 100;
    int Resolution = 72;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    int SharpenAmount = 750;
    // Empty when the page can be rendered; else why not.
    QString Error;
};
// Largest page the renderer accepts, in pixels per side and in all.
inline constexpr std::int64_t kMaxRenderSide = 65535;
inline constexpr std::int64_t kMaxRenderPixels = std::int64_t(1) << 28;

// pageWidth and pageHeight are the page's size in points; multiplier -1 picks one so that the
// page holds about 8.3 million pixels. Error tells when the page is empty or too large at
// that scale.
TPdfRenderPlan PlanPdfRender(double pageWidth, double pageHeight, double multiplier);

} // namespace tessary
