// Renders the visible part of a drawing bitmap into a screen image, fast enough to
// repaint an 8500 x 8500 sheet at every wheel step. Zoomed-out views read from reduced
// copies of the bitmap (each half the size of the one before) whose pixels keep the
// darkest of the pixels they stand for, so that a one-pixel line stays dark at any
// reduction; a plain average would fade it into the paper. The reduced copies together
// take about a third of the bitmap's own size.
#pragma once

#include "platform/imaging/imaging.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessary {

// The colour of one pixel of any depth the imaging layer holds; the caller keeps Row and
// Column inside the bitmap.
COLORREF ViewerPixelColor(const BITMAPHANDLE &Bitmap, int Row, int Column);

class TViewerRasterCache
{
public:
    // Paints the bitmap area Src (bitmap pixels, right and bottom exclusive; it may reach
    // past the bitmap's edges) stretched onto Dest of Target. Target pixels of Dest whose
    // bitmap position lies outside the bitmap get Background; no pixel outside the bitmap
    // is read. Pixels of Target outside Dest are left alone.
    void Render(const BITMAPHANDLE &Bitmap, const QRect &Src, const QRect &Dest, QImage &Target,
                QRgb Background);
    // Forgets the reduced copies (the bitmap's pixels changed in place).
    void Reset();
    // Bytes held by the reduced copies.
    std::size_t MemoryBytes() const;
    int LevelCount() const { return static_cast<int>(fLevels.size()); }
    // Threads that build a reduced copy (1 to 4); the copies are the same whatever the count.
    void SetThreads(int Threads) { fThreads = Threads; }

private:
    struct Level {
        int Width = 0;
        int Height = 0;
        std::vector<std::uint8_t> Pixels; // darkness ranks, row after row
    };
    void Prepare(const BITMAPHANDLE &Bitmap);
    const Level &LevelAt(const BITMAPHANDLE &Bitmap, int Index);
    void reduceRows(const BITMAPHANDLE &Bitmap, const Level *Prev, int w, int h, Level &Next,
                    int FirstRow, int EndRow) const;
    void RenderGeneric(const BITMAPHANDLE &Bitmap, const QRect &Src, const QRect &Dest,
                       QImage &Target, QRgb Background);

    // What the copies were made from: a different bitmap, size or palette starts afresh.
    const std::uint8_t *fData = nullptr;
    int fWidth = 0, fHeight = 0, fBytesPerLine = 0;
    std::array<std::uint32_t, 256> fPalette{};
    std::array<std::uint8_t, 256> fRankOfIndex{};
    std::array<QRgb, 256> fColorOfIndex{};
    std::array<QRgb, 256> fColorOfRank{};
    std::vector<Level> fLevels; // fLevels[k] is reduced by 2^(k + 1)
    int fThreads = 4;
};

} // namespace tessary
