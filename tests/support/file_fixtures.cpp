/*
 * Builds test image files, either byte by byte or through libtiff, and reads loaded bitmaps back
 * as colours so tests can compare them. Each TIFF writer opens the file once and writes one
 * directory per page through a helper that sets the tags and then streams rows or tiles filled by
 * the caller's callback. The CALS writer writes a G4 TIFF to a temporary file and lifts its single
 * raw strip out as the body. The mixed-TIFF fixtures pair a colour function with a checker, so a
 * test can write the file, load a page with Load and pass the result to MixedTiffWrongPixels with
 * the same page number.
 */
#include "file_fixtures.h"

#include "platform/imaging/imaging_codec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryFile>

#include <tiffio.h>

#include <sys/resource.h>

#include <cstring>
#include <stdexcept>

using namespace tessary;

namespace fixtures {

std::u16string U16(const QString &s)
{
    // The length is in UTF-16 code units, so a surrogate pair becomes two char16_t values; the
    // terminator comes from std::u16string itself.
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), static_cast<size_t>(s.size()));
}

namespace {

// Packs the row most significant bit first: x = 10 lands in byte 1 under mask 0x80 >> 2 = 0x20.
// The row is cleared first because the caller reuses one buffer for every row.
void PackInk(int width, int y, const Ink &ink, std::vector<std::uint8_t> &row)
{
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < width; ++x)
        if (ink(x, y))
            row[static_cast<size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

// Because PHOTOMETRIC_MINISWHITE is set, a set bit is black, which matches ink returning true.
void WriteG4Directory(TIFF *t, const G4Page &p)
{
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // The whole page is one strip, and G4Body relies on this when it reads only strip 0.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.height);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, p.xres);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, p.yres);
    // One bit per pixel rounded up to whole bytes: width 61 gives 8 bytes.
    std::vector<std::uint8_t> row(static_cast<size_t>((p.width + 7) / 8));
    for (int y = 0; y < p.height; ++y) {
        PackInk(p.width, y, p.ink, row);
        if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0)
            throw std::runtime_error("TIFFWriteScanline");
    }
    // Ends this page, so the next page's tags start a new directory in the same file.
    TIFFWriteDirectory(t);
}

} // namespace

void WriteG4Tiff(const QString &path, const std::vector<G4Page> &pages)
{
    // QFile::encodeName turns the path into the local 8-bit form that libtiff's TIFFOpen takes.
    TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        throw std::runtime_error("TIFFOpen");
    for (const G4Page &p : pages)
        WriteG4Directory(t, p);
    TIFFClose(t);
}

// Writes a one-page G4 TIFF at 200 dpi to a temporary file, then reads back the still-compressed
// bytes of its only strip.
QByteArray G4Body(int width, int height, const Ink &ink)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tessary-g4-XXXXXX.tif"));
    file.open();
    const QString temp = file.fileName();
    // The file is closed but keeps its name, so libtiff can open it by path; it is removed when
    // the QTemporaryFile goes out of scope.
    file.close();
    WriteG4Tiff(temp, {{width, height, 200, 200, ink}});
    TIFF *t = TIFFOpen(QFile::encodeName(temp).constData(), "r");
    uint64_t *counts = nullptr;
    // There is exactly one strip because WriteG4Directory sets the rows per strip to the page
    // height.
    TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts);
    QByteArray body(static_cast<qsizetype>(counts[0]), '\0');
    TIFFReadRawStrip(t, 0, body.data(), body.size());
    TIFFClose(t);
    return body;
}

