/*
 * Checks how TKVQGetVersionInfo reads the version record that EncodeVersionRecord embeds in a
 * file, and how StringToVersion packs dotted text into one number. Each Execute test sets a file
 * name, calls Execute, then reads HasVersionInfo, FileVerNum and ProdVerNum, so the state from a
 * previous Execute carries over between calls. The tests cover a record split across the reader's
 * chunk border, the running test binary's own record, a file with no record, a missing file, and a
 * revision number supplied by a handler.
 */
#include "components/services/get_ver.h"
#include "platform/stores/version_record.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessary;

namespace {

// A failed open is only recorded by EXPECT_TRUE, so the path is still returned and the test goes
// on.
QString WriteFile(const QTemporaryDir &Dir, const QString &Name, const QByteArray &Bytes)
{
    const QString path = Dir.filePath(Name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    return path;
}

// A program-like file: filler, the record, more filler.
QByteArray ProgramBytes(const TVersionRecord &Record, int Filler = 5000)
{
    // Filler on both sides keeps the record away from the start and the end of the file, so it has
    // to be searched for.
    return QByteArray(Filler, 'x') + EncodeVersionRecord(Record) + QByteArray(Filler, 'y');
}

} // namespace

TEST(VersionInfo, StringToVersionPacksFourParts)
{
    struct Case {
        const char *Text;
        uint32_t Expected;
    };
    const Case cases[] = {
        {"1.2.3.4", 16909060u},   {"1, 2, 3, 4", 16909060u}, {"2.10", 34209792u},
        {"1.2.300.4", 16985092u}, {"1.2.3.4.5", 16909060u},  {"", 0u},
        {"1.x.3.4", 16777216u + 3 * 256 + 4}, {"1 .2.3.4", 2u * 65536 + 3 * 256 + 4},
        {"255.255.255.255", 0xFFFFFFFFu}, {"$10.0.0.0", 0x10000000u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TKVQGetVersionInfo::StringToVersion(QString::fromLatin1(c.Text)), c.Expected) << c.Text;
}

TEST(VersionInfo, ExecuteReadsTheRecordOfAProgramFile)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "tool", ProgramBytes({"2.1.0.7", "2.1"}));
    TKVQGetVersionInfo v;
    v.SetFileName(path);
    v.Execute();
    EXPECT_TRUE(v.HasVersionInfo());
    EXPECT_EQ(v.FileVerNum(), "2.1.0.7");
    EXPECT_EQ(v.ProdVerNum(), "2.1");
}

TEST(VersionInfo, RecordAcrossTheReadersChunkBorderIsFound)
{
    QTemporaryDir dir;
    // The reader takes 1 MB at a time: put the record right across the first border.
    const QByteArray record = EncodeVersionRecord({"3.0.0.1", "3.0"});
    // The record starts 10 bytes before the 1 MB border, so its bytes lie in two reads.
    QByteArray bytes((1 << 20) - 10, 'z');
    bytes += record + QByteArray(100, 'q');
    TKVQGetVersionInfo v;
    v.SetFileName(WriteFile(dir, "big", bytes));
    v.Execute();
    EXPECT_EQ(v.FileVerNum(), "3.0.0.1");
}

TEST(VersionInfo, ThisProgramCarriesTheBuildsRecord)
{
    const TVersionRecord own = ThisProgramVersionRecord();
    EXPECT_FALSE(own.FileVersion.isEmpty());
    EXPECT_EQ(own.FileVersion.count('.'), 3);
    TKVQGetVersionInfo v;
    v.SetFileName(QCoreApplication::applicationFilePath());
    v.Execute();
    EXPECT_EQ(v.FileVerNum(), own.FileVersion);
    EXPECT_EQ(v.ProdVerNum(), own.ProductVersion);
}

// A file without a record must not report the texts of the file examined before it.
TEST(VersionInfo, FileWithoutRecordEmptiesTheTextsOfThePreviousFile)
{
    QTemporaryDir dir;
    TKVQGetVersionInfo v;
    v.SetFileName(WriteFile(dir, "a", ProgramBytes({"1.0.0.0", "1.0"})));
    v.Execute();
    // Holds a marker-like fragment but no complete record.
    v.SetFileName(WriteFile(dir, "b", QByteArray("no record here\x01TSYVERREC\x02 broken")));
    v.Execute();
    EXPECT_FALSE(v.HasVersionInfo());
    EXPECT_TRUE(v.FileVerNum().isEmpty());
    EXPECT_TRUE(v.ProdVerNum().isEmpty());
}

TEST(VersionInfo, MissingFileRaisesAndChangesNothing)
{
    QTemporaryDir dir;
    TKVQGetVersionInfo v;
    v.SetFileName(WriteFile(dir, "a", ProgramBytes({"1.0.0.0", "1.0"})));
    v.Execute();
    const QString missing = dir.filePath("missing.exe");
    v.SetFileName(missing);
    try {
        v.Execute();
        FAIL() << "no exception";
    } catch (const eGetVerException &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "File does not exist: " + missing);
    }
    // The failed Execute leaves the previous file's texts in place.
    EXPECT_EQ(v.FileVerNum(), "1.0.0.0");
}

TEST(VersionInfo, RevisionNumberComesFromTheEventWhenAssigned)
{
    TKVQGetVersionInfo v;
    v.SetRevisionNumber("7");
    EXPECT_EQ(v.RevisionNumber(), "7");
    v.SetFileName("/opt/tool/plugin.so");
    QString seenName;
    TKVQGetVersionInfo *seenSender = nullptr;
    // Once a handler is set, its answer replaces the stored "7", and it receives the file name and
    // the sender.
    v.OnGetRevisionNumber = [&](const QString &Name, QString &Revision, TKVQGetVersionInfo *Sender) {
        seenName = Name;
        seenSender = Sender;
        Revision = "4.5.6";
    };
    EXPECT_EQ(v.RevisionNumber(), "4.5.6");
    EXPECT_EQ(seenName, "/opt/tool/plugin.so");
    EXPECT_EQ(seenSender, &v);
}
