// Save Comparison: the drawing that holds the marks, written as PDF, PNG or TIFF through a
// temporary file, so a failed save leaves nothing behind and never spoils an older file.
#include "app/workbench.h"

#include "app/compare_save.h"
#include "components/services/hourglass_cursor.h"
#include "components/services/message_service.h"
#include "components/viewer/lead_image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

namespace tessary {

namespace {
// The dialog starts on TIFF: CMP stays in the list but cannot be written here.
constexpr int kStartFilter = 3;
} // namespace

const QStringList &TWorkbench::SaveFilters()
{
    static const QStringList filters = {
        QStringLiteral("Adobe Portable Document (*.pdf)"),
        QStringLiteral("LEAD CMP (*.cmp)"),
        QStringLiteral("Portable Network Graphics (*.png)"),
        QStringLiteral("Tagged Image File (TIFF) (*.tif *.tiff)"),
    };
    return filters;
}

QString TWorkbench::FilterExtension(int FilterIndex)
{
    switch (FilterIndex) {
    case 0: return QStringLiteral(".pdf");
    case 1: return QStringLiteral(".cmp");
    case 2: return QStringLiteral(".png");
    default: return QStringLiteral(".tif");
    }
}

void TWorkbench::SaveComparisonExecute()
{
    if (!fResultShown || !fChooser)
        return;
    int filterIndex = kStartFilter;
    QString name = fChooser->SaveFileName(&F, QStringLiteral("Save Compare Result"),
                                          F.Record(sdRevised).fPath, SaveFilters(), filterIndex);
    if (name.isEmpty())
        return;
    if (LowerFileExt(name).isEmpty())
        name += FilterExtension(filterIndex);
    const QString ext = LowerFileExt(name);
    if (ext == QLatin1String(".pdf") &&
        ShowMessageBox(QStringLiteral("Saving to PDF"),
                       QStringLiteral("Saving in pdf format will create an very large output file. "
                                      "We do not recommend this. Do you want to continue?"),
                       TMsgIcon::Warning, TMsgButtons::YesNo) != TMsgResult::Yes)
        return;

    // The side that holds the result, whichever option is checked by now.
    BITMAPHANDLE &bitmap = Image(fResultSide).BitmapHdl();
    TSaveDrawingResult result;
    {
        THourglassCursor hourglass;
        const QFileInfo target(name);
        QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName() +
                            QStringLiteral("-XXXXXX") + ext);
        if (!temp.open()) {
            result.Title = QStringLiteral("Error Saving Drawing");
            result.Text = QStringLiteral("The drawing file could not be written: \n%1\n\n%2")
                              .arg(name, temp.errorString());
        } else {
            temp.close();
            result = SaveDrawing(bitmap, temp.fileName());
            if (result.Ok) {
                // rename replaces an older file in one step.
                std::error_code ec;
                std::filesystem::rename(temp.fileName().toStdString(), name.toStdString(), ec);
                if (!ec) {
                    temp.setAutoRemove(false);
                } else {
                    result.Ok = false;
                    result.Title = QStringLiteral("Error Saving Drawing");
                    result.Text = QStringLiteral("The drawing file could not be written: \n%1\n\n%2")
                                      .arg(name, QString::fromStdString(ec.message()));
                }
            }
        }
        if (!result.Ok && !result.Title.isEmpty() && result.Text.contains(temp.fileName()))
            result.Text.replace(temp.fileName(), name);
    }
    if (!result.Ok)
        ShowMessageBox(result.Title, result.Text, TMsgIcon::Error);
}

} // namespace tessary