// The header is a series of 128-byte space-padded text records, padded to 2048 bytes, followed by
// the G4 body. Only the header carries dpi; the 200 dpi tags inside the temporary TIFF are not
// part of the body.
void WriteCals(const QString &path, int width, int height, int dpi, const Ink &ink)
{
    QByteArray header;
    auto record = [&header](const QByteArray &text) { header += text.leftJustified(128, ' '); };
    record("srcdocid: NONE");
    record("dstdocid: NONE");
    record("txtfilid: NONE");
    record("figid: NONE");
    record("srcgph: NONE");
    record("doccls: NONE");
    record("rtype: 1");
    record("rorient: 000,270");
    // Six zero-padded digits each: 1700 by 2200 gives "rpelcnt: 001700,002200".
    record("rpelcnt: " + QByteArray::number(width).rightJustified(6, '0') + "," +
           QByteArray::number(height).rightJustified(6, '0'));
    record("rdensty: " + QByteArray::number(dpi).rightJustified(4, '0'));
    record("notes: NONE");
    // The eleven records fill 1408 bytes, so five blank records bring the header to 2048.
    while (header.size() < 2048)
        header += QByteArray(128, ' ');
    WriteBytes(path, header + G4Body(width, height, ink));
}

namespace {

void WriteTiffDirectory(TIFF *t, const TiffLayout &l, const std::function<void(int, std::uint8_t *)> &fillRow)
{
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bitsPerSample);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.samplesPerPixel);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Four samples that are not CMYK are marked as one unassociated alpha sample.
    if (l.samplesPerPixel == 4 && l.photometric != PHOTOMETRIC_SEPARATED) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (!l.colourMap.empty()) {
        // The colour map holds the red, green and blue planes back to back, n entries each: an
        // 8-bit palette has 768 entries, so n = 256.
        const size_t n = l.colourMap.size() / 3;
        TIFFSetField(t, TIFFTAG_COLORMAP, l.colourMap.data(), l.colourMap.data() + n,
                     l.colourMap.data() + 2 * n);
    }
    // Bytes per row at the file's depth: 47 pixels of 3 x 8 bits give 141 bytes, and 61 pixels of
    // 1 bit give 8.
    const tmsize_t rowBytes = (static_cast<tmsize_t>(l.width) * l.bitsPerSample * l.samplesPerPixel + 7) / 8;
    if (l.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        // Tiles cut across rows, so the whole image is filled first into a zero-initialised
        // buffer.
        std::vector<std::uint8_t> image(static_cast<size_t>(rowBytes) * l.height);
        for (int y = 0; y < l.height; ++y)
            fillRow(y, image.data() + static_cast<size_t>(y) * rowBytes);
        // Tiles of 16 pixels start on whole bytes at every depth.
        const int tileRowBytes = 16 * l.bitsPerSample * l.samplesPerPixel / 8;
        // libtiff sizes the tile from the width, length and depth tags set above.
        std::vector<std::uint8_t> tile(static_cast<size_t>(TIFFTileSize(t)));
        for (int ty = 0; ty < l.height; ty += 16)
            for (int tx = 0; tx < l.width; tx += 16) {
                std::fill(tile.begin(), tile.end(), 0);
                // The byte where the tile's columns start: tx = 16 at 24 bits gives 48.
                const int offset = tx * l.bitsPerSample * l.samplesPerPixel / 8;
                // Edge tiles copy only what is left of the row: width 47 at 24 bits has rowBytes
                // 141, so the tile at tx = 32 starts at byte 96 and copies 45 bytes, and the rest
                // stays zero.
                const int bytes = std::min<int>(tileRowBytes, static_cast<int>(rowBytes) - offset);
                // At the bottom edge the rows past the image stay zero from the fill above.
                for (int y = ty; y < std::min(ty + 16, l.height); ++y)
                    std::memcpy(&tile[static_cast<size_t>((y - ty) * tileRowBytes)],
                                &image[static_cast<size_t>(y * rowBytes + offset)],
                                static_cast<size_t>(bytes));
                TIFFWriteTile(t, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0);
            }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
        std::vector<std::uint8_t> row(static_cast<size_t>(rowBytes));
        for (int y = 0; y < l.height; ++y) {
            // Zeroed before every callback, so a callback may only OR in bits, as the 1-bit page
            // of WriteMixedTiff does.
            std::fill(row.begin(), row.end(), 0);
            fillRow(y, row.data());
            TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
        }
    }
    TIFFWriteDirectory(t);
}

} // namespace

void WriteTiff(const QString &path, const TiffLayout &layout,
               const std::function<void(int y, std::uint8_t *row)> &fillRow)
{
    // Adapts the single-page callback by dropping the page number.
    WriteTiffPages(path, {layout}, [&fillRow](int, int y, std::uint8_t *row) { fillRow(y, row); });
}

