// EPS and PS pages through the Ghostscript program, run as a separate process in safe
// mode with a time limit; it writes the page as a PNG to its standard output. The page
// count and size come from the file's document structuring comments, and the page is
// rendered on media of exactly that size, which the file cannot change.
#include "platform/imaging/imaging_codec.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <limits>
#include <sys/prctl.h>
#include <unistd.h>

namespace tessary::codec {

namespace {

constexpr int kTimeLimitMs = 30000;
constexpr int kPollMs = 200;
std::atomic<int> toolTimeLimitMs{kTimeLimitMs};

// The page a file describes, in points: the page's own bounding box where a page of a PS
// file gives one, else the file's (the high-resolution one where it gives both, as
// Ghostscript crops an EPS page to it), or an A4 sheet.
using Box = PostScriptBox;

// The comments a DSC-conforming file carries at its start, or at its end for "(atend)": of
// the whole file, or of the PostScript section from `from` on for `length` bytes (< 0: to
// the end of the file). `size` is what was taken as the file's.
QByteArray CommentText(const QString &path, qint64 from, qint64 length, qint64 *size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return {};
    *size = length < 0 ? file.size() - from : length;
    QByteArray text = file.read(std::min<qint64>(*size, 256 * 1024));
    if (*size > text.size() && file.seek(from + std::max<qint64>(text.size(), *size - 64 * 1024)))
        text += "\n" + file.read(from + *size - file.pos());
    return text;
}

bool BoxComment(const QString &text, const QRegularExpression &re, Box *box)
{
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() &&
           ParsePostScriptBox(m.captured(1).toLatin1() + ' ' + m.captured(2).toLatin1() + ' ' +
                                  m.captured(3).toLatin1() + ' ' + m.captured(4).toLatin1(),
                              box);
}

Box PageBox(const QByteArray &text)
{
    static const QRegularExpression hiRes(
        QStringLiteral("%%HiResBoundingBox:\\s*(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+(-?[\\d.]+)"));
    static const QRegularExpression plain(
        QStringLiteral("%%BoundingBox:\\s*(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+(-?[\\d.]+)"));
    const QString latin = QString::fromLatin1(text);
    Box box;
    if (!BoxComment(latin, hiRes, &box))
        BoxComment(latin, plain, &box);
    return box;
}

// Every page ends in a showpage of its own, so a file holds at most one page for each
// kShortestPage bytes.
constexpr qint64 kShortestPage = 8;

// A page's comment, at the start of a line.
constexpr QByteArrayView kPageComment("\n%%Page:");

// An announced count is taken where the file has no page comments to count, and where it
// has fewer than it counts (a page comment inside an embedded document is not a page);
// never more pages than the file's page comments, for the pages beyond them do not exist.
// The whole file's page comments are counted in `file`, read wherever pages are announced.
L_INT PageCount(const QByteArray &text, qint64 fileSize, const PostScriptPages &file)
{
    static const QRegularExpression pages(QStringLiteral("%%Pages:\\s*(\\d+)"));
    const QRegularExpressionMatch m = pages.match(QString::fromLatin1(text));
    const qint64 most = std::clamp<qint64>(fileSize / kShortestPage, 1, std::numeric_limits<L_INT>::max());
    bool ok = false;
    const qint64 announced = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
    qint64 counted = text.count(kPageComment);
    // The comment text holds the file's start and end; the pages between are counted only
    // when the announcement says there are more than those.
    if (ok && announced > counted && text.size() < fileSize)
        counted = file.comments;
    if (ok && announced > 0 && (counted == 0 || announced < counted))
        return static_cast<L_INT>(std::min(announced, most));
    return static_cast<L_INT>(std::clamp<qint64>(counted, 1, most));
}

// What a load needs to know of a file: its page count, the page's box and, for a PS file
// whose pages each have a section of their own, where the sections lie.
struct Document {
    Box box;
    bool sections = false; // the page is rendered from its own section
    PostScriptPages pages;
};

// A PS file that says it follows the structuring conventions, whose page comments are the
// pages it counts, has pages that stand on their own: the prolog, the page's section and
// the trailer render that page alone. Ghostscript's own page selection cannot be trusted
// with them: files that Ghostscript itself wrote give no page after the first.
bool HasPageSections(const QByteArray &text, const PostScriptPages &pages, L_INT totalPages)
{
    return totalPages > 1 && text.startsWith("%!PS-Adobe-") &&
           pages.starts.size() == static_cast<std::size_t>(totalPages);
}

L_INT Measure(const QString &path, const QByteArray &text, qint64 fileSize, L_INT format, L_INT page,
              const LOADFILEOPTION &options, PageInfo *info, Document *doc)
{
    info->format = format;
    info->bits = 24;
    info->xres = RenderXRes(options);
    info->yres = RenderYRes(options);
    // A %%Pages: comment holds "%%Page" too: the pages are read wherever the count needs them.
    const bool paged = format == FILE_PS && text.contains("%%Page");
    if (paged)
        doc->pages = ReadPostScriptPages(path);
    info->totalPages = format == FILE_EPS ? 1 : PageCount(text, fileSize, doc->pages);
    // A page beyond the count is not found, whatever size the file's own box would give it.
    if (page < 1 || page > info->totalPages)
        return ERROR_PAGE_NOT_FOUND;
    doc->box = PageBox(text);
    if (paged) {
        const std::size_t index = static_cast<std::size_t>(page - 1);
        if (page >= 1 && index < doc->pages.boxes.size() && doc->pages.boxes[index])
            doc->box = *doc->pages.boxes[index];
        doc->sections = HasPageSections(text, doc->pages, info->totalPages);
    }
    if (!PointsToPixels(doc->box.urx - doc->box.llx, info->xres, &info->width) ||
        !PointsToPixels(doc->box.ury - doc->box.lly, info->yres, &info->height))
        return ERROR_IMAGE_TOO_LARGE;
    return SUCCESS;
}

// Runs in the child between fork and exec: the tool is killed when the program ends, in
// whatever way it ends, so that no file that never finishes keeps running without us.
void DieWithParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) // the program ended before the signal was asked for
        ::_exit(127);
}

} // namespace

