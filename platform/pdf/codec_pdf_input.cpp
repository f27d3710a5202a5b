// A PDF file as poppler reads it. Poppler asks a render's abort function only between drawing
// operators, and nothing at all while it opens a document, skips blanks in a content stream
// or reads an object stream to its end: a few megabytes of Flate data that inflate to
// gigabytes of blanks keep it busy for minutes. But every such reading takes compressed bytes
// from the file, a kilobyte at a time, and a kilobyte of deflate data inflates to at most
// about a megabyte (1032:1), milliseconds of work. So poppler reads the file through this
// device, which asks the stop being watched before every piece it hands out and, once the
// stop was raised, reads as a file that has ended: whatever poppler is doing then comes to an
// end within moments, and the caller, seeing the stop raised, gives its result.
#include "platform/imaging/imaging_codec.h"

#include <Object.h>
#include <PDFDoc.h>
#include <Stream.h>

#include <poppler-qt6.h>

namespace tessary::codec {

PdfInput::PdfInput(const QString &path, RenderStop *stop) : fFile(path), fStop(stop) {}

PdfInput::~PdfInput() = default;

bool PdfInput::Open()
{
    // Unbuffered: every read poppler makes reaches readData, so that none takes more than
    // poppler asked for past the stop. The file below keeps its own buffer.
    return fFile.open(QIODevice::ReadOnly) && open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

RenderStop *PdfInput::Watch(RenderStop *stop)
{
    return fStop.exchange(stop);
}

qint64 PdfInput::size() const
{
    return fFile.size();
}

qint64 PdfInput::readData(char *data, qint64 max)
{
    RenderStop *stop = fStop.load();
    if (stop && stop->ShouldStop())
        return 0;
    if (fFile.pos() != pos() && !fFile.seek(pos()))
        return -1;
    return fFile.read(data, max);
}

qint64 PdfInput::writeData(const char *, qint64)
{
    return -1;
}

namespace {

// The same file for poppler's core document: the stream of the whole file and every piece of
// it poppler makes (an object, a stream's data) read through the one device.
class PdfInputStream : public BaseSeekInputStream
{
public:
    PdfInputStream(PdfInput &file, Goffset start, bool limited, Goffset length, Object &&dict)
        : BaseSeekInputStream(start, limited, length, std::move(dict)), fFile(file)
    {
    }
    ~PdfInputStream() override { close(); }
    BaseStream *copy() override { return new PdfInputStream(fFile, start, limited, length, dict.copy()); }
    Stream *makeSubStream(Goffset at, bool limitedTo, Goffset size, Object &&dictionary) override
    {
        return new PdfInputStream(fFile, at, limitedTo, size, std::move(dictionary));
    }

private:
    Goffset currentPos() const override { return fFile.pos(); }
    void setCurrentPos(Goffset offset) override { fFile.seek(offset); }
    Goffset read(char *buffer, Goffset count) override { return fFile.read(buffer, count); }

    PdfInput &fFile;
};

} // namespace

std::unique_ptr<PDFDoc> OpenPdfCore(PdfInput &file)
{
    return std::make_unique<PDFDoc>(new PdfInputStream(file, 0, false, file.size(), Object(objNull)));
}

PdfDocument::PdfDocument() = default;
PdfDocument::PdfDocument(PdfDocument &&) noexcept = default;
// The document goes before the file it reads.
PdfDocument &PdfDocument::operator=(PdfDocument &&other) noexcept
{
    doc.reset();
    file = std::move(other.file);
    doc = std::move(other.doc);
    return *this;
}
PdfDocument::~PdfDocument() = default;

L_INT OpenPdfDocument(const QString &path, RenderStop &stop, PdfDocument *out)
{
    PdfDocument opened;
    opened.file = std::make_shared<PdfInput>(path, &stop);
    if (!opened.file->Open())
        return ERROR_FILE_READ;
    const PdfReports reports;
    opened.doc = Poppler::Document::load(opened.file.get());
    // What poppler made of a file that ended under it is no verdict on the file.
    if (stop.Stopped())
        return stop.Result();
    if (opened.doc && opened.doc->isLocked())
        return ERROR_FILE_PASSWORD;
    if (!opened.doc || reports.Damaged())
        return ERROR_FILE_FORMAT;
    *out = std::move(opened);
    return SUCCESS;
}

} // namespace tessary::codec
