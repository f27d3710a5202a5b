/*
 * Replaces the Size column of Qt's file-system model with sizes read from the disk. ReadSizesAgain
 * fills a table of sizes by path and tells views the column changed, data answers from that table,
 * and ForgetSizes empties it so the model's own sizes show again.
 */
#include "components/dialogs/shell_file_model.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace tessary {

namespace {

constexpr int kSizeColumn = 1;

} // namespace

void TShellFileModel::ReadSizesAgain(const QString &Folder)
{
    fSizes.clear();
    const QDir dir(Folder);
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
        fSizes.insert(file.absoluteFilePath(), file.size());
    const QModelIndex folder = index(Folder);
    const int rows = rowCount(folder);
    // A folder that is empty or not yet listed has no rows, so no range is signalled.
    if (rows > 0)
        Q_EMIT dataChanged(index(0, kSizeColumn, folder), index(rows - 1, kSizeColumn, folder),
                           {Qt::DisplayRole});
}

void TShellFileModel::ForgetSizes()
{
    fSizes.clear();
}

QVariant TShellFileModel::data(const QModelIndex &Index, int Role) const
{
    if (Role == Qt::DisplayRole && Index.column() == kSizeColumn && !fSizes.isEmpty()) {
        const auto size = fSizes.constFind(filePath(Index));
        // The text Qt's model gives a size, from the size read last.
        if (size != fSizes.constEnd())
            return QLocale::system().formattedDataSize(*size);
    }
    return QFileSystemModel::data(Index, Role);
}

} // namespace tessary
