/*
 * Tests the colour operations: grey conversion, reduction to a palette, colour counting, palette
 * writes and view perspective. Bitmaps come from MakeIndexed and MakeDirect and are held by Owned.
 * Colors lists each pixel's colour, so a test can compare what a bitmap shows before and after an
 * operation, whatever its depth or palette. The thread test sets the layer's worker count around
 * each call and puts the previous count back.
 */
#include "ops_fixtures.h"

#include <cstring>
#include <functional>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

// The program's eight-bit rule: grey bitmaps through the grey conversion, all others
// through the colour reduction.
L_INT EightBitRule(BITMAPHANDLE *b)
{
    // Grey bitmaps keep their levels through the grey conversion. All others are reduced in place
    // with the fixed-palette flag, the source and the target being the same record.
    if (L_IsGrayScaleBitmap(b))
        return L_GrayScaleBitmap(b, 8);
    return L_ColorResBitmap(b, b, sizeof(*b), 8, CRF_FIXEDPALETTE, nullptr, nullptr, 0, nullptr, nullptr);
}

// True only if every one of the 256 entries i is (i, i, i), the palette the grey conversion must
// leave.
bool IdentityGrey(const BITMAPHANDLE &b)
{
    for (int i = 0; i < 256; ++i)
        if (b.pPalette[i].rgbRed != i || b.pPalette[i].rgbGreen != i || b.pPalette[i].rgbBlue != i)
            return false;
    return true;
}

} // namespace

