/*
 * Tests of the comparison engine, run on small text-drawn sheets and on generated bitmaps that
 * serve as the original and revised sides. The checks cover marked pixels, mark counts, palette
 * entries, status and error texts, restored backups and lock counts. Tests that drive the engine
 * themselves keep one order: PrepareComparison, then CompareSingleThread only when preparing
 * succeeded, then FinishComparison, which yields the result in every case. The OnStatus and
 * OnProgress callbacks request a stop at a chosen point, or throw. The larger cases check results
 * against reference implementations, or compare one worker thread with four.
 */
#include "app/compare_engine.h"
#include "app/compare_setup.h"
#include "compare_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <regex>

using namespace tessary;
using namespace tessary::testing;

namespace {

// The mark colours and the plain colours the drawings hold. Red and Green are handed to
// MakeMarkEntries as the deletion and addition colours, and marked pixels are expected to show
// them.
constexpr TColor Red = 0x0000FF, Green = 0x008000, White = 0xFFFFFF, Black = 0;

// Counts the pixels of the shown side that hold a colour.
int CountColour(const BITMAPHANDLE &b, TColor c)
{
    // Each comparison adds 0 or 1, so n ends as the number of pixels that hold c.
    int n = 0;
    for (TColor v : Colours(b))
        n += v == c;
    return n;
}

// Settings with identity alignment. Most tests use the default filters of 5 and 5; tests that
// examine a filter pass their own values.
TCompareSettings Identity(int filterColor = 5, int filterPixel = 5)
{
    TCompareSettings s;
    IdentityAlign(s);
    s.FilterColor = filterColor;
    s.FilterPixel = filterPixel;
    return s;
}

// Twelve columns by ten rows; '.' is background and '#' is ink. Line has eight ink pixels, columns
// 2 to 9 of row 4, which is the mark count the tests below expect.
const std::initializer_list<std::string> Blank = {
    "............", "............", "............", "............", "............",
    "............", "............", "............", "............", "............"};
const std::initializer_list<std::string> Line = {
    "............", "............", "............", "............", "..########..",
    "............", "............", "............", "............", "............"};

} // namespace

// No marks on equal drawings, yet the palette still gains the deletion and addition entries, and
// the status steps come in their fixed order.
TEST(CompareEngine, IdenticalDrawingsGetNoMarksButTwoPaletteEntries)
{
    TestSide o(Art(Line)), r(Art(Line));
    const CompareRun run = RunCompare(o, r, Identity(), 1);
    ASSERT_EQ(run.result.Outcome, TCompareOutcome::Completed) << run.result.Text;
    EXPECT_EQ(run.result.Counts.Marks(), 0);
    // The elapsed time is given in seconds with exactly three decimals.
    EXPECT_TRUE(std::regex_match(run.result.StatusText, std::regex(R"(Compare time: \d+\.\d{3} seconds)")))
        << run.result.StatusText;
    // Black and white in use: entries 0 and 1, then the deletion and addition colours.
    EXPECT_EQ(o.bitmap.nColors, 4u);
    // Row 4, column 3 is ink in Line, and it stays black because nothing was marked.
    EXPECT_EQ(PixelColor(o.bitmap, 4, 3), Black);
    const RGBQUAD del = o.bitmap.pPalette[2], add = o.bitmap.pPalette[3];
    EXPECT_EQ(RGBColor(del.rgbRed, del.rgbGreen, del.rgbBlue), Red);
    EXPECT_EQ(RGBColor(add.rgbRed, add.rgbGreen, add.rgbBlue), Green);
    // With no marks, the shown drawing is pixel for pixel its backup.
    EXPECT_EQ(Colours(o.bitmap), Colours(o.backup));
    const std::vector<std::string> expected = {csBackupOriginal, csBackupRevised, csCreateChanges,
                                               csComparing, csCopyChanges};
    EXPECT_EQ(run.statuses, expected);
    // With a height of 10 the compared rows run from 2 to 10 - 3, which is six rows, and the
    // progress maximum is their span, 10 - 3 - 2 = 5.
    EXPECT_EQ(run.progressMax, 10 - 3 - 2);
    EXPECT_EQ(run.rows, 6);
}

