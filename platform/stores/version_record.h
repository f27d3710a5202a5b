// The version record that stands in for a version resource.
//
// Every program built here carries one record in its own file: a marker, the file version
// and the product version. A reader scanning a file for the marker thus gets the versions
// of our own programs; a file without a record (any file that is not ours) honestly has
// no version information.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessary {

struct TVersionRecord {
    QString FileVersion;
    QString ProductVersion;
};

// The record compiled into this program.
TVersionRecord ThisProgramVersionRecord();

// The bytes of a record as it stands in a program file; tests embed it in fixture files.
QByteArray EncodeVersionRecord(const TVersionRecord &Record);

// The first valid record in the file; none when the file has none or cannot be read.
std::optional<TVersionRecord> ReadVersionRecord(const QString &FileName);

} // namespace tessary
