// Command-line harness; its commands are added with the units they measure.
#include <cstdio>
#include <cstring>

namespace tessary::bench {
int CompareCommand(int argc, char **argv);
}

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "compare") == 0)
        return tessary::bench::CompareCommand(argc - 2, argv + 2);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tessary-bench compare ORIGINAL REVISED OUTPUT [options]\n");
        return 2;
    }
    std::fprintf(stderr, "tessary-bench: unknown command\n");
    return 2;
}
