/*
 * Keeps lines "key=value" with a parallel vector of optional item properties, one slot per line,
 * and reports each change to its host grid: Changing before a line changes or moves and Changed
 * after, each calling its callback and then the editor through TValueListHost. Keys are checked
 * before anything changes, so a rejected edit leaves lines, properties and editor as they were.
 * While fUpdateCount is above zero both notices stay silent, and the last EndUpdate sends one
 * Changed. Item properties are created on demand and tell an editor with an open cell to reread.
 */
#include "components/dialogs/kvq_value_list_strings.h"

#include <QSet>

#include <algorithm>
#include <numeric>

namespace tessary {

// Copies through the setters, so each copied field sends its own change notice.
void TKVQAdvItemProp::AssignTo(TKVQAdvItemProp &target) const
{
    target.SetEditMask(FEditMask);
    target.SetEditStyle(FEditStyle);
    target.SetMaxLength(FMaxLength);
    target.SetReadOnly(FReadOnly);
    target.SetKeyDesc(FKeyDesc);
}

void TKVQAdvItemProp::SetEditMask(const QString &value)
{
    FEditMask = value;
    Changed();
}

void TKVQAdvItemProp::SetEditStyle(TEditStyle value)
{
    FEditStyle = value;
    Changed();
}

void TKVQAdvItemProp::SetMaxLength(int value)
{
    FMaxLength = value;
    Changed();
}

void TKVQAdvItemProp::SetReadOnly(bool value)
{
    FReadOnly = value;
    Changed();
}

void TKVQAdvItemProp::Changed()
{
    // Only an editor with a cell open rereads, and not while the owner's update is open.
    TValueListHost *host = fOwner ? fOwner->Editor() : nullptr;
    if (host && host->EditingCell() && !fOwner->Updating())
        host->EditorReread();
}

QString TKVQAdvValueListStrings::NameOf(const QString &line)
{
    // Splits at the first "=": "a=b=c" gives key "a" and value "b=c"; a line without "=" has an
    // empty key and is all value.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

QString TKVQAdvValueListStrings::ValueOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.mid(eq + 1);
}

int TKVQAdvValueListStrings::IndexOfName(const QString &name) const
{
    // Case-insensitive; the first match wins.
    for (int i = 0; i < Count(); ++i)
        if (NameOf(fLines[static_cast<size_t>(i)]).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TKVQAdvValueListStrings::KeyIsValid(const QString &key, bool raiseError) const
{
    // An "=" in a key throws even when raiseError is false.
    if (key.contains(QLatin1Char('=')))
        throw EValueListError("Key may not contain equals sign (\"=\")");
    // Empty keys, and any key without keyUnique, are accepted, duplicates included.
    if (!FEditor || !(FEditor->KeyOptions() & keyUnique) || key.isEmpty())
        return true;
    if (IndexOfName(key) < 0)
        return true;
    if (raiseError)
        throw EValueListError(
            QStringLiteral("A key with the name of \"%1\" already exists").arg(key).toStdString());
    return false;
}

void TKVQAdvValueListStrings::Insert(int index, const QString &line)
{
    // Index Count appends.
    if (index < 0 || index > Count())
        throw EValueListError(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    // Checked before Changing, so a rejected line sends no notice.
    KeyIsValid(NameOf(line), true);
    Changing();
    fLines.insert(fLines.begin() + index, line);
    // A new line starts without item properties, keeping FItemProps parallel with fLines.
    FItemProps.insert(FItemProps.begin() + index, nullptr);
    Changed();
}

void TKVQAdvValueListStrings::Put(int index, const QString &line)
{
    if (index < 0 || index >= Count())
        throw EValueListError(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    const QString key = NameOf(line);
    // The line may keep its own key.
    if (!KeyIsValid(key, false) && IndexOfName(key) != index)
        KeyIsValid(key, true);
    Changing();
    fLines[static_cast<size_t>(index)] = line;
    Changed();
}

void TKVQAdvValueListStrings::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EValueListError(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    Changing();
    fLines.erase(fLines.begin() + index);
    // The line's properties go with it.
    FItemProps.erase(FItemProps.begin() + index);
    Changed();
}

void TKVQAdvValueListStrings::Exchange(int index1, int index2)
{
    if (index1 < 0 || index1 >= Count() || index2 < 0 || index2 >= Count())
        throw EValueListError("List index out of bounds");
    Changing();
    std::swap(fLines[static_cast<size_t>(index1)], fLines[static_cast<size_t>(index2)]);
    std::swap(FItemProps[static_cast<size_t>(index1)], FItemProps[static_cast<size_t>(index2)]);
    Changed();
}

void TKVQAdvValueListStrings::Clear()
{
    // An empty list sends no notices.
    if (fLines.empty() && FItemProps.empty())
        return;
    Changing();
    fLines.clear();
    FItemProps.clear();
    Changed();
}

void TKVQAdvValueListStrings::CheckLines(const QStringList &lines) const
{
    QSet<QString> keys;
    const bool unique = FEditor && (FEditor->KeyOptions() & keyUnique);
    for (const QString &line : lines) {
        const QString key = NameOf(line);
        KeyIsValid(key, false); // raises for "=" in a key, which cannot happen here
        // Keys are compared lowercased, as IndexOfName compares: with keyUnique, "A=1" and "a=2"
        // together are refused, while empty keys may repeat.
        if (unique && !key.isEmpty() && keys.contains(key.toLower()))
            throw EValueListError(
                QStringLiteral("A key with the name of \"%1\" already exists").arg(key).toStdString());
        keys.insert(key.toLower());
    }
}

void TKVQAdvValueListStrings::Assign(const QStringList &lines)
{
    // The whole list is checked first; a duplicate throws before any line changes.
    CheckLines(lines);
    Changing();
    fLines.assign(lines.begin(), lines.end());
    // Old properties are dropped; each line gets an empty slot.
    FItemProps.clear();
    FItemProps.resize(fLines.size());
    Changed();
}

void TKVQAdvValueListStrings::Assign(const TKVQAdvValueListStrings &source)
{
    // Assigning itself would clear the properties before copying them, so it is skipped.
    if (&source == this)
        return;
    Assign(source.Lines());
    // PutItemProp creates a slot only where the source line has properties.
    for (int i = 0; i < source.Count(); ++i)
        if (const TKVQAdvItemProp *p = source.ItemProp(i))
            PutItemProp(i, *p);
}

void TKVQAdvValueListStrings::CustomSort(const std::function<bool(const QString &, const QString &)> &less)
{
    // Sorts a permutation of indexes, stably, so equal lines keep their order and each property
    // slot moves with its line.
    std::vector<size_t> order(fLines.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return less(fLines[a], fLines[b]); });
    Changing();
    std::vector<QString> lines;
    std::vector<std::unique_ptr<TKVQAdvItemProp>> props;
    for (size_t i : order) {
        lines.push_back(std::move(fLines[i]));
        props.push_back(std::move(FItemProps[i]));
    }
    fLines = std::move(lines);
    FItemProps = std::move(props);
    Changed();
    // The editor rereads even while an update keeps Changed silent.
    if (FEditor)
        FEditor->EditorReread();
}

void TKVQAdvValueListStrings::Sort()
{
    // Compares whole lines case-insensitively, "=" and value included.
    CustomSort([](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

void TKVQAdvValueListStrings::EndUpdate()
{
    // Unmatched calls are ignored; no Changing is sent for the batch.
    if (fUpdateCount > 0 && --fUpdateCount == 0)
        Changed();
}

TKVQAdvItemProp *TKVQAdvValueListStrings::LookupItemProp(const TKeyOrIndex &keyOrIndex, bool create)
{
    // No lines means no properties, even with create.
    if (fLines.empty() || FItemProps.empty())
        return nullptr;
    int index = -1;
    if (const int *i = std::get_if<int>(&keyOrIndex)) {
        index = *i;
    } else {
        const QString &key = std::get<QString>(keyOrIndex);
        index = IndexOfName(key);
        // A missing key throws only when a slot would be created; without create it yields null.
        if (index < 0 && create)
            throw EValueListError(QStringLiteral("Key \"%1\" not found").arg(key).toStdString());
    }
    // An index outside the lines yields null, with create too.
    if (index < 0 || index >= Count())
        return nullptr;
    std::unique_ptr<TKVQAdvItemProp> &slot = FItemProps[static_cast<size_t>(index)];
    // Slots are filled on the first write only; reading leaves them empty.
    if (!slot && create)
        slot = std::make_unique<TKVQAdvItemProp>(this);
    return slot.get();
}

const TKVQAdvItemProp *TKVQAdvValueListStrings::ItemProp(int index) const
{
    // Never creates a slot; a line without properties reads as null.
    if (index < 0 || index >= static_cast<int>(FItemProps.size()))
        return nullptr;
    return FItemProps[static_cast<size_t>(index)].get();
}

void TKVQAdvValueListStrings::PutItemProp(const TKeyOrIndex &keyOrIndex, const TKVQAdvItemProp &value)
{
    if (TKVQAdvItemProp *p = LookupItemProp(keyOrIndex, true))
        value.AssignTo(*p);
}

void TKVQAdvValueListStrings::Changing()
{
    if (fUpdateCount > 0)
        return;
    // The callback runs before the editor closes its open cell.
    if (OnChanging)
        OnChanging();
    // The grid's own commit runs inside its edit update, so its editor is not closed by the change
    // it makes.
    if (FEditor && !FEditor->InEditUpdate())
        FEditor->StringsChanging();
}

void TKVQAdvValueListStrings::Changed()
{
    if (fUpdateCount > 0)
        return;
    if (OnChange)
        OnChange();
    if (FEditor)
        FEditor->Refresh();
}

} // namespace tessary
