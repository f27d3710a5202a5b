// Saving through a temporary beside the target: the temporary is hidden and named after the
// target, a stale one is removed by the next save of that target and nothing else is, and a
// save killed at any moment leaves the old or the new whole file.
#include "tests/support/file_fixtures.h"
#include "platform/stores/replacing_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessary;
using namespace fixtures;

namespace {

// A true-colour page whose every pixel depends on the seed.
void MakeBitmap(BITMAPHANDLE *b, int w, int h, int seed)
{
    // Makes a 24-bit bitmap whose channels mix x, y and seed, so two seeds give different pages;
    // at (0,0) seed 1 gives 1, 5, 1 and seed 2 gives 2, 10, 2.
    ASSERT_EQ(L_CreateBitmap(b, sizeof(BITMAPHANDLE), w, h, 24), SUCCESS);
    b->XResolution = b->YResolution = 72;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each pixel takes three bytes within its row.
            std::uint8_t *p = L_BitmapRow(b, y) + x * 3;
            p[0] = static_cast<std::uint8_t>(x * 7 + seed);
            p[1] = static_cast<std::uint8_t>(y * 3 + seed * 5);
            p[2] = static_cast<std::uint8_t>((x ^ y) + seed);
        }
}

// Saves at 24 bits per pixel with the default save options; the path is converted to UTF-16 for
// the library.
L_INT Save(const QString &path, BITMAPHANDLE *b, L_INT format)
{
    SAVEFILEOPTION o{};
    L_GetDefaultSaveFileOption(&o, sizeof(o));
    const std::u16string name = U16(path);
    return L_SaveFile(name.c_str(), b, format, 24, 0, 1, &o);
}

bool SamePixels(const BITMAPHANDLE &a, const BITMAPHANDLE &b)
{
    // Sizes are compared first, so pages of different dimensions are never passed to
    // DifferingPixels.
    return a.Width == b.Width && a.Height == b.Height && DifferingPixels(a, b) == 0;
}

