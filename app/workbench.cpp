// The workbench's parts per side and the routing of the window's commands to them.
#include "app/workbench.h"

#include "components/dialogs/busy_dialog.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/file_dialog_columns.h"
#include "components/services/message_service.h"
#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/kvq_magnifier_comp.h"
#include "components/viewer/kvq_paint_box.h"
#include "components/viewer/kvq_viewer_mouse_if.h"
#include "components/viewer/lead_image.h"

#include <QAction>
#include <QColorDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QScreen>
#include <QSlider>
#include <QWidget>

namespace tessary {

namespace {

// The default chooser: a Qt save dialog that starts on the caller's filter entry, keeps the
// default extension in step with the chosen entry and reports that entry back through FilterIndex.
class TQtComparisonFileChooser final : public TComparisonFileChooser {
public:
    QString SaveFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QStringList &filters, int &FilterIndex) override
    {
        QFileDialog dialog(parent, title, folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(filters);
        // value() gives an empty string instead of reading past the list when FilterIndex is
        // outside it.
        dialog.selectNameFilter(filters.value(FilterIndex));
        // The default extension follows the chosen file kind.
        const auto suffix = [&dialog, &filters](const QString &filter) {
            // The entry's position picks the extension, and mid(1) drops its dot because
            // setDefaultSuffix takes none: the TIFF entry's ".tif" becomes "tif", so a name typed
            // without an extension comes back as name.tif.
            dialog.setDefaultSuffix(TWorkbench::FilterExtension(static_cast<int>(filters.indexOf(filter))).mid(1));
        };
        suffix(filters.value(FilterIndex));
        // The dialog is the connection's context, so the link ends with it; each filter the user
        // picks resets the suffix.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suffix);
        FitFileDialogColumns(dialog);
        // Cancelling leaves FilterIndex as it came in and returns an empty name.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
        return dialog.selectedFiles().constFirst();
    }
};

} // namespace

TWorkbench::TWorkbench(Tfrm_Compare &Form)
    : QObject(&Form), F(Form), fBusyDialog(std::make_unique<TBusyDialog>(&Form)),
      fDefaultChooser(std::make_unique<TQtComparisonFileChooser>())
{
    // Tests swap fChooser through SetComparisonFileChooser; the default stays owned here so that
    // null can bring it back.
    fChooser = fDefaultChooser.get();
    // Converts the TColor to a QColor for the dialog and back again; a cancelled dialog returns an
    // invalid colour, which becomes nullopt.
    ChooseColor = [](QWidget *parent, TColor current) -> std::optional<TColor> {
        const QColor c = QColorDialog::getColor(
            QColor(ColorRed(current), ColorGreen(current), ColorBlue(current)), parent);
        if (!c.isValid())
            return std::nullopt;
        return RGBColor(c.red(), c.green(), c.blue());
    };
    for (TSide side : {sdOriginal, sdRevised})
        BindSide(side);
    // Rubberband points go through the original side's mouse interface only.
    fRubberband.OnGetScaledPoint = [this](double X, double Y, QPoint &P, TKVQRubberbandComp *) {
        P = MouseIF(sdOriginal).PointDrawingToScreen(TKVQRealPoint{X, Y});
    };
    BindCommands();
}

TWorkbench::~TWorkbench()
{
    // Workers stop and join before the bitmaps they read go.
    fEngine.reset();
}

// The image belongs to the side's open dialog, so F.OpenDialog(Side) must not be null here.
TKVQLEADImage &TWorkbench::Image(TSide Side) const { return F.OpenDialog(Side)->LeadImage(); }

TKVQLEADViewer *TWorkbench::Viewer(TSide Side) const { return F.Viewer(Side); }

// These accessors give the original side's part for sdOriginal and the revised side's part for any
// other value.
TKVQViewerMouseIF &TWorkbench::MouseIF(TSide Side) const
{
    return Side == sdOriginal ? *F.MouseIFOriginal : *F.MouseIFNew;
}

TKVQDirtDrawEngineComp &TWorkbench::DrawEngine(TSide Side) const
{
    return Side == sdOriginal ? *F.DrawEngineOriginal : *F.DrawEngineNew;
}

TKVQMagnifier_Comp *TWorkbench::Magnifier(TSide Side) const
{
    return Side == sdOriginal ? F.Magnifier_Original : F.Magnifier_Revised;
}

QWidget *TWorkbench::MagPanel(TSide Side) const
{
    return Side == sdOriginal ? F.pnlMagOriginal : F.pnlMagRevised;
}

QAction *TWorkbench::ZoomSelAction(TSide Side) const
{
    return Side == sdOriginal ? F.actZoomSelOriginal : F.actZoomSelNew;
}

// Wires one side. Its paint box reports resizes to eventFilter, and its mouse callbacks reach the
// workbench with the side bound in. Its overlay engine draws red 1-pixel lines and cross points,
// converting drawing to screen coordinates through the same side's mouse interface.
void TWorkbench::BindSide(TSide Side)
{
    TKVQLEADViewer *viewer = Viewer(Side);
    TKVQViewerMouseIF &mouse = MouseIF(Side);
    viewer->PaintBox()->installEventFilter(this);
    mouse.OnMouseEnter = [this, Side](QObject *) { MouseEnter(Side); };
    mouse.OnMouseMove = [this, Side](TKVQViewerMouseIF *, TShiftState, int X, int Y) {
        MouseMove(Side, X, Y);
    };
    mouse.OnMousePoint = [this, Side](int Button, TShiftState Shift, int X, int Y, bool Moved,
                                      QObject *) { RouteMousePoint(Side, Button, Shift, X, Y, Moved); };
    TKVQDirtDrawEngineComp &engine = DrawEngine(Side);
    engine.FillStyle = 0;
    engine.GridColor = 0;
    engine.LineColor = RGBColor(255, 0, 0);
    engine.LineWidth = 1;
    engine.PointStyle = bwpsCross;
    engine.BigAlign = false;
    engine.OnDrawingToScreen = [this, Side](TKVQDirtDrawEngine_Base *, const TKVQRealPoint &P,
                                            QPoint &S) { S = MouseIF(Side).PointDrawingToScreen(P); };
    // Snapped points convert exactly as plain ones, by a copy of the same callback.
    engine.OnDrawingToScreenSnap = engine.OnDrawingToScreen;
    viewer->OnDraw = [this, Side](QObject *) { DrawOverlay(Side); };
    viewer->OnStatusChange = [this, Side](QObject *) { ViewerStatusChange(Side); };
}

bool TWorkbench::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only resizes of the two paint boxes queue work; every other event of every watched object
    // passes straight on.
    if (Event->type() == QEvent::Resize) {
        for (TSide Side : {sdOriginal, sdRevised}) {
            // The view follows the new size after this filter has seen it; the resize raises
            // no status change (a zoom of the user's would end Zoom to Selection), so the
            // magnifier is matched to the zoom once the view has followed.
            if (Watched == Viewer(Side)->PaintBox())
                QMetaObject::invokeMethod(
                    this, [this, Side] { UpdateMagnifierPanel(Side); }, Qt::QueuedConnection);
        }
    }
    // The base filter lets the event through, so the paint box still gets its resize.
    return QObject::eventFilter(Watched, Event);
}

