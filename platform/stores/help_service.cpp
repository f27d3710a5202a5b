/*
 * Keeps the help settings in function-local statics: the folder, an opener that defaults to
 * QDesktopServices::openUrl, and a failure reporter that starts out empty. ShowContext resolves a
 * context to an existing file through PageFor, opens it with the opener and, on failure, tells the
 * reporter.
 */
#include "platform/stores/help_service.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace tessary {

namespace {

QString &Folder()
{
    static QString folder;
    return folder;
}

THelpService::TOpener &Opener()
{
    static THelpService::TOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

THelpService::TFailureReporter &Reporter()
{
    static THelpService::TFailureReporter reporter;
    return reporter;
}

} // namespace

QString THelpService::HelpFolder()
{
    // An empty folder means the "help" folder beside the executable.
    if (Folder().isEmpty())
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
    return Folder();
}

void THelpService::SetHelpFolder(const QString &folder) { Folder() = folder; }

QString THelpService::PageName(int context)
{
    // Context 0 gives "index.html", 2200 gives "2200.html" and -5 gives "-5.html".
    if (context == ContentsContext)
        return QStringLiteral("index.html");
    return QString::number(context) + QStringLiteral(".html");
}

QString THelpService::PageFor(int context)
{
    const QString page = QDir(HelpFolder()).filePath(PageName(context));
    // Only an existing regular file counts, so a directory of that name yields an empty result.
    return QFileInfo(page).isFile() ? page : QString();
}

bool THelpService::ShowContext(int context)
{
    const QString page = PageFor(context);
    if (page.isEmpty())
        return false;
    // An empty opener counts as a failure and is reported like any other.
    const bool opened = Opener() && Opener()(QUrl::fromLocalFile(page));
    if (!opened && Reporter())
        Reporter()(page);
    return opened;
}

THelpService::TFailureReporter THelpService::SetFailureReporter(TFailureReporter reporter)
{
    // The previous callback is returned so that a caller such as a test can put it back.
    TFailureReporter old = std::move(Reporter());
    Reporter() = std::move(reporter);
    return old;
}

THelpService::TOpener THelpService::SetOpener(TOpener opener)
{
    TOpener old = std::move(Opener());
    Opener() = std::move(opener);
    return old;
}

} // namespace tessary
