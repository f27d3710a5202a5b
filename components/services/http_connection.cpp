/*
 * Carries out one HTTP transfer on the worker thread. It writes the HTTP/1.1 request by hand over
 * a plain or TLS socket and reads the response with THttpResponseParser. RunTransfer builds a
 * TConnection, which starts the first hop and runs its own event loop until End. Socket signals
 * and a 10 ms poll timer both drive Pump, which moves decoded body bytes into the shared
 * TTransferState under its lock, never past kPendingCap pending bytes. A redirect or a Basic
 * challenge replaces the socket and parser with a new hop, and End records the result and quits
 * the loop, at most once.
 */
#include "components/services/http_connection.h"

#include "components/services/http_response_parser.h"
#include "components/services/kvq_http.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace tessary {

namespace {

// How often the worker checks State.Abort and retries a read that was held back because Pending
// had no room.
constexpr int kWorkerPollMs = 10;
// The socket's own buffer, and the most read from it at a time: with kPendingCap they bound
// a transfer's memory whatever the size of the body.
constexpr qint64 kReadBufferSize = 256 * 1024;
// fRedirects is raised before it is compared with this, so the sixth redirect is refused.
constexpr int kMaxRedirects = 5;

bool IsHttps(const QUrl &Url)
{
    return Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

int DefaultPort(const QUrl &Url)
{
    return IsHttps(Url) ? 443 : 80;
}

// Hosts reached without any proxy: the name localhost, any IPv4 address starting with 127., and
// ::1.
bool IsLoopback(const QString &Host)
{
    return Host == QLatin1String("localhost") || Host.startsWith(QLatin1String("127.")) ||
           Host == QLatin1String("::1");
}

bool IsRedirect(int Status)
{
    return Status == 301 || Status == 302 || Status == 303 || Status == 307 || Status == 308;
}

// The first proxy the system reports for Url, or no proxy when it reports none or the host is
// loopback.
QNetworkProxy ProxyFor(const QUrl &Url)
{
    if (IsLoopback(Url.host()))
        return QNetworkProxy::NoProxy;
    const auto proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(Url));
    return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
}

// Maps socket errors to the codes of kvq_http.h, and any error not listed becomes InternalError.
// RemoteHostClosedError does not reach this in StartHop, which treats it as the peer's close.
int SocketErrorCode(QAbstractSocket::SocketError Error)
{
    switch (Error) {
    case QAbstractSocket::ConnectionRefusedError:
        return http_codes::CannotConnect;
    case QAbstractSocket::HostNotFoundError:
        return http_codes::NameNotResolved;
    case QAbstractSocket::SocketTimeoutError:
        return http_codes::Timeout;
    case QAbstractSocket::NetworkError:
        return http_codes::ConnectionAborted;
    default:
        return http_codes::InternalError;
    }
}

// What may change from hop to hop: a redirect changes the URL and may turn a POST into a GET
// without a body, and a Basic challenge sets Authorize.
struct THop {
    QUrl Url;
    QByteArray Verb;
    QByteArray Body;
    bool Authorize = false;
};

QByteArray RequestBytes(const TTransferRequest &Req, const THop &Hop, bool AbsoluteForm)
{
    QByteArray target =
        AbsoluteForm ? Hop.Url.toEncoded(QUrl::RemoveFragment)
                     : Hop.Url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray host = Hop.Url.host(QUrl::FullyEncoded).toLatin1();
    if (Hop.Url.port() != -1 && Hop.Url.port() != DefaultPort(Hop.Url))
        host += ':' + QByteArray::number(Hop.Url.port());
    QByteArray r = Hop.Verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (!Req.Agent.isEmpty())
        r += "User-Agent: " + Req.Agent + "\r\n";
    // Identity encoding keeps the body unencoded, and Connection: close makes each hop end with
    // its own socket.
    r += "Accept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n";
    // Each extra header line is trimmed. Blank lines and lines with no name before a colon are
    // dropped.
    for (QByteArray line : Req.Header.split('\n')) {
        line = line.trimmed();
        if (line.indexOf(':') > 0)
            r += line + "\r\n";
    }
    // The credentials go out as Base64 of UserName:Password, and only on a hop that HandleHead
    // marked after a Basic challenge.
    if (Hop.Authorize)
        r += "Authorization: Basic " + (Req.UserName + ':' + Req.Password).toBase64() + "\r\n";
    // Only POST announces a length. The body is appended whatever the verb, and a redirect that
    // turns the hop into a GET has already cleared it.
    if (Hop.Verb == "POST")
        r += "Content-Length: " + QByteArray::number(Hop.Body.size()) + "\r\n";
    return r + "\r\n" + Hop.Body;
}

// One transfer on the worker thread: a connection per hop, redirects within the first
// hop's origin, one Basic authentication for the configured server.
class TConnection
{
public:
    TConnection(TTransferState &State, const TTransferRequest &Req)
        : fState(State), fReq(Req), fHop{Req.Url, Req.Verb, Req.Body, false}
    {
        // fGap measures time without traffic. It starts at connect, restarts on send and on every
        // non-empty read, and so fires only after TimeoutMs of silence.
        fGap.setSingleShot(true);
        fGap.setInterval(Req.TimeoutMs);
        QObject::connect(&fGap, &QTimer::timeout, [this] { End(http_codes::Timeout); });
        // Also resumes reading once the caller has taken what was pending.
        QObject::connect(&fPoll, &QTimer::timeout, [this] {
            if (fState.Abort.load())
                End(http_codes::Cancelled);
            else
                Pump();
        });
    }