void TWorkbench::BindCommands()
{
    // Each command handler is handed to F.RunAction together with its action instead of being
    // connected here directly.
    const auto bind = [this](QAction *a, std::function<void()> h) { F.RunAction(a, std::move(h)); };
    bind(F.actAlignOriginal, [this] { AlignExecute(sdOriginal); });
    bind(F.actAlignNew, [this] { AlignExecute(sdRevised); });
    bind(F.actDefaultAlignment, [this] { DefaultAlignment(); });
    bind(F.actIncludeRegion, [this] { RegionExecute(true); });
    bind(F.actExcludeRegion, [this] { RegionExecute(false); });
    bind(F.actDeleteInclude, [this] { DeleteRegion(true); });
    bind(F.actDeleteExclude, [this] { DeleteRegion(false); });
    bind(F.actSelPt1New, [this] { SelPtExecute(1); });
    bind(F.actSelPt2New, [this] { SelPtExecute(2); });
    // The four move actions share one handler; each action's tag is passed to MovePtExecute to
    // tell them apart.
    for (QAction *a : {F.actMovePtUp, F.actMovePtDown, F.actMovePtLeft, F.actMovePtRight})
        bind(a, [this, a] { MovePtExecute(Tfrm_Compare::ActionTag(a)); });
    bind(F.actOptShowAlignment, [this] { ShowAlignmentExecute(); });
    bind(F.actOptShowRegions, [this] { ShowRegionsExecute(); });
    bind(F.actZoomSelOriginal, [this] { ZoomSelExecute(sdOriginal); });
    bind(F.actZoomSelNew, [this] { ZoomSelExecute(sdRevised); });
    bind(F.actZoomMaxOriginal, [this] { ZoomMaxExecute(sdOriginal); });
    bind(F.actZoomMaxNew, [this] { ZoomMaxExecute(sdRevised); });
    bind(F.actZoomMatchNew, [this] { ZoomMatchExecute(sdRevised); });
    bind(F.actZoomMatchOriginal, [this] { ZoomMatchExecute(sdOriginal); });
    // Angles are in hundredths of a degree, positive counter-clockwise, so -9000 turns the revised
    // drawing 90 degrees clockwise.
    bind(F.actRotateNewCW90, [this] { RotateNew(-9000); });
    bind(F.actRotateNewCCW90, [this] { RotateNew(9000); });
    bind(F.actRotateNew180, [this] { RotateNew(18000); });
    bind(F.actDrawingInfo, [this] { DrawingInfoExecute(); });
    bind(F.actCompare, [this] { CompareExecute(); });
    bind(F.actReset, [this] { ResetExecute(); });
    bind(F.actSaveComparison, [this] { SaveComparisonExecute(); });
    bind(F.actOptShowChangesOriginal, [this] { ShowChangesExecute(true); });
    bind(F.actOptShowChangesRevised, [this] { ShowChangesExecute(false); });
    bind(F.actOptAdditionColor, [this] { ColorExecute(true); });
    bind(F.actOptDeletionColor, [this] { ColorExecute(false); });
}

