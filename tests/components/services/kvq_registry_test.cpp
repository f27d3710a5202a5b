/*
 * Tests TKVQRegistry over KeyStore, a registry-like store that the fixture redirects into a
 * temporary folder. There, a root's data and rights follow a file named after the root. SetUp
 * builds one key under the classes root holding values of mismatched types and sizes. Tests then
 * check which calls succeed and which return empty or throw ERegistryException, and with what
 * message. TearDown closes the wrapper's key, resets the store and clears the override, so no key,
 * rights or folder carries into the next test.
 */
#include "components/services/kvq_registry.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

class KVQRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must precede CreateKey so the key is written into this test's temporary folder.
        KeyStore::SetFolderOverride(dir.path());
        HKEY key = 0;
        // One call creates both levels of the path. A failure aborts the test before any value is
        // set.
        ASSERT_EQ(KeyStore::CreateKey(HKEY_CLASSES_ROOT, "AcroExch.Document\\CurVer", KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        // The empty name addresses the key's default value.
        KeyStore::SetValue(key, "", REG_SZ, KeyStore::StringData("AcroExch.Document.7"));
        KeyStore::SetValue(key, "Count", REG_DWORD, KeyStore::DWordData(7));
        // A REG_DWORD of two bytes, then one of eight: only four bytes read as an integer, so both
        // make ReadInteger fail.
        KeyStore::SetValue(key, "Short", REG_DWORD, QByteArray("\x07\x00", 2));
        KeyStore::SetValue(key, "Long", REG_DWORD, QByteArray(8, '\x01'));
        KeyStore::SetValue(key, "Blob", REG_BINARY, QByteArray("\x01\x02\x03\x04", 4));
        KeyStore::SetValue(key, "Expand", REG_EXPAND_SZ, KeyStore::StringData("%TEMP%\\a"));
        // Four bytes with no terminating NUL. ValueReads expects these to read back as "AB".
        KeyStore::SetValue(key, "NoNul", REG_SZ, QByteArray("A\0B\0", 4));
        KeyStore::SetValue(key, "Empty", REG_SZ, KeyStore::StringData(""));
        KeyStore::CloseKey(key);
        // Relative paths in the tests resolve under this root.
        reg.SetRootKey(HKEY_CLASSES_ROOT);
    }
    void TearDown() override
    {
        reg.CloseKey();
        KeyStore::Reset();
        KeyStore::SetFolderOverride(QString());
    }
    // Turns a call into its exception text, or "no exception", so one EXPECT_EQ can compare
    // messages.
    static std::string Message(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const ERegistryException &e) {
            return e.what();
        }
        return "no exception";
    }
    QTemporaryDir dir;
    TKVQRegistry reg;
};

// Uses its own instance to see the defaults. With no key open, ReadString gives "" and GetDataSize
// gives -1 instead of throwing.
TEST_F(KVQRegistryTest, StartsOnTheCurrentUserRootWithoutAKey)
{
    TKVQRegistry fresh;
    EXPECT_EQ(fresh.RootKey(), HKEY_CURRENT_USER);
    EXPECT_TRUE(fresh.LazyWrite());
    EXPECT_EQ(fresh.CurrentKey(), 0u);
    EXPECT_EQ(fresh.CurrentPath(), "");
    EXPECT_EQ(fresh.ReadString("x"), "");
    EXPECT_EQ(fresh.GetDataSize("x"), -1);
}

TEST_F(KVQRegistryTest, RelativeAndAbsolutePaths)
{
    ASSERT_TRUE(reg.OpenKeyReadOnly("AcroExch.Document"));
    EXPECT_EQ(reg.CurrentPath(), "AcroExch.Document");
    ASSERT_TRUE(reg.OpenKeyReadOnly("CurVer"));
    EXPECT_EQ(reg.CurrentPath(), "AcroExch.Document\\CurVer");
    EXPECT_EQ(reg.ReadString(""), "AcroExch.Document.7");
    // A leading backslash resolves from the root; without it the path is taken below the current
    // key.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\AcroExch.Document"));
    EXPECT_EQ(reg.CurrentPath(), "AcroExch.Document");
    // Relative to the current key, the absolute path's key is not found.
    EXPECT_FALSE(reg.OpenKeyReadOnly("AcroExch.Document"));
    EXPECT_EQ(reg.CurrentPath(), "AcroExch.Document");
}

TEST_F(KVQRegistryTest, AFailedOpenKeepsThePreviousKey)
{
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\AcroExch.Document\\CurVer"));
    const HKEY before = reg.CurrentKey();
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\Missing"));
    EXPECT_FALSE(reg.OpenKey("\\Missing", false));
    EXPECT_EQ(reg.CurrentKey(), before);
    EXPECT_EQ(reg.ReadString(""), "AcroExch.Document.7");
    // Once closed, a failed open leaves no key at all, and reads fall back to "".
    reg.CloseKey();
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\Missing"));
    EXPECT_EQ(reg.ReadString(""), "");
}

