// A PDF is checked before poppler opens it. A file cut short must not pass for a whole one.
// Poppler sizes its table of objects by the largest object number a file names (a trailer's
// or cross-reference stream's /Size, a cross-reference subsection, /Index, or an object
// header it finds while it repairs a damaged file) and fills every entry: a few hundred bytes
// announcing object 20000000 cost 800 MB. The file is read once beforehand, a token at a
// time, and refused when any of those numbers is beyond the objects it could hold. Where
// the startxref at its end does not lead to a cross-reference section, or its trailer names
// no catalog that is there, poppler would rebuild the table by reading the whole file
// (seconds for every hundred megabytes): refused too.
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessary::codec {

namespace {

// Each object takes several bytes of the file, but numbering may skip: a small file may
// still name numbers up to this.
constexpr std::int64_t kObjectsAnyFileMayName = 65536;
constexpr std::int64_t kNumberCap = std::int64_t{1} << 40;

enum class Kind { Number, Name, Keyword, Comment, LineEnd, Other };

// Tokens as poppler's lexer reads them, from blocks of the file: a number is an optional
// sign and digits (a fraction after a point is dropped) and ends at the first other
// character. Strings are not told apart from other bytes, so numbers inside them count too
// (on the safe side), and so does stream data wherever it holds a word the checks look for.
// A comment is reported where it starts and where its line ends, so that the reader can both
// skip it and look into it.
class Tokens
{
public:
    explicit Tokens(QFile &f) : file(f) {}

    // The offset in the file of the token Next returned last.
    qint64 Start() const { return start; }

    // Inside a stream's data (after its "stream" keyword, or past a word found in it) with
    // nothing pending: the data is passed over up to its endstream, which Next returns next,
    // as long as it holds none of the words the checks look for (an object header's "obj",
    // "xref", "/Size", "/Index", "/Filter", "stream"). Reading such data token by token
    // would change nothing, and compressed data is most of a large file. Where one of those
    // words is found, reading goes on token by token from a line's length before it, and
    // passing over resumes after it.
    bool InStreamData(Kind kind, const std::string &text) const
    {
        return (kind == Kind::Keyword && text == "stream") || (resume >= 0 && position >= resume);
    }
    void EndOfStreamData() { resume = -1; }
    void SkipStreamData()
    {
        const qint64 from = position;
        inComment = false;
        // The last 8 bytes of what is at hand are looked at once more is read, so that a word
        // across the border is seen whole.
        while (Refill(9) || at < block.size()) {
            const auto *p = reinterpret_cast<const unsigned char *>(block.constData());
            const qsizetype end = block.size() - 8;
            int word = -1;
            qsizetype i = NextStart(p, at, end);
            for (; i < end; i = NextStart(p, i + 1, end))
                if ((word = WordAt(i)) >= 0)
                    break;
            MoveTo(std::max(at, std::min(i, end)));
            if (word == 1) { // at the endstream
                resume = -1;
                return;
            }
            if (word == 0) {
                resume = position + 1;
                MoveTo(at -
                       std::min<qsizetype>({at, kBehind - 192, static_cast<qsizetype>(position - from)}));
                return;
            }
            if (!Refill(9)) // the last few bytes of the file are read token by token
                return;
        }
    }

    bool Next(Kind &kind, std::string &text, std::int64_t &value)
    {
        int c = Get();
        while (c >= 0 && PdfWhite(c)) {
            if (inComment && (c == '\n' || c == '\r')) {
                inComment = false;
                kind = Kind::LineEnd;
                return true;
            }
            c = Get();
        }
        if (c < 0)
            return false;
        start = position - 1;
        text.clear();
        value = 0;
        if (c == '%') {
            inComment = true;
            kind = Kind::Comment;
            return true;
        }
        if (c == '+' || c == '-' || c == '.' || PdfDigit(c)) {
            ReadNumber(c, value);
            kind = Kind::Number;
            return true;
        }
        if (PdfDelimiter(c) && c != '/') {
            kind = Kind::Other;
            text.push_back(static_cast<char>(c));
            return true;
        }
        text.push_back(static_cast<char>(c));
        for (c = Get(); c >= 0 && !PdfWhite(c) && !PdfDelimiter(c); c = Get())
            if (text.size() < 32)
                text.push_back(static_cast<char>(c));
        Unget(c);
        kind = text[0] == '/' ? Kind::Name : Kind::Keyword;
        return true;
    }

private:
    // The number's sign is read but not kept: a negative count is no allocation.
    void ReadNumber(int c, std::int64_t &value)
    {
        bool fraction = c == '.';
        if (PdfDigit(c))
            value = c - '0';
        for (c = Get(); c >= 0; c = Get()) {
            if (PdfDigit(c)) {
                if (!fraction)
                    value = std::min(value * 10 + (c - '0'), kNumberCap);
            } else if (c == '.' && !fraction) {
                fraction = true;
            } else if (!(c == '-' && fraction)) { // a minus inside a fraction is skipped
                break;
            }
        }
        Unget(c);
    }
    int Get()
    {
        if (at == block.size() && !Refill(1))
            return -1;
        ++position;
        return static_cast<unsigned char>(block[at++]);
    }
    void Unget(int c)
    {
        if (c >= 0) {
            --at;
            --position;
        }
    }
    // Makes at least `ahead` bytes from the read position available, keeping up to kBehind
    // bytes before it; false when the file ends first.
    bool Refill(qsizetype ahead)
    {
        if (block.size() - at >= ahead)
            return true;
        const qsizetype keep = std::max<qsizetype>(0, at - kBehind);
        block = block.mid(keep) + file.read(1 << 20);
        at -= keep;
        return block.size() - at >= ahead;
    }
    void MoveTo(qsizetype index)
    {
        position += index - at;
        at = index;
    }
    // Whether what starts at block[i] is one of the words that skipped data must not hold
    // (0), the endstream that ends it (1), or neither (-1). At least 9 bytes follow i.
    int WordAt(qsizetype i) const
    {
        const char *p = block.constData() + i;
        const auto is = [p](const char *word, std::size_t n) { return std::memcmp(p, word, n) == 0; };
        switch (p[0]) {
        case 'e':
            return is("endstream", 9) ? 1 : -1;
        case 'o':
            return is("obj", 3) ? 0 : -1;
        case 'x':
            return is("xref", 4) ? 0 : -1;
        case 's':
            return is("stream", 6) ? 0 : -1;
        case '/':
            return is("/Size", 5) || is("/Index", 6) || is("/Filter", 7) ? 0 : -1;
        default:
            return -1;
        }
    }
    static bool Starts(unsigned char c) { return c == 'e' || c == 'o' || c == 'x' || c == 's' || c == '/'; }
    // The first i in [from, end) where a word may start (end when none): sixteen bytes at a
    // time where the processor compares that many at once.
    static qsizetype NextStart(const unsigned char *p, qsizetype from, qsizetype end)
    {
        qsizetype i = from;
#if defined(__SSE2__)
        const __m128i e = _mm_set1_epi8('e'), o = _mm_set1_epi8('o'), x = _mm_set1_epi8('x'),
                      s = _mm_set1_epi8('s'), slash = _mm_set1_epi8('/');
        for (; i + 16 <= end; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, e), _mm_cmpeq_epi8(v, o)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, x), _mm_cmpeq_epi8(v, s))),
                             _mm_cmpeq_epi8(v, slash));
            if (const int mask = _mm_movemask_epi8(hit))
                return i + std::countr_zero(static_cast<unsigned>(mask));
        }
