// tessary-bench slow-pdf FILE [--strokes N] [--bomb MIB [--image]] [--blanks MIB] [--objstm-tail MIB]
// [--prev-loop ENTRIES]: writes a one-page PDF whose content is N tiny strokes (4,000,000 by default),
// Flate-compressed: a small, valid file that takes long to draw, for timing how a render is stopped (load
// --render-limit, --cancel-after); or one whose stream inflates to gigabytes (--bomb), slow to check
// before it is drawn; or one of the shapes that are slow to read rather than to draw: a content stream
// of MIB MiB of blanks between two strokes (--blanks), a catalog in an object stream that runs on for
// MIB MiB of blanks (--objstm-tail), a cross-reference table of ENTRIES short entries whose /Prev leads
// back to itself (--prev-loop).
#include "harness_common.h"

#include "tests/platform/pdf/slow_pdf_fixture.h"

#include <cstdio>

namespace tessary::bench {

namespace {

bool Write(const QString &file, const QByteArray &pdf, const char *what, int size)
{
    if (!testing_fixture::WriteFile(file, pdf)) {
        std::printf("error: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("wrote %s: %s %d\n", qPrintable(file), what, size);
    return true;
}

int RunSlowPdf(const QStringList &args)
{
    const QString file = Positional(args, 0);
    bool ok = false;
    const int strokes = Option(args, QStringLiteral("--strokes"), QStringLiteral("4000000")).toInt(&ok);
    if (file.isEmpty() || !ok || strokes < 1) {
        PrintUsage();
        return 2;
    }
    const auto size = [&](const char *option) {
        return Option(args, QString::fromLatin1(option), QStringLiteral("0")).toInt();
    };
    // --bomb MIB: a page whose content stream (--image: whose image) inflates to MIB MiB.
    if (const int bomb = size("--bomb"); bomb > 0) {
        const bool image = args.contains(QStringLiteral("--image"));
        return Write(file,
                     testing_fixture::FlateBombPdf(
                         image ? testing_fixture::Bomb::Image : testing_fixture::Bomb::Content, bomb),
                     image ? "image inflating to MiB" : "content inflating to MiB", bomb)
                   ? 0
                   : 1;
    }
    if (const int blanks = size("--blanks"); blanks > 0)
        return Write(file, testing_fixture::BlanksPdf(blanks), "MiB of blanks between two strokes", blanks)
                   ? 0
                   : 1;
    if (const int tail = size("--objstm-tail"); tail > 0)
        return Write(file, testing_fixture::ObjectStreamTailPdf(tail),
                     "catalog in an object stream running on for MiB", tail)
                   ? 0
                   : 1;
    if (const int entries = size("--prev-loop"); entries > 0)
        return Write(file, testing_fixture::PreviousLoopPdf(entries),
                     "entries in a table whose /Prev leads back to itself", entries)
                   ? 0
                   : 1;
    return Write(file, testing_fixture::SlowPdf(strokes), "strokes", strokes) ? 0 : 1;
}

const Registration registration({"slow-pdf",
                                 "slow-pdf FILE [--strokes N] [--bomb MIB [--image]] [--blanks MIB] "
                                 "[--objstm-tail MIB] [--prev-loop ENTRIES]",
                                 RunSlowPdf});

} // namespace

} // namespace tessary::bench
