/*
 * Tests the job file reader and writer. The writer must reproduce a golden file byte for byte, and
 * the reader must follow its parsing rules while every locale uses a decimal comma. Unusable
 * multipliers, non-finite coordinates, unreadable or non-regular files and unwritable targets must
 * each raise EJobFileError with a message naming the cause, and a refused write must leave the
 * existing file untouched. TGermanLocale switches the Qt, C and C++ global locales for one test's
 * scope, and small helpers turn optional parsed fields into strings so the table cases compare as
 * text.
 */
#include "app/job_file.h"
#include "support/fifo_watchdog.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <functional>
#include <locale>
#include <string>

using namespace tessary;

namespace {

// Switches every locale a number could be formatted or parsed with to German (decimal
// comma) and restores them afterwards. The C locale needs de_DE.UTF-8 installed
// (scripts/install-deps.sh generates it); Qt's own locale data always has German.
class TGermanLocale
{
public:
    // Remembers Qt's default locale before replacing it.
    TGermanLocale() : fOldQt(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Passing nullptr only queries the current C locale.
        if (const char *old = std::setlocale(LC_ALL, nullptr))
            fOldC = old;
        // Locale names differ between systems, so each spelling is tried in turn and the first one
        // accepted wins.
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name)) {
                fCName = name;
                break;
            }
        }
        if (!fCName.empty()) {
            try {
                // std::locale throws runtime_error for an unknown name. The catch lets the test go
                // on with only the C and Qt locales switched.
                fOldStd = std::locale::global(std::locale(fCName));
            } catch (const std::runtime_error &) {
            }
        }
    }
    // Restores all three locales, whether or not the German C locale was found.
    ~TGermanLocale()
    {
        QLocale::setDefault(fOldQt);
        std::setlocale(LC_ALL, fOldC.c_str());
        std::locale::global(fOldStd);
    }
    // Copying is disabled because each copy's destructor would restore the locales again.
    TGermanLocale(const TGermanLocale &) = delete;
    TGermanLocale &operator=(const TGermanLocale &) = delete;

    bool CLocaleHasDecimalComma() const
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        // Gives "0,5" only when the C locale really uses a decimal comma.
        return std::string(text) == "0,5";
    }

private:
    QLocale fOldQt;
    // Defaults to "C" so the destructor has a locale to restore even when the query returned null.
    std::string fOldC = "C";
    std::string fCName;
    std::locale fOldStd;
};

QByteArray ReadBytes(const QString &Path)
{
    QFile file(Path);
    // On failure this reports through EXPECT and returns an empty array rather than aborting.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(Path);
    return file.readAll();
}

void WriteBytes(const QString &Path, const QByteArray &Bytes)
{
    QFile file(Path);
    // ASSERT is allowed here because the function returns void; it returns early without writing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

// These values exercise four-decimal rounding, negative and tiny coordinates, a rotation, the
// Acrobat multiplier and a non-ASCII UTF-8 name, and they must match the golden file.
TJobData SampleJob()
{
    TJobData job;
    job.Original.Initialize(false, true);
    job.Original.fPath = QString::fromUtf8("/home/ann/drawings/");
    job.Original.fFileName = QString::fromUtf8("Plan A \xC3\xBC.tif");
    job.Original.fPage = 3;
    job.Original.fAligned = true;
    job.Original.fAlignPoint1 = {100.5, 200.25};
    job.Original.fAlignPoint2 = {1523.0, -0.00001};
    job.New.Initialize(true, false);
    job.New.fPath = "/home/ann/drawings/";
    job.New.fFileName = "rev B.pdf";
    job.New.fAligned = true;
    job.New.fAcrobatMultiplier = 0.5;
    job.New.fAlignPoint1 = {101.12346, 199.0};
    job.New.fAlignPoint2 = {1524.75, -3.5};
    job.New.fRotation = 9000;
    job.New.fUseAcrobat = true;
    job.ExcPt1 = {10, 20};
    job.ExcPt2 = {30, 40.125};
    job.IncPt1 = {-1, -1};
    job.IncPt2 = {0, 0};
    job.ColorFilterSetting = 15;
    job.PixelFilterSetting = 15;
    job.ChangesOnOriginal = true;
    return job;
}

QString Point(const std::optional<TKVQRealPoint> &P)
{
    // Renders "X;Y", or "absent", so that the expected values can be written as plain strings.
    return P ? QString("%1;%2").arg(P->X).arg(P->Y) : QString("absent");
}
QString Region(const std::optional<TJobRegion> &R)
{
    return R ? Point(R->Pt1) + "|" + Point(R->Pt2) : QString("absent");
}
template <typename T> QString Value(const std::optional<T> &V)
{
    // Strings are quoted so that an empty value ("''") differs from a missing key ("absent"). A
    // bool goes through QString::number as 1 or 0.
    if (!V)
        return "absent";
    if constexpr (std::is_same_v<T, QString>)
        return "'" + *V + "'";
    else
        return QString::number(*V);
}

} // namespace

