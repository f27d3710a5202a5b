/*
 * Holds the open dialog's rules as free functions that keep no state. They test extensions against
 * fixed lists, turn the filter text into file-type items and back into a mask, check the class
 * registry for a PDF renderer through a reader the caller supplies, and size a PDF page render.
 */
#include "components/dialogs/shell_open_rules.h"

#include "components/dialogs/file_kinds.h"
#include "components/viewer/kvq_base_const.h"

#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <limits>

namespace tessary {

QString FileExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the file name is searched, so a dot in a folder name is ignored: "a.b/c" gives empty,
    // "x.tar.gz" gives ".gz".
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot);
}

namespace {

bool ExtensionInList(const QString &path, const char *list)
{
    const QString ext = FileExtension(path).toUpper();
    // An empty string is contained in every string, which is why the empty check comes first.
    return !ext.isEmpty() && QString::fromLatin1(list).contains(ext);
}

} // namespace

bool IsDrawingFile(const QString &path) { return ExtensionInList(path, kDrawingExtensions); }
bool IsExcludedFile(const QString &path) { return ExtensionInList(path, kExcludedExtensions); }

bool IsFileNamePattern(const QString &text)
{
    return text.contains('*') || text.contains('?');
}

bool FileNameBoxDecides(const QString &text, bool typed)
{
    return IsFileNamePattern(text) || (typed && !text.isEmpty());
}

QStringList FilterItemsFromText(const QString &filter)
{
    QStringList items;
    QString rest = filter;
    // cut returns the text before the next "|" and drops that text and the bar from rest; with no
    // bar left it returns all of rest and empties it.
    auto cut = [&rest]() {
        const qsizetype bar = rest.indexOf('|');
        QString head = bar < 0 ? rest : rest.left(bar);
        rest = bar < 0 ? QString() : rest.mid(bar + 1);
        return head;
    };
    // Worked: "Drawings|*.dwg|All|*.*|" yields "Drawings(*.dwg)" and "All(*.*)", and the trailing
    // bar leaves rest empty so the loop ends; "Text" alone gives "Text()".
    while (!rest.isEmpty()) {
        const QString description = cut();
        const QString mask = cut();
        items << description + "(" + mask + ")";
    }
    return items;
}

QString MaskFromFilterItem(const QString &item)
{
    // With no "(" indexOf gives -1 and mid(0) keeps the whole item. For "Docs (pdf)(*.pdf)" the
    // second "(" moves the start, giving "*.pdf)", and chop drops the final character whatever it
    // is.
    QString mask = item.mid(item.indexOf('(') + 1);
    const qsizetype second = mask.indexOf('(');
    if (second >= 0)
        mask = mask.mid(second + 1);
    mask.chop(1);
    return mask;
}

QString ChangeFolderQuestion(const QString &buttonCaption, const QString &selectedPath)
{
    return "Press Yes to change the folder for the " + buttonCaption + " button to \n" + selectedPath +
           ".\n\nOtherwise Press No.";
}

double AcrobatVersionNumber(const QString &versionText)
{
    // Worked: "Doc.11" gives 11, but "7.0" gives 0 because only the text after the last dot is
    // read.
    const QString text = versionText.left(255);
    const qsizetype dot = text.lastIndexOf('.');
    const QString number = dot < 0 ? QStringLiteral("0") : text.mid(dot + 1);
    bool ok = false;
    const double v = QLocale().toDouble(number, &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

bool AcrobatRegistered(const std::function<QString(const QString &key)> &readDefault)
{
    try {
        const QString version = readDefault(QStringLiteral("AcroExch.Document\\CurVer"));
        const QString commandA = readDefault(QStringLiteral("AcroExch.Document\\shell\\open\\command")).toLower();
        const QString commandB =
            readDefault(QStringLiteral("AcroExch.Document.7\\shell\\open\\command")).toLower();
        // Both conditions must hold: a version of 7 or more, and one of the two open commands
        // containing the executable name. A missing key reads as empty and fails either test.
        return AcrobatVersionNumber(version) >= 7.0 &&
               (commandA.contains(QLatin1String("acrobat.exe")) || commandB.contains(QLatin1String("acrobat.exe")));
    } catch (...) {
        return false;
    }
}

TPdfRenderPlan PlanPdfRender(double pageWidth, double pageHeight, double multiplier)
{
    TPdfRenderPlan plan;
    // Sizes that are not finite, below half a point or above 1e7 are refused before rounding, so
    // the product X*Y stays far inside 64 bits.
    if (!std::isfinite(pageWidth) || !std::isfinite(pageHeight) || pageWidth < 0.5 || pageHeight < 0.5 ||
        pageWidth > 1e7 || pageHeight > 1e7) {
        plan.Error = QStringLiteral("The page has no usable size.");
        return plan;
    }
    const std::int64_t X = Round(pageWidth), Y = Round(pageHeight);
    plan.Multiplier = multiplier;
    if (multiplier == -1.0) {
        // The product is formed in 64 bits; a page whose product would not fit the routine's
        // 32-bit argument gets the largest count it takes, which only makes the scale smaller.
        const std::int64_t pixels = std::max<std::int64_t>(1, X * Y);
        plan.Multiplier = ResizeMultiplier(static_cast<std::int32_t>(
            std::min<std::int64_t>(pixels, std::numeric_limits<std::int32_t>::max())));
    }
    const double m = plan.Multiplier;
    if (!std::isfinite(m) || m <= 0 || m > 1000) {
        plan.Error = QStringLiteral("The page cannot be rendered at a scale of %1.").arg(m);
        return plan;
    }
    // Worked with multiplier 2 on a 612 x 792 page: zoom 200, resolution 144, 1224 x 1584 pixels,
    // and sharpen amount 500 because the zoom rounds to 2.
    plan.Zoom = static_cast<int>(Round(100.0 * m));
    plan.Resolution = static_cast<int>(Round(m * 72.0));
    plan.Width = Round(static_cast<double>(X) * m);
    plan.Height = Round(static_cast<double>(Y) * m);
    const long long s = Round(plan.Zoom / 100.0);
    // A scale that rounds to 0, or to 3 or more, gets 250.
    plan.SharpenAmount = s == 1 ? 750 : s == 2 ? 500 : 250;
    // The per-side limits are tested before the product, so Width*Height is only formed once each
    // side is at most 65535.
    if (plan.Width < 1 || plan.Height < 1)
        plan.Error = QStringLiteral("The page is too small to render at %1 %.").arg(plan.Zoom);
    else if (plan.Width > kMaxRenderSide || plan.Height > kMaxRenderSide ||
        plan.Width * plan.Height > kMaxRenderPixels)
        plan.Error = QStringLiteral("The page is too large to render at %1 %: it would be %2 x %3 pixels.")
                         .arg(plan.Zoom)
                         .arg(plan.Width)
                         .arg(plan.Height);
    return plan;
}

} // namespace tessary
