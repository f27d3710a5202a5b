/*
 * Sets up what every fuzz target shares and gives its helpers. LLVMFuzzerInitialize runs once per
 * process: it selects the offscreen Qt platform, silences Qt's messages, makes the QGuiApplication
 * and a temporary folder, then calls SetUp, which a target may replace. Folder and WriteInput
 * place inputs in that folder, and RestoreIni and SaveIni run a body inside a TKVQSaver restore or
 * save. All of them depend on that initialization having happened first. Check prints its reason
 * and aborts, and CheckCadDrawing measures and draws each layout that was read.
 */
#include "fuzz_support.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tessary::fuzz {

namespace {

// Never destroyed: at exit Qt's own globals may already be gone.
QGuiApplication *gApp = nullptr;
// Folder and WriteInput dereference this, so they work only after LLVMFuzzerInitialize.
std::unique_ptr<QTemporaryDir> gFolder;

void Quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

} // namespace tessary::fuzz

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    using namespace tessary::fuzz;
    // Set before the application is made, so no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(Quiet);
    gApp = new QGuiApplication(*argc, *argv);
    gFolder = std::make_unique<QTemporaryDir>();
    SetUp();
    return 0;
}

namespace tessary::fuzz {

// A weak, empty definition: a target that defines SetUp replaces it.
__attribute__((weak)) void SetUp() {}

QString Folder()
{
    return gFolder->path();
}

void RestoreIni(const QString &Path, const QString &Section, const std::function<void(TKVQSaver &)> &Body)
{
    TKVQSaver saver;
    saver.SetIniName(Path);
    saver.SetIniSection(Section);
    saver.Restoring = Body;
    saver.Restore();
}

void SaveIni(const QString &Path, const QString &Section, const std::function<void(TKVQSaver &)> &Body)
{
    // Removing the file first leaves only what Body writes in the output.
    QFile::remove(Path);
    TKVQSaver saver;
    saver.SetIniName(Path);
    saver.SetIniSection(Section);
    saver.Saving = Body;
    saver.Save();
}

QString WriteInput(const QString &Name, const QByteArray &Bytes)
{
    const QString path = gFolder->filePath(Name);
    QFile file(path);
    // A failed or short write aborts, so callers always get a path holding the whole input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Bytes) != Bytes.size())
        Check(false, "the input could not be written to the fuzz folder");
    return path;
}

void CheckCadDrawing(const TCadReadResult &Result)
{
    // A read without a drawing has nothing to check.
    if (!Result.Drawing)
        return;
    for (std::size_t i = 0; i < Result.Drawing->Layouts.size(); ++i) {
        const TCadLayout &layout = Result.Drawing->Layouts[i];
        const QRectF box = layout.Extents();
        // Only layouts that are not empty must have finite extents.
        Check(layout.IsEmpty() || (std::isfinite(box.width()) && std::isfinite(box.height())),
              "a layout has no finite extents");
        // The preview draws what was read: block references, texts and fills included.
        QImage preview(160, 120, QImage::Format_RGB32);
        preview.fill(Qt::white);
        QPainter painter(&preview);
        RenderCadLayout(*Result.Drawing, int(i), painter,
                        FitCadLayout(*Result.Drawing, int(i), preview.rect()));
    }
    CadDefaultLayout(*Result.Drawing);
}

void Check(bool Condition, const char *What)
{
    if (Condition)
        return;
    // Abort is what libFuzzer reports as a crash and saves the input for.
    std::fprintf(stderr, "fuzz check failed: %s\n", What);
    std::abort();
}

} // namespace tessary::fuzz
