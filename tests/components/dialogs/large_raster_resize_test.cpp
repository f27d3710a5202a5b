#include "components/dialogs/large_raster_resize.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(LargeRasterResize, AutomaticRuleFollowsTheWorkedExamples)
{
    const struct {
        int width, height, xRes;
        double multiplier;
        int newWidth, newHeight, newRes;
    } cases[] = {
        {12000, 9000, 300, 200.0 / 300.0, 8000, 6000, 200}, // 0.7 of the table, capped
        {40000, 3000, 100, 0.125, 5000, 375, 12},           // table exhausted, three halvings
        {9000, 9000, 600, 200.0 / 600.0, 3000, 3000, 200},  // 0.9, capped
        {30000, 30000, 200, 0.25, 7500, 7500, 50},          // two halvings
        {8500, 100, 100, 0.9, 7650, 90, 90},                // 8500 is above the quick limit
        {8500, 8500, 150, 0.9, 7650, 7650, 135},
        {12000, 9000, 0, 0.7, 8400, 6300, 0},               // unknown resolution: no cap
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.xRes);
        const TResizePlan p = PlanResize(c.width, c.height, c.xRes, -1.0);
        EXPECT_FALSE(p.Skip);
        EXPECT_DOUBLE_EQ(p.Multiplier, c.multiplier);
        EXPECT_EQ(p.NewWidth, c.newWidth);
        EXPECT_EQ(p.NewHeight, c.newHeight);
        EXPECT_EQ(std::nearbyint(c.xRes * p.Multiplier), c.newRes);
    }
}

TEST(LargeRasterResize, GivenMultipliersAndSmallBitmaps)
{
    // Keep, and automatic on a bitmap within the quick limit: nothing to do.
    EXPECT_TRUE(PlanResize(20000, 20000, 300, 1.0).Skip);
    const TResizePlan small = PlanResize(8499, 8499, 300, -1.0);
    EXPECT_TRUE(small.Skip);
    EXPECT_EQ(small.Multiplier, 1.0);
    // A given multiplier is applied whatever the size, without the dots-per-inch cap.
    const TResizePlan half = PlanResize(1000, 800, 300, 0.5);
    EXPECT_FALSE(half.Skip);
    EXPECT_EQ(half.Multiplier, 0.5);
    EXPECT_EQ(half.NewWidth, 500);
    EXPECT_EQ(half.NewHeight, 400);
    // One that rounds back to the present size resizes nothing.
    EXPECT_TRUE(PlanResize(10, 10, 300, 1.02).SameSize);
}

TEST(LargeRasterResize, StatusTextNamesBothSizesOnTwoLines)
{
    EXPECT_EQ(ResizeStatusText(12000, 9000, 8000, 6000), "Resizing image from 12000 X 9000\n to 8000 X 6000.");
}