// A line present on only one side is a deletion (red) when the original has it and an addition
// (green) when the revised has it. In both cases the marks land on the original drawing.
TEST(CompareEngine, LinesOnlyOneSideHasAreMarkedInItsColour)
{
    const struct {
        bool lineInOriginal;
        TColor mark;
    } cases[] = {{true, Red}, {false, Green}};
    for (const auto &c : cases) {
        TestSide o(Art(c.lineInOriginal ? Line : Blank)), r(Art(c.lineInOriginal ? Blank : Line));
        const CompareRun run = RunCompare(o, r, Identity(), 1);
        ASSERT_EQ(run.result.Outcome, TCompareOutcome::Completed);
        // Columns 2..9 of row 4 are inside the bounds (2 .. 12 - 3).
        for (int x = 2; x <= 9; ++x)
            EXPECT_EQ(PixelColor(o.bitmap, 4, x), c.mark) << x;
        // Exactly the eight line pixels are marked; no mark spreads to a neighbour.
        EXPECT_EQ(CountColour(o.bitmap, c.mark), 8);
        EXPECT_EQ(c.lineInOriginal ? run.result.Counts.Deleted : run.result.Counts.Added, 8);
    }
}

// A lone ink pixel in an 8 x 7 revised drawing sums to 5, because its neighbours add nothing. It
// is marked only while the pixel filter lies below that sum: filter 4 gives one mark, filter 5
// gives none.
TEST(CompareEngine, IsolatedPixelNeedsPixelFilterBelowFive)
{
    const std::initializer_list<std::string> dot = {"........", "........", "........", "...#....",
                                                    "........", "........", "........"};
    const struct {
        int filterPixel;
        int marks;
    } cases[] = {{4, 1}, {5, 0}};
    for (const auto &c : cases) {
        TestSide o(Art(Blank)), r(Art(dot));
        const CompareRun run = RunCompare(o, r, Identity(5, c.filterPixel), 1);
        EXPECT_EQ(run.result.Counts.Marks(), c.marks) << c.filterPixel;
        EXPECT_EQ(CountColour(o.bitmap, Green), c.marks) << c.filterPixel;
    }
}

// A black line counts as ink at colour filter 20, but the grey line only counts at filter 3. So
// the cases give 8 additions, none and 8.
TEST(CompareEngine, ColourFilterTwentyCountsBlackNotGrey)
{
    const std::initializer_list<std::string> grey = {
        "............", "............", "............", "............", "..gggggggg..",
        "............", "............", "............", "............", "............"};
    const struct {
        std::initializer_list<std::string> revised;
        int filterColor;
        int marks;
    } cases[] = {{Line, 20, 8}, {grey, 20, 0}, {grey, 3, 8}};
    for (const auto &c : cases) {
        TestSide o(Art(Blank)), r(Art(c.revised));
        const CompareRun run = RunCompare(o, r, Identity(c.filterColor, 5), 1);
        EXPECT_EQ(run.result.Counts.Added, c.marks) << c.filterColor;
    }
}

// The column bounds follow the narrower of the two drawings.
TEST(CompareEngine, RevisedSmallerOrLargerThanOriginal)
{
    // A full-width line on row 3: the revised drawing is 8 x 6 or 20 x 14.
    const std::initializer_list<std::string> small = {"........", "........", "........",
                                                      "########", "........", "........"};
    const std::initializer_list<std::string> large = {
        "....................", "....................", "....................", "####################",
        "....................", "....................", "....................", "....................",
        "....................", "....................", "....................", "....................",
        "....................", "...................."};
    {
        // With an 8-wide revised drawing the columns run from 2 to 8 - 3 = 5. That gives four
        // marks, with column 5 green and column 6 white.
        TestSide o(Art(Blank)), r(Art(small));
        RunCompare(o, r, Identity(), 1);
        // Columns 2 .. 8 - 3: the revised width decides.
        EXPECT_EQ(CountColour(o.bitmap, Green), 4);
        EXPECT_EQ(PixelColor(o.bitmap, 3, 5), Green);
        EXPECT_EQ(PixelColor(o.bitmap, 3, 6), White);
    }
    {
        // Larger revised: the original's own size limits the loop, nothing is read or written
        // beyond it (AddressSanitizer watches the rows).
        TestSide o(Art(Blank)), r(Art(large));
        // With a 20-wide revised drawing the original's width of 12 bounds the columns to 2 .. 9.
        // That gives eight marks, with column 9 green and column 10 white.
        const CompareRun run = RunCompare(o, r, Identity(), 1);
        EXPECT_EQ(run.result.Counts.Added, 8);
        EXPECT_EQ(PixelColor(o.bitmap, 3, 9), Green);
        EXPECT_EQ(PixelColor(o.bitmap, 3, 10), White);
    }
}

