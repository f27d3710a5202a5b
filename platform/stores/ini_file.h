// Settings files in the classic INI layout, read and written the way the program's users
// have always edited them by hand: "[Section]" headers, "key=value" lines, names matched
// without regard to case, anything else kept as it was.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace tessary {

class EIniFileException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct IniDocument;

// One view of a settings file. Every IniFile opened on the same path shares one in-memory
// document, so several views may be open on one file without one overwriting what another
// wrote. Each change is written through to the file at once (atomically), unless the view
// defers its writes: then the file is written by UpdateFile, by any other view's write, or
// when the view is destroyed.
class IniFile
{
public:
    explicit IniFile(const QString &fileName);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &FileName() const { return fFileName; }

    // Deferred writes still check at once that the file can be written and report it.
    void SetDeferWrites(bool value) { fDeferWrites = value; }
    // Writes pending changes of the document; throws EIniFileException when that fails.
    void UpdateFile();

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal after "0x" or "$"; def when missing or not a 32-bit integer.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // Any non-zero integer is true; def when missing or not an integer.
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    // A full stop as decimal separator in every locale; def when missing or not a finite number.
    double ReadFloat(const QString &section, const QString &key, double def) const;

    // Whether WriteString can keep the value: a line break would end it early.
    static bool CanHoldValue(const QString &value);

    // The writes throw EIniFileException when the file cannot be written or when a name or
    // value would break the file's layout (line breaks, "=" in a key, "]" in a section).
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    void WriteFloat(const QString &section, const QString &key, double value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    // The key names of a section, in file order.
    QStringList ReadSection(const QString &section) const;
    // "key=value" for each key of a section, in file order.
    QStringList ReadSectionValues(const QString &section) const;

    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);

private:
    QString fFileName;
    std::shared_ptr<IniDocument> fDoc;
    bool fDeferWrites = false;
};

} // namespace tessary