// Every kind of page must come out at 8 bits showing exactly the colours it showed before. The
// grey test must agree with the flag, and grey pages must end on the identity ramp.
TEST(OpsColor, EightBitRuleKeepsEveryColour)
{
    const COLORREF red = Rgb(200, 10, 10), blue = Rgb(0, 0, 255), white = Rgb(255, 255, 255);
    const struct {
        const char *name;
        std::function<BITMAPHANDLE()> make;
        bool grey;
    } cases[] = {
        {"1-bit black on white",
         [] {
             // Palette order matters: index 0 is white and index 1 black, and the predicate's true
             // or false picks index 1 or 0.
             return MakeIndexed(19, 5, 1, {Rgb(255, 255, 255), 0},
                                [](int y, int x) { return (x + y) % 3 == 0; });
         },
         true},
        {"1-bit inverted palette",
         [] {
             // The inverted palette, 0 black and 1 white, must still count as grey.
             return MakeIndexed(9, 3, 1, {0, Rgb(255, 255, 255)}, [](int y, int x) { return x == y; });
         },
         true},
        {"4-bit grey",
         [] {
             // Only three of the sixteen entries are given, greys 0, 17 and 34, and the pixels use
             // those three.
             return MakeIndexed(7, 3, 4, {0, Rgb(17, 17, 17), Rgb(34, 34, 34)},
                                [](int y, int x) { return (x + y) % 3; });
         },
         true},
        {"4-bit colour",
         [&] {
             return MakeIndexed(7, 3, 4, {white, red, blue}, [](int y, int x) { return (x * y) % 3; });
         },
         false},
        {"grey 8",
         [] {
             return MakeIndexed(6, 4, 8, {Rgb(255, 255, 255), Rgb(9, 9, 9), Rgb(128, 128, 128)},
                                [](int y, int x) { return (x + 2 * y) % 3; });
         },
         true},
        {"colour 8",
         [&] {
             return MakeIndexed(6, 4, 8, {white, red, blue, Rgb(1, 2, 3)},
                                [](int y, int x) { return (x + y) % 4; });
         },
         false},
        {"8-bit with an unused colour entry",
         [&] {
             // Entry 1 is red, but the pixels use only indices 0 and 2, so the page counts as
             // grey: only colours in use decide.
             return MakeIndexed(6, 4, 8, {white, red, Rgb(0, 0, 0)},
                                [](int y, int x) { return (x + y) % 2 ? 2 : 0; });
         },
         true},
        {"24-bit grey",
         [] {
             // v = 40x + y peaks at 163 for x = 4 and y = 3, which fits a byte.
             return MakeDirect(5, 4, 24, [](int y, int x) {
                 const int v = 40 * x + y;
                 return Rgb(v, v, v);
             });
         },
         true},
        {"24-bit colour",
         [&] { return MakeDirect(5, 4, 24, [&](int y, int x) { return (x + y) % 2 ? red : Rgb(x, y, 7); }); },
         false},
        {"32-bit colour",
         [&] { return MakeDirect(5, 4, 32, [&](int y, int x) { return x == y ? blue : white; }); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Owned b(c.make());
        // The colours are taken first, because the rule replaces the bitmap in place.
        const auto before = Colors(b.b);
        EXPECT_EQ(L_IsGrayScaleBitmap(b.get()) != 0, c.grey);
        ASSERT_EQ(EightBitRule(b.get()), SUCCESS);
        EXPECT_EQ(b->BitsPerPixel, 8);
        EXPECT_EQ(b->Width, b.b.Width);
        EXPECT_EQ(Colors(b.b), before);
        if (c.grey) {
            EXPECT_TRUE(IdentityGrey(b.b));
        }
    }
}

TEST(OpsColor, GreyConversionOfColoursUsesLuminance)
{
    // Pure red, green and blue must become 77, 149 and 29. The three levels sum to 255, so pure
    // white maps to 255.
    Owned b(MakeDirect(3, 1, 24, [](int, int x) {
        return x == 0 ? Rgb(255, 0, 0) : x == 1 ? Rgb(0, 255, 0) : Rgb(0, 0, 255);
    }));
    ASSERT_EQ(L_GrayScaleBitmap(b.get(), 8), SUCCESS);
    const std::uint8_t *row = L_BitmapRow(b.get(), 0);
    EXPECT_EQ(row[0], 77);
    EXPECT_EQ(row[1], 149);
    EXPECT_EQ(row[2], 29);
    // Asking the grey conversion for 4 bits is refused with the depth code.
    EXPECT_EQ(L_GrayScaleBitmap(b.get(), 4), ERROR_BITS_PER_PIXEL);
    BITMAPHANDLE none{};
    EXPECT_EQ(L_GrayScaleBitmap(&none, 8), ERROR_NO_BITMAP);
}

// Widths around byte and 64-bit edges: 1, 7 and 63 end inside a byte, 8 and 64 end on one, and 9
// and 65 run one pixel past. The last, partial byte of each 1-bit row must expand like the rest.
TEST(OpsColor, OneBitExpansionCoversRaggedRowEnds)
{
    for (int w : {1, 7, 8, 9, 63, 64, 65}) {
        Owned b(
            MakeIndexed(w, 2, 1, {Rgb(255, 255, 255), 0}, [](int y, int x) { return (x * 7 + y) % 5 == 0; }));
        const auto before = Colors(b.b);
        ASSERT_EQ(L_GrayScaleBitmap(b.get(), 8), SUCCESS);
        EXPECT_EQ(Colors(b.b), before) << w;
    }
}

// Two reductions of equal 64 x 64 pictures must agree byte for byte. Each distinct source colour
// must map to one index whose palette colour is within 40 of it in every channel.
TEST(OpsColor, ReductionOfManyColoursIsDeterministic)
{
    auto make = [] {
        return MakeDirect(64, 64, 24, [](int y, int x) { return Rgb(x * 4, y * 4, (x * y) & 255); });
    };
    Owned a(make()), b(make());
    Owned source(make());
    // The colours come from a third, untouched copy, because a and b are reduced in place.
    const auto colours = Colors(source.b);
    ASSERT_EQ(L_ColorResBitmap(a.get(), a.get(), sizeof(BITMAPHANDLE), 8, CRF_FIXEDPALETTE, nullptr, nullptr,
                               0, nullptr, nullptr),
              SUCCESS);
    ASSERT_EQ(L_ColorResBitmap(b.get(), b.get(), sizeof(BITMAPHANDLE), 8, CRF_FIXEDPALETTE, nullptr, nullptr,
                               0, nullptr, nullptr),
              SUCCESS);
    EXPECT_LE(a->nColors, 256u);
    // Equal inputs give equal indices and palettes.
    for (int y = 0; y < 64; ++y)
        ASSERT_EQ(std::memcmp(L_BitmapRow(a.get(), y), L_BitmapRow(b.get(), y), 64), 0);
    EXPECT_EQ(std::memcmp(a->pPalette, b->pPalette, 256 * sizeof(RGBQUAD)), 0);
    // Equal colours share one index, and each pixel stays near its colour.
    std::map<COLORREF, int> indexOf;
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const COLORREF c = colours[static_cast<std::size_t>(y * 64 + x)];
            const int index = L_BitmapRow(a.get(), y)[x];
            // emplace keeps the first index seen for a colour, so every later pixel of that colour
            // must find the same index.
            const auto [it, inserted] = indexOf.emplace(c, index);
            EXPECT_EQ(it->second, index);
            const COLORREF got = L_GetPixelColor(a.get(), y, x);
            // The worst error is taken per channel over the red, green and blue bytes of the
            // COLORREF.
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(static_cast<int>((got >> shift) & 255) -
                                                 static_cast<int>((c >> shift) & 255)));
        }
    EXPECT_LE(worst, 40);
}

