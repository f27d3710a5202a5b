// A two-column grid over lines "key=value": column 0 shows the key, column 1 the value, and
// an optional title row (the header) the two column titles. The lines are the grid's own
// list; any change of the lines or the titles shows at once.
#pragma once

#include "components/dialogs/kvq_value_list_strings.h"

#include <QTableView>

namespace tessary {

enum TDisplayOption { doColumnTitles = 1, doAutoColResize = 2, doKeyColFixed = 4 };
using TDisplayOptions = int;

class TKVQValueListModel;

class TKVQAdvValueListEditor : public QTableView, public TValueListHost
{
    Q_OBJECT
public:
    explicit TKVQAdvValueListEditor(QWidget *parent = nullptr);
    ~TKVQAdvValueListEditor() override;

    TKVQAdvValueListStrings &Strings() { return fStrings; }
    void SetStrings(const QStringList &lines) { fStrings.Assign(lines); }
    const QStringList &TitleCaptions() const { return fTitleCaptions; }
    void SetTitleCaptions(const QStringList &titles);

    TDisplayOptions DisplayOptions() const { return fDisplayOptions; }
    void SetDisplayOptions(TDisplayOptions value);
    TKeyOptions KeyOptions() const override { return fKeyOptions; }
    void SetKeyOptions(TKeyOptions value);
    // Typing into cells; off, the grid only shows and selects.
    bool Editing() const { return fEditing; }
    void SetEditing(bool value);

    // Rows count the title row while it is shown (then FixedRows is 1).
    int RowCount() const { return fRowCount; }
    int FixedRows() const;
    int Row() const;
    void SetRow(int row);
    int Col() const { return fCol; }
    void SetCol(int col);

    virtual QString GetCellText(int col, int row) const;
    // Writes an edited cell into the lines: a key or value of an existing line, or a new
    // line in the blank row after the last one.
    virtual void PutCellText(int col, int row, const QString &value);
    // The grid asks whether the current cell may be typed into.
    virtual bool CanModifyCell(int col, int row) const;
    // An edited cell's text is committed; returns whether the lines took it.
    virtual bool CommitCellText(int col, int row, const QString &value);
    virtual void FitColumnWidths();
    virtual void FitRowCount();

    // Column widths that fill a client width; key column fixed or both halves.
    static std::pair<int, int> FittedWidths(int clientWidth, int keyWidth, bool keyColFixed);

    void EnterEditUpdate();
    void LeaveEditUpdate();

    // TValueListHost
    bool InEditUpdate() const override { return fEditUpdate > 0; }
    void StringsChanging() override;
    void Refresh() override;
    void EditorReread() override;
    bool EditingCell() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void ApplyTitleRow(bool titles);

    TKVQAdvValueListStrings fStrings;
    QStringList fTitleCaptions;
    TKVQValueListModel *fModel;
    int fEditUpdate = 0;
    int fCountSave = 0;
    bool fAdjustingColWidths = false;
    TKeyOptions fKeyOptions = 0;
    TDisplayOptions fDisplayOptions = doColumnTitles | doAutoColResize | doKeyColFixed;
    bool fEditing = true;
    int fRowCount = 2;
    int fCol = 1;
};

} // namespace tessary