TEST_F(KVQRegistryTest, OpenKeyFallsBackToValueRights)
{
    // These rights allow OpenKey to open and create keys for writing. With KEY_READ alone, only
    // OpenKeyReadOnly succeeds.
    KeyStore::SetRootRights(HKEY_CLASSES_ROOT, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY);
    EXPECT_TRUE(reg.OpenKey("\\AcroExch.Document", false));
    EXPECT_TRUE(reg.OpenKey("\\Created\\Below", true));
    reg.WriteString("Name", "value");
    EXPECT_EQ(reg.ReadString("Name"), "value");

    KeyStore::SetRootRights(HKEY_CLASSES_ROOT, KEY_READ);
    EXPECT_FALSE(reg.OpenKey("\\AcroExch.Document", false));
    EXPECT_FALSE(reg.OpenKey("\\Other", true));
    // Both failed opens left the key opened by the earlier create in place.
    EXPECT_EQ(reg.CurrentPath(), "Created\\Below");
    EXPECT_TRUE(reg.OpenKeyReadOnly("\\AcroExch.Document\\CurVer"));
    // The read-only key still accepts the write call, but the store refuses it with this message.
    EXPECT_EQ(Message([&] { reg.WriteString("Name", "x"); }), "Failed to set data for 'Name'");
}

TEST_F(KVQRegistryTest, ARootFileMarkedReadOnlyAllowsReadingOnly)
{
    const QString file = dir.filePath("HKEY_CLASSES_ROOT.json");
    // Dropping write permission on the root's file is enough to cut the root's rights to KEY_READ.
    // Restoring it at the end allows OpenKey again.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    EXPECT_EQ(KeyStore::RootRights(HKEY_CLASSES_ROOT), KEY_READ);
    EXPECT_FALSE(reg.OpenKey("\\AcroExch.Document", false));
    EXPECT_FALSE(reg.OpenKey("\\New", true));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\AcroExch.Document\\CurVer"));
    EXPECT_EQ(reg.ReadString(""), "AcroExch.Document.7");
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(reg.OpenKey("\\AcroExch.Document", false));
}

TEST_F(KVQRegistryTest, ValueReads)
{
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\AcroExch.Document\\CurVer"));
    const struct {
        const char *name;
        const char *readString;  // result or message
        const char *readInteger; // result or message; data over four bytes fails the read
        // RestoreString gives the default whenever ReadString would throw, and also for the empty
        // string, as the "Empty" case shows.
        const char *restore;     // RestoreString with default "def"
    } cases[] = {
        {"", "AcroExch.Document.7", "Failed to get data for ''", "AcroExch.Document.7"},
        {"Count", "Invalid data type for 'Count'", "7", "def"},
        {"Short", "Invalid data type for 'Short'", "Failed to get data for 'Short'", "def"},
        {"Long", "Invalid data type for 'Long'", "Failed to get data for 'Long'", "def"},
        {"Blob", "Invalid data type for 'Blob'", "Invalid data type for 'Blob'", "def"},
        {"Expand", "%TEMP%\\a", "Failed to get data for 'Expand'", "%TEMP%\\a"},
        {"NoNul", "AB", "Invalid data type for 'NoNul'", "AB"},
        {"Empty", "", "Invalid data type for 'Empty'", "def"},
        {"Missing", "", "Failed to get data for 'Missing'", "def"},
    };
    for (const auto &c : cases) {
        std::string s;
        try {
            s = reg.ReadString(c.name).toStdString();
        } catch (const ERegistryException &e) {
            s = e.what();
        }
        EXPECT_EQ(s, c.readString) << c.name;
        std::string i;
        try {
            i = std::to_string(reg.ReadInteger(c.name));
        } catch (const ERegistryException &e) {
            i = e.what();
        }
        EXPECT_EQ(i, c.readInteger) << c.name;
        EXPECT_EQ(reg.RestoreString(c.name, "def").toStdString(), c.restore) << c.name;
    }
    TRegDataInfo info;
    EXPECT_TRUE(reg.GetDataInfo("Expand", info));
    EXPECT_EQ(info.RegData, rdExpandString);
    // The expanded string is stored as UTF-16 with its NUL: 8 characters plus 1, times 2 bytes,
    // gives 18.
    EXPECT_EQ(info.DataSize, 18);
    EXPECT_FALSE(reg.GetDataInfo("Missing", info));
    // A failed lookup resets the info to rdUnknown and size 0 rather than leaving old contents.
    EXPECT_EQ(info.RegData, rdUnknown);
    EXPECT_EQ(info.DataSize, 0);
    EXPECT_EQ(reg.GetDataSize("Count"), 4);
    EXPECT_EQ(reg.GetDataSize("Missing"), -1);
}

TEST_F(KVQRegistryTest, WrittenStringsReadBack)
{
    ASSERT_TRUE(reg.OpenKey("\\Written", true));
    for (const QString &text : {QString(""), QString("plain"), QString("mit \u00DCmlaut")}) {
        reg.WriteString("Value", text);
        EXPECT_EQ(reg.ReadString("Value"), text);
        // The size counts the terminating NUL: "plain" gives (5+1)*2 = 12 bytes and the empty
        // string gives 2.
        EXPECT_EQ(reg.GetDataSize("Value"), (text.size() + 1) * 2);
    }
}

TEST_F(KVQRegistryTest, ChangingTheRootClosesTheKeyKeepingItDoesNot)
{
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\AcroExch.Document"));
    // Setting the same root keeps the open key; only a different root closes it and clears the
    // path.
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    EXPECT_NE(reg.CurrentKey(), 0u);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(reg.CurrentKey(), 0u);
    EXPECT_EQ(reg.CurrentPath(), "");
    // The free helpers map between raw value types and TRegData; a raw type with no mapping yields
    // rdUnknown.
    EXPECT_EQ(DataTypeOf(7), rdUnknown);
    EXPECT_EQ(ValueTypeOf(rdBinary), REG_BINARY);
}

} // namespace
