// Version texts of a file, and packing of a dotted version text into one number.
//
// The texts come from the version record a program file carries (platform/stores/version_record.h).
// A revision text for files that keep their version elsewhere comes from the owner through
// OnGetRevisionNumber.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace tessary {

class eGetVerException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TKVQGetVersionInfo;
// RevisionNumber is in/out: the handler leaves the revision text of FileName in it.
using TGetRevisionNumberEvent =
    std::function<void(const QString &FileName, QString &RevisionNumber, TKVQGetVersionInfo *Sender)>;

class TKVQGetVersionInfo
{
public:
    // Reads the version texts of FileName. Throws eGetVerException when the file does not
    // exist. A file without version information empties both texts (HasVersionInfo turns
    // false): a text left from the previous file would be reported as this one's.
    void Execute();

    // Packs "a.b.c.d" (or "a, b, c, d") into a * 2^24 + b * 2^16 + c * 2^8 + d, in 32-bit
    // arithmetic; a part that is not a number, or is missing, counts as 0.
    static uint32_t StringToVersion(const QString &theVersion);

    const QString &FileVerNum() const { return fFileVerNum; }
    const QString &ProdVerNum() const { return fProdVerNum; }
    // Whether the last Execute found version information.
    bool HasVersionInfo() const { return fHasVersionInfo; }
    QString RevisionNumber();
    void SetRevisionNumber(const QString &Value) { fRevisionNumber = Value; }
    const QString &FileName() const { return fFileName; }
    void SetFileName(const QString &Value) { fFileName = Value; }

    TGetRevisionNumberEvent OnGetRevisionNumber;

private:
    QString fFileVerNum;
    QString fProdVerNum;
    QString fRevisionNumber;
    QString fFileName;
    bool fHasVersionInfo = false;
};

} // namespace tessary
