/*
 * Tests the bitmap layer's core: creating, copying and freeing records, error texts, the status
 * callback, and copies into an existing bitmap, including copies split over worker threads. Each
 * test makes its bitmaps with L_CreateBitmap and frees them itself. The worker count is set with
 * one call for the whole layer, and the previous count is put back after the call it is meant for.
 */
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace tessary;

TEST(ImagingCore, CreateCopyFreeKeepsRecordsIndependent)
{
    BITMAPHANDLE a{};
    ASSERT_EQ(L_CreateBitmap(&a, sizeof(a), 13, 7, 8), SUCCESS);
    // Rows are padded: 13 one-byte pixels take 16 bytes per line.
    EXPECT_EQ(a.BytesPerLine, 16);
    EXPECT_TRUE(BitmapAllocated(a));
    L_BitmapRow(&a, 6)[12] = 200;
    a.pPalette[200] = RGBQUAD{1, 2, 3, 0};

    BITMAPHANDLE b{};
    // The copy gets pixels and palette of its own, so clearing a's pixel afterwards leaves b's at
    // 200.
    ASSERT_EQ(L_CopyBitmap(&b, &a, sizeof(b)), SUCCESS);
    L_BitmapRow(&a, 6)[12] = 0;
    EXPECT_EQ(L_BitmapRow(&b, 6)[12], 200);
    // RGBQUAD{1, 2, 3, 0} puts 3 in rgbRed, because the field order is blue, green, red.
    EXPECT_EQ(b.pPalette[200].rgbRed, 3);

    EXPECT_EQ(L_FreeBitmap(&a), SUCCESS);
    EXPECT_FALSE(BitmapAllocated(a));
    BITMAPHANDLE c{};
    // Copying from a freed record is refused with the no-bitmap code, and a record size other than
    // sizeof(BITMAPHANDLE) with the struct-size code.
    EXPECT_EQ(L_CopyBitmap(&c, &a, sizeof(c)), ERROR_NO_BITMAP);
    EXPECT_EQ(L_CopyBitmap(&c, &b, 216), ERROR_STRUCT_SIZE);
    L_FreeBitmap(&b);
}

// Known codes map to fixed texts; unknown ones, such as -284 or -9999, share one text.
TEST(ImagingCore, ErrorTexts)
{
    const struct {
        L_INT code;
        const char *text;
    } cases[] = {{1, "Success"},       {0, "Failure"},          {-2, "No Bitmap"},
                 {-100, "User Abort"}, {-284, "Unknown error"}, {-9999, "Unknown error"}};
    for (const auto &c : cases)
        EXPECT_STREQ(L_ErrorText(c.code), c.text) << c.code;
}

TEST(ImagingCore, StatusCallbackAbortAndRestore)
{
    int seen = -1;
    // The lambda captures nothing, so it converts to the plain function-pointer type; the int is
    // reached through the user pointer instead.
    auto cb = [](L_INT percent, void *user) -> L_INT {
        *static_cast<int *>(user) = percent;
        return percent >= 50 ? ERROR_USER_ABORT : SUCCESS;
    };
    STATUSCALLBACK old = nullptr;
    void *oldUser = nullptr;
    // The previous callback and its data come back through the last two arguments, so the test can
    // restore whatever was set before instead of clearing it.
    L_SetStatusCallBack(cb, &seen, &old, &oldUser);
    EXPECT_EQ(L_ReportStatus(10), SUCCESS);
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(L_ReportStatus(50), ERROR_USER_ABORT);
    L_SetStatusCallBack(old, oldUser, nullptr, nullptr);
    EXPECT_EQ(L_ReportStatus(99), SUCCESS);
    // seen stays at 50, because after the restore the report of 99 went to the old callback.
    EXPECT_EQ(seen, 50);
}

