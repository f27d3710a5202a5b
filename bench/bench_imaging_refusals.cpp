// Refusing pages that are too large: the time and the peak memory of loading a file whose
// few bytes announce a page far beyond the layer's cap (a 35-byte GIF of a 65535 x 65535
// screen, a 54-byte BMP header of 2^31-1 x 2^31-1 pixels). Both must stay near nothing.
#include "platform/imaging/imaging.h"
#include "suite_main.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <string>

using namespace tessary;

namespace {

QByteArray Le16(int v)
{
    return QByteArray(1, static_cast<char>(v & 0xFF)) + QByteArray(1, static_cast<char>((v >> 8) & 0xFF));
}
QByteArray Le32(quint32 v)
{
    return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16));
}

QByteArray GifScreen()
{
    return "GIF89a" + Le16(65535) + Le16(65535) + QByteArray("\x80\0\0\0\0\0\xFF\xFF\xFF,", 10) + Le16(0) +
           Le16(0) + Le16(1) + Le16(1) + QByteArray("\0\x02\x02\x44\x01\0;", 7);
}

QByteArray BmpHeader()
{
    return "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(0x7FFFFFFF) + Le32(0x7FFFFFFF) + Le16(1) +
           Le16(24) + Le32(0) + Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
}

double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Refuse(benchmark::State &state, const char *name, const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("fixture not written");
        return;
    }
    file.close();
    const std::u16string u16 = path.toStdU16String();
    const double before = PeakRssMiB();
    for (auto _ : state) {
        BITMAPHANDLE b{};
        if (L_LoadBitmap(u16.c_str(), &b, sizeof b, 0, ORDER_BGR, nullptr, nullptr) != ERROR_IMAGE_TOO_LARGE)
            state.SkipWithError("the page was not refused as too large");
        L_FreeBitmap(&b);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["peak_rss_growth_MiB"] = PeakRssMiB() - before;
}

void BM_RefuseGifScreen65535(benchmark::State &state)
{
    Refuse(state, "screen.gif", GifScreen());
}
void BM_RefuseBmpHeader2Pow31(benchmark::State &state)
{
    Refuse(state, "header.bmp", BmpHeader());
}

BENCHMARK(BM_RefuseGifScreen65535)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RefuseBmpHeader2Pow31)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return tessary::bench::RunSuites<QGuiApplication>(argc, argv);
}
