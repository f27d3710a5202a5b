/*
 * Gives the update check its web server: the built-in host, port and download folder, or all three
 * derived from the test variable when its value passes the checks below.
 */
#include "components/services/maker_contact.h"

#include <QtGlobal>

namespace tessary {

TMakerServer MakerWebServer()
{
    TMakerServer server{kMakerWebServer, 80, kMakerDownloadFolder};
    const QByteArray value = qgetenv(kUpdateServerVariable).trimmed();
    if (value.isEmpty())
        return server;
    // The last colon splits off the port, so "box:8080" gives host "box" and port 8080; with no
    // colon the port stays 80.
    const qsizetype colon = value.lastIndexOf(':');
    const QByteArray host = colon < 0 ? value : value.left(colon);
    bool ok = true;
    const int port = colon < 0 ? 80 : value.mid(colon + 1).toInt(&ok);
    if (!ok || port < 1 || port > 65535 || host.isEmpty() || host.contains('/') || host.contains('@'))
        return server;
    server.Host = host;
    server.Port = port;
    server.DownloadFolder = "http://" + host + ":" + QByteArray::number(port) + "/downloads/";
    return server;
}

} // namespace tessary
