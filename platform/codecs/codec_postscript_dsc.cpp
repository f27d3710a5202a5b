// The page structure a PostScript file describes in its document structuring comments: where
// each page's section starts, the box each page gives itself, and where the trailer starts;
// and what Ghostscript's error output says of a page.
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessary::codec {

namespace {

bool Starts(QByteArrayView line, QByteArrayView prefix)
{
    return line.size() >= prefix.size() && std::memcmp(line.data(), prefix.data(), prefix.size()) == 0;
}

// The lines of a file read in blocks, each with the offset where it starts; a line ends at
// a line feed or a carriage return. A line longer than a block is given empty. The page
// comments that begin a line after a line feed are counted on the way, embedded ones and
// those on lines too long to give too.
class LineReader
{
public:
    explicit LineReader(QFile &file) : file(file) {}
    qint64 PageComments() const { return pageComments; }
    bool Next(QByteArrayView *line, qint64 *offset)
    {
        for (;;) {
            const char *begin = block.constData() + at, *end = block.constData() + block.size();
            const char *stop = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
            if (stop != end || (file.atEnd() && begin != end)) {
                // The rest of a line whose start was dropped is no comment.
                *line = cut ? QByteArrayView() : QByteArrayView(begin, stop - begin);
                *offset = blockStart + at;
                if (afterLineFeed && Starts(cut ? QByteArrayView(cutStart) : *line, kPageComment))
                    ++pageComments;
                afterLineFeed = stop != end && *stop == '\n';
                at = stop - block.constData() + (stop != end ? 1 : 0);
                cut = false;
                return true;
            }
            if (file.atEnd())
                return false;
            // Keep the unfinished line (up to a block) and read on.
            const qsizetype keep = std::min<qsizetype>(end - begin, kBlock);
            if (!cut && keep < end - begin)
                cutStart = QByteArray(begin, std::min<qsizetype>(end - begin, kPageComment.size()));
            cut = cut || keep < end - begin;
            blockStart += block.size() - keep;
            block = block.right(keep) + file.read(kBlock);
            at = 0;
        }
    }

private:
    static constexpr qint64 kBlock = qint64{1} << 20;
    static constexpr QByteArrayView kPageComment{"%%Page:"};
    QFile &file;
    QByteArray block;
    qint64 blockStart = 0;
    qsizetype at = 0;
    bool cut = false;
    QByteArray cutStart;        // the start of a line too long to give
    bool afterLineFeed = false; // the line before ended at a line feed
    qint64 pageComments = 0;
};

} // namespace

bool ParsePostScriptBox(QByteArrayView numbers, PostScriptBox *box)
{
    const QList<QByteArray> words = numbers.toByteArray().simplified().split(' ');
    if (words.size() < 4)
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = words[i].toDouble(&ok);
        if (!ok || !std::isfinite(v[i]))
            return false;
    }
    if (!(v[2] > v[0] && v[3] > v[1]))
        return false;
    *box = PostScriptBox{v[0], v[1], v[2], v[3]};
    return true;
}

PostScriptPages ReadPostScriptPages(const QString &path)
{
    PostScriptPages pages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pages;
    pages.size = file.size();
    LineReader lines(file);
    QByteArrayView line;
    qint64 offset = 0;
    int embedded = 0; // documents included inside a page carry comments of their own
    while (lines.Next(&line, &offset)) {
        if (!Starts(line, "%%"))
            continue;
        if (Starts(line, "%%BeginDocument"))
            ++embedded;
        else if (Starts(line, "%%EndDocument"))
            embedded = std::max(0, embedded - 1);
        else if (embedded > 0)
            continue;
        else if (Starts(line, "%%Page:")) {
            pages.starts.push_back(offset);
            pages.boxes.emplace_back();
            pages.trailer = -1;
        } else if (Starts(line, "%%Trailer") && !pages.starts.empty()) {
            pages.trailer = offset;
        } else if (Starts(line, "%%PageBoundingBox:") && !pages.starts.empty() && !pages.boxes.back()) {
            PostScriptBox box;
            if (ParsePostScriptBox(line.sliced(18), &box))
                pages.boxes.back() = box;
        }
    }
    pages.comments = lines.PageComments();
    return pages;
}

bool GhostscriptReportsError(QByteArrayView text)
{
    // A file's own error handler (ps2write's prints "%%[ Error handled by opdfread.ps : ...",
    // the classic one "%%[ Error: ...") goes on after it has drawn the error on the page and
    // lets Ghostscript end as if all went well.
    static const char *const kReports[] = {"%%[ Error", "Error handled by"};
    const QByteArray bytes = text.toByteArray();
    for (const char *report : kReports)
        if (bytes.contains(report))
            return true;
    return bytes.startsWith("Error: /") || bytes.contains("\nError: /");
}

} // namespace tessary::codec
