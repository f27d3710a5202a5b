// tessary-bench compare ORIGINAL REVISED OUTPUT [--threads 1|4]
//                       [--align x1,y1,x2,y2:X1,Y1,X2,Y2] [--filters C,P] [--revised]
// Loads both drawings as the program does, aligns them (to the corners without --align),
// compares them, saves the drawing that shows the changes and prints
// "marks=N deleted=D added=A", then each stage's time and the peak memory.
#include "app/compare_engine.h"
#include "app/compare_save.h"
#include "app/compare_setup.h"
#include "components/viewer/lead_image.h"

#include <QString>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tessary::bench {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool parseNumbers(const std::string &text, char sep, std::vector<double> &out)
{
    out.clear();
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find(sep, pos), text.size());
        const std::string part = text.substr(pos, end - pos);
        char *stop = nullptr;
        const double v = std::strtod(part.c_str(), &stop);
        if (part.empty() || *stop != '\0')
            return false;
        out.push_back(v);
        pos = end + 1;
    }
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: tessary-bench compare ORIGINAL REVISED OUTPUT [--threads 1|4] "
                         "[--align x1,y1,x2,y2:X1,Y1,X2,Y2] [--filters C,P] [--revised]\n");
    return 2;
}

bool load(TKVQLEADImage &image, const char *name)
{
    if (image.LoadFile(QString::fromLocal8Bit(name), 1))
        return true;
    std::fprintf(stderr, "tessary-bench: cannot load %s: error %d, %s\n", name, -image.LastError(),
                 image.ErrorMsg().toLocal8Bit().constData());
    return false;
}


} // namespace

int CompareCommand(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const char *original = argv[0], *revised = argv[1], *output = argv[2];
    int threads = 4;
    bool alignGiven = false;
    TCompareSettings s;
    std::vector<double> v;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--threads" && hasValue) {
            threads = std::atoi(argv[++i]);
            if (threads != 1 && threads != 4)
                return usage();
        } else if (a == "--align" && hasValue) {
            std::string text = argv[++i];
            const std::size_t colon = text.find(':');
            if (colon == std::string::npos)
                return usage();
            std::vector<double> r;
            if (!parseNumbers(text.substr(0, colon), ',', v) || v.size() != 4 ||
                !parseNumbers(text.substr(colon + 1), ',', r) || r.size() != 4)
                return usage();
            s.OriginalAlign1 = {v[0], v[1]};
            s.OriginalAlign2 = {v[2], v[3]};
            s.RevisedAlign1 = {r[0], r[1]};
            s.RevisedAlign2 = {r[2], r[3]};
            alignGiven = true;
        } else if (a == "--filters" && hasValue) {
            if (!parseNumbers(argv[++i], ',', v) || v.size() != 2)
                return usage();
            s.FilterColor = static_cast<int>(v[0]);
            s.FilterPixel = static_cast<int>(v[1]);
        } else if (a == "--revised") {
            s.ShowChangesOriginal = false;
        } else {
            return usage();
        }
    }
    if (s.FilterColor < 1 || s.FilterColor > 20 || s.FilterPixel < 1 || s.FilterPixel > 20) {
        std::fprintf(stderr, "tessary-bench: filters run from 1 to 20\n");
        return 2;
    }

    TKVQLEADImage imgOriginal, imgRevised;
    auto t0 = Clock::now();
    if (!load(imgOriginal, original))
        return 1;
    const double tLoadOriginal = msSince(t0);
    t0 = Clock::now();
    if (!load(imgRevised, revised))
        return 1;
    const double tLoadRevised = msSince(t0);
    if (!alignGiven) {
        // Align to Corners.
        s.OriginalAlign1 = s.RevisedAlign1 = {0, 0};
        s.OriginalAlign2 = {double(imgOriginal.BitmapWidth() - 1), double(imgOriginal.BitmapHeight() - 1)};
        s.RevisedAlign2 = {double(imgRevised.BitmapWidth() - 1), double(imgRevised.BitmapHeight() - 1)};
    }

    TCompareEngine engine;
    TCompareSide so = CompareSideOf(imgOriginal), sr = CompareSideOf(imgRevised);
    t0 = Clock::now();
    const bool prepared = engine.PrepareComparison(so, sr, s);
    const double tPrepare = msSince(t0);
    t0 = Clock::now();
    const bool four = threads == 4 && engine.UseFourThreads(std::max(2u, std::thread::hardware_concurrency()));
    if (prepared) {
        if (four)
            engine.CompareFourThreadsBlocking();
        else
            engine.CompareSingleThread();
    }
    const double tCompare = msSince(t0);
    t0 = Clock::now();
    const TCompareResult result = engine.FinishComparison();
    const double tFinish = msSince(t0);
    if (result.Outcome != TCompareOutcome::Completed) {
        std::fprintf(stderr, "tessary-bench: %s\n%s\n", result.Title.c_str(), result.Text.c_str());
        return 1;
    }

    t0 = Clock::now();
    TKVQLEADImage &shown = s.ShowChangesOriginal ? imgOriginal : imgRevised;
    const TSaveDrawingResult saved = SaveDrawing(shown.BitmapHdl(), QString::fromLocal8Bit(output));
    const double tSave = msSince(t0);
    if (!saved.Ok) {
        std::fprintf(stderr, "tessary-bench: %s\n%s\n", saved.Title.toLocal8Bit().constData(),
                     saved.Text.toLocal8Bit().constData());
        return 1;
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("marks=%lld deleted=%lld added=%lld\n", result.Counts.Marks(), result.Counts.Deleted,
                result.Counts.Added);
    std::printf("load original: %.1f ms\n", tLoadOriginal);
    std::printf("load revised: %.1f ms\n", tLoadRevised);
    std::printf("prepare: %.1f ms\n", tPrepare);
    std::printf("compare (%d thread%s): %.1f ms\n", four ? 4 : 1, four ? "s" : "", tCompare);
    std::printf("finish: %.1f ms\n", tFinish);
    std::printf("save: %.1f ms\n", tSave);
    std::printf("total: %.1f ms\n",
                tLoadOriginal + tLoadRevised + tPrepare + tCompare + tFinish + tSave);
    std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}

} // namespace tessary::bench
