/*
 * Exercises TKVQSaver, which opens an INI file or a registry-style key store around a Saving or
 * Restoring handler and lets the handler write and read typed values by key. The fixture gives the
 * owner an object name and points KeyStore at a folder inside a temporary directory. TearDown
 * resets KeyStore afterwards. Saver builds a saver bound to the temporary INI path. The tests
 * cover misuse messages, disabled and read-only savers, section switches, nested and shared saves,
 * failures in handlers or at close, registry encodings, and values the INI format cannot hold.
 */
#include "components/services/kvq_saver.h"

#include "components/services/kvq_registry.h"
#include "platform/stores/ini_file.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

class KVQSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The owner's name appears in the "not assigned" messages. It is also the INI section when
        // none is set, as the default-section file text below shows.
        owner.setObjectName("MainForm");
        KeyStore::SetFolderOverride(dir.filePath("keys"));
    }
    void TearDown() override
    {
        // KeyStore keeps state between tests, so it is reset and its folder override cleared after
        // each one.
        KeyStore::Reset();
        KeyStore::SetFolderOverride(QString());
    }
    QString Ini() const { return dir.filePath("tessary.ini"); }
    QByteArray FileText() const
    {
        QFile f(Ini());
        // Gives "<missing>" when the file cannot be opened, so a file that was never created can
        // be told apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // An empty section leaves the owner's name in force as the section.
    std::unique_ptr<TKVQSaver> Saver(const QString &section = QString())
    {
        auto s = std::make_unique<TKVQSaver>(&owner);
        s->SetIniName(Ini());
        s->SetIniSection(section);
        return s;
    }
    // Returns the text of an ePosSaverException thrown by f, or "no exception" if f returns
    // normally. Other exception types pass through to the test.
    static std::string Message(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const ePosSaverException &e) {
            return e.what();
        }
        return "no exception";
    }
    QTemporaryDir dir;
    QObject owner;
};

TEST_F(KVQSaverTest, MisuseMessages)
{
    TKVQSaver s(&owner);
    const struct {
        const char *what;
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {"saveString", [&] { s.saveString("a", "b"); }, "Trying to save outside Saving Event"},
        {"saveInteger", [&] { s.saveInteger("a", 1); }, "Trying to save outside Saving Event"},
        {"saveBool", [&] { s.saveBool("a", true); }, "Trying to save outside Saving Event"},
        {"restoreString", [&] { s.restoreString("a", "b"); }, "Trying to save outside Restoring Event"},
        {"restoreInteger", [&] { s.restoreInteger("a", 1); }, "Trying to save outside Restoring Event"},
        {"restoreBool", [&] { s.restoreBool("a", true); }, "Trying to save outside Restoring Event"},
        {"Save without file", [&] { s.Save(); }, "MainForm - INI file not assigned."},
        {"Restore without file", [&] { s.Restore(); }, "MainForm - INI file not assigned."},
        {"Save without key",
         [&] {
             // This last case switches the saver to the registry store. The switch stays in force
             // for the rest of the test.
             s.SetUseRegistry(true);
             s.Save();
         },
         "MainForm - Registry key not assigned."},
    };
    bool fired = false;
    // The handlers are assigned before any case runs. None may fire, because each check throws
    // before an event would start.
    s.Saving = s.Restoring = [&](TKVQSaver &) { fired = true; };
    for (const auto &c : cases)
        EXPECT_EQ(Message(c.call), c.message) << c.what;
    EXPECT_FALSE(fired);
}

TEST_F(KVQSaverTest, DisabledSaverDoesNothing)
{
    auto s = Saver();
    // A disabled saver runs neither event and does not create the INI file.
    s->SetEnabled(false);
    bool fired = false;
    s->Saving = s->Restoring = [&](TKVQSaver &) { fired = true; };
    s->Save();
    s->Restore();
    EXPECT_FALSE(fired);
    EXPECT_FALSE(QFile::exists(Ini()));
}

