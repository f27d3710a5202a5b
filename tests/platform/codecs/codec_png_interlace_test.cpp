// Interlaced PNGs load to exactly the pixels of their non-interlaced twins.
#include "tests/support/file_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <vector>

using namespace tessary;
using namespace fixtures;

namespace {

// One case of the test: the PNG colour type and bit depth to write, whether a palette also gets a
// tRNS chunk, and the name printed with each failure.
struct PngKind {
    const char *name;
    int colourType, depth;
    bool transparentPalette;
};

// Samples per pixel for a colour type; palette and grey both fall to the default of 1, since a
// palette pixel is one index.
int Channels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    default:
        return 1;
    }
}

// Every sample varies with both coordinates (alpha too), so a row that keeps bytes of another
// row or of another pass shows.
void WritePng(const QString &path, const PngKind &kind, int w, int h, bool interlaced)
{
    std::FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // If libpng hits a write error, it jumps back here with a nonzero value, so the assertion
    // fails and the helper returns.
    ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), kind.depth,
                 kind.colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Sixteen entries with alpha i * 17, which runs from 0 for entry 0 to 255 for entry 15, so the
    // palette case covers fully transparent through opaque.
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(16);
        std::vector<png_byte> alpha(16);
        for (int i = 0; i < 16; ++i) {
            palette[static_cast<std::size_t>(i)] = {png_byte(i * 16), png_byte(255 - i * 9), png_byte(i * 5)};
            alpha[static_cast<std::size_t>(i)] = png_byte(i * 17);
        }
        png_set_PLTE(png, info, palette.data(), 16);
        if (kind.transparentPalette)
            png_set_tRNS(png, info, alpha.data(), 16, nullptr);
    }
    png_write_info(png, info);
    // Only depth 16 takes two bytes a sample. For example, RGBA 16-bit at width 37 gives 37 * 4 *
    // 2 = 296 bytes a row.
    const int channels = Channels(kind.colourType), bytesPerSample = kind.depth == 16 ? 2 : 1;
    const std::size_t rowBytes =
        static_cast<std::size_t>(w) * static_cast<std::size_t>(channels * bytesPerSample);
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(h), std::vector<png_byte>(rowBytes + 1));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < h; ++y) {
        png_byte *row = rows[static_cast<std::size_t>(y)].data();
        for (std::size_t i = 0; i < rowBytes; ++i)
            row[i] = png_byte((static_cast<int>(i) * 37 + y * 71 + static_cast<int>(i * i) % 13) % 256);
        // Palette bytes are masked to 0..15 so every index stays inside the sixteen-entry palette.
        if (kind.colourType == PNG_COLOR_TYPE_PALETTE)
            for (std::size_t i = 0; i < rowBytes; ++i)
                row[i] &= 0x0F;
        pointers.push_back(row);
    }
    // When the header asks for Adam7, png_write_image writes the seven passes from these full rows
    // itself.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Each kind is written plain and interlaced, both are loaded, and their pixels must match. Neither
// 9, 37 nor 23 is a multiple of Adam7's 8-pixel block, so the last blocks are partial.
TEST(CodecPng, InterlacedImagesLoadLikeTheirPlainTwins)
{
    const PngKind kinds[] = {
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
        {"grey + alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"palette + tRNS", PNG_COLOR_TYPE_PALETTE, 8, true},
        {"RGBA 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
        {"grey + alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
        {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, false},
        {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, false},
        {"RGB", PNG_COLOR_TYPE_RGB, 8, false},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false},
    };
    QTemporaryDir dir;
    for (const PngKind &kind : kinds)
        for (const auto &[w, h] : {std::pair{9, 9}, std::pair{37, 23}}) {
            // The same two names are reused and overwritten on every round.
            const QString plain = dir.filePath("plain.png"), interlaced = dir.filePath("interlaced.png");
            WritePng(plain, kind, w, h, false);
            WritePng(interlaced, kind, w, h, true);
            BITMAPHANDLE a{}, b{};
            ASSERT_EQ(Load(plain, 0, &a), SUCCESS) << kind.name;
            ASSERT_EQ(Load(interlaced, 0, &b), SUCCESS) << kind.name;
            // Pixels are compared only once both loads agree on bits per pixel.
            ASSERT_EQ(a.BitsPerPixel, b.BitsPerPixel) << kind.name;
            EXPECT_EQ(DifferingPixels(a, b), 0) << kind.name << " " << w << " x " << h;
            L_FreeBitmap(&a);
            L_FreeBitmap(&b);
        }
}

} // namespace
