// What the fuzz targets share: a Qt application without a screen, inputs as files, and a
// failed check that libFuzzer reports as a crash with the input that caused it.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace tessary::fuzz {

// Once per process, from LLVMFuzzerInitialize: offscreen Qt, quiet Qt messages.
void Start(int *argc, char ***argv);

inline QByteArray Bytes(const std::uint8_t *Data, std::size_t Size)
{
    return QByteArray(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size));
}

// A folder of this process that lives until it ends.
QString Folder();
// Writes Bytes to Name in Folder() and returns its path.
QString WriteInput(const QString &Name, const QByteArray &Bytes);

// Aborts with What when Condition is false: a broken round trip is a finding.
void Check(bool Condition, const char *What);

} // namespace tessary::fuzz
