// EPS and PS pages through the Ghostscript program, run as a separate process in safe
// mode with a time limit; it writes the page as a PNG to its standard output. The page
// count and size come from the file's document structuring comments.
#include "platform/imaging_codec.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace tessary::codec {

namespace {

// The tool is killed after about two minutes of polling. Every 200 ms its output is drained and
// cancellation is checked. Only the poll timeouts are added to the waited time, so the real
// elapsed time can run somewhat longer.
constexpr int kTimeLimitMs = 120000;
constexpr int kPollMs = 200;

// The comments a DSC-conforming file carries at its start, or at its end for "(atend)".
QByteArray CommentText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Takes the first 256 KiB, then the last 64 KiB for "(atend)" comments. The tail never starts
    // before what was already read: a 300 KiB file gets bytes 0 to 256 KiB and then the 44 KiB
    // after them.
    QByteArray text = file.read(256 * 1024);
    if (file.size() > text.size() && file.seek(std::max<qint64>(text.size(), file.size() - 64 * 1024)))
        text += "\n" + file.readAll();
    return text;
}

bool BoundingBox(const QByteArray &text, double box[4])
{
    // A header line "%%BoundingBox: (atend)" does not match the numeric pattern, so the search
    // goes on to the trailer's numeric line.
    static const QRegularExpression re(
        QStringLiteral("%%BoundingBox:\\s*(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+(-?[\\d.]+)"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(text));
    if (!m.hasMatch())
        return false;
    for (int i = 0; i < 4; ++i)
        box[i] = m.captured(i + 1).toDouble();
    // True only for a box with positive width and height.
    return box[2] > box[0] && box[3] > box[1];
}

L_INT PageCount(const QByteArray &text)
{
    static const QRegularExpression pages(QStringLiteral("%%Pages:\\s*(\\d+)"));
    const QRegularExpressionMatch m = pages.match(QString::fromLatin1(text));
    // A positive %%Pages count is used as given. "(atend)" or 0 falls back to counting "%%Page:"
    // lines in the read text, and at least one page is always reported.
    if (m.hasMatch() && m.captured(1).toInt() > 0)
        return m.captured(1).toInt();
    const L_INT counted = static_cast<L_INT>(text.count("\n%%Page:"));
    return counted > 0 ? counted : 1;
}

L_INT Measure(const QByteArray &text, L_INT format, const LOADFILEOPTION &options, PageInfo *info)
{
    info->format = format;
    info->bits = 24;
    info->xres = RenderXRes(options);
    info->yres = RenderYRes(options);
    // An EPS file is always treated as a single page.
    info->totalPages = format == FILE_EPS ? 1 : PageCount(text);
    double box[4] = {0, 0, 595, 842}; // a page without a box is taken as A4
    BoundingBox(text, box);
    // The page size in points becomes pixels at the render resolution: 595 points at 300 dpi is
    // about 2479 pixels.
    if (!PointsToPixels(box[2] - box[0], info->xres, &info->width) ||
        !PointsToPixels(box[3] - box[1], info->yres, &info->height))
        return ERROR_IMAGE_TOO_LARGE;
    return SUCCESS;
}

} // namespace

