/*
 * Tests a store that keeps registry-style keys and typed values, saving each root key as its own
 * JSON file in a folder set by SetFolderOverride. The fixture points the store at a fresh
 * temporary folder before each test and, afterwards, drops the cached documents and clears the
 * override, so no test sees another's keys. The tests check that values survive a reload from the
 * file, that paths and names match case-insensitively, the error codes of queries, the rights a
 * root grants, and that a damaged file or a failed write leaves the file and the shown state as
 * they were.
 */
#include "platform/stores/key_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tessary;

namespace {

// While it lives, the process can open no new file, so a root's file cannot be written even
// by a user whom the permission bits do not stop.
class TNoNewFiles
{
public:
    // Opening a file returns the lowest free descriptor number, so setting the soft limit to that
    // number makes every further open fail with too many open files. For example, with descriptors
    // 0 to 4 in use, lowest is 5, the limit becomes 5, and the next open is refused.
    TNoNewFiles()
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        const int lowest = open("/dev/null", O_RDONLY);
        close(lowest);
        rlimit limited = saved;
        limited.rlim_cur = static_cast<rlim_t>(lowest);
        setrlimit(RLIMIT_NOFILE, &limited);
    }
    // Puts back the limit found on construction, so later tests can open files again.
    ~TNoNewFiles() { setrlimit(RLIMIT_NOFILE, &saved); }

private:
    rlimit saved{};
};

class KeyStoreTest : public ::testing::Test
{
protected:
    // Must run before any key is created, or the root files would land in the store's usual
    // folder.
    void SetUp() override { KeyStore::SetFolderOverride(dir.path()); }
    void TearDown() override
    {
        // Dropping the cached documents makes the next test load from its own folder.
        KeyStore::Reset();
        KeyStore::SetFolderOverride(QString());
    }
    // Uses EXPECT rather than ASSERT because it returns a value; on failure the path is printed
    // and the returned handle stays 0.
    static HKEY Create(HKEY root, const QString &path, REGSAM sam = KEY_ALL_ACCESS)
    {
        HKEY key = 0;
        EXPECT_EQ(KeyStore::CreateKey(root, path, sam, &key), ERROR_SUCCESS) << path.toStdString();
        return key;
    }
    QTemporaryDir dir;
};

