// Drawings made by the tests: uncompressed TIFF files of one or more pages, written byte by
// byte so that a test controls every field (resolutions, depth, page count).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

namespace tessary::testing_fixture {

struct TiffPage {
    int Width = 64;
    int Height = 48;
    int Bits = 8;         // 1 (bilevel, 0 = black) or 8 (grey)
    int XRes = 300;
    int YRes = 300;
    std::uint8_t Fill = 255; // grey level of every pixel (1-bit: 0 black, else white)
};

inline void Put16(QByteArray &b, std::uint16_t v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}
inline void Put32(QByteArray &b, std::uint32_t v)
{
    Put16(b, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}
inline void Set32(QByteArray &b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes a little-endian TIFF with one image file directory per page.
inline bool WriteTiff(const QString &path, const std::vector<TiffPage> &pages)
{
    QByteArray b("II", 2);
    Put16(b, 42);
    const qsizetype firstIfdAt = b.size();
    Put32(b, 0);
    qsizetype linkAt = firstIfdAt;
    for (const TiffPage &p : pages) {
        const int rowBytes = p.Bits == 1 ? (p.Width + 7) / 8 : p.Width;
        const std::uint32_t stripBytes = static_cast<std::uint32_t>(rowBytes) * static_cast<std::uint32_t>(p.Height);
        // Pixels first, then the two resolution rationals, then the directory.
        const auto pixelsAt = static_cast<std::uint32_t>(b.size());
        const char fill = p.Bits == 1 ? (p.Fill ? char(0xFF) : char(0x00)) : static_cast<char>(p.Fill);
        b.append(QByteArray(static_cast<qsizetype>(stripBytes), fill));
        if (b.size() % 2)
            b.append('\0');
        const auto xresAt = static_cast<std::uint32_t>(b.size());
        Put32(b, static_cast<std::uint32_t>(p.XRes));
        Put32(b, 1);
        const auto yresAt = static_cast<std::uint32_t>(b.size());
        Put32(b, static_cast<std::uint32_t>(p.YRes));
        Put32(b, 1);
        const auto ifdAt = static_cast<std::uint32_t>(b.size());
        Set32(b, linkAt, ifdAt);
        struct Entry {
            std::uint16_t tag, type;
            std::uint32_t count, value;
        };
        const std::vector<Entry> entries = {
            {256, 4, 1, static_cast<std::uint32_t>(p.Width)},
            {257, 4, 1, static_cast<std::uint32_t>(p.Height)},
            {258, 3, 1, static_cast<std::uint32_t>(p.Bits)},
            {259, 3, 1, 1},                    // no compression
            {262, 3, 1, 1}, // black is zero
            {273, 4, 1, pixelsAt},
            {277, 3, 1, 1},
            {278, 4, 1, static_cast<std::uint32_t>(p.Height)},
            {279, 4, 1, stripBytes},
            {282, 5, 1, xresAt},
            {283, 5, 1, yresAt},
            {296, 3, 1, 2}, // inches
        };
        Put16(b, static_cast<std::uint16_t>(entries.size()));
        for (const Entry &e : entries) {
            Put16(b, e.tag);
            Put16(b, e.type);
            Put32(b, e.count);
            Put32(b, e.value);
        }
        linkAt = b.size();
        Put32(b, 0);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(b) == b.size();
}

} // namespace tessary::testing_fixture
