/*
 * Keeps the table of tessary-bench commands, which each command file fills through a static
 * Registration before main runs. FindCommand searches the table by name and PrintUsage lists it.
 * The rest are shared helpers: a timer for consecutive stages, the process's peak resident memory,
 * and readers for option values and positional words in a command's arguments.
 */
#include "harness_common.h"

#include <sys/resource.h>

#include <cstdio>

namespace tessary::bench {

namespace {
// A function-local static, so the table exists before any Registration constructor uses it,
// whatever order the command files' statics start in.
std::vector<Command> &Table()
{
    static std::vector<Command> table;
    return table;
}
} // namespace

Registration::Registration(const Command &command)
{
    Table().push_back(command);
}

const Command *FindCommand(const std::string &name)
{
    // Linear search in registration order, so with a duplicate name the first one registered wins;
    // nullptr when nothing matches.
    for (const Command &c : Table())
        if (name == c.name)
            return &c;
    return nullptr;
}

void PrintUsage()
{
    std::fprintf(stderr, "usage:\n");
    for (const Command &c : Table())
        std::fprintf(stderr, "  tessary-bench %s\n", c.usage);
}

StageTimer::StageTimer() : start(Clock::now()), last(start) {}

double StageTimer::Stage(const char *name)
{
    const Clock::time_point now = Clock::now();
    // Measured from the previous Stage call, or from construction for the first stage.
    const double ms = std::chrono::duration<double, std::milli>(now - last).count();
    last = now;
    stages.emplace_back(name, ms);
    return ms;
}

void StageTimer::Print() const
{
    for (const auto &[name, ms] : stages)
        std::printf("stage %s %.1f ms\n", name.c_str(), ms);
    std::printf("total %.1f ms\n", TotalMs());
}

double StageTimer::TotalMs() const
{
    // Counted from construction to now, so it also covers any time after the last Stage call.
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

void PrintPeakMemory()
{
    std::printf("peak_rss %.1f MiB\n", PeakRssMiB());
}

QString Option(const QStringList &args, const QString &name, const QString &fallback)
{
    const int at = static_cast<int>(args.indexOf(name));
    // Only the first occurrence counts, and a name that is the last word gives the fallback;
    // {"--page","3"} with "--page" gives "3".
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

QString Positional(const QStringList &args, int index)
{
    int seen = 0;
    // Every word starting with "--" is taken to have a value, so a flag without one swallows the
    // next word; index 1 of {"a","--x","v","b"} gives "b", and an index past the end gives an
    // empty string.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(QLatin1String("--"))) {
            ++i; // skip the option's value
            continue;
        }
        if (seen++ == index)
            return args[i];
    }
    return {};
}

} // namespace tessary::bench
