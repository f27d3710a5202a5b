/*
 * Keeps a registry-style tree of keys and typed values on disk, one JSON file per predefined root
 * in the store's folder, behind KeyStore calls that return Windows-style status codes. Every
 * KeyStore call takes gMutex, and the helpers in the unnamed namespace assume it is held. Doc
 * hands out a root's cached document, reloading it when the file's path, time stamp or size
 * differs from what was last read or written. Calls that create or change keys or values first
 * take TWriterLock, then change memory through Commit, which writes the whole document with
 * QSaveFile and puts the part back if that fails. Opened keys are numbered handles in gHandles,
 * and paths and value names match without regard to case.
 */
#include "platform/stores/key_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessary {

namespace {

// One named value. The bytes are kept as given to SetValue; the name keeps its first spelling and
// is matched ignoring case.
struct StoredValue {
    QString name;
    DWORD type = REG_NONE;
    QByteArray data;
};

// A key and its values in the order they were added, which is the order EnumValues reports.
struct StoredKey {
    QString path; // as first spelled
    std::vector<StoredValue> values;
};

// The cached document of one root's file. Doc compares stamp and size with the file to notice
// writes by other processes; size -1 stands for no file. A damaged document holds only the empty
// root key, and RightsLocked limits it to reading.
struct RootDoc {
    QString file;
    bool loaded = false;
    bool damaged = false; // a file we cannot read or parse is never overwritten
    QDateTime stamp;
    qint64 size = -1;
    std::map<QString, StoredKey> keys; // by case-folded path; "" is the root itself
};

// What a handle stands for: its root, the key's path as stored (empty for the root), and the
// rights asked for when it was opened.
struct OpenHandle {
    HKEY root = 0;
    QString path;
    REGSAM sam = 0;
};

// Guards every global below; none of the helpers in this namespace lock it themselves.
std::mutex gMutex;
QString gFolderOverride;
std::map<HKEY, RootDoc> gRoots;
// Caps set by SetRootRights; a root without an entry gets KEY_ALL_ACCESS.
std::map<HKEY, REGSAM> gRights;
std::map<HKEY, OpenHandle> gHandles;
// The next candidate number; NewHandle skips unusable ones.
HKEY gNextHandle = 1;
// Run by SetValue and DeleteValue after their checks and just before the write.
std::function<void()> gBeforeCommit;

// Every value between the two constants counts as a root; RootName indexes its table by the same
// offset from HKEY_CLASSES_ROOT.
bool IsRoot(HKEY key)
{
    return key >= HKEY_CLASSES_ROOT && key <= HKEY_DYN_DATA;
}

QString RootName(HKEY root)
{
    static const char *const names[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
                                        "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                        "HKEY_DYN_DATA"};
    // Callers reach this only with keys IsRoot accepted, so the index stays within the seven
    // names.
    return QString::fromLatin1(names[root - HKEY_CLASSES_ROOT]);
}

// The override when one is set, else a fixed subfolder of the user's generic configuration
// location.
QString FolderLocked()
{
    if (!gFolderOverride.isEmpty())
        return gFolderOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tessary/keystore");
}

// Drops empty segments so stray backslashes never make a different key: `\Software\\App\` becomes
// `Software\App`.
QString NormalPath(const QString &path)
{
    QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

// The keys map is indexed by this form, while StoredKey::path keeps the spelling.
QString Fold(const QString &path)
{
    return path.toCaseFolded();
}

// The base is a stored, already normal path. For example "Software" joined with `\App\` gives
// `Software\App`; an empty or all-backslash sub gives the base itself.
QString JoinPath(const QString &base, const QString &sub)
{
    const QString s = NormalPath(sub);
    if (base.isEmpty())
        return s;
    return s.isEmpty() ? base : base + u'\\' + s;
}

// Picks the most readable form that reads back to the same bytes. Text is used only when
// re-encoding the decoded text gives identical data, so a missing terminator, an odd length or an
// embedded zero falls to base64. For example, 48 00 69 00 00 00 is written as "Hi".
QJsonObject ValueToJson(const StoredValue &v)
{
    QJsonObject o{{"name", v.name}, {"type", static_cast<qint64>(v.type)}};
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) &&
        KeyStore::StringData(KeyStore::TextOf(v.data)) == v.data)
        o.insert("text", KeyStore::TextOf(v.data));
    else if (v.type == REG_DWORD && v.data.size() == 4)
        o.insert("dword", static_cast<qint64>(qFromLittleEndian<quint32>(v.data.constData())));
    else
        o.insert("data", QString::fromLatin1(v.data.toBase64()));
    return o;
}

// Missing fields read as an empty name, type 0 or empty data rather than failing.
StoredValue ValueFromJson(const QJsonObject &o)
{
    StoredValue v;
    v.name = o.value("name").toString();
    v.type = static_cast<DWORD>(o.value("type").toInteger());
    if (o.contains("text"))
        v.data = KeyStore::StringData(o.value("text").toString());
    else if (o.contains("dword"))
        v.data = KeyStore::DWordData(static_cast<DWORD>(o.value("dword").toInteger()));
    else
        v.data = QByteArray::fromBase64(o.value("data").toString().toLatin1());
    return v;
}

void LoadDoc(RootDoc &doc)
{
    // Clears before anything can fail, so a failed read never leaves half of an older document.
    doc.keys.clear();
    doc.damaged = false;
    // The root entry exists even for a missing or damaged file, so lookups of the root itself
    // succeed.
    doc.keys[QString()] = StoredKey{};
    const QFileInfo info(doc.file);
    // Taken before reading: a write landing during the read changes the file afterwards, and the
    // next Doc call reloads it.
    doc.stamp = info.lastModified();
    doc.size = info.exists() ? info.size() : -1;
    doc.loaded = true;
    // A missing file is an empty store, not damage, and stays writable.
    if (!info.exists())
        return;
    QFile file(doc.file);
    if (!file.open(QIODevice::ReadOnly)) {
        doc.damaged = true;
        return;
    }
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) {
        doc.damaged = true;
        return;
    }
    // An object without a "keys" array loads as an empty store.
    for (const QJsonValue &k : json.object().value("keys").toArray()) {
        const QJsonObject ko = k.toObject();
        StoredKey key;
        key.path = NormalPath(ko.value("path").toString());
        for (const QJsonValue &v : ko.value("values").toArray())
            key.values.push_back(ValueFromJson(v.toObject()));
        // A later entry whose path folds to the same name replaces an earlier one.
        doc.keys[Fold(key.path)] = std::move(key);
    }
}

