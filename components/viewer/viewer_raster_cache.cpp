/*
 * Renders part of a bitmap onto a QImage. An 8-bit palette bitmap on a 32-bit target takes the
 * fast path: Prepare ranks the palette by brightness, LevelAt builds the halved copies on demand,
 * Spans maps each screen column and row to the source pixels it covers, and each screen pixel gets
 * the darkest rank among them. Every other bitmap or target is sampled pixel by pixel in
 * RenderGeneric. The copies stay valid only while Prepare finds the same pixel data, size, line
 * length and palette; Reset forces a rebuild.
 */
#include "components/viewer/viewer_raster_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <thread>

namespace tessary {

namespace {

// The level search in Render stops here: an 8500-pixel side allows level 7 (8500 >> 7 = 66) but
// not 8 (33).
constexpr int kSmallestLevel = 64; // no reduced copy smaller than this on its longer side
// A copy 600 rows high gets min(fThreads, 600 / 256) = 2 bands.
constexpr int kRowsPerBand = 256; // fewest rows of a reduced copy worth a thread of their own

// Packs red into the low byte and blue into bits 16 to 23; ToQRgb reads the same layout back.
COLORREF FromQuad(const RGBQUAD &q)
{
    return static_cast<COLORREF>(q.rgbRed) | (static_cast<COLORREF>(q.rgbGreen) << 8) |
           (static_cast<COLORREF>(q.rgbBlue) << 16);
}

QRgb ToQRgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// For one axis of the destination: the first and last source position each destination
// pixel stands for, or -1 where it lies wholly outside the source.
struct Span {
    int Lo;
    int Hi;
};

// Step is source pixels per destination pixel. The nearest case samples the centre in bitmap
// pixels without dividing by Factor, since Render only asks for it at level 0. Otherwise the
// source range [a, a + Step) is cut at the bitmap edge and converted to level indices. Example:
// Step 3, Factor 2, a = 6 gives b = 9, lo = 3, hi = ceil(4.5) - 1 = 4.
std::vector<Span> Spans(int DestFirst, int DestLast, int DestOrigin, double SrcOrigin, double Step,
                        int Factor, int LevelSize, int BitmapSize, bool Nearest)
{
    std::vector<Span> spans;
    spans.reserve(static_cast<std::size_t>(DestLast - DestFirst + 1));
    for (int d = DestFirst; d <= DestLast; ++d) {
        // Measured from DestOrigin rather than DestFirst, so clipping the destination does not
        // shift the mapping.
        const double a = SrcOrigin + (d - DestOrigin) * Step;
        if (Nearest) {
            const double c = std::floor(SrcOrigin + (d - DestOrigin + 0.5) * Step);
            const int ci = (c >= 0 && c < BitmapSize) ? static_cast<int>(c) : -1;
            spans.push_back({ci, ci});
            continue;
        }
        const double b = std::min(a + Step, static_cast<double>(BitmapSize));
        if (a >= BitmapSize || b <= 0) {
            spans.push_back({-1, -1});
            continue;
        }
        int lo = static_cast<int>(std::floor(std::max(a, 0.0) / Factor));
        int hi = static_cast<int>(std::ceil(b / Factor)) - 1;
        lo = std::clamp(lo, 0, LevelSize - 1);
        hi = std::clamp(hi, lo, LevelSize - 1);
        spans.push_back({lo, hi});
    }
    return spans;
}

} // namespace

// Reads the row through L_BitmapRow, so row padding never matters here. Depths other than those
// listed come back white.
COLORREF ViewerPixelColor(const BITMAPHANDLE &Bitmap, int Row, int Column)
{
    const std::uint8_t *row = L_BitmapRow(&Bitmap, Row);
    switch (Bitmap.BitsPerPixel) {
    case 1: {
        // Most significant bit first: column 10 reads byte 1, shifted right by 5.
        const int bit = (row[Column / 8] >> (7 - Column % 8)) & 1;
        return Bitmap.pPalette ? FromQuad(Bitmap.pPalette[bit]) : (bit ? 0xFFFFFF : 0);
    }
    case 4: {
        const int v = Column % 2 == 0 ? row[Column / 2] >> 4 : row[Column / 2] & 0x0F;
        // Without a palette a nibble is a grey level: 15 times 0x111111 gives white.
        return Bitmap.pPalette ? FromQuad(Bitmap.pPalette[v]) : static_cast<COLORREF>(v * 0x111111);
    }
    case 8:
        return Bitmap.pPalette ? FromQuad(Bitmap.pPalette[row[Column]])
                               : static_cast<COLORREF>(row[Column] * 0x010101);
    case 24:
    case 32: {
        const std::uint8_t *p = row + Column * (Bitmap.BitsPerPixel / 8);
        // Bytes are stored blue, green, red, and are swapped into the COLORREF order; the fourth
        // byte of a 32-bit pixel is ignored.
        return static_cast<COLORREF>(p[2]) | (static_cast<COLORREF>(p[1]) << 8) |
               (static_cast<COLORREF>(p[0]) << 16);
    }
    default:
        return 0xFFFFFF;
    }
}

// With fData null, the next Prepare sees a different bitmap and rebuilds the ranks and copies.
void TViewerRasterCache::Reset()
{
    fLevels.clear();
    fData = nullptr;
}

std::size_t TViewerRasterCache::MemoryBytes() const
{
    std::size_t n = 0;
    // Counts one byte per pixel of each copy's reserved storage; the palette tables are not
    // included.
    for (const auto &l : fLevels)
        n += l.Pixels.capacity();
    return n;
}

void TViewerRasterCache::Prepare(const BITMAPHANDLE &Bitmap)
{
    std::array<std::uint32_t, 256> palette{};
    for (int i = 0; i < 256; ++i)
        palette[i] = FromQuad(Bitmap.pPalette[i]);
    // A palette change alone also discards the copies, because ranks depend on it.
    if (fData == Bitmap.pData && fWidth == Bitmap.Width && fHeight == Bitmap.Height &&
        fBytesPerLine == Bitmap.BytesPerLine && palette == fPalette)
        return;
    fLevels.clear();
    fData = Bitmap.pData;
    fWidth = Bitmap.Width;
    fHeight = Bitmap.Height;
    fBytesPerLine = Bitmap.BytesPerLine;
    fPalette = palette;
    // Rank the palette entries from darkest to lightest, so that a reduction keeps the
    // smallest rank of the pixels it merges.
    std::array<int, 256> order;
    std::iota(order.begin(), order.end(), 0);
    // The weights sum to 256, so this is a weighted brightness on a 0 to 65280 scale.
    auto luma = [&](int i) {
        const COLORREF c = palette[i];
        return 77 * (c & 0xFF) + 150 * ((c >> 8) & 0xFF) + 29 * ((c >> 16) & 0xFF);
    };
    // The stable sort keeps entries of equal brightness in index order, so the ranking does not
    // vary between runs.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return luma(a) < luma(b); });
    // The smallest rank is the darkest colour, which lets a reduction merge pixels with a plain
    // min.
    for (int r = 0; r < 256; ++r) {
        fRankOfIndex[order[r]] = static_cast<std::uint8_t>(r);
        fColorOfRank[r] = ToQRgb(palette[order[r]]);
    }
    // Used only by the nearest path, which reads raw palette indices from the bitmap.
    for (int i = 0; i < 256; ++i)
        fColorOfIndex[i] = ToQRgb(palette[i]);
}

// Index is counted from 1, with level k at fLevels[k - 1]. Each missing level is built in order,
// because each one is reduced from the one before it (the first from the bitmap).
const TViewerRasterCache::Level &TViewerRasterCache::LevelAt(const BITMAPHANDLE &Bitmap, int Index)
{
    while (static_cast<int>(fLevels.size()) < Index) {
        Level next;
        const Level *prev = fLevels.empty() ? nullptr : &fLevels.back();
        const int w = prev ? prev->Width : Bitmap.Width;
        const int h = prev ? prev->Height : Bitmap.Height;
        // Sizes round up, for example 8500, 4250, 2125, 1063, so an odd last row or column still
        // has a pixel.
        next.Width = (w + 1) / 2;
        next.Height = (h + 1) / 2;
        next.Pixels.resize(static_cast<std::size_t>(next.Width) * next.Height);
        // Each destination row depends only on two source rows, so bands of rows can be
        // reduced side by side; a small copy is not worth a thread.
        const int bands = std::clamp(std::min(fThreads, next.Height / kRowsPerBand), 1, 4);
        if (bands == 1) {
            reduceRows(Bitmap, prev, w, h, next, 0, next.Height);
        } else {
            std::vector<std::thread> helpers;
            helpers.reserve(static_cast<std::size_t>(bands - 1));
            // Band starts are computed in 64 bits; a height of 1000 in 3 bands starts rows at 0,
            // 333 and 666 and ends at 1000.
            const auto first = [&](int b) { return static_cast<int>(static_cast<long long>(next.Height) * b / bands); };
            for (int b = 1; b < bands; ++b)
                helpers.emplace_back([&, b] { reduceRows(Bitmap, prev, w, h, next, first(b), first(b + 1)); });
            reduceRows(Bitmap, prev, w, h, next, 0, first(1));
            for (std::thread &t : helpers)
                t.join();
        }
        fLevels.push_back(std::move(next));
    }
    return fLevels[static_cast<std::size_t>(Index - 1)];
}

// Each destination pixel is the darkest rank of a 2 x 2 source block; at an odd width or height
// the last column or row is used twice.
void TViewerRasterCache::reduceRows(const BITMAPHANDLE &Bitmap, const Level *Prev, int w, int h,
                                    Level &Next, int FirstRow, int EndRow) const
{
    // The bitmap's pixels are palette indices to rank; a reduced copy's are ranks already.
    const auto reduce = [&](const std::uint8_t *s0, const std::uint8_t *s1, std::uint8_t *out, auto rank) {
        const auto darkest = [&](int c0, int c1) {
            return std::min(std::min(rank(s0[c0]), rank(s1[c0])), std::min(rank(s0[c1]), rank(s1[c1])));
        };
        // Drawings are mostly long runs of paper: eight source columns of both rows equal to
        // the previous eight give the same four pixels.
        std::uint64_t last0 = 0, last1 = 0;
        std::uint32_t lastOut = 0;
        bool haveLast = false;
        int x = 0;
        // Eight source bytes give four output pixels. Raw source bytes are compared, which is
        // enough because the rank mapping is fixed. memcpy avoids unaligned loads.
        for (; 2 * x + 8 <= w; x += 4) {
            std::uint64_t a, b;
            std::memcpy(&a, s0 + 2 * x, 8);
            std::memcpy(&b, s1 + 2 * x, 8);
            if (haveLast && a == last0 && b == last1) {
                std::memcpy(out + x, &lastOut, 4);
                continue;
            }
            for (int k = 0; k < 4; ++k)
                out[x + k] = darkest(2 * (x + k), 2 * (x + k) + 1);
            last0 = a;
            last1 = b;
            std::memcpy(&lastOut, out + x, 4);
            haveLast = true;
        }
        // The remaining columns, including an odd last one, are done one at a time.
        for (; x < Next.Width; ++x)
            out[x] = darkest(2 * x, std::min(2 * x + 1, w - 1));
    };
    for (int y = FirstRow; y < EndRow; ++y) {
        const int y0 = 2 * y, y1 = std::min(2 * y + 1, h - 1);
        std::uint8_t *out = Next.Pixels.data() + static_cast<std::size_t>(y) * Next.Width;
        // Copy rows are packed with stride w, the previous copy's width; bitmap rows come through
        // L_BitmapRow.
        if (Prev)
            reduce(Prev->Pixels.data() + static_cast<std::size_t>(y0) * w,
                   Prev->Pixels.data() + static_cast<std::size_t>(y1) * w, out, [](std::uint8_t v) { return v; });
        else
            reduce(L_BitmapRow(&Bitmap, y0), L_BitmapRow(&Bitmap, y1), out,
                   [this](std::uint8_t v) { return fRankOfIndex[v]; });
    }
}

// Src is in bitmap pixels and Dest in target pixels, and clip is the part of Dest that lies on the
// target.
void TViewerRasterCache::Render(const BITMAPHANDLE &Bitmap, const QRect &Src, const QRect &Dest,
                                QImage &Target, QRgb Background)
{
    const QRect clip = Dest.intersected(Target.rect());
    if (clip.isEmpty() || Src.width() <= 0 || Src.height() <= 0 || !Bitmap.pData ||
        Bitmap.Width <= 0 || Bitmap.Height <= 0)
        return;
    if (Bitmap.BitsPerPixel != 8 || !Bitmap.pPalette ||
        (Target.format() != QImage::Format_RGB32 && Target.format() != QImage::Format_ARGB32)) {
        RenderGeneric(Bitmap, Src, Dest, Target, Background);
        return;
    }
    Prepare(Bitmap);
    const double sx = static_cast<double>(Src.width()) / Dest.width();
    const double sy = static_cast<double>(Src.height()) / Dest.height();
    // Magnifying or 1:1 on both axes samples single pixels; any reduction on either axis merges
    // them.
    const bool nearest = sx <= 1.0 && sy <= 1.0;
    // The most reduced copy whose pixels are still no larger than a screen pixel.
    int level = 0;
    const double s = std::min(sx, sy);
    // Using the smaller scale keeps copy pixels no larger than a screen pixel on either axis.
    // Example: s = 5.3 passes 2 and 4 but not 8, giving level 2 and factor 4.
    while (!nearest && std::ldexp(1.0, level + 1) <= s &&
           std::max(Bitmap.Width, Bitmap.Height) >> (level + 1) >= kSmallestLevel)
        ++level;
    const int f = 1 << level;
    const Level *lv = level > 0 ? &LevelAt(Bitmap, level) : nullptr;
    const int lw = lv ? lv->Width : Bitmap.Width, lh = lv ? lv->Height : Bitmap.Height;
    const auto cols = Spans(clip.left(), clip.right(), Dest.left(), Src.left(), sx, f, lw,
                            Bitmap.Width, nearest);
    const auto rows = Spans(clip.top(), clip.bottom(), Dest.top(), Src.top(), sy, f, lh,
                            Bitmap.Height, nearest);
    auto levelRow = [&](int y) -> const std::uint8_t * {
        return lv ? lv->Pixels.data() + static_cast<std::size_t>(y) * lw : L_BitmapRow(&Bitmap, y);
    };
    // This is the union of copy columns any screen column touches, so row merging reads only that
    // range.
    int firstCol = lw, lastCol = -1;
    for (const Span &c : cols)
        if (c.Lo >= 0) {
            firstCol = std::min(firstCol, c.Lo);
            lastCol = std::max(lastCol, c.Hi);
        }
    if (lastCol < firstCol) {
        // The whole destination lies beside the bitmap.
        for (int y = clip.top(); y <= clip.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb *>(Target.scanLine(y)) + clip.left(), clip.width(), Background);
        return;
    }
    // Sized to the copy's width, but only firstCol to lastCol are written and read.
    std::vector<std::uint8_t> merged(static_cast<std::size_t>(lw));
    for (std::size_t ri = 0; ri < rows.size(); ++ri) {
        // Row ri of the spans is target row clip.top() + ri, and out[ci] lines up with cols[ci].
        QRgb *out = reinterpret_cast<QRgb *>(Target.scanLine(clip.top() + static_cast<int>(ri))) +
                    clip.left();
        const Span r = rows[ri];
        if (r.Lo < 0) {
            std::fill(out, out + cols.size(), Background);
            continue;
        }
        if (nearest) {
            // When nearest is set, level is 0, so this is a bitmap row of palette indices.
            const std::uint8_t *src = levelRow(r.Lo);
            for (std::size_t ci = 0; ci < cols.size(); ++ci)
                out[ci] = cols[ci].Lo < 0 ? Background : fColorOfIndex[src[cols[ci].Lo]];
            continue;
        }
        // The darkest rank of each source column over the rows this screen row covers.
        for (int y = r.Lo; y <= r.Hi; ++y) {
            const std::uint8_t *src = levelRow(y);
            std::uint8_t *m = merged.data();
            // A copy already holds ranks, while bitmap indices go through fRankOfIndex. The first
            // row covered starts the merge and later rows keep the minimum.
            if (lv && y == r.Lo)
                std::memcpy(m + firstCol, src + firstCol, static_cast<std::size_t>(lastCol - firstCol + 1));
            else if (lv)
                for (int x = firstCol; x <= lastCol; ++x)
                    m[x] = std::min(m[x], src[x]);
            else if (y == r.Lo)
                for (int x = firstCol; x <= lastCol; ++x)
                    m[x] = fRankOfIndex[src[x]];
            else
                for (int x = firstCol; x <= lastCol; ++x)
                    m[x] = std::min(m[x], fRankOfIndex[src[x]]);
        }
        for (std::size_t ci = 0; ci < cols.size(); ++ci) {
            const Span c = cols[ci];
            if (c.Lo < 0) {
                out[ci] = Background;
                continue;
            }
            // Takes the darkest rank over the copy columns this screen pixel covers, then turns it
            // back into a colour.
            std::uint8_t m = merged[c.Lo];
            for (int x = c.Lo + 1; x <= c.Hi; ++x)
                m = std::min(m, merged[x]);
            out[ci] = fColorOfRank[m];
        }
    }
}

// Samples the pixel under each target pixel's centre at any depth and target format; it uses no
// copies and no tables. Render has already rejected empty input.
void TViewerRasterCache::RenderGeneric(const BITMAPHANDLE &Bitmap, const QRect &Src,
                                       const QRect &Dest, QImage &Target, QRgb Background)
{
    const QRect clip = Dest.intersected(Target.rect());
    const double sx = static_cast<double>(Src.width()) / Dest.width();
    const double sy = static_cast<double>(Src.height()) / Dest.height();
    for (int y = clip.top(); y <= clip.bottom(); ++y) {
        // With sy = 2, the first destination row reads bitmap row Src.top() + 1.
        const double by = std::floor(Src.top() + (y - Dest.top() + 0.5) * sy);
        for (int x = clip.left(); x <= clip.right(); ++x) {
            const double bx = std::floor(Src.left() + (x - Dest.left() + 0.5) * sx);
            QRgb c = Background;
            if (bx >= 0 && by >= 0 && bx < Bitmap.Width && by < Bitmap.Height)
                c = ToQRgb(ViewerPixelColor(Bitmap, static_cast<int>(by), static_cast<int>(bx)));
            Target.setPixel(x, y, c);
        }
    }
}

} // namespace tessary
