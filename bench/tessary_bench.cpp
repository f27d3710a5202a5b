// tessary-bench: runs the program's own load, compare and save steps on real files and
// prints each stage's time and the peak memory. Each command lives in a harness_*.cpp
// file and adds itself to the command table.
#include "harness_common.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Document pages are rendered without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList words = QCoreApplication::arguments().mid(1);
    if (words.isEmpty()) {
        tessary::bench::PrintUsage();
        return 2;
    }
    const tessary::bench::Command *command = tessary::bench::FindCommand(words.first().toStdString());
    if (!command) {
        std::fprintf(stderr, "tessary-bench: unknown command \"%s\"\n", qPrintable(words.first()));
        tessary::bench::PrintUsage();
        return 2;
    }
    return command->run(words.mid(1));
}
