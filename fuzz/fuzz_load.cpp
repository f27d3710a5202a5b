// The whole load entry: format detection, every codec of our own and the depth conversions
// after them. Documents that other programs render (PDF, PostScript, WMF) stay out: their
// parsers are not ours, and the helper programs cannot even be found here.
#include "fuzz_support.h"
#include "platform/imaging/imaging.h"

#include <cstdlib>
#include <cstring>

using namespace tessary;

namespace {

bool RenderedElsewhere(const QByteArray &Head)
{
    QByteArray text = Head;
    while (text.startsWith('\x04'))
        text.remove(0, 1);
    const auto le16 = [&](int at) {
        return static_cast<quint16>(static_cast<quint8>(Head[at]) | (static_cast<quint8>(Head[at + 1]) << 8));
    };
    const bool wmf = Head.startsWith("\xD7\xCD\xC6\x9A") ||
                     (Head.size() >= 18 && (le16(0) == 1 || le16(0) == 2) && le16(2) == 9);
    return Head.left(1024).contains("%PDF-") || text.startsWith("%!") ||
           Head.startsWith("\xC5\xD0\xD3\xC6") || wmf;
}

} // namespace

void tessary::fuzz::SetUp()
{
    setenv("PATH", "/nonexistent", 1);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QByteArray bytes = fuzz::Bytes(Data, Size);
    if (RenderedElsewhere(bytes))
        return 0;
    const QString path = fuzz::WriteInput(QStringLiteral("input"), bytes);
    const std::u16string name = path.toStdU16String();
    // The first two pages: a later page of a file may differ from the first in every way.
    for (const L_INT page : {1, 2}) {
        LOADFILEOPTION options{};
        L_GetDefaultLoadFileOption(&options, sizeof options);
        options.PageNumber = page;
        FILEINFO info{};
        const L_INT infoRc = L_FileInfo(name.c_str(), &info, sizeof info, FILEINFO_TOTALPAGES, &options);
        // The depths the program asks for: the page's own, and 8 bits for a comparison.
        for (const L_INT bits : {0, 8}) {
            BITMAPHANDLE bitmap{};
            FILEINFO loaded{};
            if (L_LoadBitmap(name.c_str(), &bitmap, sizeof bitmap, bits, ORDER_BGR, &options, &loaded) !=
                SUCCESS) {
                fuzz::Check(!BitmapAllocated(bitmap), "a refused load left a bitmap");
                continue;
            }
            fuzz::Check(infoRc == SUCCESS && bitmap.Width == info.Width && bitmap.Height == info.Height,
                        "a loaded page differs from its file information");
            fuzz::Check(bits != 0 || bitmap.BitsPerPixel == info.BitsPerPixel,
                        "a page loaded at its own depth differs from the depth its information gives");
            fuzz::Check(static_cast<std::int64_t>(bitmap.Width) * bitmap.Height <= kMaxPagePixels,
                        "a page beyond the cap was made");
            L_FreeBitmap(&bitmap);
        }
    }
    return 0;
}
