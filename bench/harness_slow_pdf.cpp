// tessary-bench slow-pdf FILE [--strokes N]: writes a one-page PDF whose content is N tiny
// strokes (4,000,000 by default), Flate-compressed: a small, valid file that takes long to
// draw, for timing how a render is stopped (load --render-limit, --cancel-after).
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
    if (!testing_fixture::WriteSlowPdf(file, strokes)) {
        std::printf("error: cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("wrote %s: %d strokes\n", qPrintable(file), strokes);
    return 0;
}

const Registration registration({"slow-pdf", "slow-pdf FILE [--strokes N]", RunSlowPdf});

} // namespace

} // namespace tessary::bench
