/*
 * Shows the key=value lines of the grid's own list through a table model that shifts each model
 * row by FixedRows, so model row 0 is grid row 1 while the header stands for the title row. Edits
 * travel from setData through CommitCellText and PutCellText into the lines, and the lines answer
 * through TValueListHost: StringsChanging closes an open editor, while Refresh and EditorReread
 * refit the row count and announce the cells changed. EnterEditUpdate and LeaveEditUpdate bracket
 * a commit so those answers wait until it ends. Column widths are refitted on resize, show and
 * header drags, guarded against their own sectionResized signals.
 */
#include "components/dialogs/kvq_key_value_grid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QResizeEvent>

namespace tessary {

// Holds no data of its own: every index it passes to the grid is shifted by FixedRows into a grid
// row.
class TKVQValueListModel final : public QAbstractTableModel
{
public:
    explicit TKVQValueListModel(TKVQAdvValueListEditor *grid) : QAbstractTableModel(grid), fGrid(grid) {}

    int rowCount(const QModelIndex &parent) const override
    {
        // The model row count follows fRowCount, which counts the title row while it shows; e.g. 3
        // lines with titles give fRowCount 4 and 3 model rows.
        return parent.isValid() ? 0 : fGrid->RowCount() - fGrid->FixedRows();
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return fGrid->GetCellText(index.column(), index.row() + fGrid->FixedRows());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // value() yields an empty caption for a section beyond the captions given.
        return fGrid->TitleCaptions().value(section);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && fGrid->CanModifyCell(index.column(), index.row() + fGrid->FixedRows()))
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        // Only EditRole commits; the return tells the view whether the lines took the text.
        return fGrid->CommitCellText(index.column(), index.row() + fGrid->FixedRows(), value.toString());
    }
    void Reset()
    {
        // A full rebuild, used when the row count or the title row changes.
        beginResetModel();
        endResetModel();
    }
    void AllChanged()
    {
        // Marks every cell and both header sections changed without a reset, so the current cell
        // stays; the row range is skipped on an empty model, where index(-1, 1) would be invalid.
        if (rowCount(QModelIndex()) > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount(QModelIndex()) - 1, 1));
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, 1);
    }

private:
    TKVQAdvValueListEditor *fGrid;
};

TKVQAdvValueListEditor::TKVQAdvValueListEditor(QWidget *parent)
    : QTableView(parent), fStrings(this), fModel(new TKVQValueListModel(this))
{
    fTitleCaptions = {QStringLiteral("Key"), QStringLiteral("Value")};
    setModel(fModel);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setDefaultSectionSize(150);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    resize(306, 300);
    // Dragging a column border refits the other column.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { FitColumnWidths(); });
    // Sizes the rows for the empty list (one blank row below the title) and starts on the value
    // column.
    FitRowCount();
    SetCol(1);
}

TKVQAdvValueListEditor::~TKVQAdvValueListEditor()
{
    // The lines must not call back into a grid that is half gone.
    fStrings.OnChange = nullptr;
    fStrings.OnChanging = nullptr;
}

void TKVQAdvValueListEditor::SetTitleCaptions(const QStringList &titles)
{
    fTitleCaptions = titles;
    Refresh();
}

int TKVQAdvValueListEditor::FixedRows() const
{
    return (fDisplayOptions & doColumnTitles) ? 1 : 0;
}

int TKVQAdvValueListEditor::Row() const
{
    const QModelIndex i = currentIndex();
    // Grid row numbers count the title row; -1 when no cell is current.
    return i.isValid() ? i.row() + FixedRows() : -1;
}

void TKVQAdvValueListEditor::SetRow(int row)
{
    const int r = row - FixedRows();
    // A row in the title row or past the last model row is ignored and the current cell stays.
    if (r >= 0 && r < fModel->rowCount(QModelIndex()))
        setCurrentIndex(fModel->index(r, fCol));
}

void TKVQAdvValueListEditor::SetCol(int col)
{
    // Clamps to the two columns (5 becomes 1) and moves the current cell across within its row.
    fCol = col < 0 ? 0 : (col > 1 ? 1 : col);
    const QModelIndex i = currentIndex();
    if (i.isValid() && i.column() != fCol)
        setCurrentIndex(fModel->index(i.row(), fCol));
}

void TKVQAdvValueListEditor::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Keeps fCol on the column the user moved to, so SetRow and FitRowCount restore that column.
    if (current.isValid())
        fCol = current.column();
}

