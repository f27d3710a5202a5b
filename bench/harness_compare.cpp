// tessary-bench compare ORIGINAL REVISED OUTPUT [--threads 1|4]
//                       [--align x1,y1,x2,y2:X1,Y1,X2,Y2] [--filters C,P] [--revised]
//                       [--include x1,y1,x2,y2] [--exclude x1,y1,x2,y2]
// Loads both drawings as the program does, aligns them (to the corners without --align),
// compares them in the default colours, within the include region and outside the exclude
// region where given (corners in the original drawing's pixels, as a job file stores them),
// saves the drawing that shows the changes and prints "marks=N deleted=D added=A", then
// each stage's time and the peak memory.
#include "harness_common.h"

#include "app/compare_engine.h"
#include "app/compare_save.h"
#include "app/compare_setup.h"
#include "components/viewer/lead_image.h"

#include <cmath>
#include <cstdio>

namespace tessary::bench {

namespace {

// "a,b,c,d" into Count finite doubles.
bool Numbers(const QString &text, int count, std::vector<double> &out)
{
    out.clear();
    const QStringList parts = text.split(u',');
    if (parts.size() != count)
        return false;
    for (const QString &p : parts) {
        bool ok = false;
        out.push_back(p.trimmed().toDouble(&ok));
        if (!ok || !std::isfinite(out.back()))
            return false;
    }
    return true;
}

// "--name x1,y1,x2,y2" into a region's corners; an absent option leaves the region unset.
bool Region(const QStringList &args, const QString &name, TKVQRealPoint &p1, TKVQRealPoint &p2)
{
    std::vector<double> v;
    if (!args.contains(name))
        return true;
    if (!Numbers(Option(args, name, QString()), 4, v))
        return false;
    p1 = {v[0], v[1]};
    p2 = {v[2], v[3]};
    return true;
}

bool Load(TKVQLEADImage &image, const QString &file)
{
    if (image.LoadFile(file, 1))
        return true;
    std::printf("error %d loading %s: %s\n", -image.LastError(), qPrintable(file),
                qPrintable(image.ErrorMsg()));
    return false;
}

int RunCompare(const QStringList &words)
{
    // --revised is the one option without a value.
    QStringList args = words;
    const bool onRevised = args.removeAll(QStringLiteral("--revised")) > 0;
    const QString original = Positional(args, 0), revised = Positional(args, 1), output = Positional(args, 2);
    const QString threadsText = Option(args, QStringLiteral("--threads"), QStringLiteral("4"));
    const QString align = Option(args, QStringLiteral("--align"), QString());
    const QString filters = Option(args, QStringLiteral("--filters"), QStringLiteral("5,6"));
    TCompareSettings s;
    s.ShowChangesOriginal = !onRevised;
    std::vector<double> f, p, q;
    const QStringList pairs = align.split(u':');
    const bool alignOk =
        align.isEmpty() || (pairs.size() == 2 && Numbers(pairs[0], 4, p) && Numbers(pairs[1], 4, q));
    const bool regionsOk = Region(args, QStringLiteral("--include"), s.fIncPt1, s.fIncPt2) &&
                           Region(args, QStringLiteral("--exclude"), s.fExcPt1, s.fExcPt2);
    if (output.isEmpty() || (threadsText != QLatin1String("1") && threadsText != QLatin1String("4")) ||
        !alignOk || !regionsOk || !Numbers(filters, 2, f) || f[0] < 1 || f[0] > 20 || f[1] < 1 || f[1] > 20) {
        PrintUsage();
        return 2;
    }
    s.FilterColor = static_cast<int>(f[0]);
    s.FilterPixel = static_cast<int>(f[1]);

    // --threads 1 keeps every stage on one thread; otherwise the layer's thread rule decides.
    L_SetWorkerThreads(threadsText == QLatin1String("1") ? 1 : 0);
    TKVQLEADImage imgOriginal, imgRevised;
    StageTimer timer;
    if (!Load(imgOriginal, original))
        return 1;
    timer.Stage("load_original");
    if (!Load(imgRevised, revised))
        return 1;
    timer.Stage("load_revised");
    if (align.isEmpty()) { // Align to Corners
        s.OriginalAlign1 = s.RevisedAlign1 = {0, 0};
        s.OriginalAlign2 = {double(imgOriginal.BitmapWidth() - 1), double(imgOriginal.BitmapHeight() - 1)};
        s.RevisedAlign2 = {double(imgRevised.BitmapWidth() - 1), double(imgRevised.BitmapHeight() - 1)};
    } else {
        s.OriginalAlign1 = {p[0], p[1]};
        s.OriginalAlign2 = {p[2], p[3]};
        s.RevisedAlign1 = {q[0], q[1]};
        s.RevisedAlign2 = {q[2], q[3]};
    }

    TCompareEngine engine;
    // As the program does: only the side that shows the changes is backed up.
    TCompareSide so = CompareSideOf(imgOriginal, s.ShowChangesOriginal),
                 sr = CompareSideOf(imgRevised, !s.ShowChangesOriginal);
    const bool prepared = engine.PrepareComparison(so, sr, s);
    timer.Stage("prepare");
    // The thread rule, with this machine's processors; --threads 1 forces one.
    const bool four = threadsText == QLatin1String("4") && engine.UseFourThreads();
    if (prepared) {
        if (four)
            engine.CompareFourThreadsBlocking();
        else
            engine.CompareSingleThread();
    }
    timer.Stage(four ? "compare_4_threads" : "compare_1_thread");
    const TCompareResult result = engine.FinishComparison();
    timer.Stage("finish");
    if (result.Outcome != TCompareOutcome::Completed) {
        std::printf("%s\n%s\n", result.Title.c_str(), result.Text.c_str());
        return 1;
    }
    TKVQLEADImage &shown = s.ShowChangesOriginal ? imgOriginal : imgRevised;
    const TSaveDrawingResult saved = SaveDrawing(shown.BitmapHdl(), output);
    timer.Stage("save");
    if (!saved.Ok) {
        std::printf("%s\n%s\n", qPrintable(saved.Title), qPrintable(saved.Text));
        return 1;
    }
    std::printf("marks=%lld deleted=%lld added=%lld\n", result.Counts.Marks(), result.Counts.Deleted,
                result.Counts.Added);
    timer.Print();
    PrintPeakMemory();
    return 0;
}

const Registration
    registration({"compare",
                  "compare ORIGINAL REVISED OUTPUT [--threads 1|4] [--align x1,y1,x2,y2:X1,Y1,X2,Y2] "
                  "[--filters C,P] [--revised] [--include x1,y1,x2,y2] [--exclude x1,y1,x2,y2]",
                  RunCompare});

} // namespace

} // namespace tessary::bench