TEST_F(KVQSaverTest, SaveCreatesAMissingFileAndWritesTheOwnersSection)
{
    auto s = Saver();
    s->Restore(); // no handler: the file is created empty all the same
    EXPECT_EQ(FileText(), "");
    s->Saving = [](TKVQSaver &sender) {
        sender.saveString("Drawing File Path", "/home/u/Drawings");
        sender.saveInteger("Zoom", -1);
        sender.saveBool("Use Acrobat", true);
        sender.saveBool("Flip", false);
    };
    s->Save();
    // The file is open only for the event, so IsOpen is false again once Save returns.
    EXPECT_FALSE(s->IsOpen());
    // Lines end in "\n", integers are written as given, and booleans are written as 1 and 0 under
    // the owner's section.
    EXPECT_EQ(FileText(), "[MainForm]\nDrawing File Path=/home/u/Drawings\nZoom=-1\nUse Acrobat=1\nFlip=0\n");
    QString path;
    int zoom = 0;
    bool acrobat = false, flip = true;
    s->Restoring = [&](TKVQSaver &sender) {
        // The key is asked for in lower case and still finds the saved value, so key lookup
        // ignores case.
        path = sender.restoreString("drawing file path", "");
        zoom = sender.restoreInteger("Zoom", 100);
        acrobat = sender.restoreBool("Use Acrobat", false);
        flip = sender.restoreBool("Flip", true);
    };
    s->Restore();
    EXPECT_EQ(path, "/home/u/Drawings");
    EXPECT_EQ(zoom, -1);
    EXPECT_TRUE(acrobat);
    EXPECT_FALSE(flip);
}

TEST_F(KVQSaverTest, MissingFolderGivesDefaultsAndAClearWriteError)
{
    auto s = std::make_unique<TKVQSaver>(&owner);
    s->SetIniName(dir.filePath("no-such-folder/tessary.ini"));
    int zoom = 0;
    s->Restoring = [&](TKVQSaver &sender) { zoom = sender.restoreInteger("Zoom", 75); };
    // The folder does not exist, yet Restore still runs the handler and hands back the default 75.
    s->Restore();
    EXPECT_EQ(zoom, 75);
    s->Saving = [](TKVQSaver &sender) { sender.saveInteger("Zoom", 1); };
    // Writing into the missing folder fails with EIniFileException, and the store is released all
    // the same.
    EXPECT_THROW(s->Save(), EIniFileException);
    EXPECT_FALSE(s->IsOpen());
}

TEST_F(KVQSaverTest, AReadOnlySaverNeverCreatesOrWritesItsFile)
{
    // The folder exists; the file does not, and then does with a value in it.
    for (const bool present : {false, true}) {
        if (present) {
            QFile f(Ini());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The file uses "\r\n" line ends, which the reader accepts.
            f.write("[Folders]\r\nDrawings=/srv/drawings\r\n");
        }
        const QByteArray before = FileText();
        auto s = Saver("Folders");
        // In read-only mode restores read normally, but every save call throws, the Saving handler
        // is skipped, and the file stays as it was whether or not it existed.
        s->SetReadOnly(true);
        QString drawings;
        std::string refusal;
        s->Restoring = [&](TKVQSaver &sender) {
            drawings = sender.restoreString("Drawings", "default");
            refusal = Message([&] { sender.saveString("Drawings", "/elsewhere"); });
            refusal += Message([&] { sender.saveInteger("Zoom", 1); });
            refusal += Message([&] { sender.saveBool("Flag", true); });
        };
        bool saving = false;
        s->Saving = [&](TKVQSaver &) { saving = true; };
        s->Restore();
        s->Save();
        // The store is closed after Restore and Save, so OpenFiles succeeds here. closeFiles(true)
        // then releases it before the file text is checked unchanged.
        EXPECT_TRUE(s->OpenFiles());
        s->closeFiles(true);
        EXPECT_EQ(drawings, present ? "/srv/drawings" : "default") << present;
        const std::string refused = "Trying to save to a read-only store";
        EXPECT_EQ(refusal, refused + refused + refused) << present;
        EXPECT_FALSE(saving) << present;
        EXPECT_EQ(QFile::exists(Ini()), present);
        EXPECT_EQ(FileText(), before) << present;
    }
}

