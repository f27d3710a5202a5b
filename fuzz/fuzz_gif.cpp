// The GIF decoder: header, colour tables, extensions and the LZW data of the first image.
#include "fuzz_support.h"

using namespace tessary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString path = fuzz::WriteInput(QStringLiteral("input.gif"), fuzz::Bytes(Data, Size));
    fuzz::CheckCodecPage(path, codec::GifInfo, codec::GifLoad);
    return 0;
}
