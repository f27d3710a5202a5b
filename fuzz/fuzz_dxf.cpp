// DXF reading through dxflib and our own handling of its entities, block inserts included.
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
    const QString path = fuzz::WriteInput(QStringLiteral("input.dxf"), fuzz::Bytes(Data, Size));
    const TCadReadResult result = ReadDxfFile(path);
    if (!result.Drawing)
        return 0;
    for (const TCadLayout &layout : result.Drawing->Layouts) {
        const QRectF box = layout.Extents();
        fuzz::Check(layout.IsEmpty() || (std::isfinite(box.width()) && std::isfinite(box.height())),
                    "a DXF layout has no finite extents");
    }
    CadDefaultLayout(*result.Drawing);
    return 0;
}