// The include region starts at x = 3, and the exclude region covers x from 5 to 6.5, so columns 5
// and 6. The bounds end at column 9. That leaves columns 3, 4, 7, 8 and 9 of the line marked, as
// the expected row shows.
TEST(CompareEngine, IncludeAndExcludeRegions)
{
    TestSide o(Art(Blank)), r(Art(Line));
    TCompareSettings s = Identity();
    s.fIncPt1 = {3, 3};
    s.fIncPt2 = {40, 40}; // clipped to the drawing
    s.fExcPt1 = {5, 0};
    s.fExcPt2 = {6.5, 9};
    RunCompare(o, r, s, 1);
    const std::string expected = "...GG..GGG..";
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(PixelColor(o.bitmap, 4, x), expected[x] == 'G' ? Green : White) << x;
}

// Each case leaves no column to compare. Widths of 4 give the bounds 2 .. 4 - 3 = 1. A region
// starting at x = 15 lies beyond the revised width of 12. A region from 0 to 1.4 lies inside
// columns 0 and 1, left of the first compared column, 2. Every case runs on one and on four
// threads, showing the changes on either side.
TEST(CompareEngineThreads, EmptyColumnRangeEndsWithoutMarks)
{
    // Every pixel differs, so any column that were compared would be marked; rows remain in
    // every case, only the columns are empty.
    const auto filled = [](int w, int h, std::uint8_t index) {
        BITMAPHANDLE b{};
        EXPECT_EQ(L_CreateBitmap(&b, sizeof b, w, h, 8), SUCCESS);
        GreyPalette(b);
        for (int y = 0; y < h; ++y)
            std::memset(L_BitmapRow(&b, y), index, static_cast<std::size_t>(w));
        return b;
    };
    const struct {
        const char *what;
        int originalWidth, revisedWidth;
        TKVQRealPoint inc1, inc2;
    } cases[] = {
        {"both narrower than five pixels", 4, 4, {-1, -1}, {-1, -1}},
        {"region right of the narrower revised drawing", 30, 12, {15, 2}, {28, 20}},
        {"region inside the left margin", 30, 30, {0, 2}, {1.4, 20}},
    };
    for (const auto &c : cases)
        for (int threads : {1, 4})
            for (bool showOriginal : {true, false}) {
                // The original is all index 255 and the revised all index 0, so every compared
                // pixel would differ.
                TestSide o(filled(c.originalWidth, 24, 255)), r(filled(c.revisedWidth, 24, 0));
                TCompareSettings s = Identity();
                s.fIncPt1 = c.inc1;
                s.fIncPt2 = c.inc2;
                s.ShowChangesOriginal = showOriginal;
                const CompareRun run = RunCompare(o, r, s, threads);
                const std::string at = std::string(c.what) + ", threads " + std::to_string(threads) +
                                       (showOriginal ? ", original" : ", revised");
                EXPECT_EQ(run.result.Outcome, TCompareOutcome::Completed) << at;
                EXPECT_EQ(run.result.Counts.Marks(), 0) << at;
                EXPECT_EQ(Colours(o.bitmap), Colours(o.backup)) << at;
                EXPECT_EQ(Colours(r.bitmap), Colours(r.backup)) << at;
            }
}

