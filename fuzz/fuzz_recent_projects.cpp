// The recent-projects reader on a hand-edited section "Project Files": the list never holds
// more than its maximum, an empty name or one name twice, and what is read, written back and
// read again is the same list.
#include "app/workbench_settings.h"
#include "components/services/mru_file_list.h"
#include "fuzz_support.h"

#include <QSet>

using namespace tessary;

namespace {

QStringList Restore(const QString &path)
{
    TMRUFileList list;
    list.SetAutoSave(false);
    list.SetMaximum(RecentProjectsMax);
    fuzz::RestoreIni(path, QStringLiteral("Project Files"), [&](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        RestoreRecentProjects(io, list);
    });
    return list.Items();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString input = fuzz::WriteInput(QStringLiteral("settings.ini"), fuzz::Bytes(Data, Size));
    const QStringList read = Restore(input);
    fuzz::Check(read.size() <= RecentProjectsMax, "more recent projects than the list's maximum");
    fuzz::Check(!read.contains(QString()), "an empty recent project");
    fuzz::Check(QSet<QString>(read.begin(), read.end()).size() == read.size(),
                "a recent project listed twice");

    const QString output = fuzz::Folder() + QStringLiteral("/written.ini");
    fuzz::SaveIni(output, QStringLiteral("Project Files"), [&](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        SaveRecentProjects(io, read);
    });
    fuzz::Check(Restore(output) == read, "recent projects written and read back differ");
    return 0;
}
