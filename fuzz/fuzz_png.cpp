// The PNG reader: chunks, transforms, interlaced passes and alpha laid over white.
#include "fuzz_support.h"

using namespace tessary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString path = fuzz::WriteInput(QStringLiteral("input.png"), fuzz::Bytes(Data, Size));
    fuzz::CheckCodecPage(path, codec::PngInfo, codec::PngLoad);
    return 0;
}
