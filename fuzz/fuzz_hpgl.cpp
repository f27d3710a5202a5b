// The HPGL/2 plot reader, and the extents of what it read.
#include "fuzz_support.h"

using namespace tessary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    fuzz::CheckCadDrawing(ReadHpgl(fuzz::Bytes(Data, Size)));
    return 0;
}
