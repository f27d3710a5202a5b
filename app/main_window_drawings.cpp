// Opening drawings into the two sides: the open dialogs, the loading rules by file kind,
// and the hand-over of the loaded image to the side's viewer.
#include "app/main_window.h"

#include "app/drawing_filters.h"
#include "components/dialogs/busy_dialog.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/file_kinds.h"
#include "components/services/hourglass_cursor.h"
#include "components/services/message_service.h"
#include "components/viewer/kvq_comp_draw_engine.h"
#include "components/viewer/kvq_cursors.h"
#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/kvq_magnifier_comp.h"
#include "components/viewer/kvq_viewer_mouse_if.h"
#include "components/viewer/lead_image.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace tessary {

namespace {

// Above this many pixels on a side a raster is reduced when the side allows it.
constexpr int kLargestRaster = 8500;

// The default way of running an open dialog: shown modally, with the file name and page written
// back only when the user accepts.
class TModalDrawingDialog final : public TDrawingDialogRunner {
public:
    bool Run(TdlgShellOpenAdv &dialog, QString &fileName, int &page) override
    {
        if (dialog.exec() != QDialog::Accepted)
            return false;
        fileName = dialog.FileName();
        page = dialog.Page();
        return true;
    }
};

// Paint inhibition for the length of a load, lifted on every way out.
class TPaintInhibit {
public:
    // Inhibits painting on construction and lifts it in the destructor, so an early return or an
    // exception during a load cannot leave the viewer frozen.
    explicit TPaintInhibit(TKVQLEADViewer *viewer) : fViewer(viewer) { fViewer->SetPaintInhibit(true); }
    ~TPaintInhibit() { fViewer->SetPaintInhibit(false); }
    TPaintInhibit(const TPaintInhibit &) = delete;
    TPaintInhibit &operator=(const TPaintInhibit &) = delete;

private:
    TKVQLEADViewer *fViewer;
};

} // namespace

// Whether a side is loaded is read from its viewer, not from its record; a record can keep a file
// name while its side is empty.
bool Tfrm_Compare::SideLoaded(TSide side) const { return Viewer(side)->GetDrawingLoaded(); }

void Tfrm_Compare::SetSideLoaded(TSide side, bool loaded) { Viewer(side)->SetDrawingLoaded(loaded); }

void Tfrm_Compare::SetUpViewers()
{
    MouseIFOriginal = new TKVQViewerMouseIF(this);
    MouseIFNew = new TKVQViewerMouseIF(this);
    DrawEngineOriginal = std::make_shared<TKVQDirtDrawEngineComp>();
    DrawEngineNew = std::make_shared<TKVQDirtDrawEngineComp>();
    // Falls back to 96 dots per inch when the window has no screen yet.
    const int dpi = screen() ? static_cast<int>(screen()->logicalDotsPerInch()) : 96;
    for (TSide side : {sdOriginal, sdRevised}) {
        TKVQLEADViewer *viewer = Viewer(side);
        TKVQViewerMouseIF *mouse = side == sdOriginal ? MouseIFOriginal : MouseIFNew;
        TKVQDirtDrawEngineComp *engine =
            side == sdOriginal ? DrawEngineOriginal.get() : DrawEngineNew.get();
        viewer->SetTakeoffCursor(crDefault);
        mouse->SetTakeOffCursor(crKVQCrossHair);
        mouse->SetViewer(viewer);
        // One point unit is an eighth of an inch in screen pixels: 12 at 96 dpi.
        engine->PointUnitLength = dpi / 8;
        engine->Canvas = viewer->GetDrawCanvas();
    }
}

void Tfrm_Compare::ApplyViewerTools(TSide side)
{
    TKVQLEADViewer *viewer = Viewer(side);
    TKVQViewerMouseIF *mouse = side == sdOriginal ? MouseIFOriginal : MouseIFNew;
    // The first of the side's four tool values chooses the mouse mode: 2 means zoom selection, any
    // other value means drawing.
    const std::array<int, 4> &t = fTools[side];
    viewer->setAllTools(t[0], t[1], t[2], t[3]);
    const bool zoomSelection = t[0] == 2;
    // The zoom rectangle is turned on only when the viewer supports one.
    viewer->SetZoomRectangle(zoomSelection && viewer->GetSupportsZoomRectangle());
    mouse->SetMouseAction(zoomSelection ? osm_ZoomSel : osm_Draw);
}

void Tfrm_Compare::ViewerWheel(TSide side, const QPoint &point, bool up)
{
    if (up)
        Viewer(side)->WheelUp(point);
    else
        Viewer(side)->WheelDown(point);
}

