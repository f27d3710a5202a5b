// Tables of damaged files: each case named by its `name` and run in a folder of its own, a
// damaged file refused as such, a whole one loaded exactly.
#pragma once

#include "tests/support/file_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace fixtures {

// A table of cases, each named by its `name` in the test's name and its messages, each run
// in a folder of its own.
template <class Case> class CaseTable : public ::testing::TestWithParam<Case>
{
protected:
    QTemporaryDir dir;
};

struct ByName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case> &row) const
    {
        return row.param.name;
    }
};

// A damaged file is refused as such at the page's own depth and at 8 bits, and leaves no page.
inline void ExpectRefused(const QString &path)
{
    for (const tessary::L_INT bits : {0, 8}) {
        SCOPED_TRACE(testing::Message() << "loaded at " << bits << " bits");
        tessary::BITMAPHANDLE b{};
        EXPECT_EQ(Load(path, bits, &b), tessary::ERROR_FILE_FORMAT);
        EXPECT_FALSE(tessary::BitmapAllocated(b));
        tessary::L_FreeBitmap(&b);
    }
}

// A file that holds loads at both depths; `wrong` counts the pixels not as they were made.
inline void ExpectLoads(const QString &path, const std::function<int(const tessary::BITMAPHANDLE &)> &wrong)
{
    for (const tessary::L_INT bits : {0, 8}) {
        SCOPED_TRACE(testing::Message() << "loaded at " << bits << " bits");
        tessary::BITMAPHANDLE b{};
        ASSERT_EQ(Load(path, bits, &b), tessary::SUCCESS);
        EXPECT_EQ(wrong(b), 0);
        tessary::L_FreeBitmap(&b);
    }
}

// A file changed harmlessly loads at both depths exactly as the whole one it was made from.
inline void ExpectLoadsAlike(const QString &changed, const QString &whole)
{
    for (const tessary::L_INT bits : {0, 8}) {
        SCOPED_TRACE(testing::Message() << "loaded at " << bits << " bits");
        tessary::BITMAPHANDLE original{}, b{};
        ASSERT_EQ(Load(whole, bits, &original), tessary::SUCCESS);
        ASSERT_EQ(Load(changed, bits, &b), tessary::SUCCESS);
        EXPECT_EQ(DifferingPixels(b, original), 0);
        tessary::L_FreeBitmap(&original);
        tessary::L_FreeBitmap(&b);
    }
}

} // namespace fixtures