// Reloads when the folder changed, when TWriterLock marked the document stale, or when the file's
// time stamp or size differ. A reload clears keys, so earlier pointers into it must not be used
// after this call.
RootDoc &Doc(HKEY root)
{
    // Creates an empty, unloaded entry on first use, so the test below loads it.
    RootDoc &doc = gRoots[root];
    const QString file = FolderLocked() + u'/' + RootName(root) + QStringLiteral(".json");
    const QFileInfo info(file);
    const qint64 size = info.exists() ? info.size() : -1;
    if (!doc.loaded || doc.file != file || doc.stamp != info.lastModified() || doc.size != size) {
        doc.file = file;
        LoadDoc(doc);
    }
    return doc;
}

// Calls Doc, so it may reload the root. The result is the cap from SetRootRights or
// KEY_ALL_ACCESS, cut to KEY_READ's bits when the document is damaged or its file exists but is
// not writable.
REGSAM RightsLocked(HKEY root)
{
    const auto it = gRights.find(root);
    REGSAM rights = it == gRights.end() ? KEY_ALL_ACCESS : it->second;
    const RootDoc &doc = Doc(root);
    const QFileInfo info(doc.file);
    const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // A file marked read-only counts as such even for a user the system lets write anyway.
    const bool writable =
        !doc.damaged && (!info.exists() || (info.isWritable() && (info.permissions() & anyWrite)));
    if (!writable)
        rights &= KEY_READ;
    return rights;
}

