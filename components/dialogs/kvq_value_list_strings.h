// The lines of the key/value grid ("key=value"), with optional per-line edit properties that
// travel with their line through every insertion, deletion, exchange and sort.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

namespace tessary {

class EValueListError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum TKeyOption { keyEdit = 1, keyAdd = 2, keyDelete = 4, keyUnique = 8 };
using TKeyOptions = int;
enum class TEditStyle { esInplace, esPopup };

// What the lines need from the control that shows them.
class TValueListHost
{
public:
    virtual ~TValueListHost() = default;
    virtual TKeyOptions KeyOptions() const = 0;
    virtual bool InEditUpdate() const = 0;
    virtual void StringsChanging() = 0; // before a change: stop editing a cell
    virtual void Refresh() = 0;         // after a change
    virtual void EditorReread() = 0;    // the cell being edited shows its text again
    virtual bool EditingCell() const = 0;
};

class TKVQAdvValueListStrings;

class TKVQAdvItemProp
{
public:
    explicit TKVQAdvItemProp(TKVQAdvValueListStrings *owner = nullptr) : fOwner(owner) {}
    void AssignTo(TKVQAdvItemProp &target) const;

    const QString &EditMask() const { return FEditMask; }
    void SetEditMask(const QString &value);
    TEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(TEditStyle value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    const QString &KeyDesc() const { return FKeyDesc; }
    void SetKeyDesc(const QString &value) { FKeyDesc = value; }

private:
    void Changed();

    TKVQAdvValueListStrings *fOwner;
    QString FEditMask;
    TEditStyle FEditStyle = TEditStyle::esInplace;
    int FMaxLength = 0;
    bool FReadOnly = false;
    QString FKeyDesc;
};

class TKVQAdvValueListStrings
{
public:
    using TNotifyEvent = std::function<void()>;
    using TKeyOrIndex = std::variant<int, QString>;

    explicit TKVQAdvValueListStrings(TValueListHost *editor = nullptr) : FEditor(editor) {}
    TKVQAdvValueListStrings(const TKVQAdvValueListStrings &) = delete;
    TKVQAdvValueListStrings &operator=(const TKVQAdvValueListStrings &) = delete;

    int Count() const { return static_cast<int>(fLines.size()); }
    const QString &Strings(int index) const { return fLines.at(static_cast<size_t>(index)); }
    QStringList Lines() const { return QStringList(fLines.begin(), fLines.end()); }
    // The text before the first "=" (empty without one) and the text after it (the whole
    // line without one).
    static QString NameOf(const QString &line);
    static QString ValueOf(const QString &line);
    int IndexOfName(const QString &name) const;

    // A key with "=" always raises; a duplicate key under keyUnique raises only with
    // raiseError, and otherwise gives false.
    bool KeyIsValid(const QString &key, bool raiseError) const;

    void Add(const QString &line) { Insert(Count(), line); }
    void Insert(int index, const QString &line);
    void Put(int index, const QString &line);
    void Delete(int index);
    void Exchange(int index1, int index2);
    void Clear();
    // Replaces every line; lines that would be refused leave the list as it was.
    void Assign(const QStringList &lines);
    void Assign(const TKVQAdvValueListStrings &source);
    // Sorts with compare; each line keeps its edit properties.
    void CustomSort(const std::function<bool(const QString &, const QString &)> &less);
    void Sort();

    void BeginUpdate() { ++fUpdateCount; }
    void EndUpdate();
    bool Updating() const { return fUpdateCount > 0; }

    // The properties of a line (by index or key); none when the line has none, unless
    // create, which makes them (and raises for a key that is not there).
    TKVQAdvItemProp *LookupItemProp(const TKeyOrIndex &keyOrIndex, bool create);
    const TKVQAdvItemProp *ItemProp(int index) const;
    void PutItemProp(const TKeyOrIndex &keyOrIndex, const TKVQAdvItemProp &value);

    TValueListHost *Editor() const { return FEditor; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

private:
    void Changing();
    void Changed();
    void CheckLines(const QStringList &lines) const;

    TValueListHost *FEditor;
    std::vector<QString> fLines;
    std::vector<std::unique_ptr<TKVQAdvItemProp>> FItemProps; // one slot per line
    int fUpdateCount = 0;
};

} // namespace tessary
