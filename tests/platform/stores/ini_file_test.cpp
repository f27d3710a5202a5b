/*
 * Tests IniFile against files written and read as raw bytes in a temporary folder. Section and key
 * lookups ignore case, and the first section of a name wins. Typed reads fall back to the default
 * on what they cannot parse. Writes keep the file's unknown lines, line ends, byte-order mark and
 * undecoded bytes. Views of one file, even through another spelling of its path or a link, share
 * one document, so a deferred write is seen by other views at once but reaches the disk later. Bad
 * names, unwritable folders and read-only files raise EIniFileException and leave both file and
 * document unchanged.
 */
#include "platform/stores/ini_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Each test gets a fresh folder; the raw helpers bypass IniFile so the exact bytes on disk can be
// checked.
class IniFileTest : public ::testing::Test
{
protected:
    QString Path(const QString &name = QStringLiteral("settings.ini")) const { return dir.filePath(name); }
    void WriteRaw(const QByteArray &data, const QString &name = QStringLiteral("settings.ini")) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray ReadRaw(const QString &name = QStringLiteral("settings.ini")) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(IniFileTest, ReadsTheClassicLayout)
{
    WriteRaw("; comment\r\n"
             "orphan=before any section\r\n"
             "[Main]\r\n"
             "  Top =  12  \r\n"
             "Folder List Item 1=C:\\Drawings\\Old\r\n"
             "Empty=\r\n"
             "top=99\r\n"
             "Flag=1\r\n"
             "Off=0\r\n"
             "Hex=0x1F\r\n"
             "Dollar=$10\r\n"
             "Word=true\r\n"
             "Big=4294967296\r\n"
             "Ratio=0.25\r\n"
             "Umlaut=M\xC3\xBCller\r\n"
             "garbage line\r\n"
             "[main]\r\n"
             "Second=ignored, the first section wins\r\n"
             "[Other]\r\n"
             "Top=7\r\n");
    IniFile ini(Path());
    // Each row gives section, key, default and expected value. An empty value reads as empty, not
    // as the default. A key before any section and one in the later duplicate [main] are both
    // unseen.
    const struct {
        const char *section, *key, *def, *expected;
    } strings[] = {
        {"Main", "Top", "d", "12"},
        {"MAIN", "tOP", "d", "12"},
        {"Main", "Folder List Item 1", "d", "C:\\Drawings\\Old"},
        {"Main", "Empty", "d", ""},
        {"Main", "Missing", "d", "d"},
        {"Main", "Second", "d", "d"},
        {"Main", "orphan", "d", "d"},
        {"Nowhere", "Top", "d", "d"},
        {"Other", "Top", "d", "7"},
        {"Main", "Umlaut", "d", "M\xC3\xBCller"},
    };
    for (const auto &c : strings)
        EXPECT_EQ(ini.ReadString(c.section, c.key, c.def), QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;

    // Decimal, 0x and $ hex are accepted (0x1F is 31, $10 is 16), while a word, an empty value and
    // 4294967296, past 32 bits, give the default.
    const struct {
        const char *key;
        int def, expected;
    } integers[] = {{"Top", -1, 12}, {"Hex", -1, 31}, {"Dollar", -1, 16}, {"Word", -1, -1},
                    {"Big", -1, -1}, {"Empty", 5, 5}, {"Missing", 5, 5}};
    for (const auto &c : integers)
        EXPECT_EQ(ini.ReadInteger("Main", c.key, c.def), c.expected) << c.key;

    // Any integer other than 0 is true (Top=12 reads true), but Word=true is no number, so it
    // yields whichever default is passed.
    const struct {
        const char *key;
        bool def, expected;
    } bools[] = {{"Flag", false, true},  {"Off", true, false}, {"Top", false, true},
                 {"Word", false, false}, {"Word", true, true}, {"Missing", true, true}};
    for (const auto &c : bools)
        EXPECT_EQ(ini.ReadBool("Main", c.key, c.def), c.expected) << c.key;

    EXPECT_DOUBLE_EQ(ini.ReadFloat("Main", "Ratio", 1.0), 0.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Main", "Word", 1.5), 1.5);
    // Sections are listed once each, in file order, without the duplicate [main].
    EXPECT_EQ(ini.ReadSections(), QStringList({"Main", "Other"}));
    EXPECT_EQ(ini.ReadSection("Other"), QStringList({"Top"}));
    EXPECT_EQ(ini.ReadSectionValues("Other"), QStringList({"Top=7"}));
    EXPECT_TRUE(ini.SectionExists("other"));
    EXPECT_TRUE(ini.ValueExists("main", "EMPTY"));
    EXPECT_FALSE(ini.ValueExists("Main", "Missing"));
}

TEST_F(IniFileTest, WritesKeepUnknownLinesAndTheFilesLineEnds)
{
    WriteRaw("; keep me\r\n[Main]\r\nTop=1\r\nnot a key\r\n\r\n[Other]\r\nA=b\r\n");
    IniFile ini(Path());
    ini.WriteInteger("main", "TOP", 5);
    ini.WriteBool("Main", "Flag", true);
    ini.WriteBool("Main", "Off", false);
    ini.WriteString("Main", "Folder List Item 1", "  /home/u/Drawings  ");
    ini.WriteFloat("New", "Ratio", 0.1);
    // The changed key keeps its spelling Top. New keys go after the last key of [Main] but before
    // its unknown line. The value's outer spaces are trimmed. A new section goes at the end after
    // a blank line, all with the file's CRLF.
    EXPECT_EQ(ReadRaw(), QByteArray("; keep me\r\n[Main]\r\nTop=5\r\nFlag=1\r\nOff=0\r\n"
                                    "Folder List Item 1=/home/u/Drawings\r\nnot a key\r\n\r\n"
                                    "[Other]\r\nA=b\r\n\r\n[New]\r\nRatio=0.1\r\n"));
    ini.DeleteKey("MAIN", "flag");
    ini.EraseSection("other");
    // Erasing [Other] removes its header, its key and the blank line that followed it.
    EXPECT_EQ(ReadRaw(), QByteArray("; keep me\r\n[Main]\r\nTop=5\r\nOff=0\r\n"
                                    "Folder List Item 1=/home/u/Drawings\r\nnot a key\r\n\r\n"
                                    "[New]\r\nRatio=0.1\r\n"));
}

TEST_F(IniFileTest, ViewsOfOneFileNeverOverwriteEachOther)
{
    // outer stays open while inner uses the same path, so inner must see A and outer must see B,
    // and neither write may drop the other's.
    auto outer = std::make_unique<IniFile>(Path());
    outer->WriteString("Main", "A", "1");
    {
        IniFile inner(Path());
        EXPECT_EQ(inner.ReadString("Main", "A", ""), "1");
        inner.WriteString("Project Files", "B", "2");
    }
    outer->WriteString("Main", "C", "3");
    EXPECT_EQ(outer->ReadString("Project Files", "B", ""), "2");
    outer.reset();
    // The /./ spelling reaches the same file after every view has closed, so it shows what was
    // written to disk.
    IniFile again(dir.path() + "/./settings.ini");
    EXPECT_EQ(again.ReadString("Main", "A", ""), "1");
    EXPECT_EQ(again.ReadString("Project Files", "B", ""), "2");
    EXPECT_EQ(again.ReadString("Main", "C", ""), "3");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"settings.ini"}));

