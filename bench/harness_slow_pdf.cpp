// tessary-bench slow-pdf FILE [--strokes N] [--bomb MIB [--image]]: writes a one-page PDF whose content is N
// tiny strokes (4,000,000 by default), Flate-compressed: a small, valid file that takes long to draw, for
// timing how a render is stopped (load --render-limit, --cancel-after); or one whose stream inflates to
// gigabytes (--bomb), slow to check before it is drawn.
#include "harness_common.h"

#include "tests/platform/slow_pdf_fixture.h"

#include <cstdio>

namespace tessary::bench {

namespace {

int RunSlowPdf(const QStringList &args)
{
    const QString file = Positional(args, 0);
    bool ok = false;
    const int strokes = Option(args, QStringLiteral("--strokes"), QStringLiteral("4000000")).toInt(&ok);
    if (file.isEmpty() || !ok || strokes < 1) {
        PrintUsage();
        return 2;
    }
    // --bomb MIB: a page whose content stream (--image: whose image) inflates to MIB MiB.
    const int bomb = Option(args, QStringLiteral("--bomb"), QStringLiteral("0")).toInt();
    if (bomb > 0) {
        const bool image = args.contains(QStringLiteral("--image"));
        if (!testing_fixture::WriteFile(
                file, testing_fixture::FlateBombPdf(
                          image ? testing_fixture::Bomb::Image : testing_fixture::Bomb::Content, bomb))) {
            std::printf("error: cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("wrote %s: %s inflating to %d MiB\n", qPrintable(file), image ? "image" : "content",
                    bomb);
        return 0;
    }
    if (!testing_fixture::WriteSlowPdf(file, strokes)) {
        std::printf("error: cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("wrote %s: %d strokes\n", qPrintable(file), strokes);
    return 0;
}

const Registration registration({"slow-pdf", "slow-pdf FILE [--strokes N] [--bomb MIB [--image]]",
                                 RunSlowPdf});

} // namespace

} // namespace tessary::bench
