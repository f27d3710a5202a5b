// The two sides' state, their caption lines and the recent-projects menu.
#include "app/main_window.h"

#include "app/path_shortening.h"
#include "app/ribbon.h"
#include "components/services/message_service.h"
#include "components/services/mru_file_list.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>

namespace tessary {

// The items of the recent-projects list, in the list's order; UpdateRecentMenu reads its entries
// by index and the menu's item data refers back to those indexes.
const QStringList &Tfrm_Compare::RecentProjects() const { return fMRUFileList1->Items(); }

bool Tfrm_Compare::SideAligned(TSide side) const { return Record(side).fAligned; }
void Tfrm_Compare::SetSideAligned(TSide side, bool aligned) { Record(side).fAligned = aligned; }

// Uses the side's stored record; OpenDrawing calls the two-argument form with its new record,
// because the caller stores that record only after OpenDrawing returns.
void Tfrm_Compare::ShowDrawingCaption(TSide side) { ShowDrawingCaption(side, Record(side)); }

void Tfrm_Compare::ShowDrawingCaption(TSide side, const TDrawingInfoCompare &c)
{
    QLabel *label = side == sdOriginal ? lblOriginal : lblNew;
    // A side whose open was cancelled keeps its record but shows no drawing.
    if (c.fFileName.isEmpty() || !SideLoaded(side)) {
        label->clear();
        return;
    }
    // Separators become '/' and a slash is added when missing, so "C:\dwg" with "a.tif" gives
    // "C:/dwg/a.tif", and page 3 of a multi-page file gives "C:/dwg/a.tif, Page 3".
    QString path = QDir::fromNativeSeparators(c.fPath);
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    QString text = path + c.fFileName;
    if (c.fMultiPage)
        text += QStringLiteral(", Page %1").arg(c.fPage);
    // The text is shortened to fit the label's width less 4 pixels.
    label->setText(MinimizeName(text, label->fontMetrics(), label->width() - 4));
}

void Tfrm_Compare::BindDocumentHandlers()
{
    RunAction(actOpenOriginal, [this] { OpenSide(sdOriginal); });
    RunAction(actOpenNew, [this] { OpenSide(sdRevised); });
    RunAction(actZoomSelOriginal, [this] { SetZoomSelection(sdOriginal); });
    RunAction(actZoomSelNew, [this] { SetZoomSelection(sdRevised); });
    RunAction(actOptAllowResizing, [this] { AllowResizingExecute(); });
    RunAction(actNewJob, [this] {
        // The user's own New Project asks first; a Cancel keeps the job.
        if (AskSaveChanges() != 2)
            NewProject();
    });
    RunAction(actOpenJob, [this] { OpenProject(); });
    RunAction(actSaveJob, [this] { SaveProject(); });
    RunAction(actSaveJobAs, [this] { SaveProjectAs(); });
}

void Tfrm_Compare::AllowResizingExecute()
{
    // The click has toggled the check mark already.
    if (SideLoaded(sdOriginal) || SideLoaded(sdRevised)) {
        // Puts the check mark back as it was, so the option keeps the value the loaded drawings
        // were opened with.
        actOptAllowResizing->setChecked(!actOptAllowResizing->isChecked());
        ShowMessageBox(QString(),
                       QStringLiteral("Once a drawing is loaded, this option can not be changed.\n\n"
                                      "To change the option, first select New Project from the "
                                      "File Menu."),
                       TMsgIcon::Warning);
        return;
    }
    // Saved with the job: both records follow the option while no drawing is loaded.
    fDrawingInfoOriginal.fResizeDrawing = actOptAllowResizing->isChecked();
    fDrawingInfoNew.fResizeDrawing = actOptAllowResizing->isChecked();
}

// Rebuilds the menu from scratch on each call, with at most RecentProjectsMax entries taken from
// the front of the list.
void Tfrm_Compare::UpdateRecentMenu()
{
    mnuRecent->clear();
    const QFontMetrics metrics(font());
    int width = 200;
    for (int i = 0; i < std::min<int>(RecentProjectsMax, static_cast<int>(RecentProjects().size()));
         ++i) {
        const QString entry = RecentProjects()[i];
        const QString fileName = QFileInfo(entry).fileName();
        const int dot = fileName.lastIndexOf(QLatin1Char('.'));
        // The caption is the file name without its last extension, "Site.tsy" giving "Site"; a
        // name with no dot gets an empty caption.
        const QString title = dot >= 0 ? fileName.left(dot) : QString();
        // The menu width starts at 200 and grows to the widest file name plus 100 pixels.
        width = std::max(width, metrics.horizontalAdvance(fileName) + 100);
        QAction *item = mnuRecent->addAction(title);
        // The item's data and the queued RecentJobClick both carry the entry's index in
        // RecentProjects.
        item->setData(i);
        item->setToolTip(entry);
        // Deferred: the menu item must outlive its own click.
        connect(item, &QAction::triggered, this,
                [this, i] { QMetaObject::invokeMethod(this, [this, i] { RecentJobClick(i); },
                                                      Qt::QueuedConnection); });
    }
    for (QAction *item : mnuRecent->actions())
        item->setStatusTip(MinimizeName(item->toolTip(), metrics, width - 48));
    mnuRecent->setMinimumWidth(width);
    // An empty list leaves the menu disabled.
    mnuRecent->setEnabled(!mnuRecent->isEmpty());
}

} // namespace tessary