void Tfrm_Compare::CreateOpenDialogs()
{
    fDefaultDialogRunner = std::make_unique<TModalDrawingDialog>();
    // fDialogRunner is a plain pointer to the runner; fDefaultDialogRunner owns the default one,
    // and BrowseDrawingFile always runs the dialog through fDialogRunner.
    fDialogRunner = fDefaultDialogRunner.get();
    fOpenDialogNew = new TdlgShellOpenAdv(this);
    fOpenDialogOriginal = new TdlgShellOpenAdv(this);
    // The revised side's dialog is set up first; the original side's takes its section,
    // place button caption and application name from it.
    const auto configure = [this](TdlgShellOpenAdv &d, const QString &section,
                                  const QString &customCaption, const QString &appName) {
        d.setFont(font());
        d.SetUseRegistry(false);
        d.SetINISection(section);
        d.SetINIFile(fPaths.UserSettingsFile);
        d.SetFilter(kRasterFilter);
        d.SetFilterIndex(kRasterFilterAllIndex);
        d.SetCustomButtonCaption(customCaption);
        d.SetAppName(appName);
        d.OpenPagesButton()->hide();
        d.OpenFilesButton()->hide();
        d.SetFixedAcrobatMultiplier(-1);
        d.SetLookForInvalid(false);
        // This runs for both dialogs, so the original side's dialog, configured last, decides
        // whether the Use Acrobat option is enabled.
        actOptUseAcrobat->setEnabled(d.AcrobatEnabled());
    };
    configure(*fOpenDialogNew, QStringLiteral("Open Dialog"), QStringLiteral("Drawings"),
              QStringLiteral("Brennix Tessary"));
    configure(*fOpenDialogOriginal, fOpenDialogNew->INISection(),
              fOpenDialogNew->CustomButtonCaption(), fOpenDialogNew->AppName());
}

void Tfrm_Compare::ApplyDrawingFolderToDialogs()
{
    fOpenDialogOriginal->SetCustomButtonPath(fCustomDrawingFilePath);
    fOpenDialogNew->SetCustomButtonPath(fCustomDrawingFilePath);
}

bool Tfrm_Compare::AcrobatAvailable(TSide side) const { return OpenDialog(side)->AcrobatEnabled(); }

void Tfrm_Compare::ReleaseSide(TSide side)
{
    // Both the backup and the main bitmap of the dialog's image are freed before the viewer lets
    // go of it.
    TKVQLEADImage &image = OpenDialog(side)->LeadImage();
    image.ReleaseBackupBitmap();
    image.FreeBitmap();
    Viewer(side)->SetDrawingLoaded(false);
    // The dialog's image is its preview's buffer too: a file previewed in the dialog must not
    // show in the side until it is opened there (HandOver).
    Viewer(side)->SetLEADImage(nullptr);
    // Until another drawing arrives the side shows nothing: no picture, no marks, no name,
    // and no command that needs its drawing, also while the dialog and the load wait.
    Viewer(side)->DrawingChanged();
    (side == sdOriginal ? lblOriginal : lblNew)->clear();
    // Commands are refreshed after the side empties, so nothing that needs its drawing stays
    // enabled while the open dialog is shown.
    UpdateActions();
    UpdateCompareAction();
}

// Returns the busy dialog of a load in progress, checking the original side first; null when
// neither side has a visible busy dialog.
TBusyDialog *Tfrm_Compare::WaitingLoad() const
{
    for (TSide side : {sdOriginal, sdRevised}) {
        TBusyDialog *busy = OpenDialog(side)->ReadBusyDialog();
        if (busy && busy->Dialog() && busy->Dialog()->isVisible())
            return busy;
    }
    return nullptr;
}

// Returns true when closing must wait: the load is cancelled, and LoadDrawing queues the close
// once the load returns.
bool Tfrm_Compare::HoldCloseForLoad()
{
    TBusyDialog *busy = WaitingLoad();
    if (!busy)
        return false;
    fCloseAfterLoad = true;
    busy->SetCancelled(true);
    return true;
}

void Tfrm_Compare::OpenSide(TSide side)
{
    // A second command arriving while one is still running is dropped.
    TBusyFlagGuard busy(fBtnBusy);
    if (!busy)
        return;
    WorkbenchDrawingOpening(*fWorkbench, side);
    THourglassCursor hourglass;
    TDrawingInfoCompare record;
    // The new record starts from the current resizing option and borrows the other side's file
    // name and path, so that OpenDrawing filters the dialog by the other side's extension.
    record.Initialize(side == sdRevised, actOptAllowResizing->isChecked());
    const TDrawingInfoCompare &other = Record(side == sdOriginal ? sdRevised : sdOriginal);
    record.fFileName = other.fFileName;
    record.fPath = other.fPath;
    // The side is emptied before the dialog opens; after a cancel or a failed load it stays empty
    // while its old record is kept.
    ReleaseSide(side);
    OpenDialog(side)->SetLoadedFileLEAD(QString());
    if (OpenDrawing(side, record)) {
        // The record is stored, and the job marked changed, only after a successful load.
        Record(side) = record;
        fJobChanged = true;
    }
    UpdateActions();
    // The side may have lost its drawing: a comparison needs both drawings as well as both
    // alignments.
    UpdateCompareAction();
}

