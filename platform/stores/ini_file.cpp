/*
 * Reads and writes INI files as a list of lines, each keeping its raw bytes, so untouched lines,
 * comments and spacing are written back as they were read. All IniFile objects naming the same
 * file share one IniDocument through a registry of weak pointers, and its mutex guards the lines.
 * Reads find the first section and the first key that match case-insensitively. Every change edits
 * the lines and then goes through Commit: the whole file is rewritten at once, or, when writes are
 * deferred, the document is marked dirty until UpdateFile or the destructor stores it. A change
 * that cannot be stored is undone and thrown as EIniFileException.
 */
#include "platform/stores/ini_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace tessary {

namespace {

enum class LineKind { Other, Section, Key };

struct IniLine {
    QByteArray raw; // written back unchanged unless the line itself is changed
    LineKind kind = LineKind::Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed
};

// For example, " [Main] x" is the section "Main", "[abc" and "=v" are Other, " a = b=c " is the
// key "a" with the value "b=c", and "; a=b" is a comment.
IniLine ParseLine(const QByteArray &raw)
{
    IniLine line;
    line.raw = raw;
    const QString text = QString::fromUtf8(raw).trimmed();
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = text.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (text.startsWith(u';') || text.startsWith(u'#'))
        return line;
    const qsizetype eq = text.indexOf(u'=');
    if (eq <= 0)
        return line;
    const QString key = text.left(eq).trimmed();
    if (key.isEmpty())
        return line;
    line.kind = LineKind::Key;
    line.name = key;
    line.value = text.mid(eq + 1).trimmed();
    return line;
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Duplicates are possible: header and key lookups return the first match, and lines before the
// first header belong to no section.
struct IniDocument {
    QString path;
    std::mutex mutex;
    std::vector<IniLine> lines;
    QByteArray lineEnd = "\n";
    bool bom = false;
    bool readable = true; // an existing file we could not read is never overwritten
    bool dirty = false;   // changes not yet in the file

    // A missing file loads as empty and stays writable; a file that exists but cannot be opened
    // sets readable to false.
    void Load()
    {
        QFile file(path);
        if (!file.exists())
            return;
        if (!file.open(QIODevice::ReadOnly)) {
            readable = false;
            return;
        }
        QByteArray data = file.readAll();
        // The byte-order mark is removed here and written back by Store.
        if (data.startsWith("\xEF\xBB\xBF")) {
            bom = true;
            data.remove(0, 3);
        }
        // The first break decides the line ending written for every line: CR LF gives "\r\n", a
        // lone CR gives "\r", and otherwise "\n" stays.
        const qsizetype firstEnd = data.indexOf('\n');
        const qsizetype firstCr = data.indexOf('\r');
        if (firstCr >= 0 && (firstEnd < 0 || firstCr < firstEnd))
            lineEnd = (firstCr + 1 < data.size() && data[firstCr + 1] == '\n') ? "\r\n" : "\r";
        qsizetype start = 0;
        // Lines split at CR, LF or CR LF, so "a\r\nb" gives "a" and "b"; a trailing break adds no
        // empty line, but "a\n\nb" keeps its blank line.
        while (start < data.size()) {
            qsizetype end = start;
            while (end < data.size() && data[end] != '\n' && data[end] != '\r')
                ++end;
            lines.push_back(ParseLine(data.mid(start, end - start)));
            if (end < data.size() && data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n')
                ++end;
            start = end + 1;
        }
    }

    // A file marked read-only stays as it is, whoever runs the program.
    bool MarkedReadOnly() const
    {
        const QFileInfo info(path);
        const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        // A missing file is never counted as marked read-only.
        return info.exists() && !(info.permissions() & anyWrite);
    }

    [[noreturn]] void RefuseWrite() const
    {
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(path).toStdString());
    }

    // The folder must already exist; it is never created here.
    bool CanWrite() const { return readable && !MarkedReadOnly() && QFileInfo(path).absoluteDir().exists(); }

    // Keeps a change made to lines (whose state before it is given): written at once, or
    // left for UpdateFile. A change that cannot be written is undone and reported now.
    void Commit(std::vector<IniLine> &before, bool deferred)
    {
        if (!CanWrite()) {
            lines = std::move(before);
            RefuseWrite();
        }
        // When writes are deferred the change stays in memory and is written later.
        if (deferred) {
            dirty = true;
            return;
        }
        try {
            // If the store fails, the lines are put back as they were and the exception is passed
            // on.
            Store();
        } catch (...) {
            lines = std::move(before);
            throw;
        }
    }

    void Store()
    {
        if (!CanWrite())
            RefuseWrite();
        QByteArray data;
        if (bom)
            data += "\xEF\xBB\xBF";
        for (const IniLine &line : lines)
            data += line.raw + lineEnd;
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves the old file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            RefuseWrite();
        // dirty is cleared only after a successful commit.
        dirty = false;
    }

    // Index of the first header of the section, or -1.
    qsizetype FindSection(const QString &section) const
    {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == LineKind::Section && SameName(lines[i].name, section))
                return static_cast<qsizetype>(i);
        return -1;
    }

    // One past the last line of the section whose header is at index header.
    qsizetype SectionEnd(qsizetype header) const
    {
        qsizetype i = header + 1;
        while (i < static_cast<qsizetype>(lines.size()) && lines[i].kind != LineKind::Section)
            ++i;
        return i;
    }

    const IniLine *FindKey(const QString &section, const QString &key) const
    {
        const qsizetype header = FindSection(section);
        if (header < 0)
            return nullptr;
        for (qsizetype i = header + 1, end = SectionEnd(header); i < end; ++i)
            if (lines[i].kind == LineKind::Key && SameName(lines[i].name, key))
                return &lines[i];
        return nullptr;
    }
};

namespace {

std::mutex gDocumentsMutex;
// Entries are weak, so a document is freed when its last IniFile goes.
std::map<QString, std::weak_ptr<IniDocument>> gDocuments;

std::shared_ptr<IniDocument> ShareDocument(const QString &fileName)
{
    // One document per file, however the path is spelled (links included).
    const QFileInfo info(fileName);
    // The canonical path is empty for a file that does not exist yet; the canonical folder plus
    // the file name is tried next, then the cleaned absolute path.
    const QString canonical = info.canonicalFilePath();
    const QString folder = info.absoluteDir().canonicalPath();
    const QString path = !canonical.isEmpty() ? canonical
                         : !folder.isEmpty()  ? folder + u'/' + info.fileName()
                                              : QDir::cleanPath(info.absoluteFilePath());
    std::lock_guard lock(gDocumentsMutex);
    for (auto it = gDocuments.begin(); it != gDocuments.end();)
        it = it->second.expired() ? gDocuments.erase(it) : std::next(it);
    // operator[] inserts an empty entry when the path is new; its lock fails and the entry is
    // filled below.
    if (auto doc = gDocuments[path].lock())
        return doc;
    auto doc = std::make_shared<IniDocument>();
    doc->path = path;
    // The load runs under the registry lock, so a second opener of the same file waits and shares
    // the loaded document.
    doc->Load();
    gDocuments[path] = doc;
    return doc;
}

[[noreturn]] void RefuseName(const QString &what, const QString &name, const QString &file)
{
    throw EIniFileException(
        QStringLiteral("%1 \"%2\" cannot be stored in %3").arg(what, name, file).toStdString());
}

bool HasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

void CheckSection(const QString &section, const QString &file)
{
    const QString s = section.trimmed();
    // A ']' would end the header early: "a]b" would be written as "[a]b]" and read back as "a".
    if (s.isEmpty() || s.contains(u']') || HasLineBreak(section))
        RefuseName(QStringLiteral("Section"), section, file);
}

void CheckKey(const QString &key, const QString &file)
{
    const QString k = key.trimmed();
    // A byte-order mark is dropped where a file starts, so a key written first would lose it.
    if (k.isEmpty() || k.contains(u'=') || k.startsWith(u'[') || k.startsWith(u';') || k.startsWith(u'#') ||
        k.startsWith(QChar(0xFEFF)) || HasLineBreak(key))
        RefuseName(QStringLiteral("Key"), key, file);
}

std::optional<int> ParseInteger(const QString &text)
{
    bool ok = false;
    // "0x1F" gives 31 and "$FF" gives 255; "0xFFFFFFFF" wraps to -1 through the 32-bit cast. "0x"
    // alone falls through to decimal and fails, as do values wider than 32 bits.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        const qulonglong v = text.mid(2).toULongLong(&ok, 16);
        if (ok && v <= 0xFFFFFFFFull)
            return static_cast<int>(static_cast<quint32>(v));
        return std::nullopt;
    }
    if (text.size() > 1 && text[0] == u'$') {
        const qulonglong v = text.mid(1).toULongLong(&ok, 16);
        if (ok && v <= 0xFFFFFFFFull)
            return static_cast<int>(static_cast<quint32>(v));
        return std::nullopt;
    }
    const int v = text.toInt(&ok, 10);
    if (ok)
        return v;
    return std::nullopt;
}

} // namespace