// The reduction of a many-coloured picture counts on the layer's workers and maps each pixel
// through one table: B, G, R rows and B, G, R, pad rows, on one worker or four, come out alike.
TEST(OpsColorThreads, ManyColoursReduceAlikeAtEveryDepthAndThreadCount)
{
    // Odd width (rows end in padding), more rows than the workers' slices split evenly.
    auto make = [](int bits) {
        return MakeDirect(301, 517, bits,
                          [](int y, int x) { return Rgb((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255); });
    };
    // The reference is reduced on one worker. Every depth and worker count after it must match its
    // palette entry for entry and its indices pixel for pixel.
    Owned reference(make(24));
    const L_INT previous = L_SetWorkerThreads(1);
    ASSERT_EQ(L_ColorResBitmap(reference.get(), reference.get(), sizeof(BITMAPHANDLE), 8, CRF_FIXEDPALETTE,
                               nullptr, nullptr, 0, nullptr, nullptr),
              SUCCESS);
    L_SetWorkerThreads(previous);
    ASSERT_GT(reference->nColors, 200u); // the median cut, not the exact palette
    for (const int bits : {24, 32})
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << threads << " threads");
            Owned b(make(bits));
            L_SetWorkerThreads(threads);
            const L_INT rc = L_ColorResBitmap(b.get(), b.get(), sizeof(BITMAPHANDLE), 8, CRF_FIXEDPALETTE,
                                              nullptr, nullptr, 0, nullptr, nullptr);
            L_SetWorkerThreads(previous);
            ASSERT_EQ(rc, SUCCESS);
            ASSERT_EQ(b->nColors, reference->nColors);
            EXPECT_EQ(std::memcmp(b->pPalette, reference->pPalette, 256 * sizeof(RGBQUAD)), 0);
            // Only the 301 index bytes of each row are compared, so the padding is left out.
            for (int y = 0; y < b->Height; ++y)
                ASSERT_EQ(std::memcmp(L_BitmapRow(b.get(), y), L_BitmapRow(reference.get(), y), 301), 0) << y;
        }
}