TEST(JobFile, WriterProducesTheGoldenFileByteForByteUnderADecimalCommaLocale)
{
    TGermanLocale german;
    EXPECT_EQ(QLocale().decimalPoint(), ",");
    // A missing German C locale only produces a note, because Qt's locale is German regardless.
    if (!german.CLocaleHasDecimalComma())
        std::fprintf(stderr, "note: no de_DE C locale installed; only Qt's locale is German\n");

    const QByteArray golden = ReadBytes(TESSARY_TEST_DATA "/job_two_drawings_page3_rotated.tsjb");
    ASSERT_FALSE(golden.isEmpty());
    // Both the in-memory text and the file written to disk must match the golden bytes.
    EXPECT_EQ(FormatJobFile(SampleJob()), golden);

    QTemporaryDir dir;
    const QString path = dir.filePath("job.tsjb");
    WriteJobFile(path, SampleJob());
    EXPECT_EQ(ReadBytes(path), golden);
}

TEST(JobFile, SideWithoutDrawingWritesAnEmptyNameAndPageZero)
{
    TJobData job;
    job.Original.Initialize(false, false);
    job.New.Initialize(true, false);
    const QList<QByteArray> lines = FormatJobFile(job).split('\n');
    // Splitting 21 CR LF lines on LF gives 22 parts, each ending in CR except the empty last part.
    ASSERT_EQ(lines.size(), 22); // 21 lines, each ended by CR LF
    EXPECT_EQ(lines[0], "OriginalFile=\t0\r");
    // An unset multiplier is written as -1 with four decimals.
    EXPECT_EQ(lines[2], "OriginalFileMultiplier=-1.0000\r");
    EXPECT_EQ(lines[8], "NewFile=\t0\r");
    // An unset exclude region is written as four -1.0000 values.
    EXPECT_EQ(lines[16], "ExcludeRegion=-1.0000\t-1.0000\t-1.0000\t-1.0000\r");
    EXPECT_TRUE(lines[21].isEmpty());
}

TEST(JobFile, RoundTripRestoresEveryStoredField)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("round trip.tsjb");
    const TJobData job = SampleJob();
    WriteJobFile(path, job);
    const TJobFileContents read = ReadJobFile(path);

    TDrawingInfoCompare original;
    // Each target is initialised with the same revised flag as the source, because fRevised is not
    // stored.
    original.Initialize(false, false);
    read.Original.ApplyTo(original);
    TDrawingInfoCompare revised;
    revised.Initialize(true, true);
    read.New.ApplyTo(revised);
    for (const auto &[got, want] : {std::pair{&original, &job.Original}, std::pair{&revised, &job.New}}) {
        EXPECT_EQ(got->fPath, want->fPath);
        EXPECT_EQ(got->fFileName, want->fFileName);
        EXPECT_EQ(got->fPage, want->fPage);
        EXPECT_EQ(got->fAligned, want->fAligned);
        EXPECT_EQ(got->fAcrobatMultiplier, want->fAcrobatMultiplier);
        // The 5e-5 tolerance covers four-decimal output. For example, 101.12346 is written as
        // 101.1235 (off by 4e-6), and -0.00001 loses all its digits (off by 1e-5).
        EXPECT_NEAR(got->fAlignPoint1.X, want->fAlignPoint1.X, 5e-5);
        EXPECT_NEAR(got->fAlignPoint1.Y, want->fAlignPoint1.Y, 5e-5);
        EXPECT_NEAR(got->fAlignPoint2.X, want->fAlignPoint2.X, 5e-5);
        EXPECT_NEAR(got->fAlignPoint2.Y, want->fAlignPoint2.Y, 5e-5);
        EXPECT_EQ(got->fUseAcrobat, want->fUseAcrobat);
        EXPECT_EQ(got->fRotation, want->fRotation);
        EXPECT_EQ(got->fResizeDrawing, want->fResizeDrawing);
        EXPECT_EQ(got->fRevised, want->fRevised); // not stored: the side decides it
    }
    EXPECT_EQ(Region(read.ExcludeRegion), "10;20|30;40.125");
    EXPECT_EQ(Region(read.IncludeRegion), "-1;-1|0;0");
    EXPECT_EQ(read.ColorFilterSetting, 15);
    EXPECT_EQ(read.PixelFilterSetting, 15); // a value the track bar allows reads back
    EXPECT_EQ(read.ChangesOnOriginal, true);
}