bool Tfrm_Compare::OpenDrawing(TSide side, TDrawingInfoCompare &record)
{
    TdlgShellOpenAdv &dialog = *OpenDialog(side);
    const QString extension = QFileInfo(record.fFileName).suffix();
    // "plan.pdf" gives "*.pdf", a name with no extension gives "*", and an empty name gives an
    // empty filter, which leaves the dialog on the full raster filter.
    const QString filter = record.fFileName.isEmpty()
                               ? QString()
                               : QStringLiteral("*") +
                                     (extension.isEmpty() ? QString() : QStringLiteral(".") + extension);
    fUseAcrobat = dialog.AcrobatEnabled() && actOptUseAcrobat->isChecked();
    QString fileName;
    int page = 0;
    if (!BrowseDrawingFile(side, filter, fileName, page))
        return false;
    if (!LoadDrawing(fileName, page, record, side))
        return false;
    const QFileInfo info(fileName);
    record.fFileName = info.fileName();
    record.fPage = page;
    record.fPath = QDir::fromNativeSeparators(info.absolutePath()) + QLatin1Char('/');
    // Acrobat is recorded only for PDF files opened with the dialog's Acrobat switch on;
    // ReopenDrawing later sets the dialog from this value.
    record.fUseAcrobat = dialog.EnableAcrobat() && FileTypeFromName(fileName) == pcft_PDF;
    record.fAcrobatMultiplier = dialog.AcrobatMultiplier();
    record.fAligned = false;
    record.fAlignPoint1 = TKVQRealPoint{};
    record.fAlignPoint2 = TKVQRealPoint{};
    record.fSizeX = Viewer(side)->GetSizeX();
    record.fSizeY = Viewer(side)->GetSizeY();
    record.fMultiPage = Viewer(side)->GetPages() > 1;
    // The stored record's alignment is cleared at once, so the compare command cannot use the old
    // alignment even before the caller stores the new record.
    Record(side).fAligned = false;
    UpdateCompareAction();
    Viewer(side)->RestoreToFullSize();
    ShowDrawingCaption(side, record);
    return true;
}

bool Tfrm_Compare::BrowseDrawingFile(TSide side, const QString &extensionFilter, QString &fileName,
                                     int &page)
{
    TdlgShellOpenAdv &dialog = *OpenDialog(side);
    dialog.setPalette(palette());
    dialog.setStyleSheet(styleSheet());
    // An empty initial path, or one that no longer names a folder, is replaced by the default
    // drawing folder.
    if (dialog.InitialPath().isEmpty() || !QFileInfo(dialog.InitialPath()).isDir())
        dialog.SetInitialPath(fDefaultDrawingFilePath);
    dialog.setWindowTitle(QStringLiteral("Open Drawing File"));
    dialog.SetEnableAcrobat(fUseAcrobat && dialog.AcrobatEnabled());
    dialog.SetPreviewEnabled(true);
    dialog.SetCustomButtonPath(fCustomDrawingFilePath);
    if (!extensionFilter.isEmpty()) {
        // The extension is lowercased before a filter is built from it, so "*.PDF" and "*.pdf"
        // give the same filter.
        dialog.SetFilter(FilterForExtension(extensionFilter.toLower()));
        dialog.SetFilterIndex(0);
    } else {
        dialog.SetFilter(kRasterFilter);
        dialog.SetFilterIndex(kRasterFilterAllIndex);
    }
    bool chosen = false;
    try {
        chosen = fDialogRunner->Run(dialog, fileName, page);
    } catch (const std::exception &) {
        // An exception from the dialog counts as a cancelled choice, after the user has been told
        // which file failed.
        ShowMessageBox(QStringLiteral("File Open Error"),
                       QStringLiteral("A file open error occurred in the BrowseDrawingFile method of "
                                      "Tessary.\n\nFile: ") +
                           dialog.FileName(),
                       TMsgIcon::Error);
        return false;
    }
    if (!chosen)
        return false;
    // The custom folder is remembered only when a file was chosen.
    fCustomDrawingFilePath = dialog.CustomButtonPath();
    return true;
}

