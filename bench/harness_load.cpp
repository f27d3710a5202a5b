// tessary-bench load FILE [--page N] [--threads 1|4] [--hash]: one page loaded by the raster
// image exactly as the program loads a drawing (file information, then the page at its own
// depth and the reduction to 8 bits); --threads 1 keeps every step on one thread; --hash
// prints the MD5 of the page's pixels as R, G, B rows, to compare loads of one file.
#include "harness_common.h"

#include "components/viewer/lead_image.h"
#include "platform/imaging_codec.h"

#include <QCryptographicHash>

#include <cstdio>

namespace tessary::bench {

namespace {

QByteArray PixelHash(const BITMAPHANDLE &b)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray row(static_cast<qsizetype>(b.Width) * 3, '\0');
    for (L_INT y = 0; y < b.Height; ++y) {
        codec::RowToRGB(b, y, reinterpret_cast<std::uint8_t *>(row.data()));
        hash.addData(row);
    }
    return hash.result().toHex();
}

int RunLoad(const QStringList &args)
{
    const QString file = Positional(args, 0);
    bool ok = false;
    const int page = Option(args, QStringLiteral("--page"), QStringLiteral("1")).toInt(&ok);
    const QString threads = Option(args, QStringLiteral("--threads"), QStringLiteral("4"));
    if (file.isEmpty() || !ok || page < 1 ||
        (threads != QLatin1String("1") && threads != QLatin1String("4"))) {
        PrintUsage();
        return 2;
    }
    L_SetWorkerThreads(threads == QLatin1String("1") ? 1 : 0);
    TKVQLEADImage image;
    StageTimer timer;
    // LoadFile's own two steps, timed one by one.
    if (!image.GetFileInfo(file, page)) {
        std::printf("error %d: %s\n", -image.LastError(), qPrintable(image.ErrorMsg()));
        return 1;
    }
    timer.Stage("file_info");
    const int pages = image.InfoTotalPages();
    if (!image.Load(file, image.InfoBits(), page, pages)) {
        std::printf("error %d: %s\n", -image.LastError(), qPrintable(image.ErrorMsg()));
        return 1;
    }
    timer.Stage("load_8bit");
    const BITMAPHANDLE &b = image.BitmapHdl();
    std::printf("size=%dx%d pages=%d dpi=%d,%d bits=%d\n", b.Width, b.Height, pages, b.XResolution,
                b.YResolution, b.BitsPerPixel);
    if (args.contains(QStringLiteral("--hash")))
        std::printf("hash=%s\n", PixelHash(b).constData());
    timer.Print();
    PrintPeakMemory();
    return 0;
}

const Registration registration({"load", "load FILE [--page N] [--threads 1|4] [--hash]", RunLoad});

} // namespace

} // namespace tessary::bench
