// Where the maker's services are reached, and how the user reaches the maker's support.
#pragma once

#include <QByteArray>

namespace tessary {

// Host of the web server that answers the update inquiry and takes version reports.
inline constexpr char kMakerWebServer[] = "www.tessary.example";
// Folder from which the installers of new versions are downloaded.
inline constexpr char kMakerDownloadFolder[] = "http://www.tessary.example/downloads/";
// Ends the update check's error and new-version boxes.
inline constexpr char kMakerContactText[] =
    "Please contact Tessary support at support@tessary.example for help.";
// Replaces the web server for tests ("host" or "host:port"); the program never sets it.
inline constexpr char kUpdateServerVariable[] = "TESSARY_UPDATE_SERVER";

struct TMakerServer {
    QByteArray Host;
    int Port = 80;
    QByteArray DownloadFolder; // an absolute URL ending in "/"
};

// The maker's web server: the built-in one, or the one the test variable names (an invalid
// value is ignored).
TMakerServer MakerWebServer();

} // namespace tessary