TEST(JobFile, ReaderFollowsTheReadingRulesUnderADecimalCommaLocale)
{
    TGermanLocale german;
    using Field = std::function<QString(const TJobFileContents &)>;
    const Field color = [](const TJobFileContents &j) { return Value(j.ColorFilterSetting); };
    const Field pixel = [](const TJobFileContents &j) { return Value(j.PixelFilterSetting); };
    const Field changes = [](const TJobFileContents &j) { return Value(j.ChangesOnOriginal); };
    const Field aligned = [](const TJobFileContents &j) { return Value(j.Original.Aligned); };
    const Field file = [](const TJobFileContents &j) { return Value(j.Original.FullFileName); };
    const Field page = [](const TJobFileContents &j) { return Value(j.Original.Page); };
    const Field point1 = [](const TJobFileContents &j) { return Point(j.Original.AlignPoint1); };
    const Field newPoint2 = [](const TJobFileContents &j) { return Point(j.New.AlignPoint2); };
    const Field rotation = [](const TJobFileContents &j) { return Value(j.New.Rotation); };
    const Field multiplier = [](const TJobFileContents &j) { return Value(j.New.Multiplier); };
    const Field exclude = [](const TJobFileContents &j) { return Region(j.ExcludeRegion); };
    const Field include = [](const TJobFileContents &j) { return Region(j.IncludeRegion); };
    struct Case {
        const char *What;
        QByteArray Text;
        Field Get;
        QString Expected;
    };
    const Case cases[] = {
        {"keys ignore case", "colorfiltersetting=7\r\n", color, "7"},
        {"keys ignore case", "ORIGINALFILEALIGNED=1\r\n", aligned, "1"},
        {"first occurrence wins", "ColorFilterSetting=7\r\nColorFilterSetting=9\r\n", color, "7"},
        {"first occurrence wins", "colorFILTERsetting=x\r\nColorFilterSetting=9\r\n", color, "5"},
        {"any order", "ChangesOnOriginal=1\r\nOriginalFile=/a/b.tif\t2\r\n", page, "2"},
        {"LF", "X=1\nPixelFilterSetting=8\nY=2", pixel, "8"},
        {"CR", "X=1\rPixelFilterSetting=8\rY=2", pixel, "8"},
        {"mixed line ends", "A=1\r\nB=2\rColorFilterSetting=4\nC=3", color, "4"},
        {"no line end at the end", "ColorFilterSetting=4", color, "4"},
        {"bad integer gets the key's default", "ColorFilterSetting=abc", color, "5"},
        {"bad integer gets the key's default", "PixelFilterSetting=x", pixel, "6"},
        {"bad integer gets the key's default", "NewFileRotation=9o00", rotation, "0"},
        {"bad integer gets the key's default", "OriginalFile=/a/b.tif\tthree", page, "0"},
        {"bad real reads as 0", "OriginalAlignPoint1=abc\t12.5", point1, "0;12.5"},
        {"a decimal comma is not a number", "OriginalAlignPoint1=1,5\t2.25", point1, "0;2.25"},
        {"missing part reads as 0", "NewAlignPoint2=7", newPoint2, "7;0"},
        {"exponent and blanks", "NewAlignPoint2= 1e3\t-2.5E-1 ", newPoint2, "1000;-0.25"},
        {"underflow reads as 0", "NewAlignPoint2=1e-999\t1", newPoint2, "0;1"},
        {"true is not 1", "ChangesOnOriginal=true", changes, "0"},
        {"true is not 1", "OriginalFileAligned= 1", aligned, "0"},
        {"only 1 is true", "ChangesOnOriginal=1", changes, "1"},
        {"empty region value sets both corners to 0", "ExcludeRegion=", exclude, "0;0|0;0"},
        {"missing region key stays absent", "ExcludeRegion=1\t2\t3\t4", include, "absent"},
        {"region in full", "IncludeRegion=-1.0000\t-1.0000\t5.5\t6", include, "-1;-1|5.5;6"},
        {"pixel filter up to 20 reads back", "PixelFilterSetting=15", pixel, "15"},
        {"pixel filter up to 20 reads back", "PixelFilterSetting=20", pixel, "20"},
        {"pixel filter out of range reads as 6", "PixelFilterSetting=21", pixel, "6"},
        {"pixel filter out of range reads as 6", "PixelFilterSetting=0", pixel, "6"},
        {"colour filter has no range of its own", "ColorFilterSetting=15", color, "15"},
        {"value may hold =", "OriginalFile=/a/x=y.tif\t2", file, "'/a/x=y.tif'"},
        {"file without page", "OriginalFile=/a/b.tif", page, "0"},
        {"empty side", "OriginalFile=\t0", file, "''"},
        {"lines without = and other keys are ignored", "junk\r\n=5\r\nFoo=1\r\n", color, "absent"},
        {"key is not trimmed", "ColorFilterSetting =7", color, "absent"},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "ColorFilterSetting=3",
         color, "3"},
        {"UTF-8 name", "OriginalFile=/p/Pl\xC3\xA4n.tif\t1", file, QString::fromUtf8("'/p/Pl\xC3\xA4n.tif'")},
        {"8-bit name of an older file", "OriginalFile=/p/Pl\xE4n.tif\t1", file,
         QString::fromUtf8("'/p/Pl\xC3\xA4n.tif'")},
        {"valid multiplier", "NewFileMultiplier=2.5000", multiplier, "2.5"},
        {"automatic multiplier", "NewFileMultiplier=-1.0000", multiplier, "-1"},
        {"absent keys stay absent", "", rotation, "absent"},
    };
    // Each case parses its own text, and failures name the rule and the input.
    for (const Case &c : cases) {
        const TJobFileContents job = ParseJobFile(c.Text);
        EXPECT_EQ(c.Get(job), c.Expected) << c.What << ": " << c.Text.toStdString();
    }
}