// Returns SUCCESS for exit code 0 and kToolRefusedInput for any other exit code. A failed start, a
// crash or a timeout gives ERROR_EXTERNAL_TOOL. A user cancel gives ERROR_USER_ABORT. Closing
// stdin first lets the tool see end of input.
L_INT RunTool(const QString &program, const QStringList &args, QByteArray *output)
{
    QProcess tool;
    tool.start(program, args);
    if (!tool.waitForStarted(10000))
        return ERROR_EXTERNAL_TOOL;
    tool.closeWriteChannel();
    // Output is collected while waiting so that a full pipe never stalls the tool.
    output->clear();
    for (int waited = 0; !tool.waitForFinished(kPollMs); waited += kPollMs) {
        *output += tool.readAllStandardOutput();
        // L_ReportStatus is polled once per cycle so that the user can abort a slow render.
        const bool cancelled = L_ReportStatus(0) == ERROR_USER_ABORT;
        if (cancelled || waited >= kTimeLimitMs || tool.state() == QProcess::NotRunning) {
            // The tool may have exited between the timed-out wait and this check. In that case it
            // is not killed, and the loop breaks so its remaining output is still collected.
            if (tool.state() == QProcess::NotRunning)
                break;
            tool.kill();
            // Waits briefly for the killed process to end before returning.
            tool.waitForFinished(5000);
            return cancelled ? ERROR_USER_ABORT : ERROR_EXTERNAL_TOOL;
        }
    }
    *output += tool.readAllStandardOutput();
    if (tool.exitStatus() != QProcess::NormalExit)
        return ERROR_EXTERNAL_TOOL;
    return tool.exitCode() == 0 ? SUCCESS : kToolRefusedInput;
}

L_INT PostScriptInfo(const QString &path, L_INT format, L_INT page, const LOADFILEOPTION &options,
                     PageInfo *info)
{
    const QByteArray text = CommentText(path);
    if (text.isEmpty())
        return ERROR_FILE_READ;
    if (const L_INT rc = Measure(text, format, options, info); rc != SUCCESS)
        return rc;
    // The page range is checked only after Measure, so info is filled even when the page number is
    // out of range.
    return page >= 1 && page <= info->totalPages ? SUCCESS : ERROR_PAGE_NOT_FOUND;
}

namespace {

L_INT RunGhostscript(const QString &path, bool eps, L_INT page, L_INT xres, L_INT yres, QByteArray *png)
{
    // -sstdout=%stderr sends the PostScript program's own printing to stderr, so stdout carries
    // only the PNG that -sOutputFile=- writes there. FirstPage and LastPage select the single
    // requested page.
    QStringList args = {QStringLiteral("-dSAFER"),
                        QStringLiteral("-dBATCH"),
                        QStringLiteral("-dNOPAUSE"),
                        QStringLiteral("-q"),
                        QStringLiteral("-sstdout=%stderr"),
                        QStringLiteral("-sDEVICE=png16m"),
                        QStringLiteral("-r%1x%2").arg(xres).arg(yres),
                        QStringLiteral("-dFirstPage=%1").arg(page),
                        QStringLiteral("-dLastPage=%1").arg(page),
                        QStringLiteral("-sOutputFile=-")};
    if (eps)
        args << QStringLiteral("-dEPSCrop");
    args << QStringLiteral("-f") << path;
    const L_INT rc = RunTool(QStringLiteral("gs"), args, png);
    // Ghostscript ends with an error code on a file it cannot interpret.
    if (rc == kToolRefusedInput || (rc == SUCCESS && png->isEmpty()))
        return ERROR_FILE_FORMAT;
    return rc;
}

} // namespace

L_INT PostScriptLoad(const QString &path, L_INT format, L_INT page, const LOADFILEOPTION &options,
                     BITMAPHANDLE *bitmap, PageInfo *info)
{
    L_INT rc = PostScriptInfo(path, format, page, options, info);
    // The page size is checked before Ghostscript is started, so an oversized page never gets
    // rendered.
    if (rc != SUCCESS || (rc = CheckPageSize(info->width, info->height)) != SUCCESS)
        return rc;
    QByteArray png;
    if ((rc = RunGhostscript(path, format == FILE_EPS, page, info->xres, info->yres, &png)) != SUCCESS)
        return rc;
    PageInfo rendered;
    // The PNG's own page info is discarded. The measured info is what gets passed to
    // AdoptRenderedPage.
    if ((rc = PngLoadMemory(png, bitmap, &rendered)) != SUCCESS)
        return rc;
    return AdoptRenderedPage(bitmap, info);
}

} // namespace tessary::codec