TEST_F(KVQSaverTest, SectionSwitchInsideAnEventStaysInForce)
{
    {
        // The block ends the IniFile's lifetime before the saver opens the same file.
        IniFile(Ini()).WriteString("Folders", "Folder List Item 1", "/data");
    }
    auto s = Saver();
    QStringList seen;
    s->Restoring = [&](TKVQSaver &sender) {
        seen << sender.restoreString("Folder List Item 1", "-");
        sender.SetIniSection("Folders");
        seen << sender.restoreString("Folder List Item 1", "-");
    };
    s->Restore();
    s->Restore();
    // Trace: the first Restore reads the owner's section ("-") and then switches to Folders
    // ("/data"). The second Restore starts in Folders, so both of its reads give "/data". The
    // switch is not undone when the event ends.
    EXPECT_EQ(seen, QStringList({"-", "/data", "/data", "/data"}));
    EXPECT_EQ(s->IniSection(), "Folders");
}

TEST_F(KVQSaverTest, NestedSaveOfTheSameSaverLeavesTheOuterStoreOpen)
{
    auto s = Saver("Main");
    int depth = 0;
    s->Saving = [&](TKVQSaver &sender) {
        ++depth;
        sender.saveInteger(QStringLiteral("Depth%1").arg(depth), depth);
        if (depth == 1) {
            // The inner Save runs the same handler with depth 2, which writes Depth2 and does not
            // recurse again. After it returns, the outer store is still open, so "After" follows
            // Depth2 in the same file.
            sender.Save();
            EXPECT_TRUE(sender.IsOpen());
            sender.saveString("After", "inner");
        }
    };
    ASSERT_NO_THROW(s->Save());
    EXPECT_FALSE(s->IsOpen());
    EXPECT_EQ(FileText(), "[Main]\nDepth1=1\nDepth2=2\nAfter=inner\n");

    // The same for a restore run inside the saver's own restore.
    bool innerDone = false;
    QString after;
    s->Restoring = [&](TKVQSaver &sender) {
        if (!innerDone) {
            innerDone = true;
            // The inner restore runs first. The outer read after it still finds the open store, so
            // it gets "inner" rather than the default "closed".
            sender.Restore();
        }
        after = sender.restoreString("After", "closed");
    };
    ASSERT_NO_THROW(s->Restore());
    EXPECT_EQ(after, "inner");
    EXPECT_FALSE(s->IsOpen());
}

TEST_F(KVQSaverTest, OtherSaversRunInsideAnEventShareTheFile)
{
    auto main = Saver("Main");
    auto projects = Saver("Project Files");
    auto keys = Saver("Keyboard Shortcuts");
    projects->Saving = [](TKVQSaver &s) { s.saveString("File1", "/p/a.job"); };
    keys->Saving = [](TKVQSaver &s) { s.saveString("actCompare", "Ctrl+M"); };
    main->Saving = [&](TKVQSaver &s) {
        s.saveInteger("Top", 10);
        // Each saver's Save runs while main's store is open. Their sections go into the same file
        // after Main, and main's Left still lands in Main after Top.
        projects->Save();
        keys->Save();
        s.saveInteger("Left", 20);
    };
    main->Restoring = [&](TKVQSaver &s) {
        // A save call inside a Restoring event is accepted here and appends to Main.
        s.saveString("Written", "while restoring");
        projects->Restore();
    };
    main->Save();
    main->Restore();
    // Sections are separated by one blank line.
    EXPECT_EQ(FileText(), "[Main]\nTop=10\nLeft=20\nWritten=while restoring\n\n"
                          "[Project Files]\nFile1=/p/a.job\n\n"
                          "[Keyboard Shortcuts]\nactCompare=Ctrl+M\n");
}

