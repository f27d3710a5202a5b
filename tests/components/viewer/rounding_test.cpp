/*
 * Checks that Round sends halves to the even neighbour (2.5 gives 2, -1.5 gives -2), that Trunc
 * cuts toward zero, and that RoundChecked gives an empty result for NaN or a value as large as
 * 1e12.
 */
#include "components/viewer/kvq_base_const.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(Rounding, HalvesGoToTheEvenNeighbourAndTruncGoesTowardZero)
{
    const struct {
        double v;
        long long round, trunc;
    } cases[] = {{0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-0.5, 0, 0}, {-1.5, -2, -1},
                 {-2.5, -2, -2}, {2.4999, 2, 2}, {-3.7, -4, -3}};
    for (const auto &c : cases) {
        EXPECT_EQ(Round(c.v), c.round) << c.v;
        EXPECT_EQ(Trunc(c.v), c.trunc) << c.v;
    }
    EXPECT_FALSE(RoundChecked(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(RoundChecked(1e12));
    // -7.5 lies between -8 and -7 and goes to the even one, just as Round would.
    EXPECT_EQ(RoundChecked(-7.5), -8);
}
