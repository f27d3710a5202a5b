// What poppler says about a PDF while it is read. Poppler hands every report to one
// process-wide callback, without the category the library gave it, on the thread that was
// reading; the callback passes it to the watch that thread holds, if any. Damage is told from
// the harmless by what a report says: a missing or misplaced object, a cross-reference table
// that does not match the file, or a stream whose data its decoder cannot finish. A font
// poppler has to substitute, an operator it does not know or a dictionary entry of an odd
// type leave the page drawn as its maker meant and are no reason to refuse it; an embedded
// font that cannot be made, or content whose operators are junk, do not.
#include "platform/imaging/imaging_codec.h"

#include <QVariant>

#include <poppler-qt6.h>

#include <algorithm>
#include <iterator>
#include <mutex>

namespace tessary::codec {

namespace {

thread_local PdfReports *tCurrent = nullptr;

// Words of poppler's reports that name damage. Each names a part of the file poppler could
// not read as written: the page then lacks what that part held.
// The table that finds the objects: one that points elsewhere sends poppler into a rebuild
// from what it finds in the file. These are also what poppler says while it rebuilds its
// table after it missed an object: where the object was not drawn, the rebuild is its only
// consequence (the objects the page draws were found in their places before the render), and
// the rebuilt table finds them again.
constexpr const char *kTable[] = {
    "Invalid XRef entry",       "Failed to parse XRef entry",       "XRef entry [",
    "Couldn't read xref table", "Couldn't find trailer dictionary",
};
constexpr const char *kDamage[] = {
    // Other damage to the table, which counts during a rebuild too.
    "Invalid object stream",
    "objects in an object stream",
    "Compressed object offset out of xref bounds",
    "Circular XRef",
    "Infinite loop in xref table",
    "inside xref table",
    // Stream data that ends early or that its decoder rejects.
    "Unexpected end of file",
    "Unexpected EOF",
    "End of file in inline image",
    "in flate stream",
    "CCITTFax",
    "LZW stream",
    "JBIG2",
    // JBIG2 reports that do not name it: a segment shorter or longer than it says, a symbol
    // or pattern that cannot be drawn.
    "segment handler read too many bytes",
    "extraneous byte",
    "NULL bitmap in read",
    "with null bitmap",
    "collBitmap was null",
    "reports syntax error",
    "Invalid symbol bitmap height",
    "Bad pattern bitmap",
    "in ASCIIHex stream",
    "start of jpeg data",
    "opening JPX Stream.",
    // What the page draws, read but not usable as written: a palette shorter than its highest
    // index (poppler pads it with black), a colour profile that does not read, an embedded
    // font that cannot be made (text then comes in a substitute), a Type 3 glyph that is
    // not there, a PostScript function of unknown words.
    "lookup table stream too short",
    "Bad ICCBased color space",
    "ICCBased color space profile error",
    "Couldn't create a FreeType face",
    "Embedded font file may be invalid",
    "Embedded font object is wrong type",
    "Embedded font file is not a stream",
    "Missing or bad Type3 CharProc",
    "Missing or invalid CharProcs",
    "in PostScript function",
    // A byte no content stream holds outside a string or an image: a stream garbled.
    "Illegal character '",
};

// An operator poppler does not know is drawn around, and one of plain letters may be of a
// later revision; one that holds other bytes is the trace of garbled content (a glyph's or a
// page's), whose real operators are then lost too.
bool JunkOperator(const QString &message)
{
    static const QLatin1StringView kUnknown("Unknown operator '");
    const qsizetype from = message.indexOf(kUnknown);
    if (from < 0)
        return false;
    const qsizetype start = from + kUnknown.size(), end = message.lastIndexOf(QLatin1Char('\''));
    if (end <= start)
        return true;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = message[i];
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('*') || c == QLatin1Char('"') ||
                                    c == QLatin1Char('\''))))
            return true;
    }
    return false;
}

// An object missing: damage where the page draws it, nothing where it is not drawn (an
// annotation's entry in the page's list reads as no annotation). Only a watch held while the
// page's drawn objects are walked counts it.
constexpr const char *kMissing = "not found but needed";
// An entry a linearized file's /T leads to that does not read as one: poppler then misses
// the object and rebuilds its table, as for one missing. The file check has read the table
// /T meant (or found /T right); what the page draws is then walked in the rebuilt table.
constexpr const char *kUnparsed = "Failed to parse XRef entry";

template <std::size_t N> bool ContainsAny(const QString &message, const char *const (&words)[N])
{
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char *w) { return message.contains(QLatin1StringView(w)); });
}

void Route(const QString &message, const QVariant &)
{
    if (!tCurrent)
        return;
    if (message.contains(QLatin1StringView(kMissing)) || message.contains(QLatin1StringView(kUnparsed))) {
        if (tCurrent->Counts() == PdfReports::Strict)
            tCurrent->Damage();
        else
            tCurrent->Rebuilding();
        return;
    }
    if (tCurrent->Counts() == PdfReports::Rebuilt && ContainsAny(message, kTable))
        return;
    if (IsPdfDamageReport(message))
        tCurrent->Damage();
}

} // namespace

bool IsPdfDamageReport(const QString &message)
{
    return ContainsAny(message, kTable) || ContainsAny(message, kDamage) || JunkOperator(message);
}

void QuietPoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(&Route, QVariant()); });
}

PdfReports::PdfReports(Missing missing) : fOuter(tCurrent), fMissing(missing)
{
    QuietPoppler();
    tCurrent = this;
}

PdfReports::~PdfReports()
{
    tCurrent = fOuter;
    if (fOuter && fDamaged)
        fOuter->Damage();
}

} // namespace tessary::codec
