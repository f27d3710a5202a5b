// Command-line harness; its commands are added with the units they measure.
#include <cstdio>

int main(int argc, char **argv)
{
    (void)argv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: tessary-bench load FILE [--page N]\n");
        return 2;
    }
    std::fprintf(stderr, "tessary-bench: unknown command\n");
    return 2;
}