void TKVQAdvValueListEditor::ApplyTitleRow(bool titles)
{
    // The header is the title row; rows below it keep their numbers.
    if (titles && fRowCount < 2)
        fRowCount = 2;
    horizontalHeader()->setVisible(titles);
}

void TKVQAdvValueListEditor::SetDisplayOptions(TDisplayOptions value)
{
    // Only a change of doColumnTitles shifts the row count; the other flags just refit widths.
    if ((value & doColumnTitles) != (fDisplayOptions & doColumnTitles)) {
        const bool titles = value & doColumnTitles;
        // The row count counts the title row.
        fRowCount += titles ? 1 : -1;
        ApplyTitleRow(titles);
    }
    fDisplayOptions = value;
    // The model's row count depends on FixedRows, which changed with fDisplayOptions above, so the
    // model is rebuilt.
    fModel->Reset();
    FitColumnWidths();
    Refresh();
}

void TKVQAdvValueListEditor::SetKeyOptions(TKeyOptions value)
{
    // Dropping keyEdit drops keyAdd, and gaining keyAdd brings keyEdit; e.g. from keyEdit|keyAdd
    // to keyAdd alone, the first rule clears keyAdd and neither flag remains.
    if (!(value & keyEdit) && (fKeyOptions & keyEdit))
        value &= ~keyAdd;
    if ((value & keyAdd) && !(fKeyOptions & keyAdd))
        value |= keyEdit;
    // Without keyEdit the key column cannot be edited, so the current cell moves to the value
    // column.
    if (!(value & keyEdit) && fCol == 0)
        SetCol(1);
    fKeyOptions = value;
}

