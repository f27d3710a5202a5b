// Joining deflate streams: the compressor ends every stream in a final block, so a stream
// that another one is to follow has that block's final bit cleared and an empty stored
// block appended, which brings the stream to a byte boundary. Finding the final block means
// walking the stream's blocks and codes; nothing is decoded into memory.
#include "platform/codecs/codec_deflate_tables.h"
#include "platform/imaging/imaging_codec.h"

#include <array>

namespace tessary::codec {

namespace {

using deflate::kMaxBits;

class BitReader
{
public:
    BitReader(const std::uint8_t *data, std::size_t size) : p(data), bits(size * 8) {}
    // Next n bits (at most 16), least significant first; a read past the end sets failed.
    unsigned Take(int n)
    {
        if (pos + static_cast<std::size_t>(n) > bits) {
            failed = true;
            pos = bits;
            return 0;
        }
        unsigned v = 0;
        for (int i = 0; i < n; ++i, ++pos)
            v |= static_cast<unsigned>((p[pos >> 3] >> (pos & 7)) & 1) << i;
        return v;
    }
    void AlignToByte() { pos = (pos + 7) & ~std::size_t{7}; }
    std::size_t Position() const { return pos; }
    void Skip(std::size_t n)
    {
        if (pos + n > bits) {
            failed = true;
            pos = bits;
        } else {
            pos += n;
        }
    }
    bool failed = false;

private:
    const std::uint8_t *p;
    std::size_t bits;
    std::size_t pos = 0;
};

// A canonical Huffman code as counts per length and symbols in code order.
struct Code {
    std::array<short, kMaxBits + 1> count{};
    std::array<short, 288> symbol{};

    // False for an over-subscribed set of lengths.
    bool Build(const short *lengths, int n)
    {
        count.fill(0);
        for (int s = 0; s < n; ++s)
            ++count[static_cast<std::size_t>(lengths[s])];
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left = left * 2 - count[static_cast<std::size_t>(len)];
            if (left < 0)
                return false;
        }
        std::array<short, kMaxBits + 1> offset{};
        for (int len = 1; len < kMaxBits; ++len)
            offset[static_cast<std::size_t>(len + 1)] = static_cast<short>(
                offset[static_cast<std::size_t>(len)] + count[static_cast<std::size_t>(len)]);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0)
                symbol[static_cast<std::size_t>(offset[static_cast<std::size_t>(lengths[s])]++)] =
                    static_cast<short>(s);
        count[0] = 0;
        return true;
    }

    // The next symbol, or -1 for a code that is not in the set.
    int Decode(BitReader &in) const
    {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= static_cast<int>(in.Take(1));
            const int n = count[static_cast<std::size_t>(len)];
            if (code - first < n)
                return symbol[static_cast<std::size_t>(index + code - first)];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
            if (in.failed)
                return -1;
        }
        return -1;
    }
};

using deflate::kDistanceExtra;
using deflate::kLengthExtra;

bool SkipCodes(BitReader &in, const Code &literals, const Code &distances)
{
    for (;;) {
        const int s = literals.Decode(in);
        if (s < 0 || in.failed)
            return false;
        if (s < 256)
            continue;
        if (s == 256)
            return true;
        if (s - 257 >= static_cast<int>(kLengthExtra.size()))
            return false;
        in.Take(kLengthExtra[static_cast<std::size_t>(s - 257)]);
        const int d = distances.Decode(in);
        if (d < 0 || d >= static_cast<int>(kDistanceExtra.size()))
            return false;
        in.Take(kDistanceExtra[static_cast<std::size_t>(d)]);
    }
}

bool SkipStored(BitReader &in)
{
    in.AlignToByte();
    const unsigned len = in.Take(16), inverse = in.Take(16);
    if (in.failed || (len ^ 0xFFFFu) != inverse)
        return false;
    in.Skip(static_cast<std::size_t>(len) * 8);
    return !in.failed;
}

bool SkipFixed(BitReader &in)
{
    static const auto codes = [] {
        std::array<short, 288> lengths{};
        for (int s = 0; s < 288; ++s)
            lengths[static_cast<std::size_t>(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        std::array<short, 30> distance{};
        distance.fill(5);
        std::array<Code, 2> c;
        c[0].Build(lengths.data(), 288);
        c[1].Build(distance.data(), 30);
        return c;
    }();
    return SkipCodes(in, codes[0], codes[1]);
}

bool SkipDynamic(BitReader &in)
{
    const int nlen = static_cast<int>(in.Take(5)) + 257, ndist = static_cast<int>(in.Take(5)) + 1,
              ncode = static_cast<int>(in.Take(4)) + 4;
    if (in.failed || nlen > 286 || ndist > 30)
        return false;
    std::array<short, 320> lengths{};
    for (int i = 0; i < ncode; ++i)
        lengths[static_cast<std::size_t>(deflate::kCodeLengthOrder[static_cast<std::size_t>(i)])] =
            static_cast<short>(in.Take(3));
    Code lengthCode, literals, distances;
    if (in.failed || !lengthCode.Build(lengths.data(), 19))
        return false;
    lengths.fill(0);
    for (int i = 0; i < nlen + ndist;) {
        const int s = lengthCode.Decode(in);
        if (s < 0 || in.failed)
            return false;
        if (s < 16) {
            lengths[static_cast<std::size_t>(i++)] = static_cast<short>(s);
            continue;
        }
        short value = 0;
        int repeat = 0;
        if (s == 16) {
            if (i == 0)
                return false;
            value = lengths[static_cast<std::size_t>(i - 1)];
            repeat = 3 + static_cast<int>(in.Take(2));
        } else {
            repeat = s == 17 ? 3 + static_cast<int>(in.Take(3)) : 11 + static_cast<int>(in.Take(7));
        }
        if (i + repeat > nlen + ndist)
            return false;
        while (repeat--)
            lengths[static_cast<std::size_t>(i++)] = value;
    }
    return lengths[256] != 0 && literals.Build(lengths.data(), nlen) &&
           distances.Build(lengths.data() + nlen, ndist) && SkipCodes(in, literals, distances);
}

} // namespace

bool MakeJoinable(std::vector<std::uint8_t> &stream, std::size_t from)
{
    if (from >= stream.size())
        return false;
    BitReader in(stream.data() + from, stream.size() - from);
    for (;;) {
        const std::size_t header = in.Position();
        const bool last = in.Take(1) != 0;
        const unsigned type = in.Take(2);
        const bool ok = type == 0 ? SkipStored(in) : type == 1 ? SkipFixed(in) : type == 2 && SkipDynamic(in);
        if (!ok || in.failed)
            return false;
        if (!last)
            continue;
        const std::size_t end = in.Position();
        if ((end + 7) / 8 != stream.size() - from)
            return false; // something follows the final block
        std::uint8_t *bytes = stream.data() + from;
        bytes[header / 8] = static_cast<std::uint8_t>(bytes[header / 8] & ~(1u << (header % 8)));
        // An empty stored block: three zero bits of header, zero bits up to the byte, then its
        // length 0 and the length's complement.
        if (end % 8)
            bytes[end / 8] = static_cast<std::uint8_t>(bytes[end / 8] & ((1u << (end % 8)) - 1));
        stream.resize(from + (end + 3 + 7) / 8, 0);
        stream.insert(stream.end(), {0x00, 0x00, 0xFF, 0xFF});
        return true;
    }
}

} // namespace tessary::codec