TEST_F(KVQSaverTest, AnExceptionInTheHandlerReleasesTheStoreAndPropagates)
{
    auto s = Saver();
    s->Saving = [](TKVQSaver &sender) {
        sender.saveInteger("Before", 1);
        // "Before" reaches the file even though the handler throws, so the store is written out as
        // it is released.
        throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(s->Save(), std::runtime_error);
    EXPECT_FALSE(s->IsOpen());
    EXPECT_EQ(FileText(), "[MainForm]\nBefore=1\n");
}

TEST_F(KVQSaverTest, AFileThatCannotBeWrittenAtCloseIsReported)
{
    auto s = Saver();
    s->Saving = [&](TKVQSaver &sender) {
        sender.saveInteger("Zoom", 1);
        // The file is made read-only inside the handler, so the write at close fails. The file
        // then reads back as empty text, not "<missing>": it exists but holds no values.
        QFile::setPermissions(Ini(), QFileDevice::ReadOwner);
    };
    EXPECT_THROW(s->Save(), EIniFileException);
    EXPECT_FALSE(s->IsOpen());
    EXPECT_EQ(FileText(), "");

    // A failing handler's own exception is the one that arrives.
    QFile::setPermissions(Ini(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    s->Saving = [&](TKVQSaver &sender) {
        sender.saveInteger("Zoom", 2);
        QFile::setPermissions(Ini(), QFileDevice::ReadOwner);
        // Both the handler and the close fail here, and Save throws the handler's logic_error.
        throw std::logic_error("handler");
    };
    EXPECT_THROW(s->Save(), std::logic_error);
    EXPECT_FALSE(s->IsOpen());
}

TEST_F(KVQSaverTest, OpenFilesAndCloseFilesOutsideTheEvents)
{
    auto s = Saver("Open Dialog");
    EXPECT_TRUE(s->OpenFiles());
    // A second OpenFiles while the store is already open returns false.
    EXPECT_FALSE(s->OpenFiles());
    s->saveString("Last Folder", "/x");
    EXPECT_EQ(s->restoreString("Last Folder", ""), "/x");
    // Direct saves and restores work between OpenFiles and closeFiles without any event running.
    s->Restore(); // runs inside the open store and leaves it open
    EXPECT_TRUE(s->IsOpen());
    // After OpenFiles, closeFiles(false) leaves the store open. Only closeFiles(true) releases it,
    // after which reads throw ePosSaverException.
    s->closeFiles(false);
    EXPECT_TRUE(s->IsOpen());
    s->closeFiles(true);
    EXPECT_FALSE(s->IsOpen());
    EXPECT_THROW(s->restoreString("Last Folder", ""), ePosSaverException);
}

TEST_F(KVQSaverTest, RegistryStoreEncodings)
{
    TKVQSaver s(&owner);
    s.SetUseRegistry(true);
    s.SetRegRootKey(_CURRENT_USER);
    // The _CURRENT_USER choice maps to the HKEY_CURRENT_USER handle.
    EXPECT_EQ(s.RegRootHandle(), HKEY_CURRENT_USER);
    s.SetRegKey("Software\\Tessary\\Main");
    s.Saving = [](TKVQSaver &sender) {
        sender.saveString("Name", "value");
        sender.saveString("Blank", "");
        sender.saveInteger("Zoom", -5);
        sender.saveBool("On", true);
    };
    s.Save();
    TKVQRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Tessary\\Main"));
    EXPECT_EQ(reg.ReadString("Name"), "value");
    EXPECT_EQ(reg.ReadInteger("Zoom"), -5);
    // A boolean is stored in the registry as the integer 1.
    EXPECT_EQ(reg.ReadInteger("On"), 1);

    // In the registry store, an empty stored string reads back as the default, as does a string
    // read of an integer value. An empty default still gives "".
    const struct {
        const char *token;
        const char *def;
        const char *expected;
    } strings[] = {{"Name", "d", "value"},
                   {"Blank", "d", "d"},
                   {"Blank", "", ""},
                   {"Missing", "d", "d"},
                   {"Zoom", "d", "d"}};
    int zoom = 0, wrongType = 0;
    bool on = false;
    QStringList got;
    s.Restoring = [&](TKVQSaver &sender) {
        for (const auto &c : strings)
            got << sender.restoreString(c.token, c.def);
        zoom = sender.restoreInteger("Zoom", 0);
        // Reading a string value as an integer gives the default 42.
        wrongType = sender.restoreInteger("Name", 42);
        on = sender.restoreBool("On", false);
    };
    s.Restore();
    for (size_t i = 0; i < std::size(strings); ++i)
        EXPECT_EQ(got.value(static_cast<int>(i)), strings[i].expected) << strings[i].token;
    EXPECT_EQ(zoom, -5);
    EXPECT_EQ(wrongType, 42);
    EXPECT_TRUE(on);

    // INI store: an empty stored string comes back unchanged.
    auto ini = Saver();
    ini->Saving = [](TKVQSaver &sender) { sender.saveString("Blank", ""); };
    ini->Save();
    QString blank = "x";
    ini->Restoring = [&](TKVQSaver &sender) { blank = sender.restoreString("Blank", "d"); };
    ini->Restore();
    EXPECT_EQ(blank, "");
}

TEST_F(KVQSaverTest, RegistryWritesThatFailAreDroppedReadsGiveDefaults)
{
    TKVQSaver s(&owner);
    s.SetUseRegistry(true);
    s.SetRegRootKey(_LOCAL_MACHINE);
    s.SetRegKey("Software\\Tessary");
    int before = 0, after = 0;
    s.Saving = [&](TKVQSaver &sender) {
        sender.saveInteger("Zoom", 5);
        // Lowering the root's rights to KEY_READ makes the later writes fail without an exception,
        // while reads of the open key still work. Zoom keeps 5, and Name was never written, so it
        // reads as -1.
        KeyStore::SetRootRights(HKEY_LOCAL_MACHINE, KEY_READ);
        EXPECT_NO_THROW(sender.saveInteger("Zoom", 6));
        EXPECT_NO_THROW(sender.saveString("Name", "x"));
        before = sender.restoreInteger("Zoom", 0);
        after = sender.restoreInteger("Name", -1);
    };
    s.Save();
    EXPECT_EQ(before, 5);
    EXPECT_EQ(after, -1);
    // Full access is refused now: the key cannot be opened for the saver.
    EXPECT_THROW(s.Save(), ERegistryException);
    EXPECT_FALSE(s.IsOpen());
}

} // namespace

TEST_F(KVQSaverTest, AValueTheFileCannotHoldIsRefusedAndTheRestIsWritten)
{
    auto s = Saver("Main");
    // The folder name holds a line break, which an INI line cannot hold.
    const QString folder = QStringLiteral("/plans/one\ntwo");
    s->Saving = [](TKVQSaver &sender) {
        sender.saveString("Drawing File Path", "/plans/old");
        sender.saveString("Last Job Path", "/jobs");
    };
    s->Save();
    s->Saving = [&](TKVQSaver &sender) {
        sender.saveInteger("Top", 10);
        sender.saveString("Drawing File Path", folder);
        sender.saveString("Last Job Path", "/jobs/new");
        sender.saveString("Other", "a\rb");
    };
    ASSERT_NO_THROW(s->Save());
    // Refused values leave their keys untouched: Drawing File Path keeps "/plans/old" and Other is
    // never written. Accepted values are still stored, with the new key Top added after the
    // existing ones.
    EXPECT_EQ(FileText(), "[Main]\nDrawing File Path=/plans/old\nLast Job Path=/jobs/new\nTop=10\n");
    // RefusedValues lists each refused write in order, with its section, key and value.
    ASSERT_EQ(s->RefusedValues().size(), 2u);
    EXPECT_EQ(s->RefusedValues()[0].Section, "Main");
    EXPECT_EQ(s->RefusedValues()[0].Key, "Drawing File Path");
    EXPECT_EQ(s->RefusedValues()[0].Value, folder);
    EXPECT_EQ(s->RefusedValues()[1].Key, "Other");

    // The next save starts with a clean slate.
    s->Saving = [](TKVQSaver &sender) { sender.saveString("Drawing File Path", "/plans/fine"); };
    s->Save();
    EXPECT_TRUE(s->RefusedValues().empty());
}
