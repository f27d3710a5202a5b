// The workbench's one window: the ribbon, the two drawing sides, the status bar, and the
// commands, settings and guards that tie them together.
#pragma once

#include "app/drawing_record.h"
#include "app/workbench_hooks.h"
#include "app/workbench_paths.h"
#include "app/workbench_settings.h"
#include "components/services/busy_flag_guard.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace tessary {

class TRibbon;
class TKVQLEADViewer;
class TKVQViewerMouseIF;
class TKVQDirtDrawEngineComp;
class TKVQMagnifier_Comp;
class TdlgShellOpenAdv;
class TFormPosSaver;
class TKVQSaver;
class TMRUFileList;
struct TJobData;
class TKVQAdvRadioGroup;
class TAdvFormStyler;
class TAdvShortcutEditorDlg;
class TKVQWebUpdate_V3;
class TWindowCloseWatch;
class TBusyDialog;
struct TActionDef;

enum TSide : int { sdOriginal = 0, sdRevised = 1 };

// Asks the user for a project file; tests answer it without a screen. An empty answer is
// a cancelled dialog.
class TProjectFileChooser {
public:
    virtual ~TProjectFileChooser() = default;
    virtual QString OpenFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter) = 0;
    virtual QString SaveFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &suggested, const QString &filter,
                                 const QString &defaultSuffix) = 0;
};

// Runs a side's open dialog; tests answer it without a screen. True with the chosen file
// and page when the user confirmed one.
class TDrawingDialogRunner {
public:
    virtual ~TDrawingDialogRunner() = default;
    virtual bool Run(TdlgShellOpenAdv &dialog, QString &fileName, int &page) = 0;
};

