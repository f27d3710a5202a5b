// The TIFF reader: directories, strips and tiles, each of its roads (indexed, RGB, bilevel
// straight to grey, libtiff's RGBA reader in bands), the first page and the second.
#include "fuzz_support.h"

using namespace tessary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString path = fuzz::WriteInput(QStringLiteral("input.tif"), fuzz::Bytes(Data, Size));
    for (const L_INT page : {1, 2})
        for (const L_INT bits : {0, 8})
            fuzz::CheckCodecPage(
                path,
                [page](const QString &p, codec::PageInfo *info) { return codec::TiffInfo(p, page, info); },
                [page, bits](const QString &p, BITMAPHANDLE *b, codec::PageInfo *info) {
                    return codec::TiffLoad(p, page, bits, b, info);
                });
    return 0;
}
