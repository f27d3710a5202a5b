// Drawing files made by the tests themselves: TIFF (G4 and other layouts), CALS, GIF.
#pragma once

#include "platform/imaging/imaging.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

using Ink = std::function<bool(int x, int y)>; // true where the page is black

std::u16string U16(const QString &s);

struct G4Page {
    int width, height;
    float xres, yres;
    Ink ink;
};
void WriteG4Tiff(const QString &path, const std::vector<G4Page> &pages);
// The G4-compressed body of one page, as a CALS file carries it.
QByteArray G4Body(int width, int height, const Ink &ink);
void WriteCals(const QString &path, int width, int height, int dpi, const Ink &ink);

// A TIFF of one page whose rows are given as bytes in the file's own layout.
struct TiffLayout {
    int width, height;
    int bitsPerSample, samplesPerPixel, photometric, compression;
    bool tiled = false;
    std::vector<std::uint16_t> colourMap; // 3 * 2^bits entries for palette images
};
void WriteTiff(const QString &path, const TiffLayout &layout,
               const std::function<void(int y, std::uint8_t *row)> &fillRow);
// A TIFF of several pages, each of its own layout; fillRow is told the page (from 1).
void WriteTiffPages(const QString &path, const std::vector<TiffLayout> &pages,
                    const std::function<void(int page, int y, std::uint8_t *row)> &fillRow);

// Three pages of different sizes, depths and compressions, as scanners and tiffcp mix them:
// a bilevel G4 page first, then an 8-bit grey page and a 24-bit colour page compressed as
// given (libtiff's COMPRESSION_ codes; LZW and Deflate unless given). MixedTiffColour gives
// page p's (from 1) colour at (x, y) as 0xBBGGRR; the colour page has few enough colours to
// survive a reduction to 8 bits.
struct MixedTiffPage {
    int width, height, bits;
};
const std::vector<MixedTiffPage> &MixedTiffPages();
tessary::COLORREF MixedTiffColour(int page, int x, int y);
void WriteMixedTiff(const QString &path, int greyCompression = 5, int colourCompression = 8);
// How many pixels of b are not as page `page` of the mixed file was made.
int MixedTiffWrongPixels(const tessary::BITMAPHANDLE &b, int page);

// An 8-bit grey TIFF whose header says width x height, its data one strip (or, with a tile
// side, one tile) of the given bytes.
QByteArray TiffAnnouncing(std::uint32_t width, std::uint32_t height, int compression, const QByteArray &data,
                          std::uint32_t tileSide = 0);

// A GIF of up to 256 colours (palette as R, G, B).
void WriteGif(const QString &path, int width, int height,
              const std::vector<std::array<std::uint8_t, 3>> &palette,
              const std::vector<std::uint8_t> &indices);

void WriteBytes(const QString &path, const QByteArray &bytes);
// Little-endian numbers appended to bytes, as BMP and TIFF headers hold them.
void PutLe16(QByteArray &out, int value);
void PutLe32(QByteArray &out, quint32 value);
// A big-endian 32-bit number appended to bytes, as PNG, JBIG2 and PDF cross-reference
// streams hold them.
void PutBe32(QByteArray &out, quint32 value);
// An image as Qt's writer of `format` stores it (progressive where JPEG allows it).
QByteArray Encoded(const QImage &image, const char *format, bool progressive = false);
// The values of the first JPEG quantization table in the bytes (a JPEG file, or a file that
// holds one) set to zero; false when there is none.
bool ZeroFirstQuantizationTable(QByteArray &bytes);
// A PNG chunk: its length, its type and data (given together), and their CRC.
QByteArray PngChunk(const QByteArray &typeAndData);
// A JPEG whose frame header is rewritten to announce width x height.
QByteArray JpegAnnouncing(QByteArray jpeg, int width, int height);
QByteArray ReadBytes(const QString &path);
// The most memory the process has held at once so far, in KiB.
long PeakResidentKiB();

// One pixel as 0xBBGGRR (red in the low byte), whatever the bitmap's depth.
tessary::COLORREF RgbAt(const tessary::BITMAPHANDLE &b, int x, int y);
// How many of a's pixels differ from b's at the same place (b at least as large as a).
int DifferingPixels(const tessary::BITMAPHANDLE &a, const tessary::BITMAPHANDLE &b);

// L_LoadBitmap with a page number and optional render resolution.
tessary::L_INT Load(const QString &path, tessary::L_INT bits, tessary::BITMAPHANDLE *b, int page = 1,
                    tessary::FILEINFO *info = nullptr, int dpi = 0);
tessary::L_INT Info(const QString &path, tessary::FILEINFO *info, int page = 1);

} // namespace fixtures
