// The key store with several writers on one folder: another process may rewrite a root's
// file at any moment, and the last writer's document is what the file keeps.
#include "platform/stores/key_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace tessary;

namespace {

class KeyStoreWritersTest : public ::testing::Test
{
protected:
    void SetUp() override { KeyStore::SetFolderOverride(dir.path()); }
    void TearDown() override
    {
        KeyStore::Reset();
        KeyStore::SetFolderOverride(QString());
    }
    QString RootFile() const { return dir.filePath("HKEY_CURRENT_USER.json"); }
    static QString Text(HKEY key, const QString &name)
    {
        QByteArray data;
        DWORD type = REG_NONE, size = 4096;
        if (KeyStore::QueryValue(key, name, &type, &data, &size) != ERROR_SUCCESS)
            return QStringLiteral("<missing>");
        return KeyStore::TextOf(data);
    }
    QTemporaryDir dir;
};

TEST_F(KeyStoreWritersTest, AFileRewrittenBetweenLookupAndCommitLeavesTheLastWritersDocument)
{
    // What another process writes meanwhile: the same key with a value of its own, and a
    // size unlike ours, so that the store notices the change.
    const QByteArray theirs = R"({"keys": [{"path": "Software\\Shared", "values": [)"
                              R"({"name": "Theirs", "type": 1, "text": "written by another process"}]}]})";
    const struct {
        const char *what;
        bool remove;
        const char *mine;
    } cases[] = {
        {"set", false, "second"},
        {"delete", true, "<missing>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        KeyStore::Reset();
        QFile::remove(RootFile());
        HKEY key = 0;
        ASSERT_EQ(KeyStore::CreateKey(HKEY_CURRENT_USER, "Software\\Shared", KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        ASSERT_EQ(KeyStore::SetValue(key, "Mine", REG_SZ, KeyStore::StringData("first")), ERROR_SUCCESS);
        KeyStore::SetBeforeCommitHook([&] {
            QFile f(RootFile());
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(theirs);
        });
        const LSTATUS rc = c.remove ? KeyStore::DeleteValue(key, "Mine")
                                    : KeyStore::SetValue(key, "Mine", REG_SZ, KeyStore::StringData(c.mine));
        KeyStore::SetBeforeCommitHook(nullptr);
        EXPECT_EQ(rc, ERROR_SUCCESS);

        // This call wrote last: the file holds its document with the change, not the other's.
        KeyStore::Reset();
        ASSERT_EQ(KeyStore::OpenKey(HKEY_CURRENT_USER, "Software\\Shared", KEY_READ, &key), ERROR_SUCCESS);
        EXPECT_EQ(Text(key, "Mine"), c.mine);
        EXPECT_EQ(Text(key, "Theirs"), "<missing>");
    }
}

// Each child sets `count` values of its own (deleting every fifth again) in one key, and
// exits with 0 when every call succeeded. A value to delete is always there: no other
// process writes a document over it that lacks it.
[[noreturn]] void WriteAsChild(const QString &folder, int process, int count)
{
    KeyStore::Reset();
    KeyStore::SetFolderOverride(folder);
    int failures = 0;
    HKEY key = 0;
    if (KeyStore::CreateKey(HKEY_CURRENT_USER, "Software\\Stress", KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        _exit(2);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("P%1-%2").arg(process).arg(i);
        failures += KeyStore::SetValue(key, name, REG_DWORD, KeyStore::DWordData(static_cast<DWORD>(i))) !=
                    ERROR_SUCCESS;
        if (i % 5 == 4)
            failures += KeyStore::DeleteValue(key, name) != ERROR_SUCCESS;
    }
    _exit(failures == 0 ? 0 : 1);
}

TEST_F(KeyStoreWritersTest, ThreeProcessesWritingOneFolderAllSucceed)
{
    constexpr int kProcesses = 3;
    constexpr int kValues = 400;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            WriteAsChild(dir.path(), p, kValues);
        children.push_back(pid);
    }
    // Bounded: a child that hangs is stopped and counts as failed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    for (pid_t pid : children) {
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "child " << pid << (WIFSIGNALED(status) ? " died of signal " : " exited with ")
            << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    }
    // The file is whole and holds every writer's every change: each value that was set and
    // not deleted again, with the value set, and none of the deleted ones.
    KeyStore::Reset();
    EXPECT_EQ(KeyStore::RootRights(HKEY_CURRENT_USER), KEY_ALL_ACCESS) << "the file still parses";
    HKEY key = 0;
    ASSERT_EQ(KeyStore::OpenKey(HKEY_CURRENT_USER, "Software\\Stress", KEY_READ, &key), ERROR_SUCCESS);
    QStringList names;
    ASSERT_EQ(KeyStore::EnumValues(key, &names), ERROR_SUCCESS);
    EXPECT_EQ(names.size(), kProcesses * (kValues - kValues / 5));
    for (int p = 0; p < kProcesses; ++p) {
        int lost = 0, kept = 0, wrong = 0;
        for (int i = 0; i < kValues; ++i) {
            QByteArray data;
            DWORD type = REG_NONE, size = 4;
            const bool there = KeyStore::QueryValue(key, QStringLiteral("P%1-%2").arg(p).arg(i), &type, &data,
                                                    &size) == ERROR_SUCCESS;
            const bool deleted = i % 5 == 4;
            lost += !deleted && !there;
            kept += deleted && there;
            wrong += there && data != KeyStore::DWordData(static_cast<DWORD>(i));
        }
        SCOPED_TRACE(::testing::Message() << "process " << p);
        EXPECT_EQ(lost, 0) << "values set and lost";
        EXPECT_EQ(kept, 0) << "values deleted and still there";
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
