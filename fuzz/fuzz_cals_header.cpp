// The CALS reader: its text header, and the G4 body it hands to the TIFF decoder.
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
    const QString path = fuzz::WriteInput(QStringLiteral("input.cal"), fuzz::Bytes(Data, Size));
    codec::PageInfo info, loadedInfo;
    const L_INT infoRc = codec::CalsInfo(path, &info);
    BITMAPHANDLE bitmap{};
    if (codec::CalsLoad(path, &bitmap, &loadedInfo) == SUCCESS) {
        fuzz::Check(infoRc == SUCCESS && bitmap.Width == info.width && bitmap.Height == info.height,
                    "a loaded CALS page differs from its information");
        L_FreeBitmap(&bitmap);
    }
    return 0;
}
