// What the fuzz targets share: a Qt application without a screen, inputs as files, and a
// failed check that libFuzzer reports as a crash with the input that caused it.
#pragma once

#include "components/services/kvq_saver.h"
#include "platform/cad/cad_drawing.h"
#include "platform/imaging/imaging_codec.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tessary::fuzz {

// Once per process, after the offscreen Qt application is made: what a target needs
// beyond it. The support's LLVMFuzzerInitialize calls it; a target may leave it out.
void SetUp();

inline QByteArray Bytes(const std::uint8_t *Data, std::size_t Size)
{
    return QByteArray(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size));
}

// A folder of this process that lives until it ends.
QString Folder();
// Writes Bytes to Name in Folder() and returns its path.
QString WriteInput(const QString &Name, const QByteArray &Bytes);

// Runs Body inside a restore (or a save) of an INI settings saver on Path, starting in
// Section, as the program's settings code runs.
void RestoreIni(const QString &Path, const QString &Section, const std::function<void(TKVQSaver &)> &Body);
void SaveIni(const QString &Path, const QString &Section, const std::function<void(TKVQSaver &)> &Body);

// Aborts with What when Condition is false: a broken round trip is a finding.
void Check(bool Condition, const char *What);

// A page read by a codec's information and load calls: a page that loads has the size its
// information gave.
template <class Info, class Load> void CheckCodecPage(const QString &Path, Info &&ReadInfo, Load &&ReadPage)
{
    codec::PageInfo info, loadedInfo;
    const L_INT infoRc = ReadInfo(Path, &info);
    BITMAPHANDLE bitmap{};
    if (ReadPage(Path, &bitmap, &loadedInfo) != SUCCESS)
        return;
    Check(infoRc == SUCCESS && bitmap.Width == info.width && bitmap.Height == info.height,
          "a loaded page differs from its information");
    L_FreeBitmap(&bitmap);
}

// A drawing read from a CAD file: every layout that has paths has finite extents.
void CheckCadDrawing(const TCadReadResult &Result);

} // namespace tessary::fuzz
