/*
 * Reads a file's version strings and turns a dotted or comma-separated version into one 32-bit
 * number, one byte per part.
 */
#include "components/services/get_ver.h"

#include "components/services/text_routines.h"
#include "platform/stores/version_record.h"

#include <QFileInfo>

namespace tessary {

namespace {

// A part with blanks before the digits is a number; anything else (a trailing blank
// included) is not. "$" and "0x" hexadecimal parts are accepted as the integer reader of
// the original platform did.
uint32_t PartValue(const QString &Part)
{
    QString s = Part;
    while (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    bool ok = false;
    qlonglong v = 0;
    if (s.startsWith(QLatin1Char('$')))
        v = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = s.mid(2).toLongLong(&ok, 16);
    else if (!s.startsWith(QLatin1Char('+')) && !s.contains(QLatin1Char(' ')))
        v = s.toLongLong(&ok, 10);
    // A part outside the signed 32-bit range, or one that cannot be read, counts as 0. An empty
    // part counts as 0 too. A negative part keeps its two's-complement bits, so "-1" gives
    // 0xFFFFFFFF.
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

} // namespace

void TKVQGetVersionInfo::Execute()
{
    const QFileInfo info(fFileName);
    // An empty name, a missing path or a directory throws before any read. A file without a
    // version record clears both version strings.
    if (fFileName.isEmpty() || !info.exists() || !info.isFile())
        throw eGetVerException(("File does not exist: " + fFileName).toStdString());
    const auto record = ReadVersionRecord(fFileName);
    fHasVersionInfo = record.has_value();
    fFileVerNum = record ? record->FileVersion : QString();
    fProdVerNum = record ? record->ProductVersion : QString();
}

uint32_t TKVQGetVersionInfo::StringToVersion(const QString &theVersion)
{
    QString rest = theVersion;
    // Any comma makes commas the separator, so dots within a comma-separated string stay inside a
    // part.
    const bool commas = rest.contains(QLatin1Char(','));
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        QString part;
        if (commas)
            SplitAtComma(rest, part);
        else
            SplitAtDot(rest, part);
        result = result * 256u + PartValue(part);
    }
    return result;
}

QString TKVQGetVersionInfo::RevisionNumber()
{
    // A handler, when set, replaces the stored value with whatever it writes into value.
    if (!OnGetRevisionNumber)
        return fRevisionNumber;
    QString value;
    OnGetRevisionNumber(fFileName, value, this);
    return value;
}

} // namespace tessary