IniFile::IniFile(const QString &fileName) : fFileName(fileName), fDoc(ShareDocument(fileName)) {}

IniFile::~IniFile()
{
    // Only deferred writes are flushed here; a failure is logged, not thrown.
    if (!fDeferWrites)
        return;
    try {
        UpdateFile();
    } catch (const EIniFileException &e) {
        qWarning("%s", e.what());
    }
}

void IniFile::UpdateFile()
{
    // dirty belongs to the shared document, so this also stores deferred changes made through
    // other IniFile objects on the same file.
    std::lock_guard lock(fDoc->mutex);
    if (fDoc->dirty)
        fDoc->Store();
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    std::lock_guard lock(fDoc->mutex);
    const IniLine *line = fDoc->FindKey(section.trimmed(), key.trimmed());
    return line ? line->value : def;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    if (!ValueExists(section, key))
        return def;
    // A missing key and a value that is not an integer ("true", "12abc") both give def.
    return ParseInteger(ReadString(section, key, QString())).value_or(def);
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    // Any nonzero integer is true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    const QString text = ReadString(section, key, QString());
    bool ok = false;
    // The C locale means "1.5" parses and "1,5" does not; infinities and NaN give def.
    const double v = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(v) ? v : def;
}

bool IniFile::CanHoldValue(const QString &value)
{
    return !HasLineBreak(value);
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    CheckSection(section, fFileName);
    CheckKey(key, fFileName);
    if (!CanHoldValue(value))
        RefuseName(QStringLiteral("A value with a line break for key"), key, fFileName);
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    // The value is trimmed, as ParseLine trims it on reading, so leading and trailing spaces are
    // never kept.
    const QString v = value.trimmed();
    std::lock_guard lock(fDoc->mutex);
    auto &lines = fDoc->lines;
    std::vector<IniLine> before = lines;
    qsizetype header = fDoc->FindSection(s);
    if (header < 0) {
        // A new section goes at the end, after a blank line unless the last line is already blank.
        if (!lines.empty() && !QString::fromUtf8(lines.back().raw).trimmed().isEmpty())
            lines.push_back(ParseLine(QByteArray()));
        lines.push_back(ParseLine(QStringLiteral("[%1]").arg(s).toUtf8()));
        header = static_cast<qsizetype>(lines.size()) - 1;
    }
    const qsizetype end = fDoc->SectionEnd(header);
    qsizetype insertAt = header + 1;
    bool replaced = false;
    // insertAt follows the last key, so a new key comes after the existing keys and before any
    // trailing blank or comment lines.
    for (qsizetype i = header + 1; i < end; ++i) {
        if (lines[i].kind != LineKind::Key)
            continue;
        // Only the first of duplicate keys is replaced.
        if (SameName(lines[i].name, k)) {
            // Keep the key as the file spells it.
            lines[i] = ParseLine((lines[i].name + u'=' + v).toUtf8());
            replaced = true;
            break;
        }
        insertAt = i + 1;
    }
    if (!replaced)
        lines.insert(lines.begin() + insertAt, ParseLine((k + u'=' + v).toUtf8()));
    fDoc->Commit(before, fDeferWrites);
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    // The shortest form that reads back as the same double: 0.1 is written "0.1".
    WriteString(section, key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

bool IniFile::SectionExists(const QString &section) const
{
    std::lock_guard lock(fDoc->mutex);
    return fDoc->FindSection(section.trimmed()) >= 0;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    std::lock_guard lock(fDoc->mutex);
    return fDoc->FindKey(section.trimmed(), key.trimmed()) != nullptr;
}

QStringList IniFile::ReadSections() const
{
    std::lock_guard lock(fDoc->mutex);
    QStringList result;
    for (const IniLine &line : fDoc->lines)
        if (line.kind == LineKind::Section && !result.contains(line.name, Qt::CaseInsensitive))
            result << line.name;
    return result;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList result;
    for (const QString &pair : ReadSectionValues(section))
        result << pair.left(pair.indexOf(u'='));
    return result;
}

QStringList IniFile::ReadSectionValues(const QString &section) const
{
    std::lock_guard lock(fDoc->mutex);
    QStringList result;
    const qsizetype header = fDoc->FindSection(section.trimmed());
    if (header < 0)
        return result;
    QStringList seen;
    for (qsizetype i = header + 1, end = fDoc->SectionEnd(header); i < end; ++i) {
        const IniLine &line = fDoc->lines[i];
        // Reads find the first of duplicate keys, so the list shows that one only.
        if (line.kind != LineKind::Key || seen.contains(line.name, Qt::CaseInsensitive))
            continue;
        seen << line.name;
        result << line.name + u'=' + line.value;
    }
    return result;
}

void IniFile::EraseSection(const QString &section)
{
    std::lock_guard lock(fDoc->mutex);
    auto &lines = fDoc->lines;
    std::vector<IniLine> before = lines;
    qsizetype header;
    // Every header of that name is removed, each with its lines, so duplicate sections go too.
    while ((header = fDoc->FindSection(section.trimmed())) >= 0)
        lines.erase(lines.begin() + header, lines.begin() + fDoc->SectionEnd(header));
    // When nothing was removed, nothing is written, so a read-only file raises no error.
    if (lines.size() == before.size())
        return;
    fDoc->Commit(before, fDeferWrites);
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    std::lock_guard lock(fDoc->mutex);
    auto &lines = fDoc->lines;
    const qsizetype header = fDoc->FindSection(section.trimmed());
    if (header < 0)
        return;
    std::vector<IniLine> before = lines;
    // The loop runs backwards so an erase never shifts a line not yet visited; every duplicate of
    // the key in the first matching section is removed.
    for (qsizetype i = fDoc->SectionEnd(header) - 1; i > header; --i)
        if (lines[i].kind == LineKind::Key && SameName(lines[i].name, key.trimmed()))
            lines.erase(lines.begin() + i);
    // When no key was removed, nothing is written.
    if (lines.size() == before.size())
        return;
    fDoc->Commit(before, fDeferWrites);
}

} // namespace tessary