// Across scalings, shifts, filters and either shown side, the engine's colours equal
// ReferenceCompare, and its palette indices equal those that ReferenceThroughPixelCalls writes.
TEST(CompareEngine, MatchesThePerPixelRuleOnScaledShiftedDrawings)
{
    BITMAPHANDLE base = LineWork(300, 240, 0.1, 7);
    const struct {
        double factor;
        int dx, dy;
        bool showOriginal;
        int filterColor, filterPixel;
    } cases[] = {
        {1.0, 0, 0, true, 5, 6},   {1.0, 3, -2, false, 5, 6},  {0.98, 4, 6, true, 5, 6},
        {0.98, 4, 6, false, 5, 6}, {1.3, -5, 2, false, 2, 12}, {0.5, 10, 10, true, 8, 4},
    };
    for (const auto &c : cases) {
        // A fresh revision per case is scaled and shifted. The unscaled copy is freed at once, and
        // base is copied so that it can serve every case and be freed at the end.
        BITMAPHANDLE rev = Revise(base, 0.01, 11);
        BITMAPHANDLE moved = ScaleShift(rev, c.factor, c.dx, c.dy);
        L_FreeBitmap(&rev);
        BITMAPHANDLE ocopy{};
        L_CopyBitmap(&ocopy, &base, sizeof ocopy);
        TestSide o(ocopy), r(moved);
        TCompareSettings s;
        s.OriginalAlign1 = {20, 30};
        s.OriginalAlign2 = {250, 200};
        // The revised alignment points are the original ones under the same transform. For factor
        // 0.98 and dx 4, x = 20 * 0.98 + 4 = 23.6.
        s.RevisedAlign1 = {20 * c.factor + c.dx, 30 * c.factor + c.dy};
        s.RevisedAlign2 = {250 * c.factor + c.dx, 200 * c.factor + c.dy};
        s.FilterColor = c.filterColor;
        s.FilterPixel = c.filterPixel;
        s.ShowChangesOriginal = c.showOriginal;
        const std::vector<TColor> expected = ReferenceCompare(o.bitmap, r.bitmap, s);
        BITMAPHANDLE viaCalls = ReferenceThroughPixelCalls(o.bitmap, r.bitmap, s);
        const CompareRun run = RunCompare(o, r, s, 1);
        ASSERT_EQ(run.result.Outcome, TCompareOutcome::Completed);
        const BITMAPHANDLE &shown = c.showOriginal ? o.bitmap : r.bitmap;
        EXPECT_EQ(Colours(shown), expected) << c.factor << " " << c.showOriginal;
        // Index for index what the single-pixel calls write.
        bool sameIndices = shown.nColors == viaCalls.nColors;
        for (int y = 0; y < shown.Height; ++y)
            sameIndices = sameIndices && std::memcmp(L_BitmapRow(&shown, y), L_BitmapRow(&viaCalls, y),
                                                     static_cast<std::size_t>(shown.Width)) == 0;
        EXPECT_TRUE(sameIndices) << c.factor << " " << c.showOriginal;
        L_FreeBitmap(&viaCalls);
        EXPECT_GT(run.result.Counts.Marks(), 0);
        // The other side is back to its untouched drawing.
        const TestSide &other = c.showOriginal ? r : o;
        EXPECT_EQ(Colours(other.bitmap), Colours(other.backup));
    }
    L_FreeBitmap(&base);
}

// The alignment maps original x to revised x + 2. So the revised line in columns 4 to 9, absent
// from the blank original, is marked green on the revised drawing, and the original stays as it
// was.
TEST(CompareEngine, ShowChangesOnRevisedMarksMappedPixels)
{
    // Revised is the original shifted right by 2: the line lands 2 columns further.
    const std::initializer_list<std::string> shifted = {
        "............", "............", "............", "............", "....######..",
        "............", "............", "............", "............", "............"};
    TestSide o(Art(Blank)), r(Art(shifted));
    TCompareSettings s;
    s.OriginalAlign1 = {0, 0};
    s.OriginalAlign2 = {10, 10};
    s.RevisedAlign1 = {2, 0};
    s.RevisedAlign2 = {12, 10};
    s.ShowChangesOriginal = false;
    RunCompare(o, r, s, 1);
    for (int x = 4; x <= 9; ++x)
        EXPECT_EQ(PixelColor(r.bitmap, 4, x), Green) << x;
    EXPECT_EQ(Colours(o.bitmap), Colours(o.backup));
}