TEST(JobFile, ReaderRefusesAJobWithAnUnusableMultiplierOrCoordinate)
{
    struct Case {
        QByteArray Text;
        const char *MessagePart;
    };
    const Case cases[] = {
        {"OriginalFileMultiplier=0", "multiplier of the original drawing (\"0\")"},
        {"NewFileMultiplier=-0.5", "multiplier of the new drawing (\"-0.5\")"},
        {"NewFileMultiplier=3.0001", "must be -1 or a number from 0.0001 to 3"},
        // Would be saved as 0.0000, which no reader takes back.
        {"NewFileMultiplier=0.00001", "multiplier of the new drawing (\"0.00001\")"},
        {"OriginalFileMultiplier=0.00009999", "must be -1 or a number from 0.0001 to 3"},
        {"NewFileMultiplier=abc", "(\"abc\")"},
        {"NewFileMultiplier=", "(\"\")"},
        {"NewFileMultiplier=nan", "(\"nan\")"},
        {"OriginalAlignPoint1=nan\t1",
         "An alignment point of the original drawing (\"nan\") is not a finite"},
        {"NewAlignPoint2=1\tinf", "An alignment point of the new drawing (\"inf\")"},
        {"ExcludeRegion=1\t2\t1e999\t4", "A corner of the exclude region (\"1e999\")"},
        {"IncludeRegion=-infinity", "A corner of the include region"},
    };
    for (const Case &c : cases) {
        try {
            // A valid line comes first, so the refusal can only come from the case's line.
            ParseJobFile("ColorFilterSetting=3\r\n" + c.Text + "\r\n");
            ADD_FAILURE() << "accepted: " << c.Text.toStdString();
        } catch (const EJobFileError &e) {
            EXPECT_NE(std::string(e.what()).find(c.MessagePart), std::string::npos)
                << e.what() << " / expected " << c.MessagePart;
        }
    }
    // Both ends of the 0.0001 to 3 range are accepted.
    EXPECT_EQ(ParseJobFile("NewFileMultiplier=3").New.Multiplier, 3.0);
    EXPECT_EQ(ParseJobFile("NewFileMultiplier=0.0001").New.Multiplier, 0.0001);
}