void WriteTiffPages(const QString &path, const std::vector<TiffLayout> &pages,
                    const std::function<void(int page, int y, std::uint8_t *row)> &fillRow)
{
    TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        throw std::runtime_error("TIFFOpen");
    for (std::size_t i = 0; i < pages.size(); ++i)
        WriteTiffDirectory(t, pages[i], [&fillRow, i](int y, std::uint8_t *row) {
            // Pages are numbered from 1 for the callback, to match MixedTiffPages' use of page -
            // 1.
            fillRow(static_cast<int>(i) + 1, y, row);
        });
    TIFFClose(t);
}

const std::vector<MixedTiffPage> &MixedTiffPages()
{
    // Built once on first use. None of the widths is a multiple of 8, so rows end partway through
    // a byte or a tile.
    static const std::vector<MixedTiffPage> pages = {{61, 37, 1}, {53, 41, 8}, {47, 29, 24}};
    return pages;
}

COLORREF MixedTiffColour(int page, int x, int y)
{
    switch (page) {
    case 1:
        // Black at column 0 and wherever x + 2y is a multiple of 5: (3, 1) gives 5, so it is
        // black.
        return x == 0 || (x + 2 * y) % 5 == 0 ? 0x000000 : 0xFFFFFF;
    case 2: {
        // The same grey in all three bytes: (1, 1) gives 7 + 13 = 20, so 0x141414.
        const COLORREF grey = static_cast<COLORREF>((x * 7 + y * 13) & 0xFF);
        return grey | grey << 8 | grey << 16;
    }
    default: // few enough colours for the reduction to 8 bits to keep every one
        // Red and green take six levels each (0 to 255 in steps of 51) and blue takes three (0,
        // 127, 254), giving 108 colours.
        return static_cast<COLORREF>(x % 6 * 51) | static_cast<COLORREF>(y % 6 * 51) << 8 |
               static_cast<COLORREF>((x / 6 + y / 6) % 3 * 127) << 16;
    }
}

int MixedTiffWrongPixels(const BITMAPHANDLE &b, int page)
{
    int wrong = 0;
    // Walks b's own width and height.
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x)
            wrong += RgbAt(b, x, y) != MixedTiffColour(page, x, y);
    return wrong;
}

void WriteMixedTiff(const QString &path, int greyCompression, int colourCompression)
{
    std::vector<TiffLayout> layouts;
    for (const MixedTiffPage &p : MixedTiffPages())
        layouts.push_back(
            p.bits == 1   ? TiffLayout{p.width, p.height, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4}
            : p.bits == 8 ? TiffLayout{p.width, p.height, 8, 1, PHOTOMETRIC_MINISBLACK, greyCompression}
                          : TiffLayout{p.width, p.height, 8, 3, PHOTOMETRIC_RGB, colourCompression});
    WriteTiffPages(path, layouts, [](int page, int y, std::uint8_t *row) {
        const MixedTiffPage &p = MixedTiffPages()[static_cast<std::size_t>(page - 1)];
        for (int x = 0; x < p.width; ++x) {
            const COLORREF c = MixedTiffColour(page, x, y);
            // Which branch runs depends on the page's depth, and it matches the layout chosen for
            // that depth above.
            if (p.bits == 1) {
                // Only black pixels set bits, relying on WriteTiffDirectory to clear the row
                // before each call.
                if (c == 0) // white is zero
                    row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else if (p.bits == 8) {
                // Grey pages carry equal bytes, so the low (red) byte is the grey value.
                row[x] = static_cast<std::uint8_t>(c & 0xFF);
            } else {
                for (int i = 0; i < 3; ++i)
                    row[3 * x + i] = static_cast<std::uint8_t>(c >> (8 * i));
            }
        }
    });
}

// Writes the caller's bytes unchanged as the only strip or tile, whether or not they decode to
// width x height, and returns the whole file.
QByteArray TiffAnnouncing(std::uint32_t width, std::uint32_t height, int compression, const QByteArray &data,
                          std::uint32_t tileSide)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tessary-announcing-XXXXXX.tif"));
    file.open();
    TIFF *t = TIFFOpen(QFile::encodeName(file.fileName()).constData(), "w");
    if (!t)
        throw std::runtime_error("TIFFOpen");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    QByteArray bytes = data;
    if (tileSide) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, tileSide);
        TIFFSetField(t, TIFFTAG_TILELENGTH, tileSide);
        TIFFWriteRawTile(t, 0, bytes.data(), bytes.size());
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
        TIFFWriteRawStrip(t, 0, bytes.data(), bytes.size());
    }
    TIFFClose(t);
    // The file is read back while the QTemporaryFile still exists, before its destructor removes
    // it.
    return ReadBytes(file.fileName());
}