// Writes every key in map order, that is by folded path. QSaveFile leaves the old file whole until
// commit. On failure it returns false and leaves stamp and size as they were.
bool StoreDoc(RootDoc &doc)
{
    QJsonArray keys;
    for (const auto &[folded, key] : doc.keys) {
        // An empty root entry is left out, since LoadDoc recreates it anyway.
        if (folded.isEmpty() && key.values.empty())
            continue;
        QJsonArray values;
        for (const StoredValue &v : key.values)
            values.append(ValueToJson(v));
        keys.append(QJsonObject{{"path", key.path}, {"values", values}});
    }
    const QByteArray data = QJsonDocument(QJsonObject{{"keys", keys}}).toJson(QJsonDocument::Indented);
    // The result is not checked: a folder that cannot be made makes the open below fail.
    QDir().mkpath(QFileInfo(doc.file).absolutePath());
    QSaveFile file(doc.file);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return false;
    const QFileInfo info(doc.file);
    // Recording the file as written keeps the next Doc call from reloading this process's own
    // write.
    doc.stamp = info.lastModified();
    doc.size = info.size();
    return true;
}

// Other processes write the same root files. A change reads its root's file afresh and
// writes it back while this process holds the lock on the store's folder, so that no writer
// replaces the file with a document that lacks a change another writer made meanwhile.
// Where the file system has no such locks the change goes ahead as before; a lock another
// process keeps beyond the deadline fails the change.
class TWriterLock
{
public:
    TWriterLock()
    {
        const QString folder = FolderLocked();
        QDir().mkpath(folder);
        // The lock is taken on the folder itself; close-on-exec keeps child processes from
        // inheriting it.
        fFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fFd < 0)
            return; // the write that follows fails as it would have
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls every millisecond for up to ten seconds instead of blocking, so a stuck holder
        // ends in TimedOut rather than a hang while gMutex is held.
        while (::flock(fFd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return; // no locks here
            if (std::chrono::steady_clock::now() > deadline) {
                fTimedOut = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A file rewritten within the time stamp's resolution at an equal size would pass
        // for the one read before: read every root afresh.
        for (auto &[root, doc] : gRoots)
            doc.loaded = false;
    }
    // Nothing to release when the folder could not be opened.
    ~TWriterLock()
    {
        if (fFd >= 0)
            ::close(fFd); // releases the lock
    }
    TWriterLock(const TWriterLock &) = delete;
    TWriterLock &operator=(const TWriterLock &) = delete;
    bool TimedOut() const { return fTimedOut; }

private:
    int fFd = -1;
    bool fTimedOut = false;
};

// The root and path a key names, or nothing for an unknown handle.
std::optional<OpenHandle> Resolve(HKEY key)
{
    // A predefined root needs no opening: it resolves to the empty path with the root's current
    // rights.
    if (IsRoot(key))
        return OpenHandle{key, QString(), RightsLocked(key)};
    const auto it = gHandles.find(key);
    if (it == gHandles.end())
        return std::nullopt;
    return it->second;
}

// The first match wins, so QueryValue and SetValue act on the same entry; DeleteValue removes
// every match.
StoredValue *FindValue(StoredKey &key, const QString &name)
{
    for (StoredValue &v : key.values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// The handle a call names when it grants `needed`. A change of values also needs the root's
// rights as they are now: its file may have turned read-only since the handle was opened.
LSTATUS Access(HKEY key, REGSAM needed, OpenHandle *handle)
{
    const auto h = Resolve(key);
    if (!h)
        return ERROR_INVALID_HANDLE;
    // The handle passes when its rights share a bit with needed.
    if (!(h->sam & needed) || (needed == KEY_SET_VALUE && !(RightsLocked(h->root) & KEY_SET_VALUE)))
        return ERROR_ACCESS_DENIED;
    *handle = *h;
    return ERROR_SUCCESS;
}

// The document and key a value call works on: ERROR_FILE_NOT_FOUND when the key was
// deleted while open. The call uses this one lookup to the end: a second one would reload
// a file that another process rewrote meanwhile and free the key found here.
LSTATUS ValueKey(HKEY key, REGSAM needed, RootDoc **doc, StoredKey **stored)
{
    OpenHandle h;
    if (const LSTATUS rc = Access(key, needed, &h); rc != ERROR_SUCCESS)
        return rc;
    *doc = &Doc(h.root);
    const auto it = (*doc)->keys.find(Fold(h.path));
    *stored = it == (*doc)->keys.end() ? nullptr : &it->second;
    return *stored ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Changes one part of a root's document and writes the root's file; when the file cannot be
// written the part is put back, so that memory never holds what the disk does not.
template <typename Part, typename Change> LSTATUS Commit(RootDoc &doc, Part &part, Change &&change)
{
    // The part is copied whole for the rollback: the full keys map for key changes, one StoredKey
    // for value changes.
    const Part before = part;
    change(part);
    if (!StoreDoc(doc)) {
        part = before;
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

HKEY NewHandle(HKEY root, const QString &path, REGSAM sam)
{
    // A new handle never equals 0, a root, or a handle still open.
    while (gHandles.count(gNextHandle) || IsRoot(gNextHandle) || gNextHandle == 0)
        ++gNextHandle;
    const HKEY handle = gNextHandle++;
    gHandles[handle] = OpenHandle{root, path, sam};
    return handle;
}

// Shared by CreateKey and OpenKey. The handle records the path as stored, so it carries the
// spelling the key was first created with.
LSTATUS OpenOrCreate(HKEY key, const QString &subKey, REGSAM sam, HKEY *result, bool create)
{
    std::lock_guard lock(gMutex);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    std::optional<TWriterLock> writer;
    // Only creation takes the folder lock, and before resolving, so the existence test below sees
    // the file as it is under the lock.
    if (create && writer.emplace().TimedOut())
        return ERROR_WRITE_FAULT;
    const auto base = Resolve(key);
    if (!base)
        return ERROR_INVALID_HANDLE;
    const REGSAM rights = RightsLocked(base->root);
    // Any bit asked beyond the root's current rights refuses the open, for example KEY_ALL_ACCESS
    // on a root whose file is read-only.
    if (sam & ~rights)
        return ERROR_ACCESS_DENIED;
    const QString path = JoinPath(base->path, subKey);
    RootDoc &doc = Doc(base->root);
    if (!doc.keys.count(Fold(path))) {
        if (!create)
            return ERROR_FILE_NOT_FOUND;
        if (!(rights & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        // The key and every missing ancestor are added in one write.
        const LSTATUS rc = Commit(doc, doc.keys, [&](auto &keys) {
            QString partial;
            // For `A\B\C` it adds `A`, `A\B` and `A\B\C` where missing, so existing ancestors keep
            // their spelling. The path is already normal, so it has no empty segments.
            for (const QString &part : path.split(u'\\')) {
                partial = partial.isEmpty() ? part : partial + u'\\' + part;
                if (!keys.count(Fold(partial)))
                    keys[Fold(partial)] = StoredKey{partial, {}};
            }
        });
        if (rc != ERROR_SUCCESS)
            return rc;
    }
    *result = NewHandle(base->root, doc.keys[Fold(path)].path, sam);
    return ERROR_SUCCESS;
}

} // namespace

QString KeyStore::Folder()
{
    std::lock_guard lock(gMutex);
    return FolderLocked();
}

// Clears the cache so each root is read from the new folder; open handles stay and now resolve
// against its files.
void KeyStore::SetFolderOverride(const QString &folder)
{
    std::lock_guard lock(gMutex);
    gFolderOverride = folder;
    gRoots.clear();
}

// Only a cap: RightsLocked may narrow it further, and Access applies it to handles already open
// when values change.
void KeyStore::SetRootRights(HKEY root, REGSAM rights)
{
    std::lock_guard lock(gMutex);
    gRights[root] = rights;
}

REGSAM KeyStore::RootRights(HKEY root)
{
    std::lock_guard lock(gMutex);
    return IsRoot(root) ? RightsLocked(root) : 0;
}

// The folder override and gNextHandle are kept.
void KeyStore::Reset()
{
    std::lock_guard lock(gMutex);
    gRoots.clear();
    gRights.clear();
    gHandles.clear();
    gBeforeCommit = nullptr;
}

void KeyStore::SetBeforeCommitHook(std::function<void()> hook)
{
    std::lock_guard lock(gMutex);
    gBeforeCommit = std::move(hook);
}

LSTATUS KeyStore::CreateKey(HKEY key, const QString &subKey, REGSAM sam, HKEY *result)
{
    return OpenOrCreate(key, subKey, sam, result, true);
}

LSTATUS KeyStore::OpenKey(HKEY key, const QString &subKey, REGSAM sam, HKEY *result)
{
    return OpenOrCreate(key, subKey, sam, result, false);
}

// Roots are never in gHandles, and closing one always succeeds.
LSTATUS KeyStore::CloseKey(HKEY key)
{
    std::lock_guard lock(gMutex);
    if (IsRoot(key))
        return ERROR_SUCCESS;
    return gHandles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS KeyStore::FlushKey(HKEY key)
{
    // Every change is on disk already.
    std::lock_guard lock(gMutex);
    // Only checks that the handle resolves.
    return Resolve(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Checks the root's current rights, not those of the handle. Handles to removed keys stay open,
// and their value calls then get ERROR_FILE_NOT_FOUND.
LSTATUS KeyStore::DeleteTree(HKEY key, const QString &subKey)
{
    std::lock_guard lock(gMutex);
    const TWriterLock writer;
    if (writer.TimedOut())
        return ERROR_WRITE_FAULT;
    const auto base = Resolve(key);
    if (!base)
        return ERROR_INVALID_HANDLE;
    const REGSAM needed = 0x10000 /* DELETE */ | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
    if ((RightsLocked(base->root) & needed) != needed)
        return ERROR_ACCESS_DENIED;
    const QString path = Fold(JoinPath(base->path, subKey));
    RootDoc &doc = Doc(base->root);
    if (!doc.keys.count(path))
        return ERROR_FILE_NOT_FOUND;
    return Commit(doc, doc.keys, [&](auto &keys) {
        for (auto it = keys.begin(); it != keys.end();) {
            // An empty path is the root, so everything goes. The added backslash keeps deleting
            // "app" from also taking "apple".
            const bool inside = it->first == path || path.isEmpty() || it->first.startsWith(path + u'\\');
            it = inside ? keys.erase(it) : std::next(it);
        }
        keys[QString()]; // the root itself always exists
    });
}

// The registry's sizing protocol: with data, *size is the caller's capacity. For example, a 6-byte
// value with *size 4 returns ERROR_MORE_DATA and sets *size to 6. Without data, size only receives
// the length.
LSTATUS KeyStore::QueryValue(HKEY key, const QString &name, DWORD *type, QByteArray *data, DWORD *size)
{
    std::lock_guard lock(gMutex);
    RootDoc *doc = nullptr;
    StoredKey *k = nullptr;
    if (const LSTATUS rc = ValueKey(key, KEY_QUERY_VALUE, &doc, &k); rc != ERROR_SUCCESS)
        return rc;
    const StoredValue *v = FindValue(*k, name);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    const DWORD needed = static_cast<DWORD>(v->data.size());
    if (data) {
        if (!size)
            return ERROR_INVALID_PARAMETER;
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        *data = v->data;
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

// An existing value matched without regard to case gets the new type and data but keeps its stored
// name; otherwise the value is appended.
LSTATUS KeyStore::SetValue(HKEY key, const QString &name, DWORD type, const QByteArray &data)
{
    std::lock_guard lock(gMutex);
    const TWriterLock writer;
    if (writer.TimedOut())
        return ERROR_WRITE_FAULT;
    RootDoc *doc = nullptr;
    StoredKey *k = nullptr;
    if (const LSTATUS rc = ValueKey(key, KEY_SET_VALUE, &doc, &k); rc != ERROR_SUCCESS)
        return rc;
    if (gBeforeCommit)
        gBeforeCommit();
    return Commit(*doc, *k, [&](StoredKey &changed) {
        if (StoredValue *v = FindValue(changed, name)) {
            v->type = type;
            v->data = data;
        } else {
            changed.values.push_back(StoredValue{name, type, data});
        }
    });
}

// Every value whose name matches is removed in one write.
LSTATUS KeyStore::DeleteValue(HKEY key, const QString &name)
{
    std::lock_guard lock(gMutex);
    const TWriterLock writer;
    if (writer.TimedOut())
        return ERROR_WRITE_FAULT;
    RootDoc *doc = nullptr;
    StoredKey *k = nullptr;
    if (const LSTATUS rc = ValueKey(key, KEY_SET_VALUE, &doc, &k); rc != ERROR_SUCCESS)
        return rc;
    if (!FindValue(*k, name))
        return ERROR_FILE_NOT_FOUND;
    if (gBeforeCommit)
        gBeforeCommit();
    return Commit(*doc, *k, [&](StoredKey &changed) {
        std::erase_if(changed.values,
                      [&](const StoredValue &v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
    });
}

// names must not be null; the names come in stored order.
LSTATUS KeyStore::EnumValues(HKEY key, QStringList *names)
{
    std::lock_guard lock(gMutex);
    RootDoc *doc = nullptr;
    StoredKey *k = nullptr;
    if (const LSTATUS rc = ValueKey(key, KEY_QUERY_VALUE, &doc, &k); rc != ERROR_SUCCESS)
        return rc;
    names->clear();
    for (const StoredValue &v : k->values)
        names->append(v.name);
    return ERROR_SUCCESS;
}

// Lists direct children only, in folded-path order. For example, for a handle on "Software" with
// keys `software\app` and `software\app\x`, it lists "App" under its stored spelling.
LSTATUS KeyStore::EnumKeys(HKEY key, QStringList *names)
{
    std::lock_guard lock(gMutex);
    OpenHandle h;
    if (const LSTATUS rc = Access(key, KEY_ENUMERATE_SUB_KEYS, &h); rc != ERROR_SUCCESS)
        return rc;
    RootDoc &doc = Doc(h.root);
    // The root's prefix is empty, so every top-level key is a candidate.
    const QString prefix = h.path.isEmpty() ? QString() : Fold(h.path) + u'\\';
    if (!doc.keys.count(Fold(h.path)))
        return ERROR_FILE_NOT_FOUND;
    names->clear();
    for (const auto &[folded, k] : doc.keys) {
        if (folded.isEmpty() || !folded.startsWith(prefix))
            continue;
        const QString rest = k.path.mid(prefix.size());
        if (!rest.contains(u'\\'))
            names->append(rest);
    }
    return ERROR_SUCCESS;
}

// UTF-16 code units, low byte first, plus a two-byte zero terminator: "Hi" becomes 48 00 69 00 00
// 00.
QByteArray KeyStore::StringData(const QString &text)
{
    QByteArray data;
    data.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        data.append(static_cast<char>(c.unicode() & 0xFF));
        data.append(static_cast<char>(c.unicode() >> 8));
    }
    data.append('\0');
    data.append('\0');
    return data;
}

// Stops at the first zero unit and ignores a trailing odd byte.
QString KeyStore::TextOf(const QByteArray &data)
{
    QString text;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                                 (static_cast<unsigned char>(data[i + 1]) << 8));
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

// Four bytes, low byte first: 1 becomes 01 00 00 00.
QByteArray KeyStore::DWordData(DWORD value)
{
    QByteArray data(4, '\0');
    qToLittleEndian<quint32>(value, data.data());
    return data;
}

} // namespace tessary
