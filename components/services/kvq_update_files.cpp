// The update check's comparison of the program files the reply lists with the versions on
// disk. The list comes from outside and may be long: it is walked in place, at most
// kMaxListedFiles entries of it, each file's version is read once however often the list
// names it, and only a plain name inside the folder an entry names is looked at.
#include "components/services/kvq_update.h"
#include "components/services/kvq_update_reply.h"

#include <QFileInfo>
#include <QLibraryInfo>

#include <map>
#include <utility>

namespace tessary {

namespace {

// A listed name must stay inside its folder: no separators, no "." or "..".
bool IsNameInFolder(const QString &Name)
{
    if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String(".."))
        return false;
    for (const QChar c : Name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32)
            return false;
    return true;
}

// The next "File" element of List from At on, as the pair GetXMLTagValue and
// GetTextAfterTag would find it in List.mid(At), without copying the rest of the list.
bool NextFileEntry(const QByteArray &List, qsizetype &At, QByteArray &Entry)
{
    static const QByteArray open = "<File>";
    static const QByteArray close = "</File>";
    const qsizetype opened = List.indexOf(open, At);
    if (opened < 0)
        return false;
    const qsizetype start = opened + open.size();
    const qsizetype closed = List.indexOf(close, At);
    if (closed <= start)
        return false; // no closing tag, or it comes first: the walk ends as on an empty value
    Entry = List.mid(start, closed - start);
    At = closed + 3;
    return true;
}

} // namespace

QString TKVQWebUpdate_V3::ExpandPath(const QByteArray &Path) const
{
    QString folder;
    if (Path.startsWith("{app}"))
        folder = fAppPath;
    else if (Path.startsWith("{sys}"))
        folder = QLibraryInfo::path(QLibraryInfo::LibrariesPath);
    else
        return {}; // a folder the reply does not anchor is not looked at
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    QString rest = QString::fromLatin1(Path.mid(5, 255));
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A sub-folder of the anchor, never a way out of it.
    for (const QString &part : rest.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return {};
    QString expanded = folder + rest;
    if (!expanded.endsWith(QLatin1Char('/')))
        expanded += QLatin1Char('/');
    return expanded;
}

bool TKVQWebUpdate_V3::NeedsUpdate()
{
    const QByteArray list = ReplyTag("Files", fXML);
    TKVQGetVersionInfo version;
    version.OnGetRevisionNumber = OnGetRevisionNumber;
    // Read versions by file and kind (a revision the owner gives, or the file's own).
    std::map<std::pair<QString, bool>, uint32_t> known;
    qsizetype at = 0;
    QByteArray entry;
    for (int listed = 0; listed < kMaxListedFiles && NextFileEntry(list, at, entry); ++listed) {
        const QString name = QString::fromLatin1(ReplyTag("Name", entry));
        const bool useRevision = ReplyInt(ReplyTag("Use_Revision", entry)).value_or(0) != 0;
        // A packed version is 32 bits: a text beyond them is not a number, and a text that is
        // not a number is version 0 (what toUInt gives for it), which is never newer.
        const uint32_t newVersion = ReplyTag("Version", entry).trimmed().toUInt();
        const QString folder = ExpandPath(ReplyTag("Path", entry));
        if (folder.isEmpty() || !IsNameInFolder(name)) {
            fResultCode = 40; // nothing there may be read
            return false;
        }
        const auto [current, inserted] = known.try_emplace({folder + name, useRevision}, 0u);
        if (inserted) {
            version.SetFileName(folder + name);
            try {
                if (useRevision) {
                    current->second = TKVQGetVersionInfo::StringToVersion(version.RevisionNumber());
                } else {
                    version.Execute();
                    // A file that carries no version information is version 0, but one that
                    // cannot be read is not known to be old.
                    if (!version.HasVersionInfo() && !QFileInfo(version.FileName()).isReadable())
                        throw eGetVerException("Cannot read " + version.FileName().toStdString());
                    current->second = TKVQGetVersionInfo::StringToVersion(version.FileVerNum());
                }
            } catch (const std::exception &) {
                fResultCode = 40;
                return false;
            }
        }
        if (newVersion > current->second)
            return true;
    }
    return false;
}

} // namespace tessary