// The side is not used: picking stops on both sides.
void TWorkbench::DrawingOpening(TSide)
{
    StopAllPicking();
    // A comparison of the drawing that goes would stay on the other side and could be
    // saved under the new drawing's caption. Reset now, while this side's backup still
    // exists; the compare time in the status line goes with the comparison.
    if (fResultShown || F.actReset->isEnabled()) {
        ResetExecute();
        F.ShowStatus(QString());
    }
}

// Picking and the comparison flags go first. Then each side drops its backup bitmap and its
// bitmap, returns to rotation 0 and tells its viewer the drawing changed.
void TWorkbench::NewProject()
{
    StopAllPicking();
    ClearComparisonState();
    for (TSide side : {sdOriginal, sdRevised}) {
        Image(side).ReleaseBackupBitmap();
        Image(side).FreeBitmap();
        Viewer(side)->SetRotation(0);
        Viewer(side)->DrawingChanged();
    }
}

// Only the flags and the two actions change; the images and any backup are left as they are.
void TWorkbench::ClearComparisonState()
{
    fResultShown = false;
    F.actReset->setEnabled(false);
    F.actSaveComparison->setEnabled(false);
}

void TWorkbench::InvalidateViewer(TSide Side)
{
    Viewer(Side)->RepaintViewer();
}

void TWorkbench::ShowChangesExecute(bool Original)
{
    // The group moves the check mark; the choice applies to the next comparison, while a
    // shown result is saved from the side that holds it.
    (Original ? F.actOptShowChangesOriginal : F.actOptShowChangesRevised)->setChecked(true);
}

void TWorkbench::ColorExecute(bool Addition)
{
    // When the guard on F.fBtnBusy does not take the flag, or no ChooseColor is set, no dialog
    // opens.
    TBusyFlagGuard busy(F.fBtnBusy);
    if (!busy || !ChooseColor)
        return;
    TColor &colour = Addition ? F.fAdditionColor : F.fDeletionColor;
    // A cancelled dialog leaves the colour and its button as they were.
    if (const std::optional<TColor> chosen = ChooseColor(&F, colour)) {
        colour = *chosen;
        F.UpdateColorButtons();
    }
}

// These free functions let code that only declares TWorkbench create, delete and query it.
void TWorkbenchDeleter::operator()(TWorkbench *Workbench) const { delete Workbench; }
TWorkbench *CreateWorkbench(Tfrm_Compare &Form) { return new TWorkbench(Form); }
bool WorkbenchHoldsClose(TWorkbench &Workbench) { return Workbench.HoldClose(); }
bool WorkbenchComparing(const TWorkbench &Workbench)
{
    return Workbench.Comparing();
}
void WorkbenchStopPicking(TWorkbench &Workbench) { Workbench.StopAllPicking(); }
void WorkbenchNewProject(TWorkbench &Workbench) { Workbench.NewProject(); }
void WorkbenchDrawingOpening(TWorkbench &Workbench, TSide Side) { Workbench.DrawingOpening(Side); }

} // namespace tessary
