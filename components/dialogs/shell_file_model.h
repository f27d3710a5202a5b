// The open dialog's file-system model. Qt's model keeps a file's size from the first listing
// of its folder until the list moves there again: a file still being written would show the
// size it had then each time the dialog shows the same folder again. ReadSizesAgain reads the
// folder's sizes afresh (the dialog does so each time it shows); the Size column shows them
// until the list moves to another folder.
#pragma once

#include <QFileSystemModel>
#include <QHash>

namespace tessary {

class TShellFileModel final : public QFileSystemModel
{
    Q_OBJECT
public:
    using QFileSystemModel::QFileSystemModel;

    // Reads the sizes of Folder's files from the disk now and shows them.
    void ReadSizesAgain(const QString &Folder);
    // Back to the sizes the model keeps: a move to a folder reads them again.
    void ForgetSizes();

    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;

private:
    QHash<QString, qint64> fSizes; // by full path
};

} // namespace tessary