// Reduction to 7 bits leaves at most 128 colours, and the count must equal nColors. Reducing again
// to 8 bits with the other flag value must keep those colours exactly.
TEST(OpsColor, SevenBitsLeaveRoomAndEightBitsKeepThemExactly)
{
    Owned b(MakeDirect(50, 50, 24, [](int y, int x) { return Rgb(x * 5, y * 5, 100); }));
    ASSERT_EQ(L_ColorResBitmap(b.get(), b.get(), sizeof(BITMAPHANDLE), 7, 0x00010002, nullptr, nullptr, 0,
                               nullptr, nullptr),
              SUCCESS);
    L_UINT count = 0;
    ASSERT_EQ(L_GetBitmapColorCount(b.get(), &count, 0), SUCCESS);
    EXPECT_LE(count, 128u);
    EXPECT_EQ(b->nColors, count);
    const auto reduced = Colors(b.b);
    ASSERT_EQ(L_ColorResBitmap(b.get(), b.get(), sizeof(BITMAPHANDLE), 8, 0x00010001, nullptr, nullptr, 0,
                               nullptr, nullptr),
              SUCCESS);
    EXPECT_EQ(Colors(b.b), reduced);
    // The palette holds exactly the distinct colours, ascending, then two free entries.
    ASSERT_EQ(L_GetBitmapColorCount(b.get(), &count, 0), SUCCESS);
    EXPECT_EQ(b->nColors, count);
    const RGBQUAD marks[2] = {{0, 0, 255, 0}, {0, 128, 0, 0}};
    // Writing two colours at index count fills the first two free entries and raises nColors by 2.
    // No pixel uses them, so the picture stays the same.
    ASSERT_EQ(L_PutBitmapColors(b.get(), static_cast<L_INT>(count), 2, marks), SUCCESS);
    EXPECT_EQ(b->nColors, count + 2);
    EXPECT_EQ(Colors(b.b), reduced);
}

// Raising to 24 bits into another record makes dst a separate 24-bit page of the same colours and
// leaves src at 8 bits. A bad record size, an empty source and 2 bits are then each refused with
// their own code.
TEST(OpsColor, ColourResolutionToAnotherRecordLeavesTheSource)
{
    Owned src(
        MakeIndexed(4, 4, 8, {Rgb(255, 255, 255), Rgb(255, 0, 0)}, [](int y, int x) { return x == y; }));
    Owned dst;
    ASSERT_EQ(L_ColorResBitmap(src.get(), dst.get(), sizeof(BITMAPHANDLE), 24, 0, nullptr, nullptr, 0,
                               nullptr, nullptr),
              SUCCESS);
    EXPECT_EQ(dst->BitsPerPixel, 24);
    EXPECT_EQ(src->BitsPerPixel, 8);
    EXPECT_EQ(Colors(dst.b), Colors(src.b));
    EXPECT_EQ(L_ColorResBitmap(src.get(), dst.get(), 100, 24, 0, nullptr, nullptr, 0, nullptr, nullptr),
              ERROR_STRUCT_SIZE);
    BITMAPHANDLE none{};
    EXPECT_EQ(L_ColorResBitmap(&none, &none, sizeof(none), 8, 0, nullptr, nullptr, 0, nullptr, nullptr),
              ERROR_NO_BITMAP);
    EXPECT_EQ(L_ColorResBitmap(src.get(), src.get(), sizeof(BITMAPHANDLE), 2, 0, nullptr, nullptr, 0, nullptr,
                               nullptr),
              ERROR_BITS_PER_PIXEL);
}