bool Tfrm_Compare::LoadDrawing(const QString &fileName, int page, TDrawingInfoCompare &record,
                               TSide side)
{
    const bool loaded = LoadDrawingOfKind(fileName, page, record, side);
    // HoldCloseForLoad may set this flag while the load is running; it is cleared before the close
    // is queued, so only one close is requested.
    if (fCloseAfterLoad) {
        fCloseAfterLoad = false;
        // Closed from the event loop, never from inside the command that loaded.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    }
    return loaded;
}

bool Tfrm_Compare::LoadDrawingOfKind(const QString &fileName, int page, TDrawingInfoCompare &record,
                                     TSide side)
{
    const TpcFileType kind = FileTypeFromName(fileName);
    THourglassCursor hourglass;
    // Painting stays inhibited until whichever case below returns.
    TPaintInhibit inhibit(Viewer(side));
    TdlgShellOpenAdv &dialog = *OpenDialog(side);
    switch (kind) {
    case pcft_LEAD:
        return RasterLoad(fileName, page, record, side);
    case pcft_PDF:
        // A PDF goes through Acrobat only when both the dialog's switch and its Acrobat support
        // are on; otherwise it is loaded as a raster.
        if (dialog.EnableAcrobat() && dialog.AcrobatEnabled())
            return AcrobatLoad(fileName, page, side);
        return RasterLoad(fileName, page, record, side);
    default: {
        const QString suffix = QFileInfo(fileName).suffix();
        ShowMessageBox(QStringLiteral("Unknown File Type"),
                       QStringLiteral("The file type you have selected (") +
                           (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix) +
                           QStringLiteral(") can not be used in Brennix Tessary."),
                       TMsgIcon::Error);
        return false;
    }
    }
}

bool Tfrm_Compare::RasterLoad(const QString &fileName, int page, TDrawingInfoCompare &record,
                              TSide side)
{
    TdlgShellOpenAdv &dialog = *OpenDialog(side);
    // A negative page is treated as page 0.
    if (!dialog.LoadLead(fileName, page < 0 ? 0 : page))
        return false;
    TKVQLEADImage &image = dialog.LeadImage();
    // Only a raster larger than 8500 pixels on either side, in a record that allows resizing, is
    // reduced: a 9000 by 6000 image is reduced, while 8500 by 8500 is kept.
    if ((image.BitmapWidth() > kLargestRaster || image.BitmapHeight() > kLargestRaster) &&
        record.fResizeDrawing) {
        double multiplier = record.fAcrobatMultiplier;
        // ResizeTIF updates the multiplier, which is then written back to both the dialog and the
        // record, so a reopen uses the same scale.
        dialog.ResizeTIF(multiplier);
        dialog.SetAcrobatMultiplier(multiplier);
        record.fAcrobatMultiplier = multiplier;
    }
    HandOver(side);
    return true;
}

bool Tfrm_Compare::AcrobatLoad(const QString &fileName, int page, TSide side)
{
    TdlgShellOpenAdv &dialog = *OpenDialog(side);
    dialog.SetEnableAcrobat(dialog.AcrobatEnabled() && actOptUseAcrobat->isChecked());
    try {
        if (!dialog.LoadPDF(fileName, page))
            return false;
    } catch (const std::exception &) {
        // The dialog reports its own failures; an exception is one more of them.
        return false;
    }
    HandOver(side);
    return true;
}

// The viewer shows the dialog's own image rather than a copy of it, starting unrotated;
// ReleaseSide detaches the viewer from that image before it is reused.
void Tfrm_Compare::HandOver(TSide side)
{
    TKVQLEADViewer *viewer = Viewer(side);
    viewer->SetLEADImage(&OpenDialog(side)->LeadImage());
    viewer->SetRotation(0);
    viewer->SetDrawingLoaded(true);
}

// Reloads a side from its stored record. When the record has no path and no file name, it returns
// false and leaves the side empty.
bool Tfrm_Compare::ReopenDrawing(TSide side)
{
    TDrawingInfoCompare &record = Record(side);
    WorkbenchDrawingOpening(*fWorkbench, side);
    ReleaseSide(side);
    if (record.fPath.isEmpty() && record.fFileName.isEmpty())
        return false;
    TdlgShellOpenAdv &dialog = *OpenDialog(side);
    dialog.SetEnableAcrobat(record.fUseAcrobat);
    dialog.SetAcrobatMultiplier(record.fAcrobatMultiplier);
    dialog.SetLoadedFileLEAD(QString());
    dialog.SetLoadedFilePDF(QString());
    // The stored path ends with '/', as OpenDrawing writes it, so the path and the file name join
    // directly.
    if (!LoadDrawing(record.fPath + record.fFileName, record.fPage, record, side))
        return false;
    TKVQLEADViewer *viewer = Viewer(side);
    if (record.fRotation != 0)
        viewer->doRotate(record.fRotation, RGBColor(255, 255, 255));
    record.fSizeX = viewer->GetSizeX();
    record.fSizeY = viewer->GetSizeY();
    record.fMultiPage = viewer->GetPages() > 1;
    viewer->RestoreToFullSize();
    ShowDrawingCaption(side);
    return true;
}

} // namespace tessary
