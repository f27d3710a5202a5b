// A tiny HTTP server on 127.0.0.1 for the transfer tests: it runs on its own thread (the
// client under test blocks its caller) and answers each path with a fixed raw reply, sent
// at once, one byte at a time, or not at all.
#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

namespace tessary::test {

struct TRecordedRequest {
    QByteArray Method;
    QByteArray Path;
    QByteArray Head; // request line and header lines
    QByteArray Body;
};

class THttpTestServer
{
public:
    THttpTestServer()
    {
        fThread.reset(QThread::create([this] { Run(); }));
        fThread->start();
        fReady.acquire();
    }
    ~THttpTestServer()
    {
        fThread->quit();
        fThread->wait();
    }

    quint16 Port() const { return fPort; }
    // The raw reply (status line, headers, body) for a path; unknown paths get a 404. The
    // connection closes after it.
    void SetReply(const QByteArray &Path, const QByteArray &Raw) { SetScript(Path, {Raw, 0, false}); }
    // Sends Raw Piece bytes every IntervalMs, then closes.
    void SetDrip(const QByteArray &Path, const QByteArray &Raw, int IntervalMs, int Piece = 1)
    {
        SetScript(Path, {Raw, IntervalMs, false, Piece});
    }
    // Takes the request and never answers, keeping the connection open.
    void SetSilent(const QByteArray &Path) { SetScript(Path, {{}, 0, true}); }
    std::vector<TRecordedRequest> Requests()
    {
        std::lock_guard<std::mutex> g(fLock);
        return fRequests;
    }

    static QByteArray Ok(const QByteArray &Body, const QByteArray &Type = "text/html")
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + Type +
               "\r\nContent-Length: " + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n" +
               Body;
    }
    static QByteArray Status(int Code, const QByteArray &Body)
    {
        return "HTTP/1.1 " + QByteArray::number(Code) +
               " Error\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(Body.size()) +
               "\r\nConnection: close\r\n\r\n" + Body;
    }
    static QByteArray Redirect(const QByteArray &Location)
    {
        return "HTTP/1.1 302 Found\r\nLocation: " + Location +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    // Announces Announced bytes but sends only Body, then closes.
    static QByteArray Truncated(const QByteArray &Body, int Announced)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
               QByteArray::number(Announced) + "\r\nConnection: close\r\n\r\n" + Body;
    }

    // A body whose end only the connection's close marks.
    static QByteArray CloseDelimited(const QByteArray &Body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" +
               Body;
    }
    // Body in chunks of 1000 bytes, with or without the last (empty) chunk.
    static QByteArray Chunked(const QByteArray &Body, bool LastChunk)
    {
        QByteArray raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        for (qsizetype at = 0; at < Body.size(); at += 1000) {
            const QByteArray piece = Body.mid(at, 1000);
            raw += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        return LastChunk ? raw + "0\r\n\r\n" : raw;
    }

private:
    struct TScript {
        QByteArray Raw;
        int DripMs = 0;
        bool Silent = false;
        int Piece = 1;
    };
    void SetScript(const QByteArray &Path, const TScript &Script)
    {
        std::lock_guard<std::mutex> g(fLock);
        fReplies[Path] = Script;
    }

    void Run()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        fPort = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    Serve(socket, *buffer);
                });
            }
        });
        fReady.release();
        QEventLoop loop;
        loop.exec();
    }

    void Serve(QTcpSocket *Socket, QByteArray &Buffer)
    {
        const qsizetype headEnd = Buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        TRecordedRequest r;
        r.Head = Buffer.left(headEnd);
        qsizetype length = 0;
        for (const QByteArray &line : r.Head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (Buffer.size() < headEnd + 4 + length)
            return;
        r.Body = Buffer.mid(headEnd + 4, length);
        const QList<QByteArray> first = r.Head.left(r.Head.indexOf("\r\n")).split(' ');
        r.Method = first.value(0);
        r.Path = first.value(1);
        TScript script;
        {
            std::lock_guard<std::mutex> g(fLock);
            fRequests.push_back(r);
            script = fReplies.value(r.Path, TScript{Status(404, "<html>Not Found</html>"), 0, false});
        }
        Buffer.clear();
        if (script.Silent)
            return;
        if (script.DripMs <= 0) {
            Socket->write(script.Raw);
            Socket->disconnectFromHost();
            return;
        }
        auto *timer = new QTimer(Socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, Socket,
                         [Socket, timer, sent, raw = script.Raw, piece = script.Piece] {
                             if (*sent >= raw.size()) {
                                 timer->stop();
                                 Socket->disconnectFromHost();
                                 return;
                             }
                             Socket->write(raw.mid(*sent, piece));
                             *sent += piece;
                         });
        timer->start(script.DripMs);
    }

    std::unique_ptr<QThread> fThread;
    std::binary_semaphore fReady{0};
    quint16 fPort = 0;
    std::mutex fLock;
    QMap<QByteArray, TScript> fReplies;
    std::vector<TRecordedRequest> fRequests;
};

// A clock that moves on a fixed step at every reading, whatever the real time: a transfer
// meets its own deadline after a known number of waits, and the readings show when.
struct TSteppingClock {
    int64_t Step;
    std::shared_ptr<std::vector<int64_t>> Readings = std::make_shared<std::vector<int64_t>>();
    int64_t operator()() const
    {
        Readings->push_back(static_cast<int64_t>(Readings->size()) * Step);
        return Readings->back();
    }
};

inline bool WriteTestFile(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

// A loopback port on which nothing listens.
inline quint16 ClosedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace tessary::test
