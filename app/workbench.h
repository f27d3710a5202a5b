// The workbench's own logic behind the main window: the two sides' images, mouse
// interfaces, overlay engines and magnifiers; picking alignment points and regions;
// overlay, zoom and rotation; Compare on one or four threads, Reset and Save Comparison.
// The window owns one TWorkbench for its whole life and routes its commands to it.
#pragma once

#include "app/compare_engine.h"
#include "app/drawing_record.h"
#include "app/main_window.h"
#include "components/viewer/kvq_comp_draw_engine.h"
#include "components/viewer/kvq_rubberband_comp.h"
#include "components/viewer/kvq_shift_state.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace tessary {

class TBusyDialog;
class TKVQLEADImage;
class TKVQLEADViewer;
class TKVQMagnifier_Comp;
class TKVQViewerMouseIF;
class TdlgBusy;

// Asks for the name of a comparison file; tests answer it without a screen. FilterIndex
// comes in as the entry the dialog starts on and goes out as the one chosen (0-based). An
// empty name is a cancelled dialog.
class TComparisonFileChooser {
public:
    virtual ~TComparisonFileChooser() = default;
    virtual QString SaveFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QStringList &filters, int &FilterIndex) = 0;
};

// The colour dialog; empty when cancelled.
using TColorChooser = std::function<std::optional<TColor>(QWidget *parent, TColor current)>;

class TWorkbench : public QObject {
    Q_OBJECT
public:
    explicit TWorkbench(Tfrm_Compare &Form);
    ~TWorkbench() override;

    // ---- the sides ----------------------------------------------------------------------
    // The side's image (its open dialog's), viewer, mouse interface, engine, magnifier.
    TKVQLEADImage &Image(TSide Side) const;
    TKVQLEADViewer *Viewer(TSide Side) const;
    TKVQViewerMouseIF &MouseIF(TSide Side) const;
    TKVQDirtDrawEngineComp &DrawEngine(TSide Side) const;
    TKVQMagnifier_Comp *Magnifier(TSide Side) const;
    TKVQRubberbandComp &RubberbandComp() { return fRubberband; }
    // A side is about to get another drawing (or lose its drawing): picking stops and a
    // shown comparison is reset.
    void DrawingOpening(TSide Side);

    // ---- picking ------------------------------------------------------------------------
    void AlignExecute(TSide Side);
    void BeginAlignment(TSide Side);
    void BeginRegion(bool Include);
    void StartPicking(TSide Side);
    void StopPicking(TSide Side);
    // Ends whatever either side is picking (opening a drawing, New Project, a job).
    void StopAllPicking();
    // New Project: no picking, no drawings, no comparison.
    void NewProject();
    void SetMouseResolution(TSide Side);
    void UpdateMagnifierPanel(TSide Side);
    void RouteMousePoint(TSide Side, int Button, TShiftState Shift, int X, int Y, bool Moved);
    void AddPickedPoint(TSide Side, int X, int Y);
    void AcceptAlignment(TSide Side);
    void StoreRegion();
    static void NormalizeRegion(TKVQRealPoint &P1, TKVQRealPoint &P2);
    static QString PickPrompt(const TDrawingInfoCompare &Record);
    void ShowPickPrompt(TSide Side);
    void RegionExecute(bool Include);
    void DeleteRegion(bool Include);
    void DefaultAlignment();
    void SelPtExecute(int Point);
    void MovePtExecute(int Tag);
    void MouseEnter(TSide Side);
    void MouseMove(TSide Side, int X, int Y);
    bool Picking(TSide Side) const;