// Entry 200 is set to red and used by one pixel, beside the entries 0 and 255 that Art's pixels
// use. MakeMarkEntries must keep every pixel's colour. It yields five entries, with green added as
// entry 4 and the deletion entry holding red.
TEST(CompareEngine, SparsePaletteKeepsEveryColourInUse)
{
    // Pixels use entries 0, 200 and 255 only, and entries 3 and 4 hold other colours: writing
    // the marks at the colour count (3) must not recolour anything.
    BITMAPHANDLE b = Art(Line);
    b.pPalette[200] = RGBQUAD{0, 0, 255, 0}; // red, as the deletion colour
    b.pPalette[3] = RGBQUAD{10, 20, 30, 0};
    L_BitmapRow(&b, 7)[5] = 200;
    const std::vector<TColor> before = Colours(b);
    BITMAPHANDLE copy{};
    L_CopyBitmap(&copy, &b, sizeof copy);
    const auto [deletion, addition] = MakeMarkEntries(copy, Red, Green);
    EXPECT_EQ(Colours(copy), before);
    EXPECT_EQ(copy.nColors, 5u);
    EXPECT_EQ(PixelColor(copy, 0, 0), White);
    // Red is already in use: writing red selects that entry, green is the new last one.
    EXPECT_EQ(RGBColor(copy.pPalette[deletion].rgbRed, copy.pPalette[deletion].rgbGreen,
                       copy.pPalette[deletion].rgbBlue),
              Red);
    EXPECT_EQ(addition, 4);
    EXPECT_EQ(RGBColor(copy.pPalette[4].rgbRed, copy.pPalette[4].rgbGreen, copy.pPalette[4].rgbBlue), Green);
    L_FreeBitmap(&copy);
    L_FreeBitmap(&b);
}

// Each of the 256 pixels of a 16 x 16 bitmap has its own palette entry, and the entries differ for
// every i. Freeing two entries for the marks means two merges, so exactly two pixels change
// colour, and the marks take entries 254 and 255.
TEST(CompareEngine, FullPaletteMergesOnlyTheClosestColours)
{
    // 256 distinct colours in use: two merges make room, the other colours stay.
    BITMAPHANDLE b{};
    ASSERT_EQ(L_CreateBitmap(&b, sizeof b, 16, 16, 8), SUCCESS);
    for (int i = 0; i < 256; ++i) {
        b.pPalette[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), 0};
        L_BitmapRow(&b, i / 16)[i % 16] = std::uint8_t(i);
    }
    const std::vector<TColor> before = Colours(b);
    const auto [deletion, addition] = MakeMarkEntries(b, Red, Green);
    EXPECT_EQ(deletion, 254);
    EXPECT_EQ(addition, 255);
    const std::vector<TColor> after = Colours(b);
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
    EXPECT_EQ(changed, 2);
    L_FreeBitmap(&b);
}

// The sides are held apart from the engine, so that they can be freed after FinishComparison and
// before the engine is destroyed. The cases cover completing, stopping at the revised backup step,
// and stopping at the first row report. Each case ends with both bitmaps unlocked.
TEST(CompareEngine, TheSidesMayEndAsSoonAsTheComparisonIsFinished)
{
    // A caller's sides may go once FinishComparison has returned, before the engine does:
    // nothing reads them afterwards (AddressSanitizer reports the read of freed sides).
    const struct {
        const char *what;
        const char *stopAt; // status text at which Cancel is pressed
        bool stopInRows;    // Cancel after the first row, with the bitmaps locked
        TCompareOutcome outcome;
        int marks;
    } cases[] = {
        {"completed", nullptr, false, TCompareOutcome::Completed, 8},
        {"cancelled while preparing", csBackupRevised, false, TCompareOutcome::Cancelled, 0},
        {"cancelled while comparing", nullptr, true, TCompareOutcome::Cancelled, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestSide o(Art(Blank)), r(Art(Line));
        auto engine = std::make_unique<TCompareEngine>();
        auto sides = std::make_unique<std::array<TCompareSide, 2>>(std::array{o.Side(), r.Side()});
        engine->OnStatus = [&](const std::string &t) {
            if (c.stopAt && t == c.stopAt)
                engine->RequestStop();
        };
        engine->OnProgress = [&](int) {
            if (c.stopInRows)
                engine->RequestStop();
        };
        // CompareSingleThread runs only after a successful PrepareComparison; FinishComparison is
        // called either way.
        if (engine->PrepareComparison((*sides)[0], (*sides)[1], Identity()))
            engine->CompareSingleThread();
        const TCompareResult res = engine->FinishComparison();
        sides.reset();
        engine.reset();
        EXPECT_EQ(res.Outcome, c.outcome);
        EXPECT_EQ(CountColour(o.bitmap, Green), c.marks);
        EXPECT_EQ(o.bitmap.AccessCount, 0);
        EXPECT_EQ(r.bitmap.AccessCount, 0);
    }
}

// The 5 x 5 weights are 1 on the outer ring, 3 on the inner ring and 0 at the centre. With the
// neighbour at dy -1, dx 0 the middle sums 5 + 3 = 8: filter 7 marks it and filter 8 does not.
// With the neighbour two rows away the sum is 6.
TEST(CompareEngine, EachNeighbourAddsItsWeight)
{
    // Ink at the middle of the revised drawing and at one neighbour: the middle pixel sums
    // 5 + the neighbour's weight, and is marked exactly while the pixel filter lies below.
    const int weight[5][5] = {
        {1, 1, 1, 1, 1}, {1, 3, 3, 3, 1}, {1, 3, 0, 3, 1}, {1, 3, 3, 3, 1}, {1, 1, 1, 1, 1},
    };
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            if (!dy && !dx)
                continue;
            SCOPED_TRACE(::testing::Message() << "dY " << dy << " dX " << dx);
            const int sum = 5 + weight[dy + 2][dx + 2];
            for (const int filter : {sum - 1, sum}) {
                const std::string blank(9, '.');
                TestSide o(Art({blank, blank, blank, blank, blank, blank, blank, blank, blank})),
                    r(Art({blank, blank, blank, blank, blank, blank, blank, blank, blank}));
                // Index 0 is the ink written at the middle pixel and at the chosen neighbour of
                // the 9 x 9 revised drawing.
                L_BitmapRow(&r.bitmap, 4)[4] = 0;
                L_BitmapRow(&r.bitmap, 4 + dy)[4 + dx] = 0;
                const CompareRun run = RunCompare(o, r, Identity(5, filter), 1);
                ASSERT_EQ(run.result.Outcome, TCompareOutcome::Completed) << run.result.Text;
                EXPECT_EQ(PixelColor(o.bitmap, 4, 4), filter < sum ? Green : White) << "filter " << filter;
            }
        }
}