    // Cuts the current socket's signals before fSockets destroys the sockets after this body, so
    // nothing they emit then reaches handlers of this half-destroyed object.
    ~TConnection()
    {
        if (fSocket)
            QObject::disconnect(fSocket, nullptr, nullptr, nullptr);
    }
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    void Run()
    {
        fPoll.start(kWorkerPollMs);
        StartHop();
        // StartHop may already have called End, and a quit issued before exec does not stop a
        // later exec. With the poll timer already stopped, that loop would then never end.
        if (!fEnded)
            fLoop.exec();
    }

private:
    void StartHop()
    {
        // The old socket's signals are cut before its abort so that nothing from it reaches the
        // new parser. Its deletion is deferred because this may run inside one of that socket's
        // own handlers.
        if (fSocket) {
            QObject::disconnect(fSocket, nullptr, nullptr, nullptr);
            fSocket->abort();
            fSocket->deleteLater();
        }
        const bool https = IsHttps(fHop.Url);
        fSocket = https ? new QSslSocket(&fSockets) : new QTcpSocket(&fSockets);
        // Each hop gets a fresh parser and fresh head and close flags, while fRedirects and
        // fReceived carry over across hops.
        fParser = std::make_unique<THttpResponseParser>();
        fHeadHandled = false;
        fPeerClosed = false;
        fSocket->setReadBufferSize(kReadBufferSize);
        const QNetworkProxy proxy = ProxyFor(fHop.Url);
        // Plain http goes through an HTTP proxy as a request to the proxy; anything else
        // through a tunnel the socket opens itself.
        const bool viaProxy = proxy.type() == QNetworkProxy::HttpProxy && !https;
        fSocket->setProxy(viaProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy);
        const QByteArray request = RequestBytes(fReq, fHop, viaProxy);
        // The request is sent only once the connection, or the TLS handshake, is up. fGap restarts
        // then, so the wait for the answer gets the full TimeoutMs.
        auto send = [this, request] {
            fSocket->write(request);
            fGap.start();
        };
        QObject::connect(fSocket, &QAbstractSocket::readyRead, [this] { Pump(); });
        QObject::connect(fSocket, &QAbstractSocket::disconnected, [this] {
            fPeerClosed = true;
            Pump();
        });
        // A close by the peer is not an error, because it may be how the body ends. It goes to
        // Pump like the disconnected signal, and the parser decides.
        QObject::connect(fSocket, &QAbstractSocket::errorOccurred,
                         [this](QAbstractSocket::SocketError Error) {
                             if (Error == QAbstractSocket::RemoteHostClosedError) {
                                 fPeerClosed = true;
                                 Pump();
                             } else {
                                 End(SocketErrorCode(Error));
                             }
                         });
        // Covers the connect and the handshake, during which no bytes arrive.
        fGap.start();
        const QString host = viaProxy ? proxy.hostName() : fHop.Url.host();
        const quint16 port =
            viaProxy ? proxy.port() : static_cast<quint16>(fHop.Url.port(DefaultPort(fHop.Url)));
        if (https) {
            auto *ssl = static_cast<QSslSocket *>(fSocket);
            QObject::connect(ssl, &QSslSocket::encrypted, send);
            ssl->connectToHostEncrypted(host, port);
        } else {
            QObject::connect(fSocket, &QAbstractSocket::connected, send);
            fSocket->connectToHost(host, port);
        }
    }

