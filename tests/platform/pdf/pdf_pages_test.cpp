// PDF pages as the layer reads them: a page too large to hold is named as such, a file cut
// short is refused even where poppler would rebuild it, a file that names more objects than
// it could hold is refused before poppler allocates for them, and what poppler finds wrong
// in a damaged file reaches the caller as an error code, never as lines on the standard
// error stream.
#include "tests/support/file_fixtures.h"
#include "platform/imaging/imaging_codec.h"
#include "platform/pdf/pdf_automation.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace tessary;
using namespace fixtures;

namespace {

TEST(PdfPages, APageTooLargeToHoldSaysSo)
{
    QTemporaryDir dir;
    const struct {
        double width, height; // points
        L_INT infoRc, loadRc;
    } cases[] = {
        {1e7, 1e7, ERROR_IMAGE_TOO_LARGE, ERROR_IMAGE_TOO_LARGE},
        {1e7, 72, ERROR_IMAGE_TOO_LARGE, ERROR_IMAGE_TOO_LARGE},
        {72, 1e7, ERROR_IMAGE_TOO_LARGE, ERROR_IMAGE_TOO_LARGE},
        // Sides that fit an int, an area beyond the layer's cap: measured, then refused.
        {2e5, 2e5, SUCCESS, ERROR_IMAGE_TOO_LARGE},
        {72, 36, SUCCESS, SUCCESS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const QString path = dir.filePath("page.pdf");
        WriteBytes(path, codec::BlankPdf(c.width, c.height));
        FILEINFO info{};
        EXPECT_EQ(Info(path, &info), c.infoRc);
        BITMAPHANDLE b{};
        EXPECT_EQ(Load(path, 0, &b), c.loadRc);
        EXPECT_EQ(BitmapAllocated(b), c.loadRc == SUCCESS);
        if (c.loadRc == SUCCESS) {
            EXPECT_EQ(b.Width, 200); // at the default 200 dpi
            EXPECT_EQ(b.Height, 100);
            L_FreeBitmap(&b);
        }
    }
}

// A blank page whose cross-reference stream (object 5, listing objects 0 to 5 in binary)
// stands in place of the table; its startxref shifted by the bytes given.
QByteArray WithCrossReferenceStream(qint64 startxrefShift)
{
    QByteArray pdf = codec::BlankPdf(72, 36);
    pdf.truncate(pdf.indexOf("xref\n"));
    const qsizetype table = pdf.size();
    QByteArray entries;
    const auto entry = [&](int type, qint64 offset, int generation) {
        entries += static_cast<char>(type);
        PutBe32(entries, static_cast<quint32>(offset));
        entries += static_cast<char>(generation >> 8);
        entries += static_cast<char>(generation & 0xFF);
    };
    entry(0, 0, 0xFFFF);
    for (int n = 1; n <= 4; ++n)
        entry(1, pdf.indexOf(QByteArray::number(n) + " 0 obj"), 0);
    entry(1, table, 0);
    pdf += "5 0 obj\n<< /Type /XRef /Size 6 /W [1 4 2] /Root 1 0 R /Length " +
           QByteArray::number(entries.size()) + " >>\nstream\n" + entries + "\nendstream\nendobj\n";
    return pdf + "startxref\n" + QByteArray::number(table + startxrefShift) + "\n%%EOF\n";
}

// A PDF keeps its cross-reference table and trailer at its end: a file that lost its last
// bytes did not arrive whole, even where poppler could rebuild it and draw its page. Its
// startxref leads to the table or stream, or a few bytes off it (as writers that miscount a
// line end leave it); where it leads nowhere, poppler would rebuild the table by reading the
// whole file.
TEST(PdfPages, AFileThatDoesNotEndAsAWholeFileIsRefused)
{
    QTemporaryDir dir;
    const QByteArray blank = codec::BlankPdf(72, 36);
    ASSERT_TRUE(blank.endsWith("%%EOF\n"));
    const QByteArray offset = blank.mid(blank.lastIndexOf("startxref") + 10).split('\n').first();
    const auto pointingAt = [&](qint64 target) {
        QByteArray pdf = blank;
        return pdf.replace("startxref\n" + offset, "startxref\n" + QByteArray::number(target));
    };
    const qint64 table = offset.toLongLong();
    const struct {
        const char *name;
        QByteArray bytes;
        L_INT rc;
    } cases[] = {
        {"whole", blank, SUCCESS},
        {"junk after the end", blank + QByteArray(600, '\0'), SUCCESS},
        {"end marker cut off", blank.chopped(6), ERROR_FILE_FORMAT},
        {"end marker cut in half", blank.chopped(3), ERROR_FILE_FORMAT},
        {"no startxref before the end marker", blank.left(blank.lastIndexOf("startxref")) + "%%EOF\n",
         ERROR_FILE_FORMAT},
        {"three bytes before the table", pointingAt(table - 3), SUCCESS},
        {"two bytes into the table's keyword", pointingAt(table + 2), SUCCESS},
        {"at a cross-reference stream", WithCrossReferenceStream(0), SUCCESS},
        {"at the line end before a cross-reference stream", WithCrossReferenceStream(-1), SUCCESS},
        {"at the first object", pointingAt(blank.indexOf("1 0 obj")), ERROR_FILE_FORMAT},
        {"at the start of the file", pointingAt(0), ERROR_FILE_FORMAT},
        {"beyond the end", pointingAt(blank.size() + 100), ERROR_FILE_FORMAT},
        {"at an object that is no cross-reference stream",
         [] {
             QByteArray pdf = WithCrossReferenceStream(0);
             return pdf.replace("/Type /XRef", "/Type /XRaf");
         }(),
         ERROR_FILE_FORMAT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("page.pdf");
        WriteBytes(path, c.bytes);
        FILEINFO info{};
        EXPECT_EQ(Info(path, &info), c.rc);
        BITMAPHANDLE b{};
        EXPECT_EQ(Load(path, 0, &b), c.rc);
        L_FreeBitmap(&b);
        TAcroPDDoc doc;
        EXPECT_EQ(doc.Open(path), c.rc == SUCCESS);
    }
}

// Poppler would fill a table entry for every object number up to the largest a file names:
// such files are refused before poppler sees them, whichever way they name the number.
TEST(PdfPages, ObjectNumbersBeyondWhatTheFileHoldsAreRefused)
{
    QTemporaryDir dir;
    const QByteArray blank = codec::BlankPdf(72, 36);
    const auto with = [&](const QByteArray &from, const QByteArray &to) {
        QByteArray pdf = blank;
        EXPECT_TRUE(pdf.contains(from));
        return pdf.replace(from, to);
    };
    const struct {
        const char *name;
        QByteArray pdf;
        L_INT rc;
    } cases[] = {
        {"trailer size", with("/Size 5", "/Size 20000000"), ERROR_FILE_FORMAT},
        {"cross-reference subsection", with("xref\n0 5\n", "xref\n0 20000000\n"), ERROR_FILE_FORMAT},
        {"later subsection", with("xref\n0 5\n", "xref\n0 1\n0000000000 65535 f \n1 20000000\n"),
         ERROR_FILE_FORMAT},
        {"object header found while repairing", with("4 0 obj", "20000000 0 obj"), ERROR_FILE_FORMAT},
        {"cross-reference stream index",
         with("%%EOF", "%%EOF\n5 0 obj\n<< /Type /XRef /Index [0 5 20000000 1] /W [1 2 1] >>\nendobj\n"),
         ERROR_FILE_FORMAT},
        // Read as poppler's lexer reads them: a sign, a comment before the number or inside
        // the table, a number run into the next token, a per cent sign inside a string.
        {"signed trailer size", with("/Size 5", "/Size +20300006"), ERROR_FILE_FORMAT},
        {"signed subsection count", with("xref\n0 5\n", "xref\n0 +20300006\n"), ERROR_FILE_FORMAT},
        {"comment between /Size and its number", with("/Size 5", "/Size % objects\n20300006"),
         ERROR_FILE_FORMAT},
        {"comments inside the table", with("xref\n0 5\n", "xref % table\n0 % first\r+20300006\n"),
         ERROR_FILE_FORMAT},
        {"comment inside an index",
         with("%%EOF",
              "%%EOF\n5 0 obj\n<< /Type /XRef /Index [0 5 % more\n20000000 1] /W [1 2 1] >>\nendobj\n"),
         ERROR_FILE_FORMAT},
        {"number run into the next token", with("/Size 5", "/Size 20300006R"), ERROR_FILE_FORMAT},
        {"per cent sign in a string before the size", with("/Size 5", "/T (100%) /Size %\n20300006"),
         ERROR_FILE_FORMAT},
        // Numbers a small file may name: read as before.
        {"object number within the allowance", with("%%EOF", "%%EOF\n60000 0 obj\n<< >>\nendobj\n"), SUCCESS},
        {"comments inside a whole table", with("xref\n0 5\n", "xref % table\n0 % first\n5\n"), SUCCESS},
        {"signed numbers that fit", with("/Size 5", "/Size +5"), SUCCESS},
        {"sampled function sizes", with("/Resources << >>", "/Resources << /X << /Size [20000000 3] >> >>"),
         SUCCESS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("objects.pdf");
        WriteBytes(path, c.pdf);
        const long before = PeakResidentKiB();
        FILEINFO info{};
        EXPECT_EQ(Info(path, &info), c.rc);
        BITMAPHANDLE b{};
        EXPECT_EQ(Load(path, 0, &b), c.rc);
        if (BitmapAllocated(b))
            L_FreeBitmap(&b);
        TAcroPDDoc doc;
        EXPECT_EQ(doc.Open(path), c.rc == SUCCESS);
        EXPECT_LT(PeakResidentKiB() - before, 64 * 1024);
    }
}

// Everything written to file descriptor 2 while it lives.
class StandardErrorCapture
{
public:
    explicit StandardErrorCapture(const QString &path)
    {
        std::fflush(stderr);
        saved = dup(2);
        std::FILE *f = std::fopen(QFile::encodeName(path).constData(), "w");
        dup2(fileno(f), 2);
        std::fclose(f);
    }
    ~StandardErrorCapture()
    {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }

private:
    int saved = -1;
};

TEST(PdfPages, PopplersMessagesStayOffTheStandardErrorStream)
{
    QTemporaryDir dir;
    BITMAPHANDLE page{};
    ASSERT_EQ(L_CreateBitmap(&page, sizeof page, 600, 500, 24), SUCCESS);
    for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width * 3; ++x)
            L_BitmapRow(&page, y)[x] = static_cast<std::uint8_t>(x * y % 251);
    page.XResolution = page.YResolution = 200;
    const QString whole = dir.filePath("whole.pdf");
    SAVEFILEOPTION o{};
    L_GetDefaultSaveFileOption(&o, sizeof o);
    ASSERT_EQ(L_SaveFile(U16(whole).c_str(), &page, FILE_PDF, 24, 0, 1, &o), SUCCESS);
    L_FreeBitmap(&page);
    const QByteArray bytes = ReadBytes(whole);
    const qsizetype stream = bytes.indexOf("stream\n") + 7;
    const QByteArray damaged[] = {
        bytes.left(bytes.size() / 2),                                     // no cross-reference table
        bytes.left(stream + 200) + bytes.mid(bytes.indexOf("endstream")), // the image's data cut short
        "%PDF-1.4\n" + QByteArray(300, 'x'),
    };
    const QString errors = dir.filePath("stderr.txt");
    {
        StandardErrorCapture capture(errors);
        for (const QByteArray &file : damaged) {
            const QString path = dir.filePath("damaged.pdf");
            WriteBytes(path, file);
            FILEINFO info{};
            Info(path, &info);
            BITMAPHANDLE b{};
            if (Load(path, 0, &b, 1, &info, 72) == SUCCESS)
                L_FreeBitmap(&b);
        }
        FILEINFO info{};
        Info(dir.filePath("missing.pdf"), &info);
    }
    EXPECT_EQ(ReadBytes(errors), QByteArray());
}

} // namespace
