// DXF reading by our own reader: its entities, block references included,
// and the extents of what it read.
#include "fuzz_support.h"

using namespace tessary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    fuzz::CheckCadDrawing(
        ReadDxfFile(fuzz::WriteInput(QStringLiteral("input.dxf"), fuzz::Bytes(Data, Size))));
    return 0;
}