    // The head of this hop's response is in: follow it elsewhere, or take it as final.
    // False when a new hop has started.
    bool HandleHead()
    {
        const int status = fParser->Status();
        const QByteArray location = fParser->Header("location");
        // A redirect that leads nowhere (or any other 3xx) is not the file.
        if (status >= 300 && status < 400 && (!IsRedirect(status) || location.isEmpty())) {
            End(http_codes::RedirectRefused, true);
            return false;
        }
        if (IsRedirect(status)) {
            // Location may be relative and is resolved against the current hop. Every redirect
            // must stay within the origin of the first URL, not of the current hop.
            const QUrl target = fHop.Url.resolved(QUrl::fromEncoded(location));
            if (++fRedirects > kMaxRedirects || !SameOrigin(target, fReq.Url)) {
                End(http_codes::RedirectRefused, true);
                return false;
            }
            fHop.Url = target;
            // A 303 always turns the hop into a GET without a body, and a 301 or 302 does so only
            // for a POST. A 307 or 308 repeats the request unchanged.
            if (status == 303 || ((status == 301 || status == 302) && fHop.Verb == "POST")) {
                fHop.Verb = "GET";
                fHop.Body.clear();
            }
            StartHop();
            return false;
        }
        // Credentials are retried once, and only when none were sent yet, a user name is set, the
        // hop is on the configured server's origin and the challenge is Basic. A second 401 falls
        // through as a final error response.
        if (status == 401 && !fHop.Authorize && !fReq.UserName.isEmpty() &&
            SameOrigin(fHop.Url, fReq.Origin) &&
            fParser->Header("www-authenticate").toLower().startsWith("basic")) {
            fHop.Authorize = true;
            StartHop();
            return false;
        }
        const int64_t announced = fParser->AnnouncedLength();
        if (status < 300) {
            if (fReq.RequireProvenEnd && fParser->BodyEnd() == THttpResponseParser::TBodyEnd::Close) {
                End(http_codes::EndUnproven, true);
                return false;
            }
            // Known from the head alone: nothing of it is worth fetching.
            if (fReq.Limit >= 0 && announced > fReq.Limit) {
                End(http_codes::TooLarge, true);
                return false;
            }
        }
        // Publishes the final head to the caller. A status of 400 or more marks an error page, and
        // Announced is the Content-Length or -1.
        fStatus = status;
        std::lock_guard<std::mutex> guard(fState.Lock);
        fState.NotTheFile = status >= 400;
        fState.Status = status;
        fState.Announced = announced;
        fState.Wake();
        return true;
    }

    // Moves what the socket holds to the caller, as far as the caller has room for it.
    void Pump()
    {
        while (PumpOnce()) {
        }
    }