#endif
        while (i < end && !Starts(p[i]))
            ++i;
        return i;
    }

    // Bytes kept before the read position, so that a stop inside skipped data can step back
    // to the start of an object header poppler would find there.
    static constexpr qsizetype kBehind = 512;

    QFile &file;
    QByteArray block;
    qsizetype at = 0;
    qint64 position = 0;
    qint64 resume = -1;
    qint64 start = 0;
    bool inComment = false;
};

// One reading of the tokens: the integers just read, and what the last name or keyword asks
// of those that follow. Check returns false when a token names too many objects.
struct Reading {
    enum class After { Nothing, Size, Index, Xref } after = After::Nothing;
    std::int64_t ints[2] = {-1, -1};
    int held = 0;
    bool inComment = false; // skipping a comment to its line's end

    bool operator==(const Reading &o) const
    {
        return after == o.after && held == o.held && inComment == o.inComment &&
               (held < 1 || ints[0] == o.ints[0]) && (held < 2 || ints[1] == o.ints[1]);
    }

    bool Check(Kind kind, const std::string &text, std::int64_t value, std::int64_t limit)
    {
        if (kind == Kind::Number) {
            if (after == After::Size && value > limit)
                return false;
            if (held == 2 && (after == After::Index || after == After::Xref)) {
                // Two integers followed by a third: the two were a range of object numbers
                // (a cross-reference entry ends in n or f instead).
                if (ints[0] + ints[1] > limit)
                    return false;
                held = 0;
            }
            if (held == 2) {
                ints[0] = ints[1];
                held = 1;
            }
            ints[held++] = value;
            if (after == After::Size)
                after = After::Nothing;
            return true;
        }
        if (after == After::Index && held == 2 && ints[0] + ints[1] > limit)
            return false;
        if (kind == Kind::Keyword && text == "obj" && held == 2 && ints[0] > limit)
            return false;
        const bool entry = after == After::Xref && held == 2 && (text == "n" || text == "f");
        if (after == After::Xref && held == 2 && !entry && ints[0] + ints[1] > limit)
            return false;
        if (kind == Kind::Name && text == "/Size")
            after = After::Size;
        else if (kind == Kind::Name && text == "/Index")
            after = After::Index;
        else if (kind == Kind::Keyword && text == "xref")
            after = After::Xref;
        else if (!(after == After::Index && text == "[") && !entry)
            after = After::Nothing;
        held = 0;
        return true;
    }
};