    // ---- overlay, zoom, rotation ----------------------------------------------------------
    void DrawOverlay(TSide Side);
    void ViewerStatusChange(TSide Side);
    void ShowAlignmentExecute();
    void ShowRegionsExecute();
    void ZoomSelExecute(TSide Side);
    void ZoomMaxExecute(TSide Side);
    // Target takes over the other side's zoom and top left pixel.
    void ZoomMatchExecute(TSide Target);
    // Angle in hundredths of a degree, positive counter-clockwise.
    void RotateNew(int Angle);
    static int HandleRotation(int RotationIn);
    static QString DrawingInfoText(const TDrawingInfoCompare &Record);
    QString DrawingInfoBoxText() const;
    void DrawingInfoExecute();

    // ---- comparison ---------------------------------------------------------------------
    void CompareExecute();
    void ResetExecute();
    bool Comparing() const { return fComparing; }
    // Whether the last comparison finished and its result is still shown, and on which side.
    bool ResultShown() const { return fResultShown; }
    TSide ResultSide() const { return fResultSide; }
    const TCompareResult &LastResult() const { return fLastResult; }
    bool UsedFourThreads() const { return fFourThreads; }
    TBusyDialog &BusyDialog() const { return *fBusyDialog; }
    // Closing the window while a comparison runs cancels it; the window closes after it.
    bool HoldClose();
    void ShowChangesExecute(bool Original);
    void ColorExecute(bool Addition);
    // Processors the thread rule sees; tests force either path.
    std::function<unsigned()> Processors;
    TColorChooser ChooseColor;
    // Called on the main thread after every comparison has ended (tests wait for it).
    std::function<void()> OnCompareEnded;
    // Main thread: after each status text, and after each compared row has been counted.
    std::function<void(const QString &Status)> OnCompareStatus;
    std::function<void(int Progress)> OnCompareRow;

    // ---- saving -------------------------------------------------------------------------
    void SaveComparisonExecute();
    // Null gives back the platform's file dialog.
    void SetComparisonFileChooser(TComparisonFileChooser *Chooser)
    {
        fChooser = Chooser ? Chooser : fDefaultChooser.get();
    }
    static const QStringList &SaveFilters();
    // The file kind's extension for a filter entry (".tif" for the TIFF entry).
    static QString FilterExtension(int FilterIndex);

protected:
    // A resize of a viewer's drawing area may take a fitted view across the magnifier's zoom.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    Tfrm_Compare &F;
    void BindSide(TSide Side);
    void BindCommands();
    QWidget *MagPanel(TSide Side) const;
    QAction *ZoomSelAction(TSide Side) const;
    void SetZoomSelectionTools(TSide Side);
    void InvalidateViewer(TSide Side);
    void ClearComparisonState();
    // The point the mouse interface converts, rounded and kept inside the side's bitmap.
    TKVQRealPoint PickedPoint(TSide Side, int X, int Y) const;

    // Runs one step of the comparison on the main thread; a step that raises ends it.
    void ReportedStep(const std::function<void()> &Step);
    void CompareTask(TdlgBusy *Sender);
    TCompareSettings CurrentCompareSettings() const;
    void WorkerRow(int Rows);
    void WorkerEnd();
    void FinishComparison();
    void EndComparison();

    TKVQRubberbandComp fRubberband;
    // Each side keeps the popup menu it put aside while it picks.
    std::array<QMenu *, 2> fViewerPopup{};
    std::array<BITMAPHANDLE *, 2> pBitmap{};
    bool fRegionInclude = true;

    std::unique_ptr<TBusyDialog> fBusyDialog;
    std::unique_ptr<TCompareEngine> fEngine;
    std::array<TCompareSide, 2> fCompareSides;
    bool fComparing = false;
    bool fFourThreads = false;
    bool fFinished = false;
    bool fResultShown = false;
    bool fCloseAfterCompare = false;
    int fGeneration = 0; // ties queued worker reports to their comparison
    TSide fResultSide = sdOriginal;
    TCompareResult fLastResult;

    TComparisonFileChooser *fChooser = nullptr;
    std::unique_ptr<TComparisonFileChooser> fDefaultChooser;
};

} // namespace tessary
