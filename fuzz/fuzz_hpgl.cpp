// The HPGL/2 plot reader, and the extents of what it read.
#include "fuzz_support.h"
#include "platform/cad_drawing.h"

#include <cmath>

using namespace tessary;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const TCadReadResult result = ReadHpgl(fuzz::Bytes(Data, Size));
    if (!result.Drawing)
        return 0;
    for (const TCadLayout &layout : result.Drawing->Layouts) {
        const QRectF box = layout.Extents();
        fuzz::Check(layout.IsEmpty() || (std::isfinite(box.width()) && std::isfinite(box.height())),
                    "a plot layout has no finite extents");
    }
    CadDefaultLayout(*result.Drawing);
    return 0;
}
