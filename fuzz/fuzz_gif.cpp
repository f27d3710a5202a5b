// The GIF decoder: header, colour tables, extensions and the LZW data of the first image.
#include "fuzz_support.h"
#include "platform/imaging_codec.h"

using namespace tessary;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString path = fuzz::WriteInput(QStringLiteral("input.gif"), fuzz::Bytes(Data, Size));
    codec::PageInfo info, loadedInfo;
    const L_INT infoRc = codec::GifInfo(path, &info);
    BITMAPHANDLE bitmap{};
    if (codec::GifLoad(path, &bitmap, &loadedInfo) == SUCCESS) {
        fuzz::Check(infoRc == SUCCESS && bitmap.Width == info.width && bitmap.Height == info.height,
                    "a loaded GIF page differs from its information");
        L_FreeBitmap(&bitmap);
    }
    return 0;
}