namespace {

// LZW codes of a fixed 9 bits: a clear code before the table would grow to 10 bits.
QByteArray GifLzw(const std::vector<std::uint8_t> &indices)
{
    QByteArray out;
    std::uint32_t acc = 0;
    int bits = 0;
    // Codes are packed least significant bit first: each code is shifted above the bits still
    // pending, and whole bytes are flushed out.
    auto put = [&](int code) {
        acc |= static_cast<std::uint32_t>(code) << bits;
        bits += 9;
        while (bits >= 8) {
            out += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    };
    int sinceClear = 0;
    put(256);
    for (std::uint8_t v : indices) {
        // After a clear the table starts at 258 entries and grows by one for each code after the
        // first, so 250 literals bring it to 507, still below the 512 that would need 10-bit
        // codes.
        if (sinceClear == 250) {
            put(256);
            sinceClear = 0;
        }
        put(v);
        ++sinceClear;
    }
    // The end code 257 follows the last index.
    put(257);
    if (bits > 0)
        out += static_cast<char>(acc & 0xFF);
    return out;
}

} // namespace

void WriteGif(const QString &path, int width, int height,
              const std::vector<std::array<std::uint8_t, 3>> &palette,
              const std::vector<std::uint8_t> &indices)
{
    QByteArray g("GIF89a");
    auto le16 = [&g](int v) {
        g += static_cast<char>(v & 0xFF);
        g += static_cast<char>((v >> 8) & 0xFF);
    };
    le16(width);
    le16(height);
    g += static_cast<char>(0xF7); // global table of 256 entries
    // Background colour index 0 and pixel aspect ratio byte 0.
    g += '\0';
    g += '\0';
    // Entries past the end of the palette are written as black, and palette entries past 256 are
    // ignored.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            g += static_cast<char>(i < static_cast<int>(palette.size())
                                       ? palette[static_cast<size_t>(i)][static_cast<size_t>(c)]
                                       : 0);
    // The image descriptor places one image at (0, 0) over the whole screen; the zero flags byte
    // means no local table and no interlacing.
    g += ',';
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    g += '\0';
    // LZW minimum code size 8, which makes 256 the clear code and 257 the end code, as GifLzw
    // emits them.
    g += static_cast<char>(8);
    const QByteArray data = GifLzw(indices);
    // Data goes out in sub-blocks of at most 255 bytes, each led by its length: 600 bytes become
    // blocks of 255, 255 and 90.
    for (int at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        g += static_cast<char>(block.size());
        g += block;
    }
    // A zero-length block ends the image data, and ';' ends the file.
    g += '\0';
    g += ';';
    WriteBytes(path, g);
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Throws when the file cannot be opened or when fewer bytes are written than given.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("write fixture");
}

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

COLORREF RgbAt(const BITMAPHANDLE &b, int x, int y)
{
    const std::uint8_t *row = L_BitmapRow(&b, y);
    if (b.BitsPerPixel >= 24) {
        // Pixels of 24 and 32 bits are stored blue, green, red (ORDER_BGR in Load), so p[2] is
        // red; 32 bits give a stride of 4.
        const std::uint8_t *p = row + x * (b.BitsPerPixel / 8);
        return p[2] | (p[1] << 8) | (p[0] << 16);
    }
    int index = 0;
    if (b.BitsPerPixel == 1)
        index = (row[x / 8] >> (7 - x % 8)) & 1;
    else if (b.BitsPerPixel == 4)
        index = (x % 2) ? (row[x / 2] & 0xF) : (row[x / 2] >> 4);
    else
        index = row[x];
    // The palette entry is reassembled with red in the low byte, the same form as the
    // direct-colour branch.
    const RGBQUAD &c = b.pPalette[index];
    return c.rgbRed | (c.rgbGreen << 8) | (c.rgbBlue << 16);
}

