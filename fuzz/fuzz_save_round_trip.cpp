// Saving: a small bitmap made from the input (size, depth, palette, resolution and pixels)
// is written as PNG, TIFF or PDF, read back, and must come back pixel for pixel, with its
// resolution.
#include "fuzz_support.h"
#include "platform/imaging/imaging.h"

#include <cstring>
#include <vector>

using namespace tessary;

namespace {

// Resolutions a PDF page is rendered back at one pixel per pixel.
constexpr L_INT kPdfResolutions[] = {72, 96, 100, 150, 200, 300, 400, 600};
constexpr L_INT kDepths[] = {1, 4, 8, 24};
constexpr L_INT kFormats[] = {FILE_PNG, FILE_TIF, FILE_PDF};
// The first six bytes drive the bitmap: width, height, depth, resolution, format, and the
// resolution's high byte. Pixel and palette bytes come from those after them.
constexpr std::size_t kHead = 6;

struct Input {
    const std::uint8_t *data;
    std::size_t size, at = kHead;
    // Cycles through the bytes after the head, e.g. with eight bytes it yields bytes 6, 7, 6, 7
    // and so on. With no bytes past the head it always yields 0x5A.
    std::uint8_t Next() { return size > kHead ? data[kHead + (at++ - kHead) % (size - kHead)] : 0x5A; }
};

bool MakeBitmap(const std::uint8_t *Data, std::size_t Size, L_INT format, BITMAPHANDLE *b)
{
    // Width and height run from 1 to 64.
    const L_INT width = 1 + Data[0] % 64, height = 1 + Data[1] % 64, bits = kDepths[Data[2] % 4];
    if (L_CreateBitmap(b, sizeof(BITMAPHANDLE), width, height, bits) != SUCCESS)
        return false;
    // Outside PDF the resolution runs from 1 to 9600, e.g. Data[3]=0x10 and Data[5]=0x01 give 272
    // + 1 = 273.
    const L_INT dpi = format == FILE_PDF ? kPdfResolutions[Data[3] % 8] : 1 + (Data[3] | Data[5] << 8) % 9600;
    b->XResolution = b->YResolution = dpi;
    Input in{Data, Size};
    if (bits <= 8) {
        // The palette is always full, 2^bits entries of three input bytes each.
        b->nColors = 1u << bits;
        for (L_UINT i = 0; i < b->nColors; ++i)
            b->pPalette[i] = RGBQUAD{in.Next(), in.Next(), in.Next(), 0};
    }
    for (L_INT y = 0; y < height; ++y)
        for (L_INT x = 0; x < b->BytesPerLine; ++x)
            L_BitmapRow(b, y)[x] = in.Next();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    if (Size < kHead)
        return 0;
    const L_INT format = kFormats[Data[4] % 3];
    BITMAPHANDLE source{};
    if (!MakeBitmap(Data, Size, format, &source))
        return 0;
    const QString path = fuzz::Folder() + QStringLiteral("/saved");
    const std::u16string name = path.toStdU16String();
    // The file is saved and loaded at 24 bits whatever the source depth, so the rows are compared
    // as RGB.
    fuzz::Check(L_SaveFile(name.c_str(), &source, format, 24, 0, 0, nullptr) == SUCCESS,
                "a small bitmap could not be saved");
    LOADFILEOPTION options{};
    L_GetDefaultLoadFileOption(&options, sizeof options);
    // Loading at the source's resolution is what makes a PDF page come back at one pixel per
    // source pixel.
    options.XResolution = options.YResolution = source.XResolution;
    BITMAPHANDLE back{};
    fuzz::Check(L_LoadBitmap(name.c_str(), &back, sizeof back, 24, ORDER_BGR, &options, nullptr) == SUCCESS,
                "a saved bitmap could not be read back");
    fuzz::Check(back.Width == source.Width && back.Height == source.Height, "the size changed");
    fuzz::Check(back.XResolution == source.XResolution && back.YResolution == source.YResolution,
                "the resolution changed");
    std::vector<std::uint8_t> want(static_cast<std::size_t>(source.Width) * 3 + 1),
        got(static_cast<std::size_t>(source.Width) * 3 + 1);
    for (L_INT y = 0; y < source.Height; ++y) {
        codec::RowToRGB(source, y, want.data());
        codec::RowToRGB(back, y, got.data());
        // Only width × 3 bytes are compared.
        fuzz::Check(std::memcmp(want.data(), got.data(), static_cast<std::size_t>(source.Width) * 3) == 0,
                    "a pixel changed");
    }
    L_FreeBitmap(&back);
    L_FreeBitmap(&source);
    return 0;
}
