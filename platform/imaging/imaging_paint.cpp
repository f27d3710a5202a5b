// Painting a source rectangle of a bitmap into a destination rectangle of a QPainter.
// Only the part of the destination that can be seen is built, as a small RGB32 image: a
// zoomed-in view of a large sheet never makes a sheet-sized copy. Shrinking averages the
// covered pixels when the display mode asks for scale-to-grey, else takes the nearest one.
#include "platform/imaging/imaging_internal.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

namespace tessary {

using namespace imaging_detail;

namespace {
// Display mode bits shared by every thread: L_SetDisplayMode changes them with a compare-and-swap
// loop, and L_PaintDC reads them once per call, so one paint never mixes two modes.
std::atomic<L_UINT> gDisplayMode{0};
// When this bit is set and the source is shrunk, each destination pixel is the mean of the source
// pixels it covers; otherwise it is the single nearest one.
constexpr L_UINT kScaleToGrey = 0x400;

// A half-open run of source pixels that feed one destination pixel; after Spans clamps it, it is
// never empty and lies inside the bitmap.
struct Span {
    int first, last; // source pixels [first, last)
};

// Source spans of each visible destination pixel along one axis, kept inside [0, limit).
std::vector<Span> Spans(int srcFirst, int srcSize, int dstFirst, int dstSize, int visFirst, int visSize,
                        bool average, int limit)
{
    // One span per visible destination pixel, indexed from visFirst; callers index rows and
    // columns of the built image with the same numbers.
    std::vector<Span> spans(static_cast<std::size_t>(visSize));
    const double scale = static_cast<double>(srcSize) / dstSize;
    for (int i = 0; i < visSize; ++i) {
        const double d = visFirst + i - dstFirst;
        int a, b;
        // Averaging when shrinking covers [floor(d*scale), floor((d+1)*scale)), at least one
        // pixel. With srcSize 10 and dstSize 4 (scale 2.5), d = 0..3 gives [0,2), [2,5), [5,7),
        // [7,10).
        if (average && scale > 1.0) {
            a = static_cast<int>(std::floor(d * scale));
            b = std::max(a + 1, static_cast<int>(std::floor((d + 1) * scale)));
        } else {
            // Nearest pixel: the source pixel under the destination pixel's centre. With scale
            // 2.5, d = 0..3 picks 1, 3, 6, 8. When zooming in at scale 0.25, d = 0..3 all pick
            // pixel 0.
            a = static_cast<int>(std::floor((d + 0.5) * scale));
            b = a + 1;
        }
        // Clamping keeps a source that reaches past the bitmap inside [0, limit). b is at least
        // a+1, so every span holds at least one pixel and every later division by its length is
        // safe.
        a = std::clamp(srcFirst + a, 0, limit - 1);
        b = std::clamp(srcFirst + b, a + 1, limit);
        spans[static_cast<std::size_t>(i)] = {a, b};
    }
    return spans;
}

QRgb PaletteRgb(const RGBQUAD &q)
{
    return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Destination rows [first, last): each pixel the mean of its source span.
void RenderRows(const BITMAPHANDLE &b, const std::vector<Span> &xs, const std::vector<Span> &ys, uchar *bits,
                qsizetype bytesPerLine, int first, int last)
{
    // Only paletted bitmaps can take the grey path, and only when every palette entry is grey. For
    // grey entries the red channel serves as the level.
    const bool paletted = b.BitsPerPixel <= 8;
    bool grey = paletted;
    // Both tables have 256 slots, so any 8-bit index looks up in range even when the palette has
    // fewer entries. Slots past the palette stay 0.
    std::vector<QRgb> palette(256, 0);
    std::vector<std::uint8_t> level(256, 0);
    if (paletted)
        for (int i = 0; i < PaletteEntries(b); ++i) {
            palette[static_cast<std::size_t>(i)] = PaletteRgb(b.pPalette[i]);
            level[static_cast<std::size_t>(i)] = b.pPalette[i].rgbRed;
            grey = grey && IsGreyEntry(b.pPalette[i]);
        }
    // Bytes per pixel of a 24/32-bit bitmap. It is used only on the direct-colour branch.
    const int step = b.BitsPerPixel / 8;
    // Per destination column there is one running sum for grey, or three for red, green and blue.
    const std::size_t channels = grey ? 1 : 3;
    std::vector<std::uint32_t> sums(xs.size() * channels);
    // Fast path for 8-bit grey bitmaps. Each source row of the needed columns is read once into
    // per-column sums, and destination spans then add those sums instead of rereading pixels.
    if (grey && b.BitsPerPixel == 8) {
        // Column sums first (a straight pass over each source row), then the spans.
        const int x0 = xs.front().first, x1 = xs.back().last;
        std::vector<std::uint32_t> column(static_cast<std::size_t>(std::max(0, x1 - x0)));
        for (int y = first; y < last; ++y) {
            // y counts destination rows of the visible image, so it indexes both ys and the image
            // rows.
            const Span rowsSpan = ys[static_cast<std::size_t>(y)];
            std::fill(column.begin(), column.end(), 0u);
            for (int sy = rowsSpan.first; sy < rowsSpan.last; ++sy) {
                const std::uint8_t *row = L_BitmapRow(&b, sy) + x0;
                for (std::size_t i = 0; i < column.size(); ++i)
                    column[i] += level[row[i]];
            }
            auto *out = reinterpret_cast<QRgb *>(bits + y * bytesPerLine);
            const auto rows = static_cast<std::uint32_t>(rowsSpan.last - rowsSpan.first);
            for (std::size_t x = 0; x < xs.size(); ++x) {
                std::uint32_t v = 0;
                for (int sx = xs[x].first; sx < xs[x].last; ++sx)
                    v += column[static_cast<std::size_t>(sx - x0)];
                // n is the number of source pixels averaged, rows times columns, and is at least 1
                // because spans are never empty.
                const std::uint32_t n = rows * static_cast<std::uint32_t>(xs[x].last - xs[x].first);
                // Adding n/2 before dividing rounds to the nearest level. For example, v = 5 and n
                // = 2 give 3.
                const int g = static_cast<int>((v + n / 2) / n);
                out[x] = qRgb(g, g, g);
            }
        }
        return;
    }
    for (int y = first; y < last; ++y) {
        const Span rowsSpan = ys[static_cast<std::size_t>(y)];
        auto *out = reinterpret_cast<QRgb *>(bits + y * bytesPerLine);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int sy = rowsSpan.first; sy < rowsSpan.last; ++sy) {
            const std::uint8_t *row = L_BitmapRow(&b, sy);
            for (std::size_t x = 0; x < xs.size(); ++x) {
                const Span span = xs[x];
                if (grey) {
                    std::uint32_t v = 0;
                    if (b.BitsPerPixel == 8)
                        for (int sx = span.first; sx < span.last; ++sx)
                            v += level[row[sx]];
                    else
                        for (int sx = span.first; sx < span.last; ++sx)
                            v += level[static_cast<std::size_t>(IndexAt(row, b.BitsPerPixel, sx))];
                    sums[x] += v;
                    // Grey columns keep a single sum and skip the three-channel accumulation
                    // below.
                    continue;
                }
                std::uint32_t r = 0, g = 0, bl = 0;
                for (int sx = span.first; sx < span.last; ++sx) {
                    if (paletted) {
                        const QRgb c = palette[static_cast<std::size_t>(IndexAt(row, b.BitsPerPixel, sx))];
                        r += qRed(c);
                        g += qGreen(c);
                        bl += qBlue(c);
                    } else {
                        // Direct-colour pixels are stored blue, green, red in memory, so p[2] is
                        // red and p[0] is blue.
                        const std::uint8_t *p = row + static_cast<std::ptrdiff_t>(sx) * step;
                        r += p[2];
                        g += p[1];
                        bl += p[0];
                    }
                }
                sums[3 * x] += r;
                sums[3 * x + 1] += g;
                sums[3 * x + 2] += bl;
            }
        }
        // Every destination pixel in this row covers the same number of source rows. Only the
        // column count varies per pixel.
        const auto rows = static_cast<std::uint32_t>(rowsSpan.last - rowsSpan.first);
        for (std::size_t x = 0; x < xs.size(); ++x) {
            const std::uint32_t n = rows * static_cast<std::uint32_t>(xs[x].last - xs[x].first);
            if (grey) {
                const int v = static_cast<int>((sums[x] + n / 2) / n);
                out[x] = qRgb(v, v, v);
            } else {
                out[x] = qRgb(static_cast<int>((sums[3 * x] + n / 2) / n),
                              static_cast<int>((sums[3 * x + 1] + n / 2) / n),
                              static_cast<int>((sums[3 * x + 2] + n / 2) / n));
            }
        }
    }
}

QRect ToQRect(const RECT &r)
{
    // RECT right and bottom are exclusive, but QRect's corner constructor takes the last pixel,
    // hence the -1. For example, {0,0,10,5} becomes a 10 x 5 QRect.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

} // namespace

L_UINT L_SetDisplayMode(L_UINT mask, L_UINT mode)
{
    L_UINT old = gDisplayMode.load();
    // On failure compare_exchange_weak reloads old, so the retry merges mode into the latest
    // value. Bits outside mask keep their values, and the caller gets the whole previous mode
    // back.
    while (!gDisplayMode.compare_exchange_weak(old, (old & ~mask) | (mode & mask))) {
    }
    return old;
}

HPALETTE L_CreatePaintPalette(QPainter *dc, const BITMAPHANDLE *bitmap)
{
    (void)dc;
    (void)bitmap;
    return 0; // every Qt paint device is true colour
}

L_INT L_PaintDC(QPainter *dc, const BITMAPHANDLE *bitmap, const RECT *src, const RECT *srcClip,
                const RECT *dst, const RECT *dstClip, L_UINT rop)
{
    // Painter, bitmap and destination are required. A null src means the whole bitmap, and null
    // clips mean no clipping.
    if (!dc || !bitmap || !dst)
        return ERROR_INV_PARAMETER;
    if (!BitmapAllocated(*bitmap))
        return ERROR_NO_BITMAP;
    // Only plain copies are supported; every other raster operation is refused before anything is
    // drawn.
    if (rop != SRCCOPY)
        return ERROR_INV_PARAMETER;
    const BITMAPHANDLE &b = *bitmap;
    const RECT whole{0, 0, b.Width, b.Height};
    const RECT s = src ? *src : whole;

    // A painter that only scales and moves is painted in device pixels, so that the image
    // built is never larger than what the device shows.
    const QTransform world = dc->transform();
    // Only translation and scaling qualify, because their image of a rectangle is again an
    // axis-aligned rectangle. With rotation or shear, rectangles stay in logical coordinates and
    // the painter transforms the image.
    const bool deviceSpace = world.type() <= QTransform::TxScale && world.isInvertible();
    const auto toDevice = [&](const RECT &r) {
        if (!deviceSpace)
            return r;
        // The rectangle is rebuilt with exclusive right and bottom, so its width and height match
        // the mapped QRect.
        const QRect m = world.mapRect(QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom))).toRect();
        return RECT{m.left(), m.top(), m.left() + m.width(), m.top() + m.height()};
    };
    const RECT d = toDevice(*dst);
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return SUCCESS; // nothing to paint

