// tessary-bench cad FILE|FOLDER [--size WxH] [--png PREVIEW.png|PNG-FOLDER] [--cancel-after MS]: a CAD
// file read by the open dialog's reader and drawn as its preview draws it. A folder reads
// every DXF and plot file below it and reports the count, the files refused and the slowest
// (--png then names a folder that gets each preview, named after its file). --cancel-after
// cancels the read that long after it started and says how soon it ended.
#include "harness_common.h"

#include "platform/cad/cad_drawing.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace tessary::bench {

namespace {

// Draws the preview as the open dialog does; says so when the picture was cut short (by the
// draw budget or the time limit) and what work it spent.
double DrawPreview(const TCadDrawing &D, QSize Size, const QString &Png = {}, bool Report = false)
{
    QElapsedTimer t;
    t.start();
    QImage img(Size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const int layout = CadDefaultLayout(D);
    const TCadDrawResult r =
        RenderCadLayout(D, layout, p, FitCadLayout(D, layout, img.rect()), TCadDrawLimits{});
    if (Report && !r.Whole)
        std::printf("warning: %s\n", qPrintable(CadCutShortNote()));
    if (Report)
        std::printf("picture=%s work=%llu of %llu\n", r.Whole ? "whole" : "cut-short",
                    static_cast<unsigned long long>(r.Work), static_cast<unsigned long long>(kCadDrawBudget));
    p.end();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!Png.isEmpty())
        img.save(Png);
    return ms;
}

int RunFolder(const QString &Folder, QSize Size, const QString &PngFolder)
{
    QDirIterator it(
        Folder,
        {QStringLiteral("*.dxf"), QStringLiteral("*.DXF"), QStringLiteral("*.plt"), QStringLiteral("*.hpgl")},
        QDir::Files, QDirIterator::Subdirectories);
    int count = 0, failed = 0;
    double slowest = 0, total = 0;
    QString slowestName;
    while (it.hasNext()) {
        const QString file = it.next();
        QElapsedTimer t;
        t.start();
        const TCadReadResult r = ReadCadFile(file);
        double ms = double(t.nsecsElapsed()) / 1e6;
        ++count;
        if (!r.Drawing) {
            ++failed;
            std::printf("refused %s: %s\n", qPrintable(file), qPrintable(r.Error));
        } else {
            QString png;
            if (!PngFolder.isEmpty())
                png = PngFolder + '/' + QDir(Folder).relativeFilePath(file).replace('/', '_') + ".png";
            ms += DrawPreview(*r.Drawing, Size, png);
        }
        total += ms;
        if (ms > slowest)
            slowest = ms, slowestName = file;
    }
    std::printf("files=%d failed=%d total=%.1f ms slowest=%.1f ms %s\n", count, failed, total, slowest,
                qPrintable(slowestName));
    PrintPeakMemory();
    return count > 0 ? 0 : 1;
}

int RunCad(const QStringList &args)
{
    const QString file = Positional(args, 0);
    const QStringList size = Option(args, QStringLiteral("--size"), QStringLiteral("400x300")).split('x');
    const QSize target(size.value(0).toInt(), size.value(1).toInt());
    if (file.isEmpty() || target.width() <= 0 || target.height() <= 0 || target.width() > 10000 ||
        target.height() > 10000) {
        PrintUsage();
        return 2;
    }
    const QString png = Option(args, QStringLiteral("--png"), {});
    if (QFileInfo(file).isDir()) {
        if (!png.isEmpty())
            QDir().mkpath(png);
        return RunFolder(file, target, png);
    }
    const QString cancelAfter = Option(args, QStringLiteral("--cancel-after"), {});
    if (!cancelAfter.isEmpty()) {
        // The read on a worker, as the dialog runs it, cancelled as a newer selection would.
        std::atomic<bool> cancel{false};
        std::thread reader([&] {
            const TCadReadResult r = ReadCadFile(file, &cancel);
            std::printf("read ended: %s\n", r.Drawing ? "whole" : qPrintable(r.Error));
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(cancelAfter.toInt()));
        QElapsedTimer t;
        t.start();
        cancel = true;
        reader.join();
        std::printf("cancel_to_end=%.1f ms\n", double(t.nsecsElapsed()) / 1e6);
        PrintPeakMemory();
        return 0;
    }
    StageTimer timer;
    const TCadReadResult r = ReadCadFile(file);
    timer.Stage("read");
    if (!r.Drawing) {
        std::printf("error: %s\n", qPrintable(r.Error));
        timer.Print();
        PrintPeakMemory();
        return 1;
    }
    if (!r.Warning.isEmpty())
        std::printf("warning: %s\n", qPrintable(r.Warning));
    const TCadDrawing &d = *r.Drawing;
    const QRectF e = d.Layouts[std::size_t(std::max(0, CadDefaultLayout(d)))].Extents();
    std::printf("entities=%zu extents=%g,%g,%g,%g layouts=%zu\n", d.Entities, e.left(), e.top(), e.right(),
                e.bottom(), d.Layouts.size());
    DrawPreview(d, target, png, true);
    timer.Stage("draw");
    timer.Print();
    std::printf("cost=%llu\n", static_cast<unsigned long long>(d.Cost));
    PrintPeakMemory();
    return 0;
}

const Registration registration(
    {"cad", "cad FILE|FOLDER [--size WxH] [--png PREVIEW.png|FOLDER] [--cancel-after MS]", RunCad});

} // namespace

} // namespace tessary::bench
