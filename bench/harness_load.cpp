// tessary-bench load FILE [--page N] [--threads 1|4] [--hash DPI]: one page loaded by the
// raster image exactly as the program loads a drawing (file information, then the page at its
// own depth and the reduction to 8 bits); --threads 1 keeps every step on one thread.
// --hash loads the page at its own depth at the resolution given and prints a hash of its
// pixels instead, so that two builds can be compared page by page.
#include "harness_common.h"

#include "components/viewer/lead_image.h"

#include <QCryptographicHash>

#include <cstdio>

namespace tessary::bench {

namespace {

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
    const QString hashDpi = Option(args, QStringLiteral("--hash"), QString());
    if (!hashDpi.isEmpty()) {
        LOADFILEOPTION o{};
        L_GetDefaultLoadFileOption(&o, sizeof(o));
        o.PageNumber = page;
        o.XResolution = o.YResolution = hashDpi.toInt();
        const std::u16string name = file.toStdU16String();
        BITMAPHANDLE b{};
        const L_INT rc = L_LoadBitmap(name.c_str(), &b, sizeof(BITMAPHANDLE), 0, ORDER_BGR, &o, nullptr);
        if (rc != SUCCESS) {
            std::printf("error %d: %s\n", -rc, L_ErrorText(rc));
            return 1;
        }
        QCryptographicHash hash(QCryptographicHash::Sha1);
        const int rowBytes = (b.Width * b.BitsPerPixel + 7) / 8;
        for (L_INT y = 0; y < b.Height; ++y)
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(L_BitmapRow(&b, y)), rowBytes));
        std::printf("hash=%s size=%dx%d bits=%d\n", hash.result().toHex().constData(), b.Width, b.Height,
                    b.BitsPerPixel);
        L_FreeBitmap(&b);
        return 0;
    }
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
    timer.Print();
    PrintPeakMemory();
    return 0;
}

const Registration registration({"load", "load FILE [--page N] [--threads 1|4] [--hash DPI]", RunLoad});

} // namespace

} // namespace tessary::bench