    // A source reaching past the bitmap paints only where the bitmap is.
    const auto mapped = [&](const RECT &r) {
        // Maps a source rectangle to the destination pixels it touches. Rounding outward (floor
        // left and top, ceil right and bottom) keeps partly covered pixels. For example, with s
        // 0..100 mapped onto d 0..50 and a bitmap 80 wide, the bitmap ends at column 40, so
        // columns 40..49 are left unpainted.
        const double fx = static_cast<double>(dw) / sw, fy = static_cast<double>(dh) / sh;
        const double l = std::floor(d.left + (r.left - s.left) * fx),
                     t = std::floor(d.top + (r.top - s.top) * fy);
        const double rt = std::ceil(d.left + (r.right - s.left) * fx),
                     bt = std::ceil(d.top + (r.bottom - s.top) * fy);
        // Clamping to ±2^30 keeps the double-to-int conversions defined even when a tiny source is
        // mapped onto a huge destination.
        constexpr double kMax = 1 << 30;
        return QRect(QPoint(static_cast<int>(std::clamp(l, -kMax, kMax)),
                            static_cast<int>(std::clamp(t, -kMax, kMax))),
                     QPoint(static_cast<int>(std::clamp(rt, -kMax, kMax)) - 1,
                            static_cast<int>(std::clamp(bt, -kMax, kMax)) - 1));
    };
    QRect visible = ToQRect(d) & mapped(whole);
    if (dstClip)
        visible &= ToQRect(toDevice(*dstClip));
    if (srcClip)
        visible &= mapped(*srcClip); // the part of the destination that shows the source clip
    // Only what the device can show: its own area, and the painter's clip when it has one.
    if (const QPaintDevice *device = dc->device()) {
        const QRect deviceRect(0, 0, device->width(), device->height());
        if (deviceSpace)
            visible &= deviceRect;
        else if (world.isInvertible())
            visible &= world.inverted().mapRect(deviceRect);
    }
    if (dc->hasClipping()) {
        const QRectF clip = dc->clipBoundingRect();
        // The painter's clip is in logical coordinates, so it is moved to device pixels in device
        // space. toAlignedRect rounds outward, so no clipped-in pixel is lost.
        visible &= (deviceSpace ? world.mapRect(clip) : clip).toAlignedRect();
    }
    if (visible.isEmpty())
        return SUCCESS;