TEST_F(KeyStoreTest, ValuesKeepTypeAndBytesAcrossAFreshLoad)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Tessary\\Test");
    ASSERT_EQ(KeyStore::SetValue(key, "", REG_SZ, KeyStore::StringData("default")), ERROR_SUCCESS);
    ASSERT_EQ(KeyStore::SetValue(key, "Path", REG_EXPAND_SZ, KeyStore::StringData("%HOME%\\x")),
              ERROR_SUCCESS);
    ASSERT_EQ(KeyStore::SetValue(key, "Count", REG_DWORD, KeyStore::DWordData(0xFFFFFFFEu)), ERROR_SUCCESS);
    ASSERT_EQ(KeyStore::SetValue(key, "Blob", REG_BINARY, QByteArray("\x00\x01\xFF", 3)), ERROR_SUCCESS);
    ASSERT_EQ(KeyStore::SetValue(key, "Short", REG_DWORD, QByteArray("\x01\x02", 2)), ERROR_SUCCESS);
    KeyStore::CloseKey(key);
    EXPECT_TRUE(QFile::exists(dir.filePath("HKEY_CURRENT_USER.json")));

    // Values are reopened with changed case ("software\\TESSARY\\test", "path") to show that key
    // paths and value names match case-insensitively after a reload.
    KeyStore::Reset(); // forget the cached document: everything comes from the file
    HKEY again = 0;
    ASSERT_EQ(KeyStore::OpenKey(HKEY_CURRENT_USER, "software\\TESSARY\\test", KEY_READ, &again),
              ERROR_SUCCESS);
    const struct {
        const char *name;
        DWORD type;
        QByteArray data;
    } cases[] = {
        {"", REG_SZ, KeyStore::StringData("default")},
        {"path", REG_EXPAND_SZ, KeyStore::StringData("%HOME%\\x")},
        {"Count", REG_DWORD, QByteArray("\xFE\xFF\xFF\xFF", 4)},
        {"Blob", REG_BINARY, QByteArray("\x00\x01\xFF", 3)},
        {"Short", REG_DWORD, QByteArray("\x01\x02", 2)},
    };
    for (const auto &c : cases) {
        DWORD type = REG_NONE, size = 0;
        // With no data buffer, the query reports only the type and the byte size.
        ASSERT_EQ(KeyStore::QueryValue(again, c.name, &type, nullptr, &size), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        // The DWORD 0xFFFFFFFE comes back as the four little-endian bytes FE FF FF FF, and the
        // two-byte "Short" DWORD keeps its two bytes, without padding.
        EXPECT_EQ(size, static_cast<DWORD>(c.data.size())) << c.name;
        QByteArray data;
        EXPECT_EQ(KeyStore::QueryValue(again, c.name, &type, &data, &size), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
    QStringList names;
    ASSERT_EQ(KeyStore::EnumValues(again, &names), ERROR_SUCCESS);
    // Enumeration gives names in the order they were first set and with their stored case ("Path",
    // not "path").
    EXPECT_EQ(names, QStringList({"", "Path", "Count", "Blob", "Short"}));
}

TEST_F(KeyStoreTest, QueryResults)
{
    HKEY key = Create(HKEY_CURRENT_USER, "A");
    KeyStore::SetValue(key, "Text", REG_SZ, KeyStore::StringData("abc")); // 8 bytes
    // A size of 4 is smaller than the 8 bytes of "abc", so the query fails with ERROR_MORE_DATA
    // and writes the needed 8 into size.
    DWORD type = 0, size = 4;
    QByteArray data;
    EXPECT_EQ(KeyStore::QueryValue(key, "Text", &type, &data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(KeyStore::QueryValue(key, "Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // 12345 was never returned as a handle, so it is rejected.
    EXPECT_EQ(KeyStore::QueryValue(12345, "Text", &type, nullptr, &size), ERROR_INVALID_HANDLE);
    HKEY none = 0;
    // OpenKey never creates keys, so an uncreated subkey is not found.
    EXPECT_EQ(KeyStore::OpenKey(HKEY_CURRENT_USER, "A\\B", KEY_READ, &none), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(KeyStore::DeleteValue(key, "Text"), ERROR_SUCCESS);
    EXPECT_EQ(KeyStore::QueryValue(key, "Text", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(KeyStoreTest, KeysArePathsWithParentsAndSubkeys)
{
    HKEY deep = Create(HKEY_CURRENT_USER, "Software\\Maker\\Product\\MRU Items");
    KeyStore::SetValue(deep, "F0", REG_SZ, KeyStore::StringData("x"));
    HKEY product = 0;
    // Leading, trailing and doubled backslashes are ignored, so this resolves to
    // Software\Maker\Product.
    ASSERT_EQ(KeyStore::OpenKey(HKEY_CURRENT_USER, "\\Software\\\\Maker\\Product\\", KEY_READ, &product),
              ERROR_SUCCESS);
    HKEY relative = 0;
    EXPECT_EQ(KeyStore::OpenKey(product, "mru items", KEY_READ, &relative), ERROR_SUCCESS);
    QStringList names;
    // EnumKeys lists only direct children, so the root shows Software but not the deeper keys.
    ASSERT_EQ(KeyStore::EnumKeys(HKEY_CURRENT_USER, &names), ERROR_SUCCESS);
    EXPECT_EQ(names, QStringList({"Software"}));
    ASSERT_EQ(KeyStore::EnumKeys(product, &names), ERROR_SUCCESS);
    EXPECT_EQ(names, QStringList({"MRU Items"}));

    // DeleteTree removes Maker and everything below it while leaving its parent Software in place.
    ASSERT_EQ(KeyStore::DeleteTree(HKEY_CURRENT_USER, "Software\\Maker"), ERROR_SUCCESS);
    HKEY gone = 0;
    EXPECT_EQ(KeyStore::OpenKey(HKEY_CURRENT_USER, "Software\\Maker\\Product", KEY_READ, &gone),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(KeyStore::OpenKey(HKEY_CURRENT_USER, "Software", KEY_READ, &gone), ERROR_SUCCESS);
    // Roots are separate files.
    EXPECT_EQ(KeyStore::OpenKey(HKEY_LOCAL_MACHINE, "Software", KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
}

// An open succeeds only when every asked right is among the root's rights. KEY_ALL_ACCESS asks for
// more than readWrite, so it is denied, and a create under a KEY_READ root is denied even when
// only querying is asked.
TEST_F(KeyStoreTest, RightsOfARootDecideWhatOpensSucceed)
{
    Create(HKEY_CLASSES_ROOT, "AcroExch.Document");
    const REGSAM readWrite = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
    const struct {
        REGSAM rights;
        REGSAM asked;
        bool create;
        const char *path;
        LSTATUS expected;
    } cases[] = {
        {KEY_ALL_ACCESS, KEY_ALL_ACCESS, false, "AcroExch.Document", ERROR_SUCCESS},
        {readWrite, KEY_ALL_ACCESS, false, "AcroExch.Document", ERROR_ACCESS_DENIED},
        {readWrite, KEY_SET_VALUE | KEY_QUERY_VALUE, false, "AcroExch.Document", ERROR_SUCCESS},
        {readWrite, KEY_SET_VALUE | KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY, true, "New", ERROR_SUCCESS},
        {KEY_READ, KEY_SET_VALUE | KEY_QUERY_VALUE, false, "AcroExch.Document", ERROR_ACCESS_DENIED},
        {KEY_READ, KEY_READ, false, "AcroExch.Document", ERROR_SUCCESS},
        {KEY_READ, KEY_QUERY_VALUE, true, "Other", ERROR_ACCESS_DENIED},
    };
    for (const auto &c : cases) {
        KeyStore::SetRootRights(HKEY_CLASSES_ROOT, c.rights);
        HKEY key = 0;
        const LSTATUS r = c.create ? KeyStore::CreateKey(HKEY_CLASSES_ROOT, c.path, c.asked, &key)
                                   : KeyStore::OpenKey(HKEY_CLASSES_ROOT, c.path, c.asked, &key);
        EXPECT_EQ(r, c.expected) << std::hex << c.rights << " " << c.asked << " " << c.path;
        KeyStore::CloseKey(key);
    }
    // A key opened for reading cannot be written through.
    KeyStore::SetRootRights(HKEY_CLASSES_ROOT, KEY_ALL_ACCESS);
    HKEY reader = 0;
    // The handle keeps only the rights asked for, so a write through it is denied even though the
    // root allows all.
    ASSERT_EQ(KeyStore::OpenKey(HKEY_CLASSES_ROOT, "AcroExch.Document", KEY_READ, &reader), ERROR_SUCCESS);
    EXPECT_EQ(KeyStore::SetValue(reader, "", REG_SZ, KeyStore::StringData("x")), ERROR_ACCESS_DENIED);
}

TEST_F(KeyStoreTest, ADamagedFileIsReadOnlyAndNeverOverwritten)
{
    const QByteArray damaged = "{ this is not the store";
    {
        QFile f(dir.filePath("HKEY_CURRENT_USER.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    // The file fails to parse, so the root drops to read-only rights.
    EXPECT_EQ(KeyStore::RootRights(HKEY_CURRENT_USER), KEY_READ);
    HKEY key = 0;
    EXPECT_EQ(KeyStore::CreateKey(HKEY_CURRENT_USER, "Software", KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
    // Writing straight through the root handle is refused as well.
    EXPECT_EQ(KeyStore::SetValue(HKEY_CURRENT_USER, "x", REG_SZ, KeyStore::StringData("y")),
              ERROR_ACCESS_DENIED);
    QFile f(dir.filePath("HKEY_CURRENT_USER.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The damaged bytes are still there, so the store never rewrote the file.
    EXPECT_EQ(f.readAll(), damaged);
}

TEST_F(KeyStoreTest, TwoHandlesOnOneKeySeeEachOthersWrites)
{
    HKEY a = Create(HKEY_CURRENT_USER, "Shared");
    // Both names resolve to one key, so each handle sees the other's value, in write order.
    HKEY b = Create(HKEY_CURRENT_USER, "SHARED");
    KeyStore::SetValue(a, "One", REG_SZ, KeyStore::StringData("1"));
    KeyStore::SetValue(b, "Two", REG_SZ, KeyStore::StringData("2"));
    QStringList names;
    ASSERT_EQ(KeyStore::EnumValues(a, &names), ERROR_SUCCESS);
    EXPECT_EQ(names, QStringList({"One", "Two"}));
}

TEST_F(KeyStoreTest, AFailedWriteChangesNothing)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Kept");
    ASSERT_EQ(KeyStore::SetValue(key, "Name", REG_SZ, KeyStore::StringData("old")), ERROR_SUCCESS);
    HKEY sub = 0;
    {
        TNoNewFiles noFiles;
        // With no file able to open, each change fails to save and reports ERROR_WRITE_FAULT.
        EXPECT_EQ(KeyStore::SetValue(key, "Name", REG_SZ, KeyStore::StringData("new")), ERROR_WRITE_FAULT);
        EXPECT_EQ(KeyStore::SetValue(key, "Added", REG_DWORD, KeyStore::DWordData(1)), ERROR_WRITE_FAULT);
        EXPECT_EQ(KeyStore::DeleteValue(key, "Name"), ERROR_WRITE_FAULT);
        EXPECT_EQ(KeyStore::CreateKey(key, "Sub\\Deeper", KEY_ALL_ACCESS, &sub), ERROR_WRITE_FAULT);
        EXPECT_EQ(KeyStore::DeleteTree(HKEY_CURRENT_USER, "Software"), ERROR_WRITE_FAULT);
    }
    // What the store shows is what its file holds, before and after a fresh load.
    for (bool reload : {false, true}) {
        if (reload) {
            KeyStore::Reset();
            ASSERT_EQ(KeyStore::OpenKey(HKEY_CURRENT_USER, "Software\\Kept", KEY_ALL_ACCESS, &key),
                      ERROR_SUCCESS);
        }
        QStringList names;
        ASSERT_EQ(KeyStore::EnumValues(key, &names), ERROR_SUCCESS);
        EXPECT_EQ(names, QStringList({"Name"})) << reload;
        QByteArray data;
        // 64 bytes holds "old", which takes 8 bytes as UTF-16 with its terminator.
        DWORD type = REG_NONE, size = 64;
        ASSERT_EQ(KeyStore::QueryValue(key, "Name", &type, &data, &size), ERROR_SUCCESS);
        EXPECT_EQ(KeyStore::TextOf(data), "old") << reload;
        ASSERT_EQ(KeyStore::EnumKeys(key, &names), ERROR_SUCCESS);
        EXPECT_TRUE(names.isEmpty()) << reload;
        // The failed CreateKey left not even the first path part, Sub, behind.
        EXPECT_EQ(KeyStore::OpenKey(key, "Sub", KEY_READ, &sub), ERROR_FILE_NOT_FOUND) << reload;
    }
}

TEST_F(KeyStoreTest, StringDataConversions)
{
    // Strings become UTF-16LE followed by a two-byte zero terminator, so an empty string is two
    // zero bytes.
    EXPECT_EQ(KeyStore::StringData(""), QByteArray("\0\0", 2));
    EXPECT_EQ(KeyStore::StringData("A\u00E9"), QByteArray("A\0\xE9\0\0\0", 6));
    // TextOf stops at the first zero unit, so "C" after the terminator is dropped; without a
    // terminator it reads to the end.
    EXPECT_EQ(KeyStore::TextOf(QByteArray("A\0B\0\0\0C\0", 8)), "AB");
    EXPECT_EQ(KeyStore::TextOf(QByteArray("A\0B\0", 4)), "AB");
    EXPECT_EQ(KeyStore::DWordData(0x01020304), QByteArray("\x04\x03\x02\x01", 4));
}

} // namespace