// A stop requested at the revised backup step makes PrepareComparison fail. The original's backup
// already exists and the revised one does not. The original keeps its pixels and is unlocked.
TEST(CompareEngine, CancelDuringPreparationKeepsTheFirstBackup)
{
    TestSide o(Art(Blank)), r(Art(Line));
    TCompareSide so = o.Side(), sr = r.Side();
    TCompareEngine e;
    e.OnStatus = [&](const std::string &t) {
        if (t == csBackupRevised)
            e.RequestStop();
    };
    EXPECT_FALSE(e.PrepareComparison(so, sr, Identity()));
    const TCompareResult res = e.FinishComparison();
    EXPECT_EQ(res.Outcome, TCompareOutcome::Cancelled);
    EXPECT_TRUE(BitmapAllocated(o.backup));
    EXPECT_FALSE(BitmapAllocated(r.backup));
    EXPECT_EQ(Colours(o.bitmap), Colours(o.backup));
    EXPECT_EQ(o.bitmap.AccessCount, 0);
}

// The stop is requested at the second row report, so CompareSingleThread returns false after two
// rows. No marks are written, and both bitmaps end unlocked.
TEST(CompareEngine, CancelDuringRowsLeavesBothDrawingsUntouched)
{
    TestSide o(Art(Blank)), r(Art(Line));
    TCompareSide so = o.Side(), sr = r.Side();
    TCompareEngine e;
    int rows = 0;
    e.OnProgress = [&](int) {
        if (++rows == 2)
            e.RequestStop();
    };
    ASSERT_TRUE(e.PrepareComparison(so, sr, Identity()));
    EXPECT_FALSE(e.CompareSingleThread());
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(e.FinishComparison().Outcome, TCompareOutcome::Cancelled);
    EXPECT_EQ(CountColour(o.bitmap, Green), 0);
    EXPECT_EQ(o.bitmap.AccessCount, 0);
    EXPECT_EQ(r.bitmap.AccessCount, 0);
}

