// Runs a reader on a FIFO with a watchdog: a reader that waits on the FIFO makes the test
// fail instead of hanging it. The watchdog then opens the FIFO's other end, which wakes
// the reader with an empty pipe, so the thread always ends.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fixtures {

// Makes a FIFO at path; false when the system cannot.
inline bool MakeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Runs read on a thread and returns true when it ended within the limit. When it did not,
// both ends of the FIFO are opened and closed until the reader has woken up and ended.
inline bool EndsWithoutWaiting(const QString &fifo, const std::function<void()> &read,
                               std::chrono::seconds limit = std::chrono::seconds(10))
{
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread reader([&] {
        read();
        done.set_value();
    });
    const bool inTime = ended.wait_for(limit) == std::future_status::ready;
    const QByteArray name = QFile::encodeName(fifo);
    for (int tries = 0;
         !inTime && tries < 100 && ended.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready;
         ++tries) {
        const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    reader.join();
    return inTime;
}

} // namespace fixtures
