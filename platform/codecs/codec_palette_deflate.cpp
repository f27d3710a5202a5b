// Deflate of palette rows as the R, G, B bytes they stand for. In a drawing nearly every
// pixel repeats the one to its left or the one above it, so the matches are found by
// comparing indices, eight at a time, instead of hashing every byte of the colour rows as a
// general compressor must; the matches and the few literals are then coded with Huffman
// codes made for each block.
#include "platform/codecs/codec_deflate_tables.h"
#include "platform/imaging/imaging_codec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>
#include <utility>

namespace tessary::codec {

namespace {

using namespace deflate;

constexpr int kLiteralCodes = 286; // literals, end of block, lengths
constexpr int kEndOfBlock = 256;
constexpr int kDistanceCodes = 30;
constexpr int kCodeLengthCodes = 19;
constexpr int kMaxCodeLengthBits = 7;
// A block ends after the row that brings it to this many symbols: its codes then follow
// changes down the page, and the symbols held stay few.
constexpr std::size_t kBlockSymbols = std::size_t{1} << 16;
// A match symbol: the flag, where it copies from (PaletteDeflater's sources) and its length.
constexpr std::uint32_t kMatch = 0x80000000u;
constexpr int kSourceShift = 16;
// The row above, straight up and shifted by up to three pixels either way (slanted lines):
// the pixel it offers for pixel x of this row is x + kAboveShift[i].
constexpr std::array<int, 7> kAboveShift = {0, -1, 1, -2, 2, -3, 3};
// The source that copies the byte before, over and over.
constexpr int kByteBefore = 1 + static_cast<int>(kAboveShift.size());
constexpr int kMinMatch = 3;

struct LengthCode {
    std::uint16_t symbol = 0;
    std::uint8_t extraBits = 0;
    std::uint16_t extra = 0;
};

const std::array<LengthCode, kMaxMatch + 1> &LengthCodes()
{
    static const auto codes = [] {
        std::array<LengthCode, kMaxMatch + 1> c{};
        for (int code = 0; code < static_cast<int>(kLengthBase.size()); ++code) {
            const int base = kLengthBase[static_cast<std::size_t>(code)];
            const int bits = kLengthExtra[static_cast<std::size_t>(code)];
            for (int extra = 0; extra < (1 << bits) && base + extra <= kMaxMatch; ++extra)
                c[static_cast<std::size_t>(base + extra)] = {static_cast<std::uint16_t>(257 + code),
                                                             static_cast<std::uint8_t>(bits),
                                                             static_cast<std::uint16_t>(extra)};
        }
        return c;
    }();
    return codes;
}

int DistanceCode(int distance)
{
    int code = 0;
    while (code + 1 < kDistanceCodes && kDistanceBase[static_cast<std::size_t>(code + 1)] <= distance)
        ++code;
    return code;
}

// Lengths of a Huffman code for the frequencies, none longer than maxBits; unused symbols
// get none. Where the code would grow too long, the frequencies are halved (keeping every
// used symbol) until it fits. A single used symbol gets a partner, so that every code is
// complete.
void CodeLengths(const std::uint32_t *frequency, int n, int maxBits, std::uint8_t *lengths)
{
    std::fill_n(lengths, n, std::uint8_t{0});
    std::vector<std::uint64_t> weight(frequency, frequency + n);
    std::vector<int> used;
    for (int s = 0; s < n; ++s)
        if (weight[static_cast<std::size_t>(s)] > 0)
            used.push_back(s);
    if (used.size() < 2) {
        const int s = used.empty() ? 0 : used.front();
        lengths[s] = 1;
        lengths[s == 0 ? 1 : 0] = 1;
        return;
    }
    std::vector<int> parent(2 * used.size());
    std::vector<int> depth(2 * used.size());
    for (;;) {
        using Node = std::pair<std::uint64_t, int>;
        std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
        for (std::size_t i = 0; i < used.size(); ++i)
            queue.emplace(weight[static_cast<std::size_t>(used[i])], static_cast<int>(i));
        int next = static_cast<int>(used.size());
        while (queue.size() > 1) {
            const Node a = queue.top();
            queue.pop();
            const Node b = queue.top();
            queue.pop();
            parent[static_cast<std::size_t>(a.second)] = parent[static_cast<std::size_t>(b.second)] = next;
            queue.emplace(a.first + b.first, next++);
        }
        // Parents are made after their children: walking down from the root gives depths.
        const int root = next - 1;
        depth[static_cast<std::size_t>(root)] = 0;
        int deepest = 0;
        for (int node = root - 1; node >= 0; --node) {
            depth[static_cast<std::size_t>(node)] =
                depth[static_cast<std::size_t>(parent[static_cast<std::size_t>(node)])] + 1;
            deepest = std::max(deepest, depth[static_cast<std::size_t>(node)]);
        }
        if (deepest <= maxBits) {
            for (std::size_t i = 0; i < used.size(); ++i)
                lengths[used[i]] = static_cast<std::uint8_t>(depth[i]);
            return;
        }
        for (int s : used)
            weight[static_cast<std::size_t>(s)] = (weight[static_cast<std::size_t>(s)] + 1) / 2;
    }
}

// Canonical codes for the lengths, bit-reversed as the stream sends them.
void Codes(const std::uint8_t *lengths, int n, std::uint16_t *codes)
{
    int count[kMaxBits + 1] = {};
    for (int s = 0; s < n; ++s)
        ++count[lengths[s]];
    count[0] = 0;
    int next[kMaxBits + 2] = {};
    for (int bits = 1; bits <= kMaxBits; ++bits)
        next[bits + 1] = (next[bits] + count[bits]) << 1;
    for (int s = 0; s < n; ++s) {
        const int bits = lengths[s];
        if (bits == 0)
            continue;
        unsigned code = static_cast<unsigned>(next[bits]++), reversed = 0;
        for (int i = 0; i < bits; ++i, code >>= 1)
            reversed = reversed << 1 | (code & 1);
        codes[s] = static_cast<std::uint16_t>(reversed);
    }
}

class BitWriter
{
public:
    explicit BitWriter(std::vector<std::uint8_t> &bytes) : out(bytes) {}
    void Put(std::uint32_t value, int bits)
    {
        acc |= static_cast<std::uint64_t>(value) << count;
        count += bits;
        if (count >= 32) {
            const std::uint8_t b[4] = {static_cast<std::uint8_t>(acc), static_cast<std::uint8_t>(acc >> 8),
                                       static_cast<std::uint8_t>(acc >> 16),
                                       static_cast<std::uint8_t>(acc >> 24)};
            out.insert(out.end(), b, b + 4);
            acc >>= 32;
            count -= 32;
        }
    }
    void Finish()
    {
        for (; count > 0; count -= 8, acc >>= 8)
            out.push_back(static_cast<std::uint8_t>(acc));
        count = 0;
    }

private:
    std::vector<std::uint8_t> &out;
    std::uint64_t acc = 0;
    int count = 0;
};

// A code-length symbol with its extra bits.
struct LengthSymbol {
    std::uint8_t symbol, extra;
};

// The run-length form of a dynamic block's code lengths.
std::vector<LengthSymbol> RunLengths(const std::uint8_t *lengths, int n)
{
    std::vector<LengthSymbol> out;
    for (int i = 0; i < n;) {
        const std::uint8_t v = lengths[i];
        int run = 1;
        while (i + run < n && lengths[i + run] == v)
            ++run;
        i += run;
        if (v == 0) {
            for (; run >= 11; run -= std::min(run, 138))
                out.push_back({18, static_cast<std::uint8_t>(std::min(run, 138) - 11)});
            if (run >= 3) {
                out.push_back({17, static_cast<std::uint8_t>(run - 3)});
                run = 0;
            }
        } else {
            out.push_back({v, 0});
            for (--run; run >= 3; run -= std::min(run, 6))
                out.push_back({16, static_cast<std::uint8_t>(std::min(run, 6) - 3)});
        }
        for (; run > 0; --run)
            out.push_back({v, 0});
    }
    return out;
}

// Where the elements at a and b first differ, at most n; a word at a time.
template <typename T> int Common(const T *a, const T *b, int n)
{
    constexpr int kPerWord = 8 / sizeof(T);
    int i = 0;
    for (; i + kPerWord <= n; i += kPerWord) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            return i + __builtin_ctzll(x ^ y) / (8 * static_cast<int>(sizeof(T)));
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// How many of the n elements at a equal v.
template <typename T> int RunOf(const T *a, T v, int n)
{
    constexpr int kPerWord = 8 / sizeof(T);
    const std::uint64_t all = ~std::uint64_t{0} / static_cast<T>(~T{0}) * v; // v in every element
    int i = 0;
    for (; i + kPerWord <= n; i += kPerWord) {
        std::uint64_t x;
        std::memcpy(&x, a + i, 8);
        if (x != all)
            return i + __builtin_ctzll(x ^ all) / (8 * static_cast<int>(sizeof(T)));
    }
    while (i < n && a[i] == v)
        ++i;
    return i;
}

// One block with codes of its own for the symbols, which are then cleared. A match from
// source i copies from sourceDistance[i] bytes back.
void WriteBlock(std::vector<std::uint32_t> &symbols, const int *sourceDistance, bool last, BitWriter &bits)
{
    const auto &lengthCodes = LengthCodes();
    int codeOf[PaletteDeflater::kSources] = {};
    for (int i = 0; i < PaletteDeflater::kSources; ++i)
        codeOf[i] = DistanceCode(sourceDistance[i]);
    std::uint32_t literalCount[kLiteralCodes] = {}, distanceCount[kDistanceCodes] = {};
    for (std::uint32_t s : symbols) {
        if (s & kMatch) {
            ++literalCount[lengthCodes[s & 0x1FF].symbol];
            ++distanceCount[codeOf[s >> kSourceShift & 0xF]];
        } else {
            ++literalCount[s];
        }
    }
    literalCount[kEndOfBlock] = 1;
    std::uint8_t lengths[kLiteralCodes + kDistanceCodes];
    CodeLengths(literalCount, kLiteralCodes, kMaxBits, lengths);
    CodeLengths(distanceCount, kDistanceCodes, kMaxBits, lengths + kLiteralCodes);
    int literals = kLiteralCodes, distances = kDistanceCodes;
    while (literals > 257 && lengths[literals - 1] == 0)
        --literals;
    while (distances > 1 && lengths[kLiteralCodes + distances - 1] == 0)
        --distances;
    // The two sets of lengths are sent as one sequence, so runs may cross from one to the other.
    std::memmove(lengths + literals, lengths + kLiteralCodes, static_cast<std::size_t>(distances));
    const std::vector<LengthSymbol> runs = RunLengths(lengths, literals + distances);
    std::uint32_t runCount[kCodeLengthCodes] = {};
    for (const LengthSymbol &r : runs)
        ++runCount[r.symbol];
    std::uint8_t runLengths[kCodeLengthCodes];
    CodeLengths(runCount, kCodeLengthCodes, kMaxCodeLengthBits, runLengths);
    int sent = kCodeLengthCodes;
    while (sent > 4 && runLengths[kCodeLengthOrder[static_cast<std::size_t>(sent - 1)]] == 0)
        --sent;
    std::uint16_t literalCodes[kLiteralCodes] = {}, distanceCodes[kDistanceCodes] = {},
                  runCodes[kCodeLengthCodes] = {};
    Codes(lengths, literals, literalCodes);
    Codes(lengths + literals, distances, distanceCodes);
    Codes(runLengths, kCodeLengthCodes, runCodes);

    bits.Put(last ? 1 : 0, 1);
    bits.Put(2, 2); // Huffman codes of the block's own
    bits.Put(static_cast<std::uint32_t>(literals - 257), 5);
    bits.Put(static_cast<std::uint32_t>(distances - 1), 5);
    bits.Put(static_cast<std::uint32_t>(sent - 4), 4);
    for (int i = 0; i < sent; ++i)
        bits.Put(runLengths[kCodeLengthOrder[static_cast<std::size_t>(i)]], 3);
    for (const LengthSymbol &r : runs) {
        bits.Put(runCodes[r.symbol], runLengths[r.symbol]);
        if (r.symbol >= 16)
            bits.Put(r.extra, r.symbol == 16 ? 2 : r.symbol == 17 ? 3 : 7);
    }
    const std::uint8_t *distanceLengths = lengths + literals;
    for (std::uint32_t s : symbols) {
        if (!(s & kMatch)) {
            bits.Put(literalCodes[s], lengths[s]);
            continue;
        }
        const LengthCode &l = lengthCodes[s & 0x1FF];
        bits.Put(literalCodes[l.symbol], lengths[l.symbol]);
        if (l.extraBits)
            bits.Put(l.extra, l.extraBits);
        const std::uint32_t source = s >> kSourceShift & 0xF;
        const int code = codeOf[source];
        bits.Put(distanceCodes[code], distanceLengths[code]);
        if (const int extraBits = kDistanceExtra[static_cast<std::size_t>(code)])
            bits.Put(static_cast<std::uint32_t>(sourceDistance[source] -
                                                kDistanceBase[static_cast<std::size_t>(code)]),
                     extraBits);
    }
    bits.Put(literalCodes[kEndOfBlock], lengths[kEndOfBlock]);
    symbols.clear();
}

} // namespace

PaletteDeflater::PaletteDeflater(const BITMAPHANDLE &bitmap, Rows layout)
    : b(bitmap), rows(layout), unit(layout == Rows::Indices ? 1 : 3),
      rowBytes(static_cast<std::size_t>(bitmap.Width) * static_cast<std::size_t>(unit))
{
    if (rows == Rows::PngUp) {
        keysNow.resize(static_cast<std::size_t>(b.Width));
        keysAbove.resize(static_cast<std::size_t>(b.Width));
    }
    // Sources beyond the window stay unused (0): rows that wide only repeat the pixel to their left.
    distance[0] = unit;
    const std::size_t stride = rowBytes + (rows == Rows::PngUp ? 1 : 0); // the filter byte
    for (std::size_t i = 0; i < kAboveShift.size(); ++i) {
        const std::size_t d = stride - static_cast<std::size_t>(unit * kAboveShift[i]);
        distance[i + 1] = d <= static_cast<std::size_t>(kMaxDistance) ? static_cast<int>(d) : 0;
    }
    if (rows == Rows::PngUp)
        distance[kByteBefore] = 1;
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD &c = b.pPalette[i];
        colours[i][0] = c.rgbRed;
        colours[i][1] = c.rgbGreen;
        colours[i][2] = c.rgbBlue;
        byteSum[i] = static_cast<std::uint32_t>(c.rgbRed) + c.rgbGreen + c.rgbBlue;
        laterSum[i] = static_cast<std::uint32_t>(c.rgbGreen) + 2u * c.rgbBlue;
    }
}

namespace {

// Matches for one row of elements (indices, or the keys of Up-filtered pixels) whose every
// element stands for `unit` bytes (1 or 3); literal(e) appends an element's bytes. leftOfFirst
// is the element before the first (-1 for none); above is the row above or null. zerosRepeat:
// element 0 stands for three zero bytes, and distance[kByteBefore] is 1.
template <typename T, typename Literal>
void AddMatches(const T *now, const T *above, int width, int unit, int leftOfFirst, bool zerosRepeat,
                const int *distance, std::vector<std::uint32_t> &symbols, Literal literal)
{
    for (int x = 0; x < width;) {
        // One match at a time, as long as deflate allows (258 bytes: 86 whole pixels), so that
        // the row above is taken only where it reaches further than the pixel to the left: its
        // distance costs 13 bits more on a page some thousands of pixels wide.
        const int reach = std::min(width - x, kMaxMatch / unit);
        const int left = x > 0 ? now[x - 1] : leftOfFirst;
        int best = left < 0 ? 0 : RunOf(now + x, static_cast<T>(left), reach), source = 0;
        // A run of zeros after other bytes is one zero and copies of the byte before it: the
        // row above's long distance pays only where it reaches beyond the run.
        const int beat = zerosRepeat && best == 0 && now[x] == 0 ? RunOf(now + x, T{0}, reach) : best;
        for (int i = 1; above && i < kByteBefore && beat < reach; ++i) {
            const int from = x + kAboveShift[static_cast<std::size_t>(i - 1)];
            const int n = std::min(reach, width - from); // within the row above
            if (distance[i] == 0 || from < 0 || n <= std::max(best, beat))
                continue;
            const int length = Common(now + x, above + from, n);
            if (length > std::max(best, beat)) {
                best = length;
                source = i;
            }
        }
        if (best == 0 && beat > 0) {
            const int run = RunOf(now + x, T{0}, width - x);
            symbols.push_back(0);
            // Whole matches as long as deflate allows, the last of at least its shortest.
            for (int bytes = 3 * run - 1; bytes > 0;) {
                const int length = bytes <= kMaxMatch ? bytes : std::min(kMaxMatch, bytes - kMinMatch);
                if (length < kMinMatch) {
                    symbols.insert(symbols.end(), static_cast<std::size_t>(length), 0);
                } else {
                    symbols.push_back(kMatch | static_cast<std::uint32_t>(kByteBefore) << kSourceShift |
                                      static_cast<std::uint32_t>(length));
                }
                bytes -= length;
            }
            x += run;
            continue;
        }
        if (best * unit < kMinMatch) {
            literal(now[x]);
            ++x;
            continue;
        }
        symbols.push_back(kMatch | static_cast<std::uint32_t>(source) << kSourceShift |
                          static_cast<std::uint32_t>(best * unit));
        x += best;
    }
}

// Adler-32 sums every byte (a) and every running value of a (b). Of a row's n bytes, byte i
// adds to a once and to b n - i times, so a run of one pixel adds in closed form: pixel x's
// three bytes add (n - 3x) R + (n - 3x - 1) G + (n - 3x - 2) B = (n - 3x)(R + G + B) - (G + 2B)
// to b. Summed by runs, the row's bytes need never be made. sums(e) gives an element's
// R + G + B and G + 2 B; where an element is one byte (unit 1), that byte and 0.
template <typename T, typename Sums> std::uint32_t RowAdler(const T *row, int width, int unit, Sums sums)
{
    constexpr std::uint64_t kBase = 65521;
    const auto bytes = static_cast<std::uint64_t>(unit);
    const std::uint64_t n = static_cast<std::uint64_t>(width) * bytes;
    std::uint64_t a = 1, sum = n % kBase; // b starts with the initial a (1) counted n times
    for (std::uint64_t x = 0; x < static_cast<std::uint64_t>(width);) {
        const T p = row[x];
        const std::uint64_t c = static_cast<std::uint64_t>(
            RunOf(row + x, p, static_cast<int>(static_cast<std::uint64_t>(width) - x)));
        const std::uint64_t start = x;
        x += c;
        const auto [byteSum, laterSum] = sums(p);
        if (byteSum == 0)
            continue; // zeros add nothing beyond the initial a
        // The run's weights: c n - unit (x + (x + 1) + ... + (x + c - 1)), each weight positive.
        const std::uint64_t weights = c * n - bytes * (c * start + c * (c - 1) / 2);
        a = (a + c % kBase * byteSum) % kBase;
        sum = (sum + weights % kBase * byteSum + kBase * kBase - c % kBase * laterSum % kBase) % kBase;
    }
    return static_cast<std::uint32_t>(sum << 16 | a);
}

constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterUp = 2;

// The Up filter turns a pixel into the difference of its colour and the colour above it: a
// function of the two indices, which the key holds. Every pair of equal indices gives zeros
// and shares key 0.
void UpKeys(const std::uint8_t *now, const std::uint8_t *above, int width, std::uint16_t *keys)
{
    for (int x = 0; x < width; ++x)
        keys[x] = now[x] == above[x] ? 0 : static_cast<std::uint16_t>(above[x] << 8 | now[x]);
}

} // namespace

void PaletteDeflater::ColourRow(L_INT y, bool aboveKnown, std::uint32_t &adler)
{
    const std::uint8_t *now = L_BitmapRow(&b, y);
    const std::uint8_t *above = aboveKnown ? L_BitmapRow(&b, y - 1) : nullptr;
    const bool indices = rows == Rows::Indices;
    adler = Adler32Combine(adler,
                           RowAdler(now, b.Width, unit,
                                    [&](std::uint8_t p) {
                                        return indices ? std::pair{std::uint32_t{p}, std::uint32_t{0}}
                                                       : std::pair{byteSum[p], laterSum[p]};
                                    }),
                           rowBytes);
    // The first pixel's left neighbour is the row above's last, unless a filter byte parts them.
    const int leftOfFirst = above && rows != Rows::PngUp ? above[b.Width - 1] : -1;
    AddMatches(now, above, b.Width, unit, leftOfFirst, false, distance, symbols, [&](std::uint8_t p) {
        if (indices)
            symbols.push_back(p);
        else
            symbols.insert(symbols.end(), {colours[p][0], colours[p][1], colours[p][2]});
    });
}

void PaletteDeflater::UpRow(L_INT y, bool aboveKnown, std::uint32_t &adler)
{
    UpKeys(L_BitmapRow(&b, y), L_BitmapRow(&b, y - 1), b.Width, keysNow.data());
    // The row above's filtered bytes are keys too, unless it is the first row, sent unfiltered.
    const std::uint16_t *above = nullptr;
    if (aboveKnown && y >= 2) {
        if (keysAboveRow != y - 1)
            UpKeys(L_BitmapRow(&b, y - 1), L_BitmapRow(&b, y - 2), b.Width, keysAbove.data());
        above = keysAbove.data();
    }
    // Each of the pixel's bytes is its colour's less the colour above it's, modulo 256.
    auto bytes = [this](std::uint16_t key) {
        const std::uint8_t *c = colours[key & 0xFF], *up = colours[key >> 8];
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(c[0] - up[0]),
                                           static_cast<std::uint8_t>(c[1] - up[1]),
                                           static_cast<std::uint8_t>(c[2] - up[2])};
    };
    adler = Adler32Combine(adler,
                           RowAdler(keysNow.data(), b.Width, unit,
                                    [&](std::uint16_t key) {
                                        const auto d = bytes(key);
                                        return std::pair{static_cast<std::uint32_t>(d[0]) + d[1] + d[2],
                                                         static_cast<std::uint32_t>(d[1]) + 2u * d[2]};
                                    }),
                           rowBytes);
    AddMatches(keysNow.data(), above, b.Width, unit, -1, true, distance, symbols, [&](std::uint16_t key) {
        const auto d = bytes(key);
        symbols.insert(symbols.end(), {d[0], d[1], d[2]});
    });
    keysNow.swap(keysAbove);
    keysAboveRow = y;
}