// Whether a '%' starts a comment depends on whether it lies in a string or a stream, which
// the tokens do not tell. So each reading that meets one goes on both ways: once skipping to
// the line's end (a comment between /Size and its number, or inside a cross-reference
// table, leaves what is pending as it was) and once reading on. Readings that came to the
// same state are kept once; one with nothing pending needs no skipping twin.
class Readings
{
public:
    explicit Readings(std::int64_t objectLimit) : limit(objectLimit), all(1) {}

    bool Take(Kind kind, const std::string &text, std::int64_t value)
    {
        if (kind == Kind::Comment) {
            const std::size_t n = all.size();
            for (std::size_t i = 0; i < n; ++i)
                if (!all[i].inComment && all[i].after != Reading::After::Nothing) {
                    Reading skipping = all[i];
                    skipping.inComment = true;
                    all.push_back(skipping);
                }
        } else if (kind == Kind::LineEnd) {
            for (Reading &r : all)
                r.inComment = false;
        } else {
            for (Reading &r : all)
                if (!r.inComment && !r.Check(kind, text, value, limit))
                    return false;
        }
        Merge();
        // Readings part only at comments inside pending cross-reference data; a file that
        // keeps this many apart is made to hide something.
        return all.size() <= 16;
    }

    // Nothing pending in any reading: what follows can change no reading's outcome unless it
    // holds a name or keyword that starts something.
    bool Quiet() const
    {
        return std::all_of(all.begin(), all.end(),
                           [](const Reading &r) { return r.after == Reading::After::Nothing; });
    }

private:
    void Merge()
    {
        for (std::size_t i = 1; i < all.size();)
            if (std::find(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(i), all[i]) !=
                all.begin() + static_cast<std::ptrdiff_t>(i))
                all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
    }

    const std::int64_t limit;
    std::vector<Reading> all;
};

// Streams whose data is a JPEG file as it stands (DCTDecode is their first filter): where
// each one's data begins and where its endstream keyword is.
class JpegStreams
{
public:
    void Take(Kind kind, const std::string &text, qint64 start, qint64 end)
    {
        if (kind == Kind::Comment || kind == Kind::LineEnd)
            return;
        if (kind == Kind::Name && text == "/Filter") {
            filter = Filter::Named;
            return;
        }
        if (filter == Filter::Named && kind == Kind::Other && text == "[") {
            filter = Filter::FirstOfArray;
            return;
        }
        if (filter != Filter::None) {
            jpeg = jpeg || (kind == Kind::Name && (text == "/DCTDecode" || text == "/DCT"));
            filter = Filter::None;
            return;
        }
        if (kind != Kind::Keyword)
            return;
        if (text == "stream" && jpeg)
            dataStart = end;
        else if (text == "endstream" && dataStart >= 0)
            found.emplace_back(dataStart, start);
        if (text == "stream" || text == "endstream" || text == "obj" || text == "endobj") {
            jpeg = text == "stream" && jpeg;
            if (text != "stream")
                dataStart = -1;
        }
    }
    const std::vector<std::pair<qint64, qint64>> &Found() const { return found; }

private:
    enum class Filter { None, Named, FirstOfArray } filter = Filter::None;
    bool jpeg = false;
    qint64 dataStart = -1;
    std::vector<std::pair<qint64, qint64>> found;
};

// A JPEG's data ends in its end-of-image marker; what was cut short has lost it. Writers
// leave a line end after it, some pad the data with zeros: what is white is read back over.
bool EndsAsAWholeJpeg(QFile &f, qint64 dataStart, qint64 endstream)
{
    constexpr qint64 kPiece = 4096;
    for (qint64 end = endstream; end > dataStart;) {
        const qint64 from = std::max(dataStart, end - kPiece);
        if (!f.seek(from))
            return false;
        const QByteArray piece = f.read(end - from);
        qsizetype n = piece.size();
        while (n > 0 && PdfWhite(piece[n - 1]))
            --n;
        if (n > 0) { // the last byte that is not white, and the one before it
            char before = n >= 2 ? piece[n - 2] : '\0';
            if (n == 1 && from > dataStart && f.seek(from - 1)) {
                const QByteArray previous = f.read(1);
                before = previous.isEmpty() ? '\0' : previous[0];
            }
            return before == '\xFF' && piece[n - 1] == '\xD9';
        }
        end = from;
    }
    return false;
}

