// Small bitmaps drawn in the tests, and a scoped status callback.
#pragma once

#include "platform/imaging/imaging.h"

#include <functional>
#include <gtest/gtest.h>

namespace tessary::test {

// Red goes in the low byte, green in the next and blue in the third, so Rgb(255, 0, 0) is
// 0x0000FF.
inline COLORREF Rgb(int r, int g, int b)
{
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// A bitmap whose pixel (row, column) has colour fn(row, column). For 1, 4 and 8 bits the
// palette is given and fn returns an index.
inline BITMAPHANDLE MakeIndexed(int w, int h, int bits, const std::vector<COLORREF> &palette,
                                const std::function<int(int, int)> &fn)
{
    BITMAPHANDLE b{};
    // A failed creation is reported, but the function carries on.
    EXPECT_EQ(L_CreateBitmap(&b, sizeof(b), w, h, bits), SUCCESS);
    for (std::size_t i = 0; i < palette.size(); ++i)
        b.pPalette[i] =
            RGBQUAD{static_cast<std::uint8_t>(palette[i] >> 16), static_cast<std::uint8_t>(palette[i] >> 8),
                    static_cast<std::uint8_t>(palette[i]), 0};
    // An empty palette leaves nColors at 0; some tests then fill pPalette themselves.
    b.nColors = static_cast<L_UINT>(palette.size());
    for (int y = 0; y < h; ++y) {
        std::uint8_t *row = L_BitmapRow(&b, y);
        for (int x = 0; x < w; ++x) {
            const int v = fn(y, x);
            if (bits == 8)
                row[x] = static_cast<std::uint8_t>(v);
            else if (bits == 4)
                row[x >> 1] = static_cast<std::uint8_t>(row[x >> 1] | (v << ((x & 1) ? 0 : 4)));
            else if (v)
                row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
        }
    }
    return b;
}

// Writes 24- or 32-bit pixels with step bytes each, blue first, then green, then red, since c >>
// 16 is a COLORREF's blue byte.
inline BITMAPHANDLE MakeDirect(int w, int h, int bits, const std::function<COLORREF(int, int)> &fn)
{
    BITMAPHANDLE b{};
    EXPECT_EQ(L_CreateBitmap(&b, sizeof(b), w, h, bits), SUCCESS);
    const int step = bits / 8;
    for (int y = 0; y < h; ++y) {
        std::uint8_t *p = L_BitmapRow(&b, y);
        for (int x = 0; x < w; ++x, p += step) {
            const COLORREF c = fn(y, x);
            p[0] = static_cast<std::uint8_t>(c >> 16);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c);
            // A non-zero filler, so a reader that used this byte would show up in the results.
            if (step == 4)
                p[3] = 0x5A; // the fourth byte carries nothing
        }
    }
    return b;
}

// Lists every pixel's colour row by row, for comparing a whole bitmap before and after an
// operation.
inline std::vector<COLORREF> Colors(const BITMAPHANDLE &b)
{
    std::vector<COLORREF> out;
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x)
            out.push_back(L_GetPixelColor(&b, y, x));
    return out;
}

// Installs a status callback for the scope of one test step.
class StatusCallback
{
public:
    explicit StatusCallback(std::function<L_INT(L_INT)> fn) : fFn(std::move(fn))
    {
        // The library is handed this object, so it must outlive the installed callback; copying is
        // deleted for that reason. The previous callback and its data are saved here and put back
        // by the destructor.
        L_SetStatusCallBack(&StatusCallback::Call, this, &fOld, &fOldData);
    }
    ~StatusCallback() { L_SetStatusCallBack(fOld, fOldData, nullptr, nullptr); }
    StatusCallback(const StatusCallback &) = delete;
    StatusCallback &operator=(const StatusCallback &) = delete;
    // Each percentage reported, in order, including the one whose answer stopped the operation.
    std::vector<int> seen;

private:
    static L_INT Call(L_INT percent, void *data)
    {
        auto *self = static_cast<StatusCallback *>(data);
        self->seen.push_back(percent);
        // The user function's answer goes back to the operation; returning ERROR_USER_ABORT asks
        // it to stop.
        return self->fFn(percent);
    }
    std::function<L_INT(L_INT)> fFn;
    STATUSCALLBACK fOld = nullptr;
    void *fOldData = nullptr;
};

// Frees the bitmap at the end of the scope.
struct Owned {
    // Takes a copy of the handle and frees it once, on destruction; the default form gives an
    // empty handle to receive a bitmap.
    BITMAPHANDLE b{};
    Owned() = default;
    explicit Owned(const BITMAPHANDLE &h) : b(h) {}
    ~Owned() { L_FreeBitmap(&b); }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    BITMAPHANDLE *operator->() { return &b; }
    BITMAPHANDLE *get() { return &b; }
};

} // namespace tessary::test
