// A main window over temporary folders, with the message boxes and the project file
// dialogs answered by the test.
#pragma once

#include "app/main_window.h"
#include "components/services/scripted_message_service.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace tessary::test {

class TScriptedChooser final : public TProjectFileChooser {
public:
    std::deque<QString> Answers; // an empty answer cancels
    int Asked = 0;
    QString LastFolder, LastSuggested;
    QString OpenFileName(QWidget *, const QString &, const QString &folder, const QString &) override
    {
        ++Asked;
        LastFolder = folder;
        return Next();
    }
    QString SaveFileName(QWidget *, const QString &, const QString &folder, const QString &suggested,
                         const QString &, const QString &) override
    {
        ++Asked;
        LastFolder = folder;
        LastSuggested = suggested;
        return Next();
    }

private:
    QString Next()
    {
        if (Answers.empty())
            return {};
        QString a = Answers.front();
        Answers.pop_front();
        return a;
    }
};

// Answers the side's open dialog with a file and page, and notes what it was offered.
class TScriptedDrawingRunner final : public TDrawingDialogRunner {
public:
    std::deque<std::pair<QString, int>> Answers; // an empty name cancels
    QString LastFilter, LastTitle;
    int LastFilterIndex = -1;
    int Asked = 0;
    bool Run(TdlgShellOpenAdv &dialog, QString &fileName, int &page) override;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv(kAllUsersFolderVariable, (dir.path() + "/shared").toUtf8());
        paths = MakeWorkbenchPaths(dir.path() + "/docs", dir.path() + "/shared", dir.path() + "/bin");
    }
    void TearDown() override
    {
        window.reset();
        qunsetenv(kAllUsersFolderVariable);
    }
    Tfrm_Compare &Create()
    {
        window = std::make_unique<Tfrm_Compare>(paths);
        // The start-up update check is counted, never sent: tests do not reach the network.
        window->SetUpdateCheckRunner([this](TKVQWebUpdate_V3 &) { ++updateChecks; });
        window->SetProjectFileChooser(&chooser);
        window->SetDrawingDialogRunner(&drawings);
        return *window;
    }
    Tfrm_Compare &CreateShown()
    {
        Create();
        window->show();
        return *window;
    }

    QTemporaryDir dir;
    TWorkbenchPaths paths;
    TScriptedMessageService messages;
    TMessageServiceScope scope{messages};
    TScriptedChooser chooser;
    TScriptedDrawingRunner drawings;
    std::unique_ptr<Tfrm_Compare> window;
    int updateChecks = 0;
};

} // namespace tessary::test
