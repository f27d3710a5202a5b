// The INI reader, and its writer on what it read: every value that can be stored, written
// to a new file under its section and key, reads back as it was.
#include "fuzz_support.h"
#include "platform/stores/ini_file.h"

#include <QFile>

#include <tuple>
#include <vector>

using namespace tessary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString input = fuzz::WriteInput(QStringLiteral("input.ini"), fuzz::Bytes(Data, Size));
    const QString output = fuzz::Folder() + QStringLiteral("/output.ini");
    QFile::remove(output);
    std::vector<std::tuple<QString, QString, QString>> written;
    {
        IniFile in(input);
        IniFile out(output);
        out.SetDeferWrites(true);
        for (const QString &section : in.ReadSections()) {
            for (const QString &key : in.ReadSection(section)) {
                const QString value = in.ReadString(section, key, QString());
                in.ValueExists(section, key);
                in.ReadInteger(section, key, 0);
                in.ReadFloat(section, key, 0.0);
                if (!IniFile::CanHoldValue(value))
                    continue;
                try {
                    out.WriteString(section, key, value);
                    written.emplace_back(section, key, value);
                } catch (const EIniFileException &) {
                    // a name the layout cannot hold is refused, never written wrongly
                }
            }
            in.ReadSectionValues(section);
        }
        try {
            out.UpdateFile();
        } catch (const EIniFileException &) {
            fuzz::Check(false, "the fuzz folder's INI file could not be written");
        }
    }
    IniFile back(output);
    for (const auto &[section, key, value] : written)
        fuzz::Check(back.ReadString(section, key, QStringLiteral("\x01missing")) == value,
                    "a value written to an INI file reads back as another");
    return 0;
}