TEST(CompareEngine, FailuresComeBackWithTheirMessages)
{
    {
        // Points moved onto one line (or read from a damaged job file): refused before the loop.
        TestSide o(Art(Blank)), r(Art(Line));
        TCompareSettings s = Identity();
        // Moving RevisedAlign2 this way fails before any status step, with an error asking to
        // align again.
        s.RevisedAlign2 = {10, 0};
        const CompareRun run = RunCompare(o, r, s, 1);
        EXPECT_EQ(run.result.Outcome, TCompareOutcome::Failed);
        EXPECT_EQ(run.result.Title, csCompareTitle);
        EXPECT_NE(run.result.Text.find("align the drawings again"), std::string::npos);
        EXPECT_TRUE(run.statuses.empty());
    }
    {
        TestSide o(Art(Blank)), r(Art(Line));
        r.failBackup = true;
        const CompareRun run = RunCompare(o, r, Identity(), 1);
        EXPECT_EQ(run.result.Outcome, TCompareOutcome::Failed);
        // The error text joins the code, the failing step's status text and the layer's message.
        EXPECT_EQ(run.result.Text, "Error 0 occurred Creating backup copy of revised drawing..\n\nFailure");
    }
    {
        // A worker whose row report throws ends the comparison as failed; the drawing keeps
        // its pixels and nothing stays locked.
        TestSide o(Art(Blank)), r(Art(Line));
        TCompareSide so = o.Side(), sr = r.Side();
        TCompareEngine e;
        // A throwing progress callback turns into a Failed result whose text carries the
        // exception's message.
        e.OnProgress = [](int) { throw std::runtime_error("queue full"); };
        ASSERT_TRUE(e.PrepareComparison(so, sr, Identity()));
        EXPECT_FALSE(e.CompareSingleThread());
        const TCompareResult res = e.FinishComparison();
        EXPECT_EQ(res.Outcome, TCompareOutcome::Failed);
        EXPECT_EQ(res.Text, "The comparison failed.\n\nqueue full");
        EXPECT_EQ(Colours(o.bitmap), Colours(o.backup));
        EXPECT_EQ(o.bitmap.AccessCount, 0);
    }
}

TEST(CompareEngine, ErrorTextHasTheStepAndTheLayersText)
{
    // The text joins the code, the step's status text and the layer's words for that code.
    EXPECT_EQ(ImageErrorText(-1, csCreateChanges),
              "Error -1 occurred Creating comparison bitmap..\n\nNot enough memory available");
}

// Raster images serve as the sides, with equal alignment points and the changes shown on the
// revised image. After each run only the revised image has a backup, and restoring it removes
// every mark. That lets the second run start from the untouched drawing.
TEST(CompareEngine, RasterImagesAsSides)
{
    TKVQLEADImage original, revised;
    BITMAPHANDLE a = Art(Blank), b = Art(Line);
    const std::vector<TColor> blank = Colours(a);
    original.BitmapHdl() = a; // the images own the pixels from here on
    revised.BitmapHdl() = b;
    TDrawingInfoCompare infoOriginal, infoRevised;
    infoOriginal.fAlignPoint1 = infoRevised.fAlignPoint1 = {0, 0};
    infoOriginal.fAlignPoint2 = infoRevised.fAlignPoint2 = {11, 9};
    TCompareSettings s;
    SetAlignmentPoints(s, infoOriginal, infoRevised);
    s.ShowChangesOriginal = false;
    for (int run = 0; run < 2; ++run) {
        TCompareSide so = CompareSideOf(original), sr = CompareSideOf(revised);
        TCompareEngine e;
        ASSERT_TRUE(e.PrepareComparison(so, sr, s));
        ASSERT_TRUE(e.CompareSingleThread());
        const TCompareResult res = e.FinishComparison();
        ASSERT_EQ(res.Outcome, TCompareOutcome::Completed);
        EXPECT_EQ(res.Counts.Deleted, 0);
        EXPECT_EQ(res.Counts.Added, 8);
        EXPECT_EQ(PixelColor(revised.BitmapHdl(), 4, 5), Green);
        // The shown side kept its drawing as the backup; the other side was only read.
        EXPECT_FALSE(original.HasBackupBitmap());
        ASSERT_TRUE(revised.HasBackupBitmap());
        EXPECT_EQ(Colours(original.BitmapHdl()), blank);
        // The next comparison starts from the untouched drawing, as Reset does.
        ASSERT_TRUE(revised.RestoreFromBackupBitmap());
        EXPECT_EQ(CountColour(revised.BitmapHdl(), Green), 0);
    }
}