// Every conversion, grey or colour resolution, done in place, must keep the resolution and the
// view perspective that sit beside the pixels in the record.
TEST(OpsColor, ConversionsKeepResolutionAndViewPerspective)
{
    const auto resolve = [](int bits) {
        return [bits](BITMAPHANDLE *b) {
            return L_ColorResBitmap(b, b, sizeof(*b), bits, 0, nullptr, nullptr, 0, nullptr, nullptr);
        };
    };
    const auto palette = [] {
        return MakeIndexed(6, 5, 8, {Rgb(255, 255, 255), Rgb(255, 0, 0)},
                           [](int y, int x) { return x == y; });
    };
    const auto direct = [] {
        return MakeDirect(6, 5, 24, [](int x, int y) { return Rgb(x * 40, y * 50, 7); });
    };
    const struct {
        const char *name;
        std::function<BITMAPHANDLE()> make;
        std::function<L_INT(BITMAPHANDLE *)> op;
    } cases[] = {
        {"grey", palette, [](BITMAPHANDLE *b) { return L_GrayScaleBitmap(b, 8); }},
        {"palette to 8", palette, resolve(8)},
        {"direct to 8", direct, resolve(8)},
        {"to 24", palette, resolve(24)},
        {"to 32", direct, resolve(32)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Owned b(c.make());
        b->XResolution = 150;
        b->YResolution = 300;
        b->ViewPerspective = BOTTOM_LEFT;
        ASSERT_EQ(c.op(b.get()), SUCCESS);
        EXPECT_EQ(b->XResolution, 150);
        EXPECT_EQ(b->YResolution, 300);
        EXPECT_EQ(b->ViewPerspective, BOTTOM_LEFT);
    }
}

TEST(OpsColor, ColourCountCountsDistinctColoursInUse)
{
    // Two palette entries of one colour and an unused entry: two colours.
    Owned pal(MakeIndexed(4, 1, 8, {Rgb(1, 1, 1), Rgb(9, 9, 9), Rgb(1, 1, 1), Rgb(5, 5, 5)},
                          [](int, int x) { return x % 3; }));
    L_UINT count = 0;
    ASSERT_EQ(L_GetBitmapColorCount(pal.get(), &count, 0), SUCCESS);
    EXPECT_EQ(count, 2u);
    // Red is x & 255 and blue x >> 8 across 300 columns, with green the row. Every one of the 2 x
    // 300 pixels is therefore distinct, giving 600.
    Owned direct(MakeDirect(300, 2, 24, [](int y, int x) { return Rgb(x & 255, y, x >> 8); }));
    ASSERT_EQ(L_GetBitmapColorCount(direct.get(), &count, 0), SUCCESS);
    EXPECT_EQ(count, 600u);
    BITMAPHANDLE none{};
    EXPECT_EQ(L_GetBitmapColorCount(&none, &count, 0), ERROR_NO_BITMAP);
}

// A write must end inside 256 entries. Two at 255 would reach entry 256, and -1 is before the
// start. Two at 254 fill entries 254 and 255 and raise nColors to 256.
TEST(OpsColor, PaletteWritesStayInsideThePalette)
{
    Owned b(MakeIndexed(2, 2, 8, {0, Rgb(255, 255, 255)}, [](int, int x) { return x; }));
    const RGBQUAD two[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    EXPECT_EQ(L_PutBitmapColors(b.get(), 255, 2, two), ERROR_INV_PARAMETER);
    EXPECT_EQ(L_PutBitmapColors(b.get(), -1, 2, two), ERROR_INV_PARAMETER);
    ASSERT_EQ(L_PutBitmapColors(b.get(), 254, 2, two), SUCCESS);
    EXPECT_EQ(b->pPalette[255].rgbRed, 6);
    EXPECT_EQ(b->nColors, 256u);
    Owned direct(MakeDirect(2, 2, 24, [](int, int) { return 0; }));
    // A direct-colour bitmap has no palette to write, so the depth code comes back.
    EXPECT_EQ(L_PutBitmapColors(direct.get(), 0, 2, two), ERROR_BITS_PER_PIXEL);
}

// Changing the perspective only records it: the colours read through Colors stay the same, and the
// value 7 is refused. Into another record, the result gets pixels of its own.
TEST(OpsColor, ViewPerspectiveIsRecordedAndTheImageKept)
{
    Owned b(MakeIndexed(3, 2, 8, {0, Rgb(255, 255, 255)}, [](int y, int x) { return x == 0 && y == 0; }));
    const auto before = Colors(b.b);
    ASSERT_EQ(L_ChangeBitmapViewPerspective(b.get(), b.get(), sizeof(BITMAPHANDLE), BOTTOM_LEFT), SUCCESS);
    EXPECT_EQ(b->ViewPerspective, BOTTOM_LEFT);
    EXPECT_EQ(Colors(b.b), before);
    EXPECT_EQ(L_ChangeBitmapViewPerspective(b.get(), b.get(), sizeof(BITMAPHANDLE), 7), ERROR_INV_PARAMETER);
    Owned copy;
    ASSERT_EQ(L_ChangeBitmapViewPerspective(copy.get(), b.get(), sizeof(BITMAPHANDLE), TOP_LEFT), SUCCESS);
    EXPECT_EQ(copy->ViewPerspective, TOP_LEFT);
    EXPECT_NE(copy->pData, b->pData);
}
