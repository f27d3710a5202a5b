/*
 * Derives every workbench file location from a documents folder, an all-users folder and the
 * program folder. It finds those folders through Qt's standard locations or an environment
 * override, and creates an empty per-user settings file when one is missing.
 */
#include "app/workbench_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessary {

namespace {
// Converts the folder to "/" separators and strips trailing slashes before appending a suffix that
// starts with "/". For example, "C:\Docs\" becomes "C:/Docs" and then "C:/Docs/brennix/...". A
// lone "/" is never stripped.
QString Joined(const QString &folder, const QString &rest)
{
    QString base = QDir::fromNativeSeparators(folder);
    while (base.endsWith(QLatin1Char('/')) && base.size() > 1)
        base.chop(1);
    return base + rest;
}
} // namespace

TWorkbenchPaths MakeWorkbenchPaths(const QString &documentsFolder, const QString &allUsersFolder,
                                   const QString &programFolder)
{
    TWorkbenchPaths p;
    p.UserSettingsFile = Joined(documentsFolder, QStringLiteral("/brennix/Tessary/Tessary.ini"));
    p.AllUsersSettingsFile = Joined(allUsersFolder, QStringLiteral("/brennix/Tessary/Tessary.ini"));
    p.DefaultJobPath = Joined(documentsFolder, QStringLiteral("/brennix/Tessary/Jobs/"));
    p.DrawingFilesFallback = Joined(allUsersFolder, QStringLiteral("/brennix/Tessary/Drawing Files"));
    p.DrawingsFolder = Joined(allUsersFolder, QStringLiteral("/brennix/Tessary/Drawings"));
    p.HelpFolder = QDir::fromNativeSeparators(programFolder);
    return p;
}

QString UserDocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// A non-empty override variable wins. Otherwise the first shared-data location that differs from
// the user's writable one is used, with a fixed system folder as the last resort.
QString AllUsersFolder()
{
    const QString overridden = qEnvironmentVariable(kAllUsersFolderVariable);
    if (!overridden.isEmpty())
        return overridden;
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (folder != own)
            return folder;
    return QStringLiteral("/usr/local/share");
}

// Returns true at once when the path exists. Otherwise it creates the parent folders, then opens
// the file for writing to create it empty; the file is closed when f goes out of scope.
bool EnsureUserSettingsFile(const QString &file)
{
    if (QFileInfo::exists(file))
        return true;
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QFile f(file);
    return f.open(QIODevice::WriteOnly);
}

} // namespace tessary