void SetToolTimeLimit(int milliseconds)
{
    toolTimeLimitMs = milliseconds > 0 ? milliseconds : kTimeLimitMs;
}

L_INT RunTool(const QString &program, const QStringList &args, QByteArray *output,
              const std::function<void(const QByteArray &)> &errors)
{
    QProcess tool;
    const pid_t parent = ::getpid();
    tool.setChildProcessModifier([parent] { DieWithParent(parent); });
    tool.start(program, args);
    if (!tool.waitForStarted(10000))
        return ERROR_EXTERNAL_TOOL;
    tool.closeWriteChannel();
    // Output is collected while waiting so that a full pipe never stalls the tool.
    output->clear();
    const auto collect = [&] {
        *output += tool.readAllStandardOutput();
        const QByteArray said = tool.readAllStandardError();
        if (errors && !said.isEmpty())
            errors(said);
    };
    const QDeadlineTimer deadline(toolTimeLimitMs.load());
    while (!tool.waitForFinished(kPollMs)) {
        collect();
        if (tool.state() == QProcess::NotRunning)
            break;
        const bool cancelled = L_ReportStatus(0) == ERROR_USER_ABORT;
        if (cancelled || deadline.hasExpired()) {
            tool.kill();
            tool.waitForFinished(5000);
            return cancelled ? ERROR_USER_ABORT : ERROR_TOOL_TIMEOUT;
        }
    }
    collect();
    if (tool.exitStatus() != QProcess::NormalExit)
        return ERROR_EXTERNAL_TOOL;
    return tool.exitCode() == 0 ? SUCCESS : kToolRefusedInput;
}

namespace {

L_INT Describe(const QString &path, L_INT format, L_INT page, const LOADFILEOPTION &options, PageInfo *info,
               Document *doc)
{
    qint64 size = 0;
    QByteArray text = CommentText(path, 0, -1, &size);
    if (text.isEmpty())
        return ERROR_FILE_READ;
    // Behind a binary header the comments are those of the PostScript section, wherever the
    // previews lie.
    if (HasEpsBinaryHeader(text)) {
        qint64 from = 0, length = 0;
        if (const L_INT rc = CheckEpsSections(path, &from, &length); rc != SUCCESS)
            return rc;
        if ((text = CommentText(path, from, length, &size)).isEmpty())
            return ERROR_FILE_READ;
    }
    return Measure(path, text, size, format, page, options, info, doc);
}

QString Number(double v)
{
    return QString::number(v, 'f', 4);
}

// Copies bytes from..to of `in` to `out`; the status callback can stop it.
L_INT CopyRange(QFile &in, qint64 from, qint64 to, QFile &out)
{
    if (!in.seek(from))
        return ERROR_FILE_READ;
    for (qint64 left = to - from; left > 0;) {
        if (L_ReportStatus(0) == ERROR_USER_ABORT)
            return ERROR_USER_ABORT;
        const QByteArray block = in.read(std::min<qint64>(left, qint64{1} << 20));
        if (block.isEmpty())
            return ERROR_FILE_READ;
        if (out.write(block) != block.size())
            return ERROR_FILE_WRITE; // no room for the page where temporary files go
        left -= block.size();
    }
    return SUCCESS;
}

// The prolog (everything before the first page), the page's own section and the trailer,
// as one file that holds that page alone.
L_INT WritePageAlone(const QString &path, const PostScriptPages &pages, L_INT page, QTemporaryFile &out)
{
    const std::size_t index = static_cast<std::size_t>(page - 1);
    const qint64 end = index + 1 < pages.starts.size() ? pages.starts[index + 1]
                       : pages.trailer >= 0            ? pages.trailer
                                                       : pages.size;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open())
        return ERROR_FILE_READ;
    L_INT rc = CopyRange(in, 0, pages.starts.front(), out);
    if (rc == SUCCESS)
        rc = CopyRange(in, pages.starts[index], end, out);
    if (rc == SUCCESS && pages.trailer >= 0)
        rc = CopyRange(in, pages.trailer, pages.size, out);
    return rc == SUCCESS && !out.flush() ? ERROR_FILE_WRITE : rc;
}

