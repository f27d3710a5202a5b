// Shared parts of tessary-bench: the command table, a stage timer and the peak memory.
#pragma once

#include <QStringList>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace tessary::bench {

// A command of tessary-bench; args are the words after the command's name.
struct Command {
    const char *name;
    const char *usage;
    int (*run)(const QStringList &args);
};

// Adds a command to the table; one static Registration per command file.
struct Registration {
    explicit Registration(const Command &command);
};

const Command *FindCommand(const std::string &name);
void PrintUsage();

// Times consecutive stages; Print writes them as "stage NAME MS ms" lines.
class StageTimer
{
public:
    StageTimer();
    // Ends the current stage, keeps its time and starts the next one.
    double Stage(const char *name);
    void Print() const;
    double TotalMs() const;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start;
    Clock::time_point last;
    std::vector<std::pair<std::string, double>> stages;
};

// The process's peak resident memory so far, in MiB (getrusage).
double PeakRssMiB();
void PrintPeakMemory();

// Value of "--name VALUE" in args, or fallback.
QString Option(const QStringList &args, const QString &name, const QString &fallback);
// The first word that is neither an option nor an option's value.
QString Positional(const QStringList &args, int index);

} // namespace tessary::bench
