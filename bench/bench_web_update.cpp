// The start-up update check against the longest reply the inquiry accepts (1 MiB): a list of
// program files that are all up to date, every one naming the program itself, a 2.3 MB
// file with its version record near the end. The check runs on the main thread while the
// window waits, so its CPU time is what the user waits for. The reply comes from a loopback
// server, so the time includes the transfer.
#include "components/services/http_test_server.h"
#include "components/services/kvq_http.h"
#include "components/services/kvq_update.h"
#include "components/services/scripted_message_service.h"
#include "components/services/web_update_loopback.h"
#include "platform/stores/version_record.h"
#include "suite_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessary;

namespace {

// Result 0 and up-to-date entries up to the inquiry's limit.
QByteArray LongUpToDateReply(uint32_t Version)
{
    const QByteArray entry = test::FileEntry("tessary", "{app}", Version) + "\r\n";
    QByteArray reply = "<Result>0</Result><Files>";
    const QByteArray end = "</Files>";
    while (reply.size() + entry.size() + end.size() <= kMaxPostReplyBytes)
        reply += entry;
    return reply + end;
}

void BM_UpdateCheckOfALongFileList(benchmark::State &state)
{
    QTemporaryDir app(QDir::tempPath() + "/bench-update-XXXXXX");
    QFile program(app.filePath("tessary"));
    if (!program.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the program file");
        return;
    }
    program.write(QByteArray(2300 * 1024, 'p'));
    program.write(EncodeVersionRecord({"1.2.3.4", "1.2"}));
    program.write(QByteArray(4096, 'q'));
    program.close();
    test::THttpTestServer server;
    const QByteArray reply = LongUpToDateReply(0x01020304);
    server.SetReply("/registrations/update_inquiry.php", test::THttpTestServer::Ok(reply));
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    TKVQWebUpdate_V3 update;
    test::AimAtLoopback(update, server.Port(), app.path());
    for (auto _ : state) {
        update.Execute();
        if (update.ResultCode() != 30) {
            state.SkipWithError("the check did not end with nothing to offer");
            break;
        }
    }
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
}
BENCHMARK(BM_UpdateCheckOfALongFileList)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return bench::RunSuites<QCoreApplication>(argc, argv);
}