    // A link to the file is the same document.
    ASSERT_TRUE(QFile::link(Path(), Path("link.ini")));
    IniFile first(Path());
    // With writes deferred nothing reaches the disk, so the view through the link can only see D
    // by sharing the document in memory.
    first.SetDeferWrites(true);
    first.WriteString("Main", "D", "4");
    IniFile viaLink(Path("link.ini"));
    EXPECT_EQ(viaLink.ReadString("Main", "D", ""), "4");
}

TEST_F(IniFileTest, DeferredWritesReachTheFileOnceButOtherViewsAtOnce)
{
    WriteRaw("[Main]\nA=1\n");
    auto deferred = std::make_unique<IniFile>(Path());
    deferred->SetDeferWrites(true);
    deferred->WriteString("Main", "A", "2");
    deferred->WriteString("Main", "B", "3");
    EXPECT_EQ(ReadRaw(), QByteArray("[Main]\nA=1\n"));
    {
        IniFile other(Path());
        EXPECT_EQ(other.ReadString("Main", "A", ""), "2");
    }
    deferred->UpdateFile();
    EXPECT_EQ(ReadRaw(), QByteArray("[Main]\nA=2\nB=3\n"));

    deferred->WriteString("Main", "C", "4");
    {
        IniFile writeThrough(Path());
        writeThrough.WriteString("Other", "D", "5"); // writes the whole document
    }
    // The write-through view wrote the shared document, so C=4, still pending in deferred, reached
    // the disk with D.
    EXPECT_EQ(ReadRaw(), QByteArray("[Main]\nA=2\nB=3\nC=4\n\n[Other]\nD=5\n"));
    deferred->DeleteKey("Main", "B");
    deferred.reset(); // the last pending change is written on destruction
    EXPECT_EQ(ReadRaw(), QByteArray("[Main]\nA=2\nC=4\n\n[Other]\nD=5\n"));
}

