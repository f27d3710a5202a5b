/*
 * Tests the help service's process-wide settings: a help folder, an opener that receives a page's
 * file URL, and a reporter told the path of a page the opener refused. Context N maps to the file
 * N.html in the folder and is shown only when that file exists. Each test installs its own opener
 * or reporter and keeps what the setter returns. At the end it puts those back and clears the
 * folder, so later tests see the earlier settings.
 */
#include "platform/stores/help_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace tessary;

TEST(HelpService, OpensThePageOfAContextAndNothingWithoutOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile page(dir.filePath("2200.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>Open dialog</body></html>");
    page.close();

    std::vector<QUrl> opened;
    const auto old = THelpService::SetOpener([&](const QUrl &u) {
        opened.push_back(u);
        return true;
    });
    THelpService::SetHelpFolder(dir.path());
    EXPECT_TRUE(THelpService::ShowContext(2200));
    // 2201.html was never written, so the opener is not called for it at all, and opened keeps its
    // single URL.
    EXPECT_FALSE(THelpService::ShowContext(2201));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(dir.filePath("2200.html")));
    THelpService::SetHelpFolder({});
    THelpService::SetOpener(old);
}

TEST(HelpService, APageThatCannotBeOpenedIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile page(dir.filePath("1210.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // An empty file is enough, since only the page's existence is checked here.
    page.close();
    THelpService::SetHelpFolder(dir.path());
    const auto oldOpener = THelpService::SetOpener([](const QUrl &) { return false; });
    std::vector<QString> reported;
    const auto oldReporter =
        THelpService::SetFailureReporter([&](const QString &p) { reported.push_back(p); });
    EXPECT_FALSE(THelpService::ShowContext(1210));
    EXPECT_FALSE(THelpService::ShowContext(1211)) << "no page: nothing to report";
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], dir.filePath("1210.html"));
    THelpService::SetFailureReporter(oldReporter);
    THelpService::SetOpener(oldOpener);
    THelpService::SetHelpFolder({});
}

TEST(HelpService, TheContentsAreTheIndexPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    THelpService::SetHelpFolder(dir.path());
    // Before index.html exists, the contents context has no page, and PageFor gives an empty path
    // rather than a name.
    EXPECT_TRUE(THelpService::PageFor(THelpService::ContentsContext).isEmpty());
    QFile page(dir.filePath("index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    EXPECT_EQ(THelpService::PageFor(THelpService::ContentsContext), dir.filePath("index.html"));
    EXPECT_EQ(THelpService::PageName(2200), "2200.html");
    THelpService::SetHelpFolder({});
}
