// Whether the trailer a PDF's startxref leads to names a catalog that is there. Without one,
// poppler rebuilds its table of objects by reading the whole file before it gives up (seconds
// for every hundred megabytes). Only the sections the startxref chain leads to are read, each
// once, however their /Prev entries lead.
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <cstring>
#include <set>

namespace tessary::codec {

namespace {

// Reads the file forwards from any offset through a buffer of its own.
class Cursor
{
public:
    Cursor(QFile &file, qint64 at) : f(file), pos(at) {}
    qint64 Pos() const { return pos; }
    void Seek(qint64 at) { pos = at; }
    int Peek()
    {
        if (pos < from || pos >= from + buffer.size()) {
            if (!f.seek(pos))
                return -1;
            from = pos;
            buffer = f.read(kPiece);
            if (buffer.isEmpty())
                return -1;
        }
        return static_cast<unsigned char>(buffer[pos - from]);
    }
    int Get()
    {
        const int c = Peek();
        if (c >= 0)
            ++pos;
        return c;
    }
    // White space and comments.
    void SkipWhite()
    {
        for (int c = Peek(); c >= 0; c = Peek()) {
            if (c == '%') {
                while (c >= 0 && c != '\n' && c != '\r')
                    c = Get();
            } else if (PdfWhite(c)) {
                ++pos;
            } else {
                return;
            }
        }
    }
    bool Number(qint64 *value)
    {
        SkipWhite();
        if (!PdfDigit(Peek()))
            return false;
        *value = 0;
        while (PdfDigit(Peek()) && *value < (qint64{1} << 40))
            *value = *value * 10 + (Get() - '0');
        return !PdfDigit(Peek());
    }
    QByteArray Word()
    {
        SkipWhite();
        QByteArray w;
        for (int c = Peek(); c >= 0 && !PdfWhite(c) && w.size() < 16; c = Peek()) {
            if (!w.isEmpty() && (c == '/' || c == '<' || c == '>' || c == '[' || c == '(' || c == '%'))
                break;
            w += static_cast<char>(Get());
        }
        return w;
    }

private:
    static constexpr qint64 kPiece = 64 * 1024;
    QFile &f;
    qint64 pos;
    qint64 from = 0;
    QByteArray buffer;
};

struct Subsection {
    qint64 first, count, entries;
    bool fixedWidth;
};

struct Section {
    std::vector<Subsection> subsections;
    QByteArray trailer; // the dictionary's text, enough of it for the entries looked for
};

// The number after a key of the trailer's text (and the generation after it, for a
// reference); false when the key is not there as such.
bool KeyNumbers(const QByteArray &dict, const char *key, qint64 *first, qint64 *second = nullptr)
{
    const qsizetype length = static_cast<qsizetype>(std::strlen(key));
    for (qsizetype at = dict.indexOf(key); at >= 0; at = dict.indexOf(key, at + 1)) {
        qsizetype p = at + length;
        if (p < dict.size() && !PdfWhite(dict[p]) && dict[p] != '/')
            continue; // a longer name
        const auto number = [&](qint64 *v) {
            while (p < dict.size() && PdfWhite(dict[p]))
                ++p;
            if (p >= dict.size() || !PdfDigit(dict[p]))
                return false;
            for (*v = 0; p < dict.size() && PdfDigit(dict[p]) && *v < (qint64{1} << 40); ++p)
                *v = *v * 10 + (dict[p] - '0');
            return true;
        };
        if (!number(first))
            return false;
        if (!second)
            return true;
        if (!number(second))
            return false;
        while (p < dict.size() && PdfWhite(dict[p]))
            ++p;
        return p < dict.size() && dict[p] == 'R';
    }
    return false;
}

// A cross-reference table from just after its "xref": its subsections and trailer. False
// where it is not laid out as a table is.
bool ReadTable(Cursor &c, Section *s)
{
    for (int guard = 0; guard < 1000000; ++guard) {
        c.SkipWhite();
        if (c.Peek() == 't') {
            if (c.Word() != "trailer")
                return false;
            c.SkipWhite();
            // The dictionary, up to the startxref after it or 64 KB of it.
            for (int ch;
                 s->trailer.size() < 65536 && !s->trailer.endsWith("startxref") && (ch = c.Get()) >= 0;)
                s->trailer += static_cast<char>(ch);
            return true;
        }
        qint64 first = 0, count = 0;
        if (!c.Number(&first) || !c.Number(&count))
            return false;
        c.SkipWhite();
        Subsection sub{first, count, c.Pos(), true};
        // Entries are 20 bytes each where the writer kept to that; a table that did not is
        // read entry by entry.
        c.Seek(sub.entries + count * 20);
        c.SkipWhite();
        const int next = c.Peek();
        if (!(PdfDigit(next) || next == 't')) {
            sub.fixedWidth = false;
            c.Seek(sub.entries);
            for (qint64 i = 0; i < count; ++i) {
                qint64 offset = 0, generation = 0;
                if (!c.Number(&offset) || !c.Number(&generation))
                    return false;
                const QByteArray kind = c.Word();
                if (kind != "n" && kind != "f")
                    return false;
            }
        }
        s->subsections.push_back(sub);
    }
    return false;
}

enum class Entry { Used, Free, Absent, Unknown };

Entry Find(Cursor &c, const Section &s, qint64 number, qint64 *offset, qint64 *generation)
{
    for (const Subsection &sub : s.subsections) {
        if (number < sub.first || number >= sub.first + sub.count)
            continue;
        if (sub.fixedWidth) {
            c.Seek(sub.entries + (number - sub.first) * 20);
        } else {
            c.Seek(sub.entries);
            for (qint64 i = 0; i < number - sub.first; ++i) {
                qint64 a = 0, b = 0;
                if (!c.Number(&a) || !c.Number(&b))
                    return Entry::Unknown;
                c.Word();
            }
        }
        if (!c.Number(offset) || !c.Number(generation))
            return Entry::Unknown;
        const QByteArray kind = c.Word();
        return kind == "n" ? Entry::Used : kind == "f" ? Entry::Free : Entry::Unknown;
    }
    return Entry::Absent;
}

// Whether "number generation obj" starts at offset (after white space).
bool ObjectAt(Cursor &c, qint64 offset, qint64 number, qint64 generation)
{
    c.Seek(offset);
    qint64 n = -1, g = -1;
    return c.Number(&n) && c.Number(&g) && n == number && g == generation && c.Word().startsWith("obj");
}

} // namespace

bool TrailerFindsCatalog(QFile &f, qint64 crossReference)
{
    Cursor c(f, crossReference);
    const QByteArray first = c.Word();
    if (first != "xref") {
        // A cross-reference stream (its dictionary names /XRef: the caller found it by that):
        // the dictionary must name the catalog. (Poppler does not rebuild such a file when
        // the object itself is not there.)
        c.Seek(crossReference);
        QByteArray head;
        for (int ch; head.size() < 16384 && (ch = c.Get()) >= 0;) {
            head += static_cast<char>(ch);
            if (head.endsWith("stream") || head.endsWith("endobj"))
                break;
        }
        qint64 number = 0, generation = 0;
        return KeyNumbers(head, "/Root", &number, &generation);
    }
    // Where each table read starts (just past its "xref"): a /Prev that leads back to one of
    // them makes a chain without end, which is read once.
    std::set<qint64> read{c.Pos()};
    Section newest;
    if (!ReadTable(c, &newest))
        return true; // poppler's own reading of an odd table decides
    qint64 number = 0, generation = 0;
    if (!KeyNumbers(newest.trailer, "/Root", &number, &generation))
        return false;
    // Where the catalog's entry is: the newest section that lists it decides. A file that
    // also keeps a cross-reference stream (/XRefStm) may list it there: not followed.
    bool streams = newest.trailer.contains("/XRefStm");
    Section s = std::move(newest);
    for (int sections = 0; sections < 64; ++sections) {
        qint64 offset = 0, entryGeneration = 0;
        switch (Find(c, s, number, &offset, &entryGeneration)) {
        case Entry::Used:
            return entryGeneration == generation && ObjectAt(c, offset, number, generation);
        case Entry::Free:
            return streams;
        case Entry::Unknown:
            return true;
        case Entry::Absent:
            break;
        }
        qint64 previous = 0;
        if (!KeyNumbers(s.trailer, "/Prev", &previous))
            return streams;
        c.Seek(previous);
        if (c.Word() != "xref")
            return true; // an older cross-reference stream: poppler reads it
        if (!read.insert(c.Pos()).second)
            return streams; // every table of the loop was read without finding the catalog
        s = Section{};
        if (!ReadTable(c, &s))
            return true;
        streams = streams || s.trailer.contains("/XRefStm");
    }
    return true;
}

} // namespace tessary::codec