QStringList Entries(const QString &folder)
{
    // Hidden entries are included, so temporaries, whose names start with a dot, are counted;
    // sorting makes the list comparable.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

TEST(ReplacingFile, TemporariesAreHiddenAndNamedAfterTheirTarget)
{
    const QString target = QStringLiteral("/data/result.png");
    const struct {
        const char *name;
        bool ours;
    } cases[] = {
        {".result.png.tessary-AbC123", true},
        {".result.png.tessary-000000", true},
        {".result.png.tessary-AbC12", false},
        {".result.png.tessary-AbC1234", false},
        {".result.png.tessary-AbC12!", false},
        {"result.png.AbC123", false},
        {".other.png.tessary-AbC123", false},
        {".result.pdf.tessary-AbC123", false},
        {"result.png", false},
    };
    // Only names are compared: a temporary must be a dot, the target's file name, ".tessary-" and
    // exactly six letters or digits, so five, seven or a symbol are rejected, as are unhidden
    // names and other targets.
    for (const auto &c : cases)
        EXPECT_EQ(TReplacingFile::IsTemporaryOf(c.name, target), c.ours) << c.name;

    QTemporaryDir dir;
    TReplacingFile file(dir.filePath("result.png"));
    ASSERT_TRUE(file.Open());
    const QString name = QFileInfo(file.FileName()).fileName();
    EXPECT_TRUE(name.startsWith(u'.')) << name.toStdString();
    EXPECT_TRUE(TReplacingFile::IsTemporaryOf(name, target)) << name.toStdString();
    // The temporary sits in the target's own folder.
    EXPECT_EQ(QFileInfo(file.FileName()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
}

TEST(ReplacingFile, TheNextSaveRemovesStaleTemporariesOfItsTargetAndNothingElse)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString target = dir.filePath("result.png");
    WriteBytes(target, "old contents");
    const QString stale = ".result.png.tessary-AbC123";
    const QStringList kept = {
        ".result.png.tessary-AbC12", // not our pattern
        ".result.png.tessary-AbC1234",
        "result.png.AbC123",          // not hidden: could be the user's own
        ".other.png.tessary-AbC123",  // another target's
        ".result.png.tessary-Live00", // another save still writing it
        ".result.png.tessary-Link00", // a link: neither it nor what it names is touched
        ".result.png.tessary-Dir000", // a folder
        "notes.txt",
    };
    const QStringList written = QStringList(kept) << stale;
    for (const QString &name : written) {
        if (!name.contains("Link") && !name.contains("Dir"))
            WriteBytes(dir.filePath(name), "someone's bytes");
    }
    const QString linked = outside.filePath("linked.txt");
    WriteBytes(linked, "outside");
    ASSERT_TRUE(QFile::link(linked, dir.filePath(".result.png.tessary-Link00")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(".result.png.tessary-Dir000"));
    // Holding an exclusive flock on this file makes it look like a temporary that another save is
    // still writing, so the save must not remove it.
    const int live =
        open(QFile::encodeName(dir.filePath(".result.png.tessary-Live00")).constData(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);

    BITMAPHANDLE page{};
    MakeBitmap(&page, 40, 30, 1);
    // The save runs while the lock is held, and the lock is released only afterwards.
    ASSERT_EQ(Save(target, &page, FILE_PNG), SUCCESS);
    close(live);

    // Of everything written, only the stale temporary has gone and the saved target has been
    // added.
    QStringList expected = QStringList(kept) << "result.png";
    expected.sort();
    EXPECT_EQ(Entries(dir.path()), expected);
    for (const QString &name : kept) {
        if (!name.contains("Link") && !name.contains("Dir")) {
            EXPECT_EQ(ReadBytes(dir.filePath(name)), QByteArray("someone's bytes")) << name.toStdString();
        }
    }
    // The link's own target outside the folder keeps its bytes.
    EXPECT_EQ(ReadBytes(linked), QByteArray("outside"));
    BITMAPHANDLE back{};
    ASSERT_EQ(Load(target, 24, &back), SUCCESS);
    EXPECT_TRUE(SamePixels(back, page));
    L_FreeBitmap(&back);
    L_FreeBitmap(&page);
}

TEST(ReplacingFile, ATargetWithTheLongestNameIsSavedAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    // 251 characters plus ".png" make a 255-byte name, the usual limit for one name, so a
    // temporary named with a prefix and suffix added to it would be longer than that limit; the
    // save must still succeed and leave only the target.
    const QString target = dir.filePath(QString(251, u'n') + QStringLiteral(".png"));
    BITMAPHANDLE page{};
    MakeBitmap(&page, 20, 10, 2);
    ASSERT_EQ(Save(target, &page, FILE_PNG), SUCCESS);
    EXPECT_EQ(Entries(dir.path()), QStringList({QFileInfo(target).fileName()}));
    L_FreeBitmap(&page);
}

// A child saves two pages in turn for ever; it is killed at times spread over one save. The
// target is always one of the two whole pages, and the next save leaves the target alone in
// its folder.
TEST(ReplacingFile, ASaveKilledAtAnyMomentLeavesAWholeFileAndTheNextSaveCleansUp)
{
    constexpr int kKills = 24;
    QTemporaryDir dir;
    const QString target = dir.filePath("result.pdf");
    BITMAPHANDLE pages[2] = {};
    MakeBitmap(&pages[0], 600, 500, 3);
    MakeBitmap(&pages[1], 600, 500, 4);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(Save(target, &pages[0], FILE_PDF), SUCCESS);
    // One save's duration, at least 1000 microseconds, sets the spread of kill times.
    const qint64 oneSaveUs = std::max<qint64>(clock.nsecsElapsed() / 1000, 1000);

    int killsLeavingOne = 0;
    for (int i = 0; i < kKills; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child alternates the two pages for ever and only ends when killed.
            for (unsigned n = 0;; ++n)
                Save(target, &pages[n % 2], FILE_PDF);
        }
        // The waits run from 3/24 of one save for the first kill up to three whole saves for the
        // last, so kills land at many points inside a save.
        usleep(static_cast<useconds_t>(oneSaveUs * (i + 1) * 3 / kKills));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        BITMAPHANDLE back{};
        ASSERT_EQ(Load(target, 24, &back, 1, nullptr, 72), SUCCESS) << "kill " << i;
        EXPECT_TRUE(SamePixels(back, pages[0]) || SamePixels(back, pages[1])) << "kill " << i;
        L_FreeBitmap(&back);
        // A leftover temporary is not a failure here; the count is only reported.
        killsLeavingOne += Entries(dir.path()).size() > 1;
    }
    // This save must remove every temporary that killed saves left behind.
    ASSERT_EQ(Save(target, &pages[1], FILE_PDF), SUCCESS);
    EXPECT_EQ(Entries(dir.path()), QStringList({"result.pdf"}));
    std::cout << killsLeavingOne << " of " << kKills << " kills left a temporary behind\n";
    L_FreeBitmap(&pages[0]);
    L_FreeBitmap(&pages[1]);
}

} // namespace
