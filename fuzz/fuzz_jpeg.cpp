// The JPEG decoder: markers, Huffman tables, baseline and progressive scans. A page loads
// only whole; what the frame header announces is checked against the file before libjpeg
// allocates for it.
#include "fuzz_support.h"

using namespace tessary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString path = fuzz::WriteInput(QStringLiteral("input.jpg"), fuzz::Bytes(Data, Size));
    fuzz::CheckCodecPage(path, codec::JpegInfo, codec::JpegLoad);
    return 0;
}