class Tfrm_Compare : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfrm_Compare(const TWorkbenchPaths &paths, QWidget *parent = nullptr);
    ~Tfrm_Compare() override;

    // The commands, in list order (see the action table).
    QAction *actExit = nullptr, *actOpenOriginal = nullptr, *actOpenNew = nullptr,
            *actCompare = nullptr, *actSaveComparison = nullptr, *actAlignOriginal = nullptr,
            *actAlignNew = nullptr, *actZoomSelOriginal = nullptr, *actZoomSelNew = nullptr,
            *actZoomMaxOriginal = nullptr, *actZoomMaxNew = nullptr, *actIncludeRegion = nullptr,
            *actExcludeRegion = nullptr, *actDeleteExclude = nullptr, *actDeleteInclude = nullptr,
            *actRotateNewCCW90 = nullptr, *actRotateNew180 = nullptr, *actRotateNewCW90 = nullptr,
            *actOpenJob = nullptr, *actSaveJob = nullptr, *actSaveJobAs = nullptr,
            *actDefaultAlignment = nullptr, *actReset = nullptr, *actNewJob = nullptr,
            *actHelp = nullptr, *actZoomMatchNew = nullptr, *actZoomMatchOriginal = nullptr,
            *actAbout = nullptr, *actOptUseAcrobat = nullptr, *actOptAllowResizing = nullptr,
            *actOptShowAlignment = nullptr, *actOptShowChangesOriginal = nullptr,
            *actOptShowChangesRevised = nullptr, *actOptShowRegions = nullptr,
            *actOptShowScrollbars = nullptr, *actOptAdditionColor = nullptr,
            *actOptDeletionColor = nullptr, *actOptDrawingSideBySide = nullptr,
            *actOptDrawingTabbed = nullptr, *actMain = nullptr, *actOptions = nullptr,
            *actShortcuts = nullptr, *actFile = nullptr, *actSelPt1New = nullptr,
            *actSelPt2New = nullptr, *actMovePtUp = nullptr, *actMovePtDown = nullptr,
            *actMovePtLeft = nullptr, *actMovePtRight = nullptr, *actSizeTo1280 = nullptr,
            *actDrawingInfo = nullptr;
    // All of them, in list order.
    const std::vector<QAction *> &Actions() const { return fActions; }
    QAction *ActionByName(const QString &name) const;
    TAdvShortcutEditorDlg *ShortcutEditor() const { return fShortcutEditor.get(); }
    // Holds the theme's style for the dialogs the window runs (the about box, the shortcut
    // editor); it styles no form itself.
    TAdvFormStyler *FormStyler() const { return fFormStyler.get(); }
    static int ActionTag(const QAction *action);
    static int ActionHelpContext(const QAction *action);

    // The window's parts.
    TRibbon *Ribbon() const { return fRibbon; }
    QWidget *ClientArea() const { return fClient; }
    QFrame *pnlTabs = nullptr;
    TKVQAdvRadioGroup *rgTabs = nullptr;
    QFrame *pnlOriginal = nullptr, *pnlNew = nullptr;
    QFrame *Panel5 = nullptr, *Panel6 = nullptr; // caption panels
    QLabel *lblOriginal = nullptr, *lblNew = nullptr;
    TKVQLEADViewer *LEADViewerOriginal = nullptr, *LEADViewerNew = nullptr;
    // The viewers' right-click menus; a side that picks points puts its menu aside.
    QMenu *PopOriginal = nullptr, *PopNew = nullptr;
    TKVQMagnifier_Comp *Magnifier_Original = nullptr, *Magnifier_Revised = nullptr;
    TKVQViewerMouseIF *MouseIFOriginal = nullptr, *MouseIFNew = nullptr;
    // Shared pointers: the window's units that create and free them must not all see the
    // engines' headers.
    std::shared_ptr<TKVQDirtDrawEngineComp> DrawEngineOriginal, DrawEngineNew;
    TKVQLEADViewer *Viewer(TSide side) const { return side == sdOriginal ? LEADViewerOriginal : LEADViewerNew; }
    TdlgShellOpenAdv *OpenDialog(TSide side) const
    {
        return side == sdOriginal ? fOpenDialogOriginal : fOpenDialogNew;
    }
    void SetDrawingDialogRunner(TDrawingDialogRunner *runner) { fDialogRunner = runner; }
    QFrame *pnlMagOriginal = nullptr, *pnlMagRevised = nullptr;
    QLabel *StatusPanel0 = nullptr, *StatusPanel1 = nullptr;
    QSlider *tbColorFilter = nullptr, *tbPixelFilter = nullptr;
    QLabel *lblColorFilterValue = nullptr, *lblPixelFilterValue = nullptr;
    QToolButton *agbThemes = nullptr, *agbOptAdditionColor = nullptr, *agbOptDeletionColor = nullptr;
    QMenu *apmThemes = nullptr;
    QMenu *mnuRecent = nullptr;

    // Life cycle.
    void FormShow();
    void FormActivate();
    // The save-changes question: 1 nothing to save, 6 Yes (and saved), 7 No, 2 Cancel.
    // A Yes whose save did not happen (Save As cancelled, write failed) counts as Cancel.
    int AskSaveChanges();
    // What the window does with a close the window manager asks for while a modal window
    // blocks it: a load or a comparison waiting behind its busy dialog is cancelled and the
    // window closes when it has ended; under any other modal window it is not heard.
    void BlockedCloseRequested();
    TWindowCloseWatch &CloseWatch() const { return *fCloseWatch; }

    // The busy flag shared by the long commands.
    bool BtnBusy() const { return fBtnBusy; }
    bool &BtnBusyFlag() { return fBtnBusy; }
    bool JobChanged() const { return fJobChanged; }
    void SetJobChanged(bool changed) { fJobChanged = changed; }

    // Settings: read at the first show, written at close.
    void RestoreSettings(TSettingsIO &allUsers, TSettingsIO &user);
    void SaveSettings(TSettingsIO &user);
    const TWorkbenchPaths &Paths() const { return fPaths; }
    QString DefaultDrawingFilePath() const { return fDefaultDrawingFilePath; }
    QString CustomDrawingFilePath() const { return fCustomDrawingFilePath; }
    QString JobPath() const { return fJobPath; }
    TColor AdditionColor() const { return fAdditionColor; }
    TColor DeletionColor() const { return fDeletionColor; }
    const QStringList &RecentProjects() const;
    TMRUFileList &MRUFileList1() { return *fMRUFileList1; }

    // Views, layout, wheel.
    void ShowSideBySide();
    void ShowTabbed();
    bool TabbedView() const;
    // The side whose viewer gets a wheel step at a screen point, -1 for none; relative
    // receives the point in that viewer's coordinates.
    int WheelTarget(const QPoint &globalPos, QPoint *relative) const;

    // Themes.
    int Theme() const { return fTheme; }
    void SetTheme(int number);
    void ThemeMenuAboutToShow();

    // Enabling rules.
    void UpdateActions();
    void UpdateCompareAction();
    bool SideLoaded(TSide side) const;
    bool SideAligned(TSide side) const;
    // A side has a drawing when its viewer says so.
    void SetSideLoaded(TSide side, bool loaded);
    void SetSideAligned(TSide side, bool aligned);
    TDrawingInfoCompare &Record(TSide side) { return side == sdOriginal ? fDrawingInfoOriginal : fDrawingInfoNew; }
    const TDrawingInfoCompare &Record(TSide side) const
    {
        return side == sdOriginal ? fDrawingInfoOriginal : fDrawingInfoNew;
    }
    TKVQRealPoint ExcPt1() const { return fExcPt1; }
    TKVQRealPoint ExcPt2() const { return fExcPt2; }
    TKVQRealPoint IncPt1() const { return fIncPt1; }
    TKVQRealPoint IncPt2() const { return fIncPt2; }
    void SetRegion(bool include, TKVQRealPoint p1, TKVQRealPoint p2)
    {
        (include ? fIncPt1 : fExcPt1) = p1;
        (include ? fIncPt2 : fExcPt2) = p2;
    }
    // The viewer's mouse tools for plain, Shift, Ctrl and Ctrl+Shift clicks.
    std::array<int, 4> SideTools(TSide side) const { return fTools[side]; }
    void SetZoomSelection(TSide side);

    // The start-up update check: posted once at the end of the first show. The runner runs
    // the set-up component (its Execute by default); tests replace it.
    TKVQWebUpdate_V3 &WebUpdate();
    using TUpdateCheckRunner = std::function<void(TKVQWebUpdate_V3 &)>;
    void SetUpdateCheckRunner(TUpdateCheckRunner runner) { fUpdateCheckRunner = std::move(runner); }

    // Help.
    bool HelpMode() const { return fHelpMode; }
    void ToggleHelpMode();
    int LastHelpContext() const { return fLastHelpContext; }
    // The help page of a context number; the contents are the page of context 0.
    static constexpr int kHelpContents = 0;
    void OpenHelpContext(int context);
    void OpenHelpContents();

    // Project files.
    void SetProjectFileChooser(TProjectFileChooser *chooser) { fChooser = chooser; }
    QString JobFileName() const { return fJobFileName; }
    QString JobName() const { return fJobName; }

    // Project commands.
    void NewProject();
    void OpenProject();
    bool SaveProject();
    bool SaveProjectAs();
    // The job reader: does nothing while another long command runs.
    void LoadJob(const QString &fileName);
    void RecentJobClick(int index);
    void UpdateRecentMenu();

    // The side's caption line: its folder and file name, and the page of a multi-page file.
    void ShowDrawingCaption(TSide side);
    void ShowDrawingCaption(TSide side, const TDrawingInfoCompare &record);
    // The colour behind the drawings, from the theme.
    QColor SideBackground() const;

    void ShowStatus(const QString &text);

    // Picking, overlay, comparison and saving.
    TWorkbench &Workbench() const { return *fWorkbench; }

    // Opening drawings.
    void OpenSide(TSide side);
    bool LoadDrawing(const QString &fileName, int page, TDrawingInfoCompare &record, TSide side);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TWorkbench;
    void CreateActions();
    void BuildRibbon();
    void BuildApplicationMenu();
    void BuildClient();
    QFrame *BuildSide(TSide side);
    void BuildViewerMenus();
    void BindHandlers();
    void RunAction(QAction *action, const std::function<void()> &handler);
    void Dispatch(QAction *action);
    bool ActionList1Execute(QAction *action);
    void SnapshotChecks();
    void RestoreChecks();
    void ApplicationButtonClicked();
    // The window sees keys before its controls: F1 and Ctrl+F1.
    bool HelpKey(QWidget *target, QKeyEvent *event);

    void LayoutClient();
    void LayoutSide(TSide side);
    void LayoutStatusBar();
    void ShowJobName();
    void rgTabsChange();
    void ApplyThemeLook(int number);
    void UpdateColorButtons();
    void SizeTo1280();
    void ToggleScrollbars();
    void SetScrollbars(bool show);
    void BindDocumentHandlers();
    bool WheelTargetSide(TSide side, const QPoint &globalPos, QPoint *relative) const;
    void ViewerWheel(TSide side, const QPoint &point, bool up);
    void ApplyViewerTools(TSide side);
    void SaveSettingsAtClose();
    void RestoreSettingsAtShow();
    void CreateSavers();
    void RestoreFolders(TSettingsIO &allUsers);
    void RestoreMain(TSettingsIO &user);
    void RestoreRecent(TSettingsIO &user);
    void RestoreShortcutKeys(TSettingsIO &user);
    void SaveShortcutKeys(TSettingsIO &user);
    void ApplyDrawingFolderToDialogs();
    void CreateOpenDialogs();
    void CreateShortcutEditor();
    void RunShortcutEditor();
    void SetUpViewers();
    void ReleaseSide(TSide side);
    // Whether a side's load waits behind its busy dialog; if so, it is cancelled and the
    // window closes once the load has ended.
    bool HoldCloseForLoad();
    // The busy dialog a side's load waits behind, while it shows.
    TBusyDialog *WaitingLoad() const;
    bool LoadDrawingOfKind(const QString &fileName, int page, TDrawingInfoCompare &record, TSide side);
    bool OpenDrawing(TSide side, TDrawingInfoCompare &record);
    bool BrowseDrawingFile(TSide side, const QString &extensionFilter, QString &fileName, int &page);
    bool RasterLoad(const QString &fileName, int page, TDrawingInfoCompare &record, TSide side);
    bool AcrobatLoad(const QString &fileName, int page, TSide side);
    void HandOver(TSide side);
    std::vector<QAction *> ShortcutActions() const;
    TWorkbenchSettings CurrentSettings() const;
    void AllowResizingExecute();
    bool WriteJobFile(const QString &fileName);
    // False when the file could not be read or was refused: nothing changed.
    bool LoadJobGuarded(const QString &fileName);
    TJobData CurrentJob() const;
    // Whether a side's open dialog can render PDF pages through the PDF import.
    bool AcrobatAvailable(TSide side) const;
    // Loads the drawing a side's record names, as a job gives it.
    bool ReopenDrawing(TSide side);

    TWorkbenchPaths fPaths;
    TRibbon *fRibbon = nullptr;
    QWidget *fClient = nullptr;
    std::vector<QAction *> fActions;
    std::vector<QActionGroup *> fGroups;
    std::map<QAction *, std::function<void()>> fHandlers;

    QString fDefaultDrawingFilePath;
    QString fCustomDrawingFilePath;
    QString fDefaultJobPath;
    QString fJobPath;
    bool fBtnBusy = false;
    // A close asked for while a load waited: acted on when the load has ended.
    bool fCloseAfterLoad = false;
    bool fJobChanged = false;
    TColor fAdditionColor = 0x008000;
    TColor fDeletionColor = 0x0000FF;
    QString fJobName;
    QString fJobFileName;
    QString fOpenProjectFolder;
    QString fOpenProjectFileName;
    int fTheme = 0;
    std::unique_ptr<TMRUFileList> fMRUFileList1;
    bool fFirstShowDone = false;
    QColor fPageColor = Qt::white;
    QColor fButtonColor = Qt::gray;
    QColor fButtonEndColor = Qt::darkGray;
    TColor fAppButtonColor = 0xC0C0C0;
    bool fShowScrollbars = true;
    bool fTabbedSetting = false;

    TDrawingInfoCompare fDrawingInfoOriginal;
    TDrawingInfoCompare fDrawingInfoNew;
    // Region corners in original-drawing pixels; a first corner of (-1, -1) is not set.
    TKVQRealPoint fExcPt1{-1, -1}, fExcPt2{-1, -1}, fIncPt1{-1, -1}, fIncPt2{-1, -1};
    TdlgShellOpenAdv *fOpenDialogOriginal = nullptr;
    TdlgShellOpenAdv *fOpenDialogNew = nullptr;
    bool fUseAcrobat = false;
    std::unique_ptr<TDrawingDialogRunner> fDefaultDialogRunner;
    TDrawingDialogRunner *fDialogRunner = nullptr;
    std::array<int, 4> fTools[2] = {{0, 1, 3, 1}, {0, 1, 3, 1}};

    bool fHelpMode = false;
    int fLastHelpContext = 0;
    std::vector<std::pair<QAction *, bool>> fCheckSnapshot;

    // Shared pointers for the same reason: the savers' headers and the viewers' do not
    // go together in one unit.
    std::shared_ptr<TFormPosSaver> PosSaver;
    std::shared_ptr<TKVQSaver> KVQSaver1, KVQSaver2, KVQSaver3;
    std::shared_ptr<TAdvShortcutEditorDlg> fShortcutEditor;
    std::shared_ptr<TAdvFormStyler> fFormStyler;

    void PostStartupUpdateCheck();
    void RunStartupUpdateCheck();
    std::shared_ptr<TKVQWebUpdate_V3> fWebUpdate;
    TUpdateCheckRunner fUpdateCheckRunner;
    bool fUpdateCheckPosted = false;

    TProjectFileChooser *fChooser = nullptr;
    std::unique_ptr<TProjectFileChooser> fDefaultChooser;
    std::unique_ptr<TWorkbench, TWorkbenchDeleter> fWorkbench;
    std::unique_ptr<TWindowCloseWatch> fCloseWatch;
};

} // namespace tessary