void TKVQAdvValueListEditor::SetEditing(bool value)
{
    fEditing = value;
    setEditTriggers(value ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
}

QString TKVQAdvValueListEditor::GetCellText(int col, int row) const
{
    // Row 0 is the title row only while titles show; otherwise it is the first line.
    if (row == 0 && (fDisplayOptions & doColumnTitles))
        return fTitleCaptions.value(col);
    const int line = row - FixedRows();
    // Rows with no line, such as the blank row of an empty list, show empty cells.
    if (fStrings.Count() == 0 || line < 0 || line >= fStrings.Count())
        return {};
    const QString &text = fStrings.Strings(line);
    return col == 0 ? TKVQAdvValueListStrings::NameOf(text) : TKVQAdvValueListStrings::ValueOf(text);
}

void TKVQAdvValueListEditor::PutCellText(int col, int row, const QString &value)
{
    // The other half of the line is read back from its cell: editing the value of "a=b" to "c"
    // writes "a=c".
    const QString key = col == 0 ? value : GetCellText(0, row);
    const QString val = col == 0 ? GetCellText(1, row) : value;
    const QString line = key + QLatin1Char('=') + val;
    const int index = row - FixedRows();
    // The title row is never written.
    if (index < 0)
        return;
    // Put throws EValueListError for a key another line has; CommitCellText catches it.
    if (index < fStrings.Count())
        fStrings.Put(index, line);
    else
        fStrings.Add(line);
}

bool TKVQAdvValueListEditor::CanModifyCell(int col, int row) const
{
    // Editing off, or the key column without keyEdit, refuses every row.
    if (!fEditing || (col == 0 && !(fKeyOptions & keyEdit)))
        return false;
    const int index = row - FixedRows();
    // The blank row after the lines takes a new line only with keyAdd.
    if (index >= fStrings.Count())
        return (fKeyOptions & keyAdd) != 0;
    // Lines without item properties are editable; only a ReadOnly property blocks one.
    const TKVQAdvItemProp *p = fStrings.ItemProp(index);
    return !(p && p->ReadOnly());
}

bool TKVQAdvValueListEditor::CommitCellText(int col, int row, const QString &value)
{
    // Unchanged text counts as taken, without touching the lines or sending any notice.
    if (value == GetCellText(col, row))
        return true;
    // While the edit update is open, Refresh returns early and Changing does not close this
    // editor, so the commit is not torn down by its own change.
    EnterEditUpdate();
    bool taken = false;
    try {
        const bool newLine = row - FixedRows() >= fStrings.Count();
        // A new line needs some text, and a key must pass KeyIsValid without raising; with
        // keyUnique the test is case-insensitive, so "ABC" is refused while another line holds
        // "abc".
        if (!(newLine && value.isEmpty()) && (col != 0 || fStrings.KeyIsValid(value, false))) {
            PutCellText(col, row, value);
            taken = true;
        }
    } catch (const EValueListError &) {
        // A key with "=" or one that another line has: the cell keeps its text.
    }
    // Leaving refreshes by itself only when the line count changed; the Refresh below covers an
    // edit within an existing line.
    LeaveEditUpdate();
    if (taken)
        Refresh();
    return taken;
}

std::pair<int, int> TKVQAdvValueListEditor::FittedWidths(int clientWidth, int keyWidth, bool keyColFixed)
{
    // Two pixels of the client width stay free. Fixed key: client 306 with key 150 gives 150 and
    // 154; halves: client 307 gives inner 305, split 152 and 153, the odd pixel to the value.
    const int inner = clientWidth - 2;
    if (keyColFixed)
        return {keyWidth, inner - keyWidth};
    return {inner / 2, inner / 2 + inner % 2};
}

void TKVQAdvValueListEditor::FitColumnWidths()
{
    // setColumnWidth emits sectionResized, which calls back here; fAdjustingColWidths stops that
    // re-entry. A hidden grid is fitted when shown.
    if (fAdjustingColWidths || !isVisible() || !(fDisplayOptions & doAutoColResize))
        return;
    const int client = viewport()->width();
    // Already filling the client: nothing to do, which also ends the header-signal cycle.
    if (columnWidth(0) + columnWidth(1) == client - 2)
        return;
    fAdjustingColWidths = true;
    const auto [w0, w1] = FittedWidths(client, columnWidth(0), fDisplayOptions & doKeyColFixed);
    setColumnWidth(0, w0);
    // A key column wider than the client leaves a negative remainder, clamped to 0.
    setColumnWidth(1, w1 < 0 ? 0 : w1);
    fAdjustingColWidths = false;
}

void TKVQAdvValueListEditor::FitRowCount()
{
    // An empty list still gets one blank row: titles and no lines give 2 rows (1 in the model);
    // titles and 3 lines give 4.
    const int wanted = fStrings.Count() + FixedRows() + (fStrings.Count() == 0 ? 1 : 0);
    // Nothing changed: no reset, so the current cell and an open editor survive.
    if (wanted == fRowCount && fModel->rowCount(QModelIndex()) == wanted - FixedRows())
        return;
    int row = Row();
    // Keeps the current row on an existing row after lines go; e.g. current row 6, list shrunk to
    // 2 lines under titles: wanted 3, row 2.
    if (wanted < row + 1)
        row = wanted - 1;
    if ((fDisplayOptions & doColumnTitles) && row <= 0)
        row = 1;
    fRowCount = wanted;
    // The reset drops the current index, which SetRow restores in column fCol.
    fModel->Reset();
    SetRow(row);
}

void TKVQAdvValueListEditor::EnterEditUpdate()
{
    // Only the outermost level records the line count; nested levels just count.
    if (fEditUpdate == 0)
        fCountSave = fStrings.Count();
    ++fEditUpdate;
}

void TKVQAdvValueListEditor::LeaveEditUpdate()
{
    // Extra leaves are ignored; the outermost one refreshes only when lines were added or removed
    // meanwhile.
    if (fEditUpdate > 0 && --fEditUpdate == 0 && fStrings.Count() != fCountSave)
        Refresh();
}

void TKVQAdvValueListEditor::StringsChanging()
{
    if (!EditingCell())
        return;
    // The cell's text is about to change under the editor: drop what was typed.
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TKVQAdvValueListEditor::Refresh()
{
    // Suppressed inside an edit update; LeaveEditUpdate or the commit refreshes afterwards.
    if (fEditUpdate > 0)
        return;
    const int before = fModel->rowCount(QModelIndex());
    FitRowCount();
    // When the row count stayed, FitRowCount did not reset the model, so the changed texts are
    // announced instead.
    if (fModel->rowCount(QModelIndex()) == before)
        fModel->AllChanged();
    viewport()->update();
}

void TKVQAdvValueListEditor::EditorReread()
{
    // Rereads every cell and the header, e.g. after a sort or an item property change while a cell
    // is edited.
    fModel->AllChanged();
}

bool TKVQAdvValueListEditor::EditingCell() const
{
    return state() == QAbstractItemView::EditingState;
}

void TKVQAdvValueListEditor::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    FitColumnWidths();
}

void TKVQAdvValueListEditor::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // FitColumnWidths ignores a hidden grid, so it runs again once shown.
    FitColumnWidths();
}

} // namespace tessary
