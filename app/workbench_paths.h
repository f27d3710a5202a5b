// Where the workbench keeps its files: the per-user settings and jobs under the user's
// documents folder, the all-users settings under a folder shared by all users.
#pragma once

#include <QString>

namespace tessary {

// Overrides the all-users folder (tests point it at a temporary folder).
inline constexpr const char *kAllUsersFolderVariable = "TESSARY_ALL_USERS_DIR";

struct TWorkbenchPaths {
    QString UserSettingsFile;     // documents + "/brennix/Tessary/Tessary.ini"
    QString AllUsersSettingsFile; // all-users + "/brennix/Tessary/Tessary.ini"; read, never written
    QString DefaultJobPath;       // documents + "/brennix/Tessary/Jobs/"
    QString DrawingFilesFallback; // all-users + "/brennix/Tessary/Drawing Files"
    QString DrawingsFolder;       // all-users + "/brennix/Tessary/Drawings"
    QString HelpFolder;           // the program's folder: help pages lie beside it
};

// Builds the paths from two base folders; "/" only.
TWorkbenchPaths MakeWorkbenchPaths(const QString &documentsFolder, const QString &allUsersFolder,
                                   const QString &programFolder);
// The user's documents folder.
QString UserDocumentsFolder();
// The all-users folder: the override variable when set, else the first system folder for
// shared data (not the user's own).
QString AllUsersFolder();
// Creates the per-user settings file's folder and an empty file when it is missing.
// False when it could not be created.
bool EnsureUserSettingsFile(const QString &file);

} // namespace tessary
