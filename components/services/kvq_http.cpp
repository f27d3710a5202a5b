#include "components/services/kvq_http.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tessary {

namespace {

constexpr int kBlockSize = 1024;
constexpr auto kIdleSlice = std::chrono::milliseconds(50);

// What the worker thread hands to the waiting caller.
struct TTransferState {
    std::mutex Lock;
    std::condition_variable Changed;
    QByteArray Pending;
    bool Finished = false;
    int Status = 0; // HTTP status once the headers are in
    QNetworkReply::NetworkError Error = QNetworkReply::NoError;
    bool Truncated = false;
    std::atomic<bool> Abort{false};
};

struct TTransferRequest {
    QUrl Url;
    QByteArray Verb;
    QByteArray Body;
    QByteArray Agent;
    QByteArray Header;
    QByteArray UserName;
    QByteArray Password;
    int TimeoutMs = 30000;
};

void AddHeaderLines(QNetworkRequest &Request, const QByteArray &Header)
{
    for (const QByteArray &line : Header.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        Request.setRawHeader(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
}

bool IsLoopback(const QString &Host)
{
    return Host == QLatin1String("localhost") || Host.startsWith(QLatin1String("127."))
        || Host == QLatin1String("::1");
}

// Runs on the worker thread: one request with its own manager and event loop.
void RunTransfer(TTransferState &State, const TTransferRequest &Req)
{
    QNetworkAccessManager manager;
    if (IsLoopback(Req.Url.host())) {
        manager.setProxy(QNetworkProxy::NoProxy);
    } else {
        const auto proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(Req.Url));
        if (!proxies.isEmpty())
            manager.setProxy(proxies.first());
    }
    QObject::connect(&manager, &QNetworkAccessManager::authenticationRequired,
                     [&Req](QNetworkReply *, QAuthenticator *Auth) {
                         Auth->setUser(QString::fromLatin1(Req.UserName));
                         Auth->setPassword(QString::fromLatin1(Req.Password));
                     });
    QNetworkRequest request(Req.Url);
    request.setTransferTimeout(Req.TimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!Req.Agent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, Req.Agent);
    AddHeaderLines(request, Req.Header);
    std::unique_ptr<QNetworkReply> reply(Req.Verb == "POST" ? manager.post(request, Req.Body)
                                                              : manager.get(request));
    QEventLoop loop;
    qint64 received = 0;
    auto take = [&] {
        const QByteArray bytes = reply->readAll();
        received += bytes.size();
        std::lock_guard<std::mutex> guard(State.Lock);
        State.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        State.Pending += bytes;
        State.Changed.notify_all();
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, take);
    QObject::connect(reply.get(), &QNetworkReply::finished, [&] {
        take();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        std::lock_guard<std::mutex> guard(State.Lock);
        State.Error = reply->error();
        State.Truncated = length.isValid() && received < length.toLongLong();
        State.Finished = true;
        State.Changed.notify_all();
        loop.quit();
    });
    QTimer abortPoll;
    QObject::connect(&abortPoll, &QTimer::timeout, [&] {
        if (State.Abort.load())
            reply->abort();
    });
    abortPoll.start(20);
    loop.exec();
}

// Owns the worker thread; leaving the scope on any path stops the transfer and joins it.
class TTransfer
{
public:
    explicit TTransfer(TTransferRequest Request) : fRequest(std::move(Request))
    {
        fThread.reset(QThread::create([this] { RunTransfer(fState, fRequest); }));
        fThread->start();
    }
    ~TTransfer()
    {
        fState.Abort = true;
        fThread->wait();
    }
    TTransfer(const TTransfer &) = delete;
    TTransfer &operator=(const TTransfer &) = delete;

    // Waits up to one idle slice and moves what arrived into Bytes; true once the
    // transfer has ended and everything was handed over.
    bool Take(QByteArray &Bytes)
    {
        std::unique_lock<std::mutex> guard(fState.Lock);
        fState.Changed.wait_for(guard, kIdleSlice, [this] { return fState.Finished || !fState.Pending.isEmpty(); });
        Bytes += fState.Pending;
        fState.Pending.clear();
        return fState.Finished;
    }
    int Status()
    {
        std::lock_guard<std::mutex> guard(fState.Lock);
        return fState.Status;
    }
    void Abort() { fState.Abort = true; }

    // The result code of a finished transfer.
    int Result()
    {
        std::lock_guard<std::mutex> guard(fState.Lock);
        if (fState.Status >= 400)
            return fState.Status;
        switch (fState.Error) {
        case QNetworkReply::NoError:
            return fState.Truncated ? http_codes::ConnectionAborted : 0;
        case QNetworkReply::ConnectionRefusedError:
            return http_codes::CannotConnect;
        case QNetworkReply::HostNotFoundError:
            return http_codes::NameNotResolved;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            return http_codes::Timeout;
        case QNetworkReply::RemoteHostClosedError:
            return http_codes::ConnectionAborted;
        case QNetworkReply::ProtocolUnknownError:
            return http_codes::UnknownScheme;
        default:
            return http_codes::InternalError;
        }
    }

private:
    TTransferRequest fRequest;
    TTransferState fState;
    std::unique_ptr<QThread> fThread;
};

QUrl MakeUrl(const QByteArray &Server, int Port, const QByteArray &Object)
{
    if (Object.contains("://"))
        return QUrl(QString::fromLatin1(Object));
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QString::fromLatin1(Server));
    if (Port != 80)
        url.setPort(Port);
    QString path = QString::fromLatin1(Object);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

} // namespace

int TKVQHTTPGet::Post()
{
    fPostResult.clear();
    int result = 0;
    {
        TTransfer transfer({MakeUrl(Server, Port, Action), "POST", Data, Agent, Header, UserName, Password, TimeoutMs});
        bool done = false;
        while (!done) {
            done = transfer.Take(fPostResult);
            if (!done && OnIdle)
                OnIdle();
        }
        result = transfer.Result();
    }
    fError = static_cast<uint32_t>(result);
    return result;
}

int TKVQHTTPGet::GetInetFile(const QByteArray &fileURL, const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw eKVQHTTPFileError(("Cannot create file " + FileName + ": " + file.errorString()).toStdString());
    TTransfer transfer({MakeUrl(Server, Port, fileURL), "GET", {}, Agent, Header, UserName, Password, TimeoutMs});
    QByteArray buffer;
    int blocks = 0;
    bool cancel = false;
    bool done = false;
    // One event per block written, and one for the final empty read, as a reader of
    // 1 KB blocks would see them.
    auto writeBlock = [&](qsizetype Size) {
        if (Size > 0 && file.write(buffer.constData(), Size) != Size)
            throw eKVQHTTPFileError(("Cannot write file " + FileName + ": " + file.errorString()).toStdString());
        buffer.remove(0, Size);
        ++blocks;
        if (OnGetFileStatus)
            OnGetFileStatus(blocks, cancel, this);
    };
    while (!cancel) {
        done = transfer.Take(buffer);
        if (transfer.Status() >= 400)
            break; // an error page is not the file
        while (!cancel && (buffer.size() >= kBlockSize || (done && !buffer.isEmpty())))
            writeBlock(std::min<qsizetype>(kBlockSize, buffer.size()));
        if (done) {
            if (!cancel && transfer.Result() == 0)
                writeBlock(0);
            break;
        }
        if (OnIdle)
            OnIdle();
    }
    if (cancel) {
        transfer.Abort();
        return http_codes::Cancelled;
    }
    while (!done)
        done = transfer.Take(buffer);
    const int result = transfer.Result();
    if (result >= 400 && result < 600) {
        file.close();
        file.remove();
    }
    return result;
}

} // namespace tessary