// The page is rendered on fixed media of the size the file information gives, so that a
// setpagedevice in the file cannot make it larger. An EPS page is moved onto it by
// Ghostscript's own cropping; a PS page whose box does not start at the origin is moved at
// the start of each page. What Ghostscript says on its error output is read: a page whose
// own error handler caught an error is refused although Ghostscript ends well.
L_INT RunGhostscript(const QString &path, bool eps, L_INT page, const PageInfo &info, const Box &box,
                     QByteArray *png)
{
    QStringList args = {QStringLiteral("-dSAFER"),
                        QStringLiteral("-dBATCH"),
                        QStringLiteral("-dNOPAUSE"),
                        QStringLiteral("-q"),
                        QStringLiteral("-sstdout=%stderr"),
                        QStringLiteral("-sDEVICE=png16m"),
                        QStringLiteral("-r%1x%2").arg(info.xres).arg(info.yres),
                        QStringLiteral("-dFIXEDMEDIA"),
                        QStringLiteral("-dDEVICEWIDTH=%1").arg(info.width),
                        QStringLiteral("-dDEVICEHEIGHT=%1").arg(info.height),
                        QStringLiteral("-dFirstPage=%1").arg(page),
                        QStringLiteral("-dLastPage=%1").arg(page),
                        QStringLiteral("-sOutputFile=-")};
    if (eps)
        args << QStringLiteral("-dEPSCrop");
    else if (box.llx != 0 || box.lly != 0)
        args << QStringLiteral("-c")
             << QStringLiteral("<< /BeginPage { pop %1 %2 translate } bind >> setpagedevice")
                    .arg(Number(-box.llx), Number(-box.lly));
    args << QStringLiteral("-f") << path;
    // A report may arrive split over two pieces: the end of the one before is kept.
    bool reported = false;
    QByteArray tail;
    const L_INT rc = RunTool(QStringLiteral("gs"), args, png, [&reported, &tail](const QByteArray &said) {
        const QByteArray text = tail + said;
        reported = reported || GhostscriptReportsError(text);
        tail = text.right(64);
    });
    // Ghostscript ends with an error code on a file it cannot interpret.
    if (rc == kToolRefusedInput || (rc == SUCCESS && (png->isEmpty() || reported)))
        return ERROR_FILE_FORMAT;
    return rc;
}

} // namespace

L_INT PostScriptInfo(const QString &path, L_INT format, L_INT page, const LOADFILEOPTION &options,
                     PageInfo *info)
{
    Document doc;
    return Describe(path, format, page, options, info, &doc);
}

L_INT PostScriptLoad(const QString &path, L_INT format, L_INT page, const LOADFILEOPTION &options,
                     BITMAPHANDLE *bitmap, PageInfo *info)
{
    Document doc;
    L_INT rc = Describe(path, format, page, options, info, &doc);
    if (rc != SUCCESS || (rc = CheckPageSize(info->width, info->height)) != SUCCESS)
        return rc;
    QByteArray png;
    if (doc.sections) {
        QTemporaryFile alone(QDir::tempPath() + QStringLiteral("/tessary-page-XXXXXX.ps"));
        if ((rc = WritePageAlone(path, doc.pages, page, alone)) != SUCCESS ||
            (rc = RunGhostscript(alone.fileName(), false, 1, *info, doc.box, &png)) != SUCCESS)
            return rc;
    } else if ((rc = RunGhostscript(path, format == FILE_EPS, page, *info, doc.box, &png)) != SUCCESS) {
        return rc;
    }
    PageInfo rendered;
    if ((rc = PngLoadMemory(png, bitmap, &rendered)) != SUCCESS)
        return rc;
    return AdoptRenderedPage(bitmap, info);
}

} // namespace tessary::codec