// The end of a complete file: its startxref and %%EOF, perhaps with a little trailing junk
// that readers have always allowed. A copy cut short has lost them, and poppler would
// rebuild its objects from what is left and draw the page with the rest missing. Gives the
// offset the startxref names (-1 when none is readable).
bool EndsAsACompleteFile(QFile &f, qint64 *startxref)
{
    constexpr qint64 kTail = 1024;
    *startxref = -1;
    if (!f.seek(std::max<qint64>(0, f.size() - kTail)))
        return false;
    const QByteArray tail = f.read(kTail);
    const qsizetype eof = tail.lastIndexOf("%%EOF");
    const qsizetype at = eof >= 0 ? tail.lastIndexOf("startxref", eof) : -1;
    if (at < 0)
        return false;
    qsizetype p = at + 9;
    while (p < eof && PdfWhite(tail[p]))
        ++p;
    qint64 offset = 0;
    const qsizetype digits = p;
    for (; p < eof && PdfDigit(tail[p]) && offset < kNumberCap; ++p)
        offset = offset * 10 + (tail[p] - '0');
    if (p > digits)
        *startxref = offset;
    return true;
}

// Whether the startxref offset leads to a cross-reference table ("xref") or stream (an
// object whose dictionary says /XRef). Writers that counted a line end wrongly point a few
// bytes off: the keyword or object header is looked for in a small window around it.
bool LeadsToCrossReference(QFile &f, qint64 offset, qint64 *found)
{
    constexpr qint64 kSlip = 64, kDictionary = 1024;
    if (offset < 0 || offset >= f.size())
        return false;
    const qint64 from = std::max<qint64>(0, offset - kSlip);
    if (!f.seek(from))
        return false;
    const QByteArray near = f.read(offset + kSlip + kDictionary - from);
    const qsizetype window = std::min<qsizetype>(near.size(), offset + kSlip - from + 1);
    const auto startsToken = [&](qsizetype i) { return i == 0 || PdfWhite(near[i - 1]); };
    for (qsizetype i = near.indexOf("xref"); i >= 0 && i < window; i = near.indexOf("xref", i + 1))
        if (startsToken(i) && (i + 4 == near.size() || PdfWhite(near[i + 4]))) {
            *found = from + i;
            return true;
        }
    // An object header "N G obj" starting in the window whose dictionary names /XRef (the
    // window may hold the end of the object before it too).
    for (qsizetype i = near.indexOf("obj"); i >= 0; i = near.indexOf("obj", i + 1)) {
        qsizetype s = i;
        for (int part = 0; part < 2; ++part) { // back over " G" and " N"
            while (s > 0 && PdfWhite(near[s - 1]))
                --s;
            while (s > 0 && PdfDigit(near[s - 1]))
                --s;
        }
        if (s >= window)
            break;
        if (!startsToken(s) || !PdfDigit(near[s]))
            continue;
        const qsizetype end = near.indexOf("endobj", i);
        const QByteArray head = near.mid(i, end < 0 ? -1 : end - i);
        const qsizetype data = head.indexOf("stream");
        if (head.left(data < 0 ? head.size() : data).contains("/XRef")) {
            *found = from + s;
            return true;
        }
    }
    return false;
}

} // namespace

L_INT CheckPdfFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ERROR_FILE_READ;
    qint64 startxref = -1, crossReference = -1;
    if (!EndsAsACompleteFile(f, &startxref) || !LeadsToCrossReference(f, startxref, &crossReference) ||
        !TrailerFindsCatalog(f, crossReference) || !LinearizedTableReadable(f) || !f.seek(0))
        return ERROR_FILE_FORMAT;
    Readings readings(std::max<std::int64_t>(f.size(), kObjectsAnyFileMayName));
    JpegStreams jpegs;
    Tokens tokens(f);
    Kind kind = Kind::Other;
    std::string text;
    std::int64_t value = 0;
    while (tokens.Next(kind, text, value)) {
        if (!readings.Take(kind, text, value))
            return ERROR_FILE_FORMAT;
        jpegs.Take(kind, text, tokens.Start(), tokens.Start() + static_cast<qint64>(text.size()));
        if (kind == Kind::Keyword && text == "endstream")
            tokens.EndOfStreamData();
        else if (tokens.InStreamData(kind, text) && readings.Quiet())
            tokens.SkipStreamData();
    }
    for (const auto &[data, end] : jpegs.Found())
        if (!EndsAsAWholeJpeg(f, data, end))
            return ERROR_FILE_FORMAT;
    return SUCCESS;
}

} // namespace tessary::codec
