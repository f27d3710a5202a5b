// What a PostScript file cannot do to a load: run for ever, outlive the program, make its
// page larger than the file information says, or claim more pages than it can hold or has.
#include "tests/support/file_fixtures.h"
#include "page_file_test.h"
#include "platform/imaging/imaging_codec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tessary;
using namespace fixtures;

namespace {

// Processes still alive (zombies aside) whose command line names `text`.
std::vector<int> LiveProcessesNaming(const QString &text)
{
    std::vector<int> found;
    const QByteArray wanted = QFile::encodeName(text);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid)),
            stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray state = stat.readAll();
        const qsizetype close = state.lastIndexOf(')');
        const bool zombie = close > 0 && state.mid(close + 2, 1) == "Z";
        if (!zombie && cmdline.readAll().contains(wanted))
            found.push_back(pid);
    }
    return found;
}

// Waits a little for helpers that are being killed to go; kills (by pid) and reports any
// that stay, so that a failing test leaves nothing running.
bool NoneLeft(const QString &text)
{
    for (int tries = 0; tries < 50 && !LiveProcessesNaming(text).empty(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<int> left = LiveProcessesNaming(text);
    for (int pid : left)
        ::kill(pid, SIGKILL);
    return left.empty();
}

const char *const kEndless = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n{} loop\n";

class PostScriptLimits : public PageFileTest
{
protected:
    void TearDown() override
    {
        PageFileTest::TearDown();
        codec::SetToolTimeLimit(0);
    }
};

TEST_F(PostScriptLimits, AFileThatNeverFinishesIsStoppedAndSaysSo)
{
    WriteBytes(Path("endless.eps"), kEndless);
    codec::SetToolTimeLimit(1500);
    EXPECT_EQ(Load(Path("endless.eps"), 0, &b), ERROR_TOOL_TIMEOUT);
    EXPECT_FALSE(BitmapAllocated(b));
    EXPECT_NE(std::string(L_ErrorText(ERROR_TOOL_TIMEOUT)).find("did not finish"), std::string::npos);
    EXPECT_STRNE(L_ErrorText(ERROR_TOOL_TIMEOUT), L_ErrorText(ERROR_EXTERNAL_TOOL));
    EXPECT_TRUE(NoneLeft(Path("endless.eps")));
}

// The program is killed outright while the helper renders: the helper goes with it. The
// program here is a copy of the test made by fork, which only loads.
TEST_F(PostScriptLimits, TheHelperDiesWithTheProgram)
{
    const QString endless = Path("endless-killed.eps");
    WriteBytes(endless, kEndless);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BITMAPHANDLE page{};
        Load(endless, 0, &page);
        ::_exit(0);
    }
    bool started = false;
    for (int tries = 0; tries < 200 && !started; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        started = !LiveProcessesNaming(endless).empty();
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(started) << "the helper never started";
    EXPECT_TRUE(NoneLeft(endless)) << "the helper outlived the program";
}

TEST_F(PostScriptLimits, PagesRenderAtTheSizeTheFileInformationGives)
{
    // A 100 x 100 point box whose program asks for a sheet a hundred times larger.
    WriteBytes(Path("grow.ps"), "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 100\n%%Pages: 1\n%%EndComments\n"
                                "<< /PageSize [10000 10000] >> setpagedevice\n%%Page: 1 1\n"
                                "0 0 50 100 rectfill showpage\n%%EOF\n");
    // A box away from the origin: its marks are what the page shows.
    WriteBytes(Path("inset.ps"), "%!PS-Adobe-3.0\n%%BoundingBox: 72 72 144 108\n%%Pages: 1\n%%EndComments\n"
                                 "%%Page: 1 1\n<< /PageSize [612 792] >> setpagedevice\n"
                                 "72 72 36 36 rectfill showpage\n%%EOF\n");
    // An EPS whose fine box is smaller than its whole-point one.
    WriteBytes(Path("fine.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 10 111 61\n"
                                 "%%HiResBoundingBox: 10.3 10.6 110.7 60.2\n%%EndComments\n"
                                 "10 10 50 60 rectfill showpage\n%%EOF\n");
    const struct {
        const char *name;
        L_INT width, height;
    } cases[] = {{"grow.ps", 278, 278}, {"inset.ps", 200, 100}, {"fine.eps", 279, 138}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FILEINFO info{}, loaded{};
        ASSERT_EQ(Info(Path(c.name), &info), SUCCESS);
        EXPECT_EQ(info.Width, c.width);
        EXPECT_EQ(info.Height, c.height);
        ASSERT_EQ(Load(Path(c.name), 0, &b, 1, &loaded), SUCCESS);
        EXPECT_EQ(b.Width, c.width);
        EXPECT_EQ(b.Height, c.height);
        EXPECT_EQ(loaded.Width, c.width);
        EXPECT_EQ(loaded.Height, c.height);
        // Every file draws its left half black.
        EXPECT_EQ(RgbAt(b, c.width / 4, c.height / 2), 0x000000u);
        EXPECT_EQ(RgbAt(b, c.width * 3 / 4, c.height / 2), 0xFFFFFFu);
        L_FreeBitmap(&b);
    }
}

TEST_F(PostScriptLimits, PageCountIsBoundedByWhatTheFileCanHold)
{
    const QByteArray ps = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\n%%Pages: 2000000000\n%%EndComments\n"
                          "%%Page: 1 1\nshowpage\n%%EOF\n";
    WriteBytes(Path("claims.ps"), ps);
    FILEINFO info{};
    ASSERT_EQ(Info(Path("claims.ps"), &info), SUCCESS);
    EXPECT_GE(info.TotalPages, 1);
    EXPECT_LE(info.TotalPages, ps.size() / 8);
    EXPECT_EQ(Info(Path("claims.ps"), &info, static_cast<int>(ps.size())), ERROR_PAGE_NOT_FOUND);
}

// A page comment is counted where the file carries them: an announcement of more pages than
// the file has comments for names pages that are not there. Fewer announced than counted is
// believed (a comment inside an embedded document is no page of its own), and a file without
// page comments keeps its announcement.
TEST_F(PostScriptLimits, PageCommentsBoundTheAnnouncedPageCount)
{
    const QByteArray head = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\n";
    const auto page = [](int n) {
        return "%%Page: " + QByteArray::number(n) + " " + QByteArray::number(n) + "\nshowpage\n";
    };
    const auto filler = [](qsizetype bytes) { return QByteArray(bytes - 1, ' ').prepend('%') + '\n'; };
    // Pages whose comments lie where neither the first 256 KiB nor the last 64 KiB reach;
    // the second one across the first MiB's end.
    QByteArray large = head + "%%Pages: 1000\n%%EndComments\n" + page(1);
    large +=
        filler((qsizetype{1} << 20) - 4 - large.size()) + page(2) + filler(300 * 1024) + page(3) + "%%EOF\n";
    ASSERT_EQ(large.indexOf("\n%%Page: 2"), (qsizetype{1} << 20) - 4);
    const struct {
        const char *name;
        QByteArray ps;
        int pages;
    } cases[] = {
        {"one page announcing 100000", head + "%%Pages: 100000\n%%EndComments\n" + page(1) + "%%EOF\n", 1},
        {"three pages announcing 50 at the end",
         head + "%%Pages: (atend)\n%%EndComments\n" + page(1) + page(2) + page(3) +
             "%%Trailer\n%%Pages: 50\n%%EOF\n",
         3},
        {"two pages, one holding a document with a page of its own",
         head + "%%Pages: 2\n%%EndComments\n" + page(1) + "%%BeginDocument: figure.eps\n" + page(1) +
             "%%EndDocument\n" + page(2) + "%%EOF\n",
         2},
        {"no page comments", head + "%%Pages: 4\n%%EndComments\nshowpage showpage showpage showpage\n%%EOF\n",
         4},
        {"no announcement", head + "%%EndComments\n" + page(1) + page(2) + "%%EOF\n", 2},
        {"pages in the middle of a large file", large, 3},
        {"one page giving its own box in a file whose box no page can have",
         "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10000000000\n%%EndComments\n%%Page: 1 1\n"
         "%%PageBoundingBox: 0 0 10 10\nshowpage\n%%EOF\n",
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("pages.ps"), c.ps);
        FILEINFO info{};
        ASSERT_EQ(Info(Path("pages.ps"), &info), SUCCESS);
        EXPECT_EQ(info.TotalPages, c.pages);
        EXPECT_EQ(Info(Path("pages.ps"), &info, c.pages), SUCCESS);
        EXPECT_EQ(Info(Path("pages.ps"), &info, c.pages + 1), ERROR_PAGE_NOT_FOUND);
    }
}

} // namespace
