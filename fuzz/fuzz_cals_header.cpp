// The CALS reader: its text header, and the G4 body it hands to the TIFF decoder.
#include "fuzz_support.h"

using namespace tessary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString path = fuzz::WriteInput(QStringLiteral("input.cal"), fuzz::Bytes(Data, Size));
    fuzz::CheckCodecPage(path, codec::CalsInfo, codec::CalsLoad);
    return 0;
}
