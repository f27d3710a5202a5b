// Help pages by context number: local HTML files named after the number ("2200.html") in
// one help folder, opened in the user's browser; the contents are "index.html". A context
// without a page does nothing.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace tessary {

class THelpService
{
public:
    // The context that stands for the table of contents.
    static constexpr int ContentsContext = 0;
    // The file name of a context's page within the folder.
    static QString PageName(int context);
    // The folder holding the pages; defaults to "help" beside the program.
    static QString HelpFolder();
    static void SetHelpFolder(const QString &folder);
    // The page of a context; empty when there is none.
    static QString PageFor(int context);
    // Opens the page of a context. Returns whether a page was there and was opened.
    static bool ShowContext(int context);
    // The way a page is opened; tests replace it. Returns the previous one.
    using TOpener = std::function<bool(const QUrl &)>;
    static TOpener SetOpener(TOpener opener);
    // Told of a page that is there but could not be opened (no browser, for one), so that
    // the user hears of it. Returns the previous one.
    using TFailureReporter = std::function<void(const QString &page)>;
    static TFailureReporter SetFailureReporter(TFailureReporter reporter);
};

} // namespace tessary