TEST_F(IniFileTest, AFileChangedOutsideIsReadAfreshByTheNextView)
{
    {
        // The view is destroyed at once; the raw write after it must not be hidden by a copy kept
        // from this view.
        IniFile(Path()).WriteString("Main", "A", "1");
    }
    WriteRaw("[Main]\nA=2\n");
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString("Main", "A", ""), "2");
    ini.WriteString("Main", "B", "x");
    EXPECT_EQ(ReadRaw(), QByteArray("[Main]\nA=2\nB=x\n"));
}

TEST_F(IniFileTest, RefusesWhatWouldBreakTheFileAndLeavesItUnchanged)
{
    WriteRaw("[Main]\nA=1\n");
    IniFile ini(Path());
    const struct {
        const char *section;
        QString key;
        const char *value;
    } bad[] = {{"Main", "", "x"},
               {"Main", "a=b", "x"},
               {"Main", "line\nbreak", "x"},
               {"Main", "Key", "two\nlines"},
               {"Ma]in", "Key", "x"},
               {"", "Key", "x"},
               {"Main", "[Key", "x"},
               {"Main", ";Key", "x"},
               // The byte-order mark is dropped where a file starts.
               {"Main", QChar(0xFEFF) + QStringLiteral("Key"), "x"}};
    for (const auto &c : bad)
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << c.key.toStdString();
    EXPECT_EQ(ReadRaw(), QByteArray("[Main]\nA=1\n"));
}

TEST_F(IniFileTest, AWriteThatFailsReportsTheFileAndKeepsTheDocument)
{
    const QString path = dir.filePath("missing-folder/settings.ini");
    IniFile ini(path);
    ini.SetDeferWrites(true); // the check is made at the write all the same
    EXPECT_EQ(ini.ReadString("Main", "A", "def"), "def");
    try {
        ini.WriteString("Main", "A", "1");
        FAIL() << "no exception";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Unable to write to " + path);
    }
    // The refused change is not kept in memory either.
    EXPECT_FALSE(ini.ValueExists("Main", "A"));
}

TEST_F(IniFileTest, AFileMarkedReadOnlyIsNotWritten)
{
    WriteRaw("[Main]\nA=1\n");
    // Only read permission is left, so both the write and the erase must throw, and document and
    // bytes stay as they were.
    QFile::setPermissions(Path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString("Main", "A", ""), "1");
    EXPECT_THROW(ini.WriteString("Main", "A", "2"), EIniFileException);
    EXPECT_THROW(ini.EraseSection("Main"), EIniFileException);
    EXPECT_EQ(ini.ReadString("Main", "A", ""), "1");
    EXPECT_EQ(ReadRaw(), QByteArray("[Main]\nA=1\n"));
}

TEST_F(IniFileTest, KeepsAByteOrderMarkAndBytesItDoesNotUnderstand)
{
    WriteRaw("\xEF\xBB\xBF[Main]\nodd \xFF\xFE bytes\nA=1\n");
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString("Main", "A", ""), "1");
    ini.WriteString("Main", "B", "\xC3\xA9t\xC3\xA9");
    // B goes after the undecoded line, with the file's LF ends, and the mark stays first.
    EXPECT_EQ(ReadRaw(), QByteArray("\xEF\xBB\xBF[Main]\nodd \xFF\xFE bytes\nA=1\nB=\xC3\xA9t\xC3\xA9\n"));
}

} // namespace
