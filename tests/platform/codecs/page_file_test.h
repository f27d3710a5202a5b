// A test that writes its files into a folder of its own and loads one page into b, which is
// freed after every test.
#pragma once

#include "platform/imaging/imaging.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fixtures {

class PageFileTest : public ::testing::Test
{
protected:
    void TearDown() override { tessary::L_FreeBitmap(&b); }
    QString Path(const char *name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    tessary::BITMAPHANDLE b{};
};

} // namespace fixtures
