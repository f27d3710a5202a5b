// The sections of an EPS file that starts with a binary header: the PostScript, and a TIFF
// or metafile preview for programs that draw no PostScript. Ghostscript draws the PostScript
// section as the header bounds it and stops there without a word, so a header that cuts the
// PostScript short gives part of the drawing as if it were all of it.
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tessary::codec {

namespace {

constexpr qint64 kHeaderBytes = 30;
constexpr qint64 kBlock = qint64{1} << 20;

qint64 Le32(const QByteArray &h, int at)
{
    qint64 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<quint8>(h[at + i]);
    return v;
}

struct Range {
    qint64 from, to;
    bool preview;
};

// What a writer may leave between sections and after the last one.
bool IsFill(char c)
{
    return c == '\0' || c == '\x04' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Bytes from..to of the file hold nothing but fill.
L_INT CheckFill(QFile &file, qint64 from, qint64 to)
{
    if (!file.seek(from))
        return ERROR_FILE_READ;
    for (qint64 left = to - from; left > 0;) {
        if (L_ReportStatus(0) == ERROR_USER_ABORT)
            return ERROR_USER_ABORT;
        const QByteArray block = file.read(std::min(left, kBlock));
        if (block.isEmpty())
            return ERROR_FILE_READ;
        if (!std::all_of(block.begin(), block.end(), IsFill))
            return ERROR_FILE_FORMAT;
        left -= block.size();
    }
    return SUCCESS;
}

} // namespace

bool HasEpsBinaryHeader(QByteArrayView head)
{
    return head.size() >= 4 && std::memcmp(head.data(), "\xC5\xD0\xD3\xC6", 4) == 0;
}

L_INT CheckEpsSections(const QString &path, qint64 *postScriptFrom, qint64 *postScriptLength)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ERROR_FILE_READ;
    const qint64 size = file.size();
    const QByteArray h = file.read(kHeaderBytes);
    if (h.size() < kHeaderBytes || !HasEpsBinaryHeader(h))
        return ERROR_FILE_FORMAT;
    // The PostScript is the drawing: it lies whole in the file, after the header.
    const qint64 psFrom = Le32(h, 4), psLength = Le32(h, 8);
    if (psLength == 0 || psFrom < kHeaderBytes || psFrom > size || psLength > size - psFrom)
        return ERROR_FILE_FORMAT;
    std::vector<Range> claimed = {{0, kHeaderBytes, false}, {psFrom, psFrom + psLength, false}};
    // A preview is never drawn: damaged, or cut short by the end of the file, it harms nothing.
    for (const int at : {12, 20}) {
        const qint64 from = Le32(h, at), length = Le32(h, at + 4);
        if (length > 0 && from >= kHeaderBytes && from < size)
            claimed.push_back({from, std::min(size, from + length), true});
    }
    // A stretch no section claims is no part of the drawing as the header tells it: when it
    // holds more than fill, the header lies about the file (a PostScript length cut short
    // leaves the rest of the PostScript there). A stretch right after a preview is the rest
    // of a preview whose length is wrong: damage to what is never drawn, harmless.
    std::sort(claimed.begin(), claimed.end(), [](const Range &a, const Range &b) { return a.from < b.from; });
    qint64 reached = 0;
    bool afterPreview = false;
    const auto checkGap = [&](qint64 to) { return afterPreview ? SUCCESS : CheckFill(file, reached, to); };
    for (const Range &r : claimed) {
        if (r.from > reached)
            if (const L_INT rc = checkGap(r.from); rc != SUCCESS)
                return rc;
        if (r.to > reached) {
            reached = r.to;
            afterPreview = r.preview;
        }
    }
    if (reached < size)
        if (const L_INT rc = checkGap(size); rc != SUCCESS)
            return rc;
    *postScriptFrom = psFrom;
    *postScriptLength = psLength;
    return SUCCESS;
}

} // namespace tessary::codec