// Large enough to be scanned and remapped in bands on several threads: entries used only in
// the first or the last rows still count, and every pixel keeps its colour.
TEST(CompareEngineThreads, MarkEntriesOfALargeBitmapKeepEveryColour)
{
    // Pixels are mostly index 255, with 100 or 9 every 97 columns, plus 40 at row 0 column 5 and 7
    // at the last pixel. The used entries 7, 9, 40, 100 and 255 become 0 to 4, so 40 turns into 2
    // and 7 into 0. Row 1000 starts its pattern at column 1000 % 37 = 1, so column 0 keeps 255,
    // now 4.
    BITMAPHANDLE b{};
    ASSERT_EQ(L_CreateBitmap(&b, sizeof b, 2001, 1999, 8), SUCCESS);
    for (int i = 0; i < 256; ++i)
        b.pPalette[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i / 2), std::uint8_t(255 - i), 0};
    for (int y = 0; y < b.Height; ++y) {
        std::uint8_t *row = L_BitmapRow(&b, y);
        std::fill_n(row, b.Width, std::uint8_t(255));
        for (int x = y % 37; x < b.Width; x += 97)
            row[x] = y % 3 == 0 ? 100 : 9;
    }
    L_BitmapRow(&b, 0)[5] = 40;
    L_BitmapRow(&b, b.Height - 1)[b.Width - 1] = 7;
    const std::vector<TColor> before = Colours(b);
    const auto [deletion, addition] = MakeMarkEntries(b, Red, Green);
    EXPECT_EQ(Colours(b), before);
    // Entries 7, 9, 40, 100 and 255 in use move to 0..4 in that order.
    EXPECT_EQ(b.nColors, 7u);
    EXPECT_EQ(deletion, 5);
    EXPECT_EQ(addition, 6);
    EXPECT_EQ(L_BitmapRow(&b, 0)[5], 2);
    EXPECT_EQ(L_BitmapRow(&b, b.Height - 1)[b.Width - 1], 0);
    EXPECT_EQ(L_BitmapRow(&b, 1000)[0], 4);
    L_FreeBitmap(&b);
}

// A sheet large enough for the comparison copy to be filled on several threads, its fresh
// pages touched while the shown drawing is scanned: the result equals the one-thread result,
// every unmarked pixel keeps its colour and the shown side keeps its drawing as the backup.
TEST(CompareEngineThreads, ALargeComparisonIsTheSameOnOneAndOnFourThreads)
{
    // The revised sheet adds a 120-pixel ink band, columns 300 to 419, on rows where y % 400 < 40.
    const auto drawing = [](bool revised) {
        BITMAPHANDLE b{};
        EXPECT_EQ(L_CreateBitmap(&b, sizeof b, 2100, 2050, 8), SUCCESS);
        for (int i = 0; i < 256; ++i)
            b.pPalette[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 3), 0};
        for (int y = 0; y < b.Height; ++y) {
            std::uint8_t *row = L_BitmapRow(&b, y);
            std::fill_n(row, b.Width, std::uint8_t(255));
            for (int x = y % 53; x < b.Width; x += 211)
                row[x] = y % 5 == 0 ? 17 : 0;
            if (revised && y % 400 < 40)
                std::fill_n(row + 300, 120, std::uint8_t(0));
        }
        return b;
    };
    std::vector<TColor> results[2];
    for (int run = 0; run < 2; ++run) {
        // The worker thread count is restored before any assertion can return from the test and
        // leave it changed.
        const L_INT previous = L_SetWorkerThreads(run == 0 ? 1 : 4);
        TKVQLEADImage original, revised;
        original.BitmapHdl() = drawing(false);
        revised.BitmapHdl() = drawing(true);
        const std::vector<TColor> plain = Colours(revised.BitmapHdl());
        TCompareSettings s = Identity();
        s.ShowChangesOriginal = false;
        TCompareSide so = CompareSideOf(original, false), sr = CompareSideOf(revised, true);
        TCompareEngine e;
        const bool prepared = e.PrepareComparison(so, sr, s);
        const bool compared = prepared && e.CompareSingleThread();
        const TCompareResult res = e.FinishComparison();
        L_SetWorkerThreads(previous);
        ASSERT_TRUE(compared);
        ASSERT_EQ(res.Outcome, TCompareOutcome::Completed);
        EXPECT_GT(res.Counts.Added, 0);
        results[run] = Colours(revised.BitmapHdl());
        int unmarkedChanged = 0;
        for (std::size_t i = 0; i < plain.size(); ++i)
            unmarkedChanged += results[run][i] != Green && results[run][i] != plain[i];
        EXPECT_EQ(unmarkedChanged, 0);
        ASSERT_TRUE(revised.RestoreFromBackupBitmap());
        EXPECT_EQ(Colours(revised.BitmapHdl()), plain);
    }
    // One thread and four threads give identical colours.
    EXPECT_EQ(results[0], results[1]);
}
