// The update check's handling of the server's reply: result codes, installer names, the list
// of program files and their versions, the offer and the download it leads to. A loopback
// server sends the input as the reply's body; every box is answered Yes, and no installer
// is ever started.
#include "components/services/http_test_server.h"
#include "components/services/kvq_update.h"
#include "components/services/message_service.h"
#include "components/services/web_update_loopback.h"
#include "fuzz_support.h"

#include <QDir>

using namespace tessary;

namespace {

// Never destroyed, like the application whose thread machinery it uses.
test::THttpTestServer *gServer = nullptr;

class TYesToEverything final : public TMessageService
{
public:
    TMsgResult Show(const TMessageRequest &Request) override
    {
        return Request.Buttons == TMsgButtons::OK ? TMsgResult::OK : TMsgResult::Yes;
    }
};
TYesToEverything gBoxes;

} // namespace

void tessary::fuzz::SetUp()
{
    gServer = new test::THttpTestServer();
    SetMessageService(&gBoxes);
    QDir().mkpath(fuzz::Folder() + QStringLiteral("/app"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    gServer->SetReply("/registrations/update_inquiry.php",
                      test::THttpTestServer::Ok(fuzz::Bytes(Data, Size)));
    TKVQWebUpdate_V3 update;
    test::AimAtLoopback(update, gServer->Port(), fuzz::Folder() + QStringLiteral("/app"));
    update.InstallerFolder = fuzz::Folder() + QStringLiteral("/installers");
    update.InquiryDeadlineMs = 5000;
    update.ByteGapMs = 2000;
    bool started = false;
    update.InstallerLauncher = [&](const QString &Installer) {
        started = true;
        fuzz::Check(QDir(update.InstallerFolder).exists(QFileInfo(Installer).fileName()) &&
                        QFileInfo(Installer).absolutePath() ==
                            QFileInfo(update.InstallerFolder).absoluteFilePath(),
                    "an installer outside the temporary folder would be started");
        fuzz::Check(IsPackageOrArchive(QFileInfo(Installer).fileName()),
                    "a file that is no package or archive would be handed to the desktop");
        return false;
    };
    update.Execute();
    fuzz::Check(!started || update.ResultCode() == 25, "an installer that did not start was not reported");
    return 0;
}
