// The BMP reader: our own header reading and true-colour rows, the measure of the pixel data
// (uncompressed sizes, run-length codes up to the end of the bitmap), then Qt's reader.
#include "fuzz_support.h"

using namespace tessary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString path = fuzz::WriteInput(QStringLiteral("input.bmp"), fuzz::Bytes(Data, Size));
    fuzz::CheckCodecPage(
        path, [](const QString &p, codec::PageInfo *info) { return codec::QtImageInfo(p, FILE_BMP, info); },
        [](const QString &p, BITMAPHANDLE *b, codec::PageInfo *info) {
            return codec::QtImageLoad(p, FILE_BMP, b, info);
        });
    return 0;
}