TEST(JobFile, ReadJobFileNamesTheFileWhenItCannotBeReadOrIsRefused)
{
    QTemporaryDir dir;
    try {
        ReadJobFile(dir.filePath("missing.tsjb"));
        ADD_FAILURE() << "no exception";
    } catch (const EJobFileError &e) {
        EXPECT_NE(std::string(e.what()).find("Cannot open file"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("missing.tsjb"), std::string::npos) << e.what();
    }
    const QString large = dir.filePath("large.tsjb");
    // A 2 MiB file of 'x' bytes must be refused, with the message naming the file.
    WriteBytes(large, QByteArray(2 * 1024 * 1024, 'x'));
    try {
        ReadJobFile(large);
        ADD_FAILURE() << "no exception";
    } catch (const EJobFileError &e) {
        EXPECT_NE(std::string(e.what()).find("large.tsjb\" is not a project file"), std::string::npos)
            << e.what();
    }
    const QString refused = dir.filePath("refused.tsjb");
    // A multiplier of 7 is out of range. The message must give the file name first and the reason
    // after it.
    WriteBytes(refused, "NewFileMultiplier=7\r\n");
    try {
        ReadJobFile(refused);
        ADD_FAILURE() << "no exception";
    } catch (const EJobFileError &e) {
        EXPECT_NE(std::string(e.what()).find("refused.tsjb\" cannot be opened. The multiplier"),
                  std::string::npos)
            << e.what();
    }
}

TEST(JobFile, ReadJobFileRefusesAFifoOrFolderWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("job.tsjb");
    ASSERT_TRUE(fixtures::MakeFifo(fifo));
    const QString folder = dir.filePath("folder.tsjb");
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString &path : {fifo, folder}) {
        SCOPED_TRACE(path.toStdString());
        std::string message;
        // Opening a POSIX FIFO for reading blocks until a writer appears, so the reader must
        // refuse the name before opening it. The fixture reports whether the call returned without
        // that wait.
        const bool ended = fixtures::EndsWithoutWaiting(fifo, [&] {
            try {
                ReadJobFile(path);
            } catch (const EJobFileError &e) {
                message = e.what();
            }
        });
        ASSERT_TRUE(ended) << "the reader waited on the name";
        EXPECT_NE(message.find("Cannot read file"), std::string::npos) << message;
        EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
    }
}

TEST(JobFile, WriterRefusesWhatWouldNotReadBackAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("job.tsjb");
    WriteJobFile(path, SampleJob());
    const QByteArray before = ReadBytes(path);

    // Tab, CR and LF inside names would split fields or lines on reading, and NaN or infinite
    // numbers could not be read back.
    const std::function<void(TJobData &)> spoilers[] = {
        [](TJobData &j) { j.Original.fFileName = "a\tb.tif"; },
        [](TJobData &j) { j.New.fPath = "/dir\r/"; },
        [](TJobData &j) { j.New.fFileName = "x\n.tif"; },
        [](TJobData &j) { j.New.fAlignPoint1.X = std::nan(""); },
        [](TJobData &j) { j.IncPt2.Y = HUGE_VAL; },
        [](TJobData &j) { j.Original.fAcrobatMultiplier = -HUGE_VAL; },
    };
    for (const auto &spoil : spoilers) {
        TJobData job = SampleJob();
        spoil(job);
        EXPECT_THROW(WriteJobFile(path, job), EJobFileError);
        // Each refused write must leave the earlier file byte-identical.
        EXPECT_EQ(ReadBytes(path), before);
    }
    const QStringList leftovers = QDir(dir.path()).entryList(QDir::Files);
    // No temporary file may be left beside the target.
    EXPECT_EQ(leftovers, QStringList{"job.tsjb"});
}

TEST(JobFile, WriterReportsAFileItCannotCreate)
{
    QTemporaryDir dir;
    const QString names[] = {"", dir.filePath("no such folder/job.tsjb")};
    for (const QString &name : names) {
        try {
            WriteJobFile(name, SampleJob());
            ADD_FAILURE() << "no exception for " << qPrintable(name);
        } catch (const EJobFileError &e) {
            // rfind with start position 0 checks that the message begins with the prefix.
            EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"", 0), 0u) << e.what();
        }
    }
}