    // One piece of at most kReadBufferSize bytes; true when there may be more to move now.
    bool PumpOnce()
    {
        if (fEnded || !fSocket)
            return false;
        // No more is read than Pending has room for. When Pending is full, the data waits in the
        // socket's bounded buffer and the poll timer tries again.
        qint64 room = 0;
        {
            std::lock_guard<std::mutex> guard(fState.Lock);
            room = kPendingCap - fState.Pending.size();
        }
        QByteArray raw;
        if (room > 0 && fSocket->bytesAvailable() > 0)
            raw = fSocket->read(std::min({room, fSocket->bytesAvailable(), kReadBufferSize}));
        if (!raw.isEmpty())
            fGap.start();
        QByteArray body;
        // An empty read changes nothing in the parser, but the checks below still run, so a close
        // seen earlier is acted on once the socket is drained.
        auto outcome = fParser->Feed(raw, body);
        if (!fHeadHandled && fParser->HeadComplete()) {
            fHeadHandled = true;
            // When a new hop has started or the transfer has ended, body bytes decoded from this
            // read belong to a redirect, a challenge or a refused response, and they are dropped.
            if (!HandleHead())
                return false;
        }
        // The close counts as the end only once the socket holds nothing unread. While Pending is
        // full, unread bytes keep the transfer open.
        if (outcome == THttpResponseParser::TOutcome::Reading && fPeerClosed &&
            fSocket->bytesAvailable() == 0)
            outcome = fParser->EndOfStream();
        fReceived += body.size();
        if (!body.isEmpty()) {
            std::lock_guard<std::mutex> guard(fState.Lock);
            fState.Pending += body;
            fState.Wake();
        }
        // The limit counts body bytes handed to the caller, and going past it does not mark
        // NotTheFile. A cut error page ends with its own status and a cut file as
        // ConnectionAborted. A complete response ends with 0, or with its status when that is 400
        // or more.
        if (fReq.Limit >= 0 && fReceived > fReq.Limit)
            End(http_codes::TooLarge);
        else if (outcome == THttpResponseParser::TOutcome::Invalid)
            End(http_codes::InvalidResponse, true);
        else if (outcome == THttpResponseParser::TOutcome::Truncated)
            End(fStatus >= 400 ? fStatus : http_codes::ConnectionAborted);
        else if (outcome == THttpResponseParser::TOutcome::Complete)
            End(fStatus >= 400 ? fStatus : 0);
        // True only when bytes were read and the transfer goes on, so Pump stops once the socket
        // is drained or Pending is full.
        return !raw.isEmpty() && !fEnded;
    }

    // Later calls, whether from timers or from socket signals already queued, do nothing.
    // NotTheFile can be added here but never cleared, and aborting the socket drops whatever it
    // still holds.
    void End(int Code, bool NotTheFile = false)
    {
        if (fEnded)
            return;
        fEnded = true;
        fGap.stop();
        fPoll.stop();
        if (fSocket)
            fSocket->abort();
        {
            std::lock_guard<std::mutex> guard(fState.Lock);
            fState.Code = Code;
            fState.NotTheFile = fState.NotTheFile || NotTheFile;
            fState.Finished = true;
            fState.Wake();
        }
        fLoop.quit();
    }

    TTransferState &fState;
    const TTransferRequest &fReq;
    THop fHop;
    QEventLoop fLoop;
    QTimer fGap;
    QTimer fPoll;
    QObject fSockets; // owns every hop's socket
    QAbstractSocket *fSocket = nullptr;
    std::unique_ptr<THttpResponseParser> fParser;
    bool fHeadHandled = false;
    bool fPeerClosed = false;
    bool fEnded = false;
    int fRedirects = 0;
    int fStatus = 0;
    qint64 fReceived = 0;
};

} // namespace

bool SameOrigin(const QUrl &A, const QUrl &B)
{
    return A.scheme().compare(B.scheme(), Qt::CaseInsensitive) == 0 &&
           A.host().compare(B.host(), Qt::CaseInsensitive) == 0 &&
           A.port(DefaultPort(A)) == B.port(DefaultPort(B));
}

// The connection, its parser and its sockets are destroyed when Run returns, which happens once
// its loop has been quit.
void RunTransfer(TTransferState &State, const TTransferRequest &Req)
{
    TConnection connection(State, Req);
    connection.Run();
}

} // namespace tessary
