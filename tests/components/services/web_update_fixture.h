// The fixture of the web update's tests: a program folder, a loopback server, an installer
// folder, and recorders for the progress window, the launcher and the message boxes.
#pragma once

#include "components/services/http_test_server.h"
#include "components/services/kvq_update.h"
#include "components/services/maker_contact.h"
#include "components/services/scripted_message_service.h"
#include "components/services/web_update_loopback.h"
#include "platform/stores/version_record.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessary::test {

inline const QByteArray kInquiry = "/registrations/update_inquiry.php";
inline const QString kContact = QString::fromLatin1(kMakerContactText);
inline constexpr uint32_t kToolVersion = 0x01020304; // the fixture program's "1.2.3.4"

// Records what the update does with its progress window; cancels at a given block.
struct TRecordingProgress final : TUpdateProgress {
    struct Log {
        QString FileName;
        int FileSize = 0;
        std::vector<int> Progress;
        int CancelAt = -1;
    };
    explicit TRecordingProgress(Log &L) : fLog(L) {}
    void SetFileName(const QString &Value) override { fLog.FileName = Value; }
    void SetFileSize(int Value) override { fLog.FileSize = Value; }
    void SetProgress(int Value) override { fLog.Progress.push_back(Value); }
    bool Cancelled() const override { return fLog.CancelAt > 0 && fLog.Progress.back() >= fLog.CancelAt; }
    Log &fLog;
};

// A program folder with one versioned file, a loopback server for the inquiry and the
// downloads, a private installer folder, and a launcher that only records.
class TWebUpdateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile tool(fApp.filePath("tool"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write(QByteArray(300, 'x') + EncodeVersionRecord({"1.2.3.4", "1.2"}) + QByteArray(300, 'y'));
        tool.close();
        AimAtLoopback(fUpdate, fServer.Port(), fApp.path());
        fUpdate.DownloadFolder = "/downloads/";
        fUpdate.InstallerFolder = Installers();
        fUpdate.ProgressFactory = [this] { return std::make_unique<TRecordingProgress>(fProgress); };
        fUpdate.InstallerLauncher = [this](const QString &Path) {
            fLaunched.push_back(Path);
            return fLaunchWorks;
        };
        fUpdate.OnBeforeInstall = [this](TKVQWebUpdate_V3 *) { fEvents.push_back("before install"); };
    }
    void Reply(const QByteArray &Body) { fServer.SetReply(kInquiry, THttpTestServer::Ok(Body)); }
    QString Installers() const { return fTemp.filePath("updates"); }
    QString OnlyBoxText()
    {
        EXPECT_EQ(fBoxes.Shown().size(), 1u);
        return fBoxes.Shown().empty() ? QString() : fBoxes.Shown().back().Text;
    }

    THttpTestServer fServer;
    QTemporaryDir fApp;
    QTemporaryDir fTemp;
    TScriptedMessageService fBoxes;
    TMessageServiceScope fScope{fBoxes};
    TKVQWebUpdate_V3 fUpdate;
    TRecordingProgress::Log fProgress;
    std::vector<QString> fLaunched;
    std::vector<QString> fEvents;
    bool fLaunchWorks = true;
};

} // namespace tessary::test
