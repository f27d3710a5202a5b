// Names that are not regular files (a FIFO, a device, a folder) are refused by the file
// calls at once with the file-reading error; none of them may make a load wait.
#include "tests/support/file_fixtures.h"
#include "support/fifo_watchdog.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;
using namespace fixtures;

namespace {

TEST(NonRegularFiles, FileCallsRefuseThemWithoutWaiting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("x.tif");
    ASSERT_TRUE(MakeFifo(fifo));
    const QString folder = dir.filePath("folder.tif");
    ASSERT_TRUE(QDir().mkdir(folder));
    const char *device = "/dev/zero";
    for (const QString &path : {fifo, folder, QString::fromLatin1(device)}) {
        SCOPED_TRACE(path.toStdString());
        L_INT info = SUCCESS, load = SUCCESS;
        BITMAPHANDLE b{};
        const bool ended = EndsWithoutWaiting(fifo, [&] {
            FILEINFO fi{};
            info = Info(path, &fi);
            load = Load(path, 0, &b);
        });
        ASSERT_TRUE(ended) << "a file call waited on the name";
        EXPECT_EQ(info, ERROR_FILE_READ);
        EXPECT_EQ(load, ERROR_FILE_READ);
        EXPECT_FALSE(BitmapAllocated(b));
        L_FreeBitmap(&b);
    }
}

} // namespace