int DifferingPixels(const BITMAPHANDLE &a, const BITMAPHANDLE &b)
{
    int differ = 0;
    // Walks a's dimensions only.
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x)
            differ += RgbAt(a, x, y) != RgbAt(b, x, y);
    return differ;
}

L_INT Load(const QString &path, L_INT bits, BITMAPHANDLE *b, int page, FILEINFO *info, int dpi)
{
    LOADFILEOPTION o{};
    // Starts from the library's default load options, then sets the page and both render
    // resolutions.
    L_GetDefaultLoadFileOption(&o, sizeof(o));
    o.PageNumber = page;
    o.XResolution = o.YResolution = dpi;
    const std::u16string name = U16(path);
    *b = BITMAPHANDLE{};
    return L_LoadBitmap(name.c_str(), b, sizeof(BITMAPHANDLE), bits, ORDER_BGR, &o, info);
}

L_INT Info(const QString &path, FILEINFO *info, int page)
{
    LOADFILEOPTION o{};
    L_GetDefaultLoadFileOption(&o, sizeof(o));
    o.PageNumber = page;
    const std::u16string name = U16(path);
    // FILEINFO_TOTALPAGES asks for the page count along with the page's information.
    return L_FileInfo(name.c_str(), info, sizeof(FILEINFO), FILEINFO_TOTALPAGES, &o);
}

void PutLe16(QByteArray &out, int value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void PutLe32(QByteArray &out, quint32 value)
{
    // Low half first: 0x12345678 becomes 78 56 34 12.
    PutLe16(out, static_cast<int>(value & 0xFFFF));
    PutLe16(out, static_cast<int>(value >> 16));
}

void PutBe32(QByteArray &out, quint32 value)
{
    // High byte first: 0x12345678 becomes 12 34 56 78.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

bool ZeroFirstQuantizationTable(QByteArray &bytes)
{
    // Only the first DQT marker is used. Its values start 5 bytes in, after the marker, a 2-byte
    // length and the precision/table byte, and 64 bytes is the table size at 8-bit precision.
    const qsizetype dqt = bytes.indexOf("\xFF\xDB");
    if (dqt < 0 || dqt + 5 + 64 > bytes.size())
        return false;
    for (qsizetype at = dqt + 5; at < dqt + 5 + 64; ++at)
        bytes[at] = '\0';
    return true;
}

QByteArray Encoded(const QImage &image, const char *format, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Quality 90. The progressive setting has an effect only for formats whose writer supports it.
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        throw std::runtime_error("QImageWriter");
    return bytes;
}

QByteArray PngChunk(const QByteArray &typeAndData)
{
    QByteArray chunk;
    // The length counts only the data, so the 4-byte type is subtracted: "IEND" alone gives 0.
    PutBe32(chunk, static_cast<quint32>(typeAndData.size() - 4));
    chunk += typeAndData;
    // The CRC covers the type and data together, starting from 0.
    PutBe32(chunk, codec::Crc32(0, typeAndData.constData(), static_cast<std::size_t>(typeAndData.size())));
    return chunk;
}

QByteArray JpegAnnouncing(QByteArray jpeg, int width, int height)
{
    // Looks for a baseline frame header first, then a progressive one.
    qsizetype sof = jpeg.indexOf("\xFF\xC0");
    if (sof < 0)
        sof = jpeg.indexOf("\xFF\xC2");
    if (sof < 0)
        throw std::runtime_error("no frame header");
    // After the marker come 2 length bytes and 1 precision byte, so the height is at +5 and +6 and
    // the width at +7 and +8, both big-endian: width 300 becomes 0x01, 0x2C.
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xFF);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is a peak for the calling process, so repeated calls never report a smaller value.
    return usage.ru_maxrss;
}

} // namespace fixtures