    const bool average = (gDisplayMode.load() & kScaleToGrey) != 0;
    try {
        // Spans are clamped to the bitmap's own width and height, so a source larger than the
        // bitmap still reads only real pixels.
        const auto xs = Spans(s.left, sw, d.left, dw, visible.left(), visible.width(), average, b.Width);
        const auto ys = Spans(s.top, sh, d.top, dh, visible.top(), visible.height(), average, b.Height);
        QImage image(visible.width(), visible.height(), QImage::Format_RGB32);
        if (image.isNull())
            return ERROR_NO_MEMORY;
        uchar *bits = image.bits(); // detached here, before any worker writes a row
        const qsizetype bytesPerLine = image.bytesPerLine();
        // Rows of the image are shared out among workers. Each worker writes only its own rows,
        // and xs, ys and the bitmap are only read.
        const L_INT rc = ParallelRows(
            static_cast<int>(ys.size()),
            [&](int first, int last) { RenderRows(b, xs, ys, bits, bytesPerLine, first, last); }, -1, -1);
        if (rc != SUCCESS)
            return rc;
        if (deviceSpace) {
            // The image is already in device pixels, so it is drawn with an identity transform.
            // save and restore give the caller back its transform and other state.
            dc->save();
            dc->resetTransform();
            dc->drawImage(visible.topLeft(), image);
            dc->restore();
        } else {
            dc->drawImage(visible.topLeft(), image);
        }
    } catch (const std::bad_alloc &) {
        return ERROR_NO_MEMORY;
    }
    return SUCCESS;
}

} // namespace tessary