// A sheet-sized copy is made on the layer's workers: every byte and property as on one thread.
TEST(ImagingCoreThreads, LargeCopiesEqualTheirSourceOnOneAndFourThreads)
{
    // Pages of 1999 x 2101 pixels at 8 and 24 bits. An LCG seeded with 7 fills every byte of each
    // line, padding included, so a misplaced or missing worker slice shows up in memcmp.
    for (const int bits : {8, 24}) {
        BITMAPHANDLE src{};
        ASSERT_EQ(L_CreateBitmap(&src, sizeof(src), 1999, 2101, bits), SUCCESS); // over 4 MB
        std::uint32_t seed = 7;
        for (int y = 0; y < src.Height; ++y)
            for (int i = 0; i < src.BytesPerLine; ++i) {
                seed = seed * 1103515245u + 12345u;
                L_BitmapRow(&src, y)[i] = static_cast<std::uint8_t>(seed >> 16);
            }
        src.XResolution = 150;
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(threads);
            // L_SetWorkerThreads returns the count in force, so it can be put back after the copy.
            const L_INT previous = L_SetWorkerThreads(threads);
            BITMAPHANDLE copy{};
            ASSERT_EQ(L_CopyBitmap(&copy, &src, sizeof(copy)), SUCCESS);
            L_SetWorkerThreads(previous);
            ASSERT_NE(copy.pData, src.pData);
            EXPECT_EQ(std::memcmp(copy.pData, src.pData,
                                  static_cast<std::size_t>(src.BytesPerLine) *
                                      static_cast<std::size_t>(src.Height)),
                      0);
            EXPECT_EQ(copy.XResolution, 150);
            EXPECT_EQ(copy.BitsPerPixel, bits);
            // Into a bitmap of the same shape: its own pixels take the source's.
            BITMAPHANDLE into{};
            ASSERT_EQ(L_CreateBitmap(&into, sizeof(into), src.Width, src.Height, bits), SUCCESS);
            // The target's pixel pointer is kept to check that the copy writes into the existing
            // buffer rather than replacing it.
            std::uint8_t *const own = into.pData;
            L_SetWorkerThreads(threads);
            ASSERT_EQ(L_CopyBitmapInto(&into, &src), SUCCESS);
            L_SetWorkerThreads(previous);
            EXPECT_EQ(into.pData, own);
            EXPECT_EQ(std::memcmp(into.pData, src.pData,
                                  static_cast<std::size_t>(src.BytesPerLine) *
                                      static_cast<std::size_t>(src.Height)),
                      0);
            EXPECT_EQ(into.XResolution, 150);
            // Only 8-bit bitmaps carry a palette to compare.
            if (bits == 8) {
                EXPECT_EQ(std::memcmp(into.pPalette, src.pPalette, 256 * sizeof(RGBQUAD)), 0);
            }
            L_FreeBitmap(&into);
            L_FreeBitmap(&copy);
        }
        L_FreeBitmap(&src);
    }
}

// The copy into a bitmap's own pixels refuses any other shape and leaves the bitmap alone.
TEST(ImagingCore, CopyIntoRefusesAnotherShape)
{
    BITMAPHANDLE src{};
    ASSERT_EQ(L_CreateBitmap(&src, sizeof(src), 9, 7, 8), SUCCESS);
    // The source bytes are 3, so any write into a refused target would show as a nonzero first
    // byte.
    std::memset(src.pData, 3, static_cast<std::size_t>(src.BytesPerLine) * 7);
    struct Case {
        const char *name;
        int width, height, bits;
        bool accessed, empty;
    };
    // Each case differs from the 9 x 7, 8-bit source in one respect: width, height, depth, a width
    // of 12, a target held by L_AccessBitmap, or an empty target.
    const Case cases[] = {{"narrower", 8, 7, 8, false, false},  {"shorter", 9, 6, 8, false, false},
                          {"other depth", 9, 7, 24, false, false}, {"wider rows", 12, 7, 8, false, false},
                          {"accessed", 9, 7, 8, true, false},      {"no bitmap", 9, 7, 8, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPHANDLE dst{};
        ASSERT_EQ(L_CreateBitmap(&dst, sizeof(dst), c.width, c.height, c.bits), SUCCESS);
        if (c.accessed)
            L_AccessBitmap(&dst);
        BITMAPHANDLE none{};
        const L_INT rc = c.empty ? L_CopyBitmapInto(&none, &src) : L_CopyBitmapInto(&dst, &src);
        EXPECT_EQ(rc, c.empty ? ERROR_NO_BITMAP : ERROR_INV_PARAMETER);
        EXPECT_EQ(dst.pData[0], 0);
        if (c.accessed)
            L_ReleaseBitmap(&dst);
        L_FreeBitmap(&dst);
    }
    // Copying a bitmap into itself, or into a null target, is refused as a bad parameter.
    EXPECT_EQ(L_CopyBitmapInto(&src, &src), ERROR_INV_PARAMETER);
    EXPECT_EQ(L_CopyBitmapInto(nullptr, &src), ERROR_INV_PARAMETER);
    L_FreeBitmap(&src);
}
