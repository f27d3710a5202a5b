// Where the maker's services are reached, and how the user reaches the maker's support.
#pragma once

namespace tessary {

// Host of the web server that answers the update inquiry and takes version reports.
inline constexpr char kMakerWebServer[] = "www.tessary.example";
// Folder from which the installers of new versions are downloaded.
inline constexpr char kMakerDownloadFolder[] = "http://www.tessary.example/downloads/";
// Ends the update check's error and new-version boxes.
inline constexpr char kMakerContactText[] =
    "Please contact Tessary support at support@tessary.example for help.";

} // namespace tessary