std::uint32_t PaletteDeflater::Blocks(L_INT first, L_INT end, bool aboveFirst, bool last,
                                      std::vector<std::uint8_t> &out)
{
    symbols.clear(); // what a failed stream left
    BitWriter bits(out);
    std::uint32_t adler = 1;
    for (L_INT y = first; y < end; ++y) {
        const bool aboveKnown = y > first || aboveFirst;
        if (rows == Rows::PngUp) {
            const std::uint8_t filter = y == 0 ? kFilterNone : kFilterUp;
            symbols.push_back(filter);
            adler = Adler32(adler, &filter, 1);
        }
        if (rows == Rows::PngUp && y > 0)
            UpRow(y, aboveKnown, adler);
        else
            ColourRow(y, aboveKnown, adler);
        if (symbols.size() >= kBlockSymbols && y + 1 < end)
            WriteBlock(symbols, distance, false, bits);
    }
    WriteBlock(symbols, distance, last, bits);
    if (!last)
        bits.Put(0, 3); // an empty stored block, which ends on a byte boundary
    bits.Finish();
    if (!last)
        out.insert(out.end(), {0x00, 0x00, 0xFF, 0xFF});
    return adler;
}

std::uint32_t PaletteDeflater::Raw(L_INT first, L_INT end, bool last, std::vector<std::uint8_t> &out)
{
    return Blocks(first, end, first > 0, last, out);
}

void PaletteDeflater::Zlib(L_INT first, L_INT end, std::vector<std::uint8_t> &out)
{
    static const std::uint8_t header[2] = {0x78, 0x5E};
    out.insert(out.end(), header, header + 2);
    const std::uint32_t adler = Blocks(first, end, false, true, out);
    const std::uint8_t trailer[4] = {static_cast<std::uint8_t>(adler >> 24),
                                     static_cast<std::uint8_t>(adler >> 16),
                                     static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    out.insert(out.end(), trailer, trailer + 4);
}

} // namespace tessary::codec
