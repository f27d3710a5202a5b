// Shared helpers of the benchmark suites live here.
namespace tessary::bench {
int supportAnchor = 0;
}
