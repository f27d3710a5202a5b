// A PDF is checked before poppler opens it. A file cut short must not pass for a whole one.
// Poppler sizes its table of objects by the largest object number a file names (a trailer's
// or cross-reference stream's /Size, a cross-reference subsection, /Index, or an object
// header it finds while it repairs a damaged file) and fills every entry: a few hundred bytes
// announcing object 20000000 cost 800 MB. The file is read once beforehand, a token at a
// time, and refused when any of those numbers is beyond the objects it could hold.
#include "platform/imaging_codec.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <string>

namespace tessary::codec {

namespace {

// Each object takes several bytes of the file, but numbering may skip: a small file may
// still name numbers up to this.
constexpr std::int64_t kObjectsAnyFileMayName = 65536;

enum class Kind { Integer, Name, Keyword, Other };

// Tokens as the PDF lexer sees them, read in blocks; strings, streams and comments are not
// told apart from other bytes, so numbers inside them count too (on the safe side).
class Tokens
{
public:
    explicit Tokens(QFile &f) : file(f) {}

    bool Next(Kind &kind, std::string &text, std::int64_t &value)
    {
        int c = Get();
        while (c >= 0 && IsSpace(c))
            c = Get();
        if (c < 0)
            return false;
        text.clear();
        value = 0;
        if (c == '%') { // a comment runs to the end of its line
            while (c >= 0 && c != '\n' && c != '\r')
                c = Get();
            kind = Kind::Other;
            return true;
        }
        if (IsDelimiter(c) && c != '/') {
            kind = Kind::Other;
            text.push_back(static_cast<char>(c));
            return true;
        }
        text.push_back(static_cast<char>(c));
        for (c = Get(); c >= 0 && !IsSpace(c) && !IsDelimiter(c); c = Get())
            if (text.size() < 32)
                text.push_back(static_cast<char>(c));
        Unget(c);
        if (text[0] == '/') {
            kind = Kind::Name;
        } else if (std::all_of(text.begin(), text.end(), [](char d) { return d >= '0' && d <= '9'; })) {
            kind = Kind::Integer;
            for (char d : text)
                value = std::min<std::int64_t>(value * 10 + (d - '0'), std::int64_t{1} << 40);
        } else {
            kind = Kind::Keyword;
        }
        return true;
    }

private:
    static bool IsSpace(int c)
    {
        return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
    }
    static bool IsDelimiter(int c)
    {
        return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
               c == '/' || c == '%';
    }
    int Get()
    {
        if (pushed >= 0) {
            const int c = pushed;
            pushed = -1;
            return c;
        }
        if (at == block.size()) {
            block = file.read(1 << 20);
            at = 0;
            if (block.isEmpty())
                return -1;
        }
        return static_cast<unsigned char>(block[at++]);
    }
    void Unget(int c) { pushed = c; }

    QFile &file;
    QByteArray block;
    qsizetype at = 0;
    int pushed = -1;
};

// A complete file ends in its startxref and %%EOF, perhaps with a little trailing junk that
// readers have always allowed. A copy cut short has lost them, and poppler would rebuild its
// objects from what is left and draw the page with the rest missing.
bool EndsAsACompleteFile(QFile &f)
{
    constexpr qint64 kTail = 1024;
    if (!f.seek(std::max<qint64>(0, f.size() - kTail)))
        return false;
    const QByteArray tail = f.read(kTail);
    const qsizetype eof = tail.lastIndexOf("%%EOF");
    const bool ends = eof >= 0 && tail.lastIndexOf("startxref", eof) >= 0;
    return f.seek(0) && ends;
}

} // namespace

L_INT CheckPdfFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ERROR_FILE_READ;
    if (!EndsAsACompleteFile(f))
        return ERROR_FILE_FORMAT;
    const std::int64_t limit = std::max<std::int64_t>(f.size(), kObjectsAnyFileMayName);
    Tokens tokens(f);
    Kind kind = Kind::Other;
    std::string text;
    std::int64_t value = 0;
    // The integers just read, and what the last name or keyword asks of those that follow.
    std::int64_t ints[2] = {-1, -1};
    int held = 0;
    enum class After { Nothing, Size, Index, Xref } after = After::Nothing;
    while (tokens.Next(kind, text, value)) {
        if (kind == Kind::Integer) {
            if (after == After::Size && value > limit)
                return ERROR_FILE_FORMAT;
            if (held == 2 && (after == After::Index || after == After::Xref)) {
                // Two integers followed by a third: the two were a range of object numbers
                // (a cross-reference entry ends in n or f instead).
                if (ints[0] + ints[1] > limit)
                    return ERROR_FILE_FORMAT;
                held = 0;
            }
            if (held == 2) {
                ints[0] = ints[1];
                held = 1;
            }
            ints[held++] = value;
            if (after == After::Size)
                after = After::Nothing;
            continue;
        }
        if (after == After::Index && held == 2 && ints[0] + ints[1] > limit)
            return ERROR_FILE_FORMAT;
        if (kind == Kind::Keyword && text == "obj" && held == 2 && ints[0] > limit)
            return ERROR_FILE_FORMAT;
        const bool entry = after == After::Xref && held == 2 && (text == "n" || text == "f");
        if (after == After::Xref && held == 2 && !entry && ints[0] + ints[1] > limit)
            return ERROR_FILE_FORMAT;
        if (kind == Kind::Name && text == "/Size")
            after = After::Size;
        else if (kind == Kind::Name && text == "/Index")
            after = After::Index;
        else if (kind == Kind::Keyword && text == "xref")
            after = After::Xref;
        else if (!(after == After::Index && text == "[") && !entry)
            after = After::Nothing;
        held = 0;
    }
    return SUCCESS;
}

} // namespace tessary::codec
