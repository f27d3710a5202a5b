// The drawing open dialog: a folder browser with places, recent folders and a file-type
// filter, a preview of the selected drawing with a page chooser, and the loader that puts the
// chosen page into the dialog's image. The image remembers which file and page it holds, so
// confirming the drawing that is already previewed does not read it again.
//
// No page is read or drawn on the window's thread: the preview reads on a thread of its own
// and shows the page when it arrives; a newer selection, hiding the dialog or its time limit
// stops it, and a stopped read never enters the buffer. The owner's loads (LoadLead,
// LoadPDF) read the same way and wait; one still running after a moment shows the busy
// dialog, whose Cancel stops it.
#pragma once

#include "components/dialogs/file_kinds.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/shell_open_rules.h"
#include "components/services/mru_file_list.h"
#include "components/viewer/lead_image.h"

#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTimer;
class QToolButton;

namespace tessary {

class TAcroPDDoc;
struct TCadDrawing;
class TKVQCadNavigator;
class TAcroPDPage;
class TAeroWizardButton;
class TBusyDialog;
class TJamShellLink;
class TJamShellList;
class TKVQAdvEdit;
class TKVQJamShellCombo;
class TDialogSettingsStore;
class TPreviewPane;
class TPageReadJob;
struct TPageReadRequest;
struct TPageReadResult;
struct TRasterReads;

class TdlgShellOpenAdv : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kHelpContext = 2200;
    static constexpr int kMaxRecentFolders = 100;
    // How long a preview may take before the pane gives up on the page, and how long a load of
    // the owner runs before the busy dialog shows.
    static constexpr int kPreviewTimeLimitMs = 10000;
    static constexpr int kReadBusyDelayMs = 500;
    // The preview pane's words for a page it could not show, and for one that took too long.
    static constexpr const char *kLoadErrorText = "Unable to Load Drawing";
    static constexpr const char *kTooSlowText = "This page takes too long to preview.";

    explicit TdlgShellOpenAdv(QWidget *parent = nullptr);
    ~TdlgShellOpenAdv() override;

    // ---- properties ----
    bool AcrobatEnabled() const { return fAcrobatEnabled; }
    double AcrobatMultiplier() const { return fAcrobatMultiplier; }
    void SetAcrobatMultiplier(double v) { fAcrobatMultiplier = v; }
    QString AppName() const { return fAppName; }
    void SetAppName(const QString &v) { fAppName = v; }
    QString CustomButtonCaption() const;
    void SetCustomButtonCaption(const QString &v);
    QString CustomButtonPath() const { return fCustomButtonPath; }
    void SetCustomButtonPath(const QString &v) { fCustomButtonPath = v; }
    int DPI() const;
    bool EnableAcrobat() const { return fEnableAcrobat; }
    void SetEnableAcrobat(bool v) { fEnableAcrobat = v; }
    QString FileName() const;
    QString Filter() const;
    void SetFilter(const QString &v);
    int FilterIndex() const;
    void SetFilterIndex(int v);
    double FixedAcrobatMultiplier() const { return fFixedMultiplier; }
    void SetFixedAcrobatMultiplier(double v) { fFixedMultiplier = v; }
    int FormBaseWidth() const { return fFormBaseWidth; }
    void SetFormBaseWidth(int v) { fFormBaseWidth = v; }
    QString INIFile() const;
    void SetINIFile(const QString &v);
    QString INISection() const;
    void SetINISection(const QString &v);
    QString InitialPath() const { return fInitialPath; }
    void SetInitialPath(const QString &v) { fInitialPath = v; }
    TKVQOpenType LastOpen() const { return fLastOpen; }
    void SetLastOpen(TKVQOpenType v) { fLastOpen = v; }
    bool LoadAllFiles() const { return fLoadAllFiles; }
    bool LoadAllPages() const { return fLoadAllPages; }
    QString LoadedDrawing() const;
    QString LoadedFileLEAD() const { return fLoadedFileLEAD; }
    void SetLoadedFileLEAD(const QString &v);
    QString LoadedFilePDF() const { return fLoadedFilePDF; }
    void SetLoadedFilePDF(const QString &v);
    QString LoadedFileCAD() const { return fLoadedFileCAD; }
    void SetLoadedFileCAD(const QString &v) { fLoadedFileCAD = v; }
    int LoadedPage() const;
    void SetLoadedPage(int v);
    int LoadedPageLEAD() const { return fLoadedPageLEAD; }
    void SetLoadedPageLEAD(int v) { fLoadedPageLEAD = v; }
    int LoadedPagePDF() const { return fLoadedPagePDF; }
    void SetLoadedPagePDF(int v) { fLoadedPagePDF = v; }
    int LoadedPageCAD() const { return fLoadedPageCAD; }
    void SetLoadedPageCAD(int v) { fLoadedPageCAD = v; }
    QString LocateName() const { return fLocateName; }
    void SetLocateName(const QString &v);
    bool LookForInvalid() const { return fLookForInvalid; }
    void SetLookForInvalid(bool v) { fLookForInvalid = v; }
    bool MultiplePage() const;
    int Page() const;
    void SetPage(int v);
    int PageCount() const;
    QPoint PDFSize() const;
    bool PreviewEnabled() const;
    void SetPreviewEnabled(bool v);
    int PreviewWidth() const { return fPreviewWidth; }
    void SetPreviewWidth(int v) { fPreviewWidth = v; }
    bool Reloaded() const { return FReloaded; }
    // The layout a CAD file opens on, and the drawing read (none before a CAD file is read).
    int DefaultLayout() const;
    const TCadDrawing *CADGraphic() const;
    void SetReloaded(bool v) { FReloaded = v; }
    TKVQLEADImage &LeadImage() { return *KVQLEADImage1; }
    bool ResizeCancelled() const { return FResizeCancelled; }
    void SetResizeCancelled(bool v) { FResizeCancelled = v; }
    bool ShowResizeCancel() const { return FShowResizeCancel; }
    void SetShowResizeCancel(bool v) { FShowResizeCancel = v; }
    bool ShowPreviewButton() const { return fShowPreviewButton; }
    void SetShowPreviewButton(bool v) { fShowPreviewButton = v; }
    QString RegKey() const;
    void SetRegKey(const QString &v);
    bool ShowListHint() const;
    void SetShowListHint(bool v);
    bool SingleFileMode() const;
    void SetSingleFileMode(bool v);
    bool UseINI() const;
    void SetUseINI(bool v);
    bool UseRegistry() const;
    void SetUseRegistry(bool v);
    TpcFileType FileType() const { return fFileType; }
    // The colour theme: the file name box, the file-type list and the folder combo take its
    // border colour.
    int Style() const { return fStyle; }
    void SetStyle(int style);
    bool AntiAlias() const { return true; }
    void SetAntiAlias(bool v) { KVQLEADImage1->AntiAliasing = v; }
    const QStringList &RecentFolders() const { return mruFolder->Items(); }
    int FolderListIndex() const { return fFolderListIndex; }

    // ---- operations ----
    bool LoadLead(const QString &NewFileName, int NewPage);
    bool LoadPDF(const QString &NewFileName, int NewPage);
    void ReleaseBuffers(TpcFileType FileType);
    void ResizeTIF(double &Multiplier);

    // ---- parts the owner and the tests reach ----
    TJamShellList *ShellList() const { return JamShellList1; }
    TKVQJamShellCombo *ShellCombo() const { return JamShellCombo1; }
    TAeroWizardButton *TravelButton() const { return AeroWizardButton1; }
    TKVQAdvEdit *FileNameEdit() const { return FileNameEd; }
    QComboBox *TypeCombo() const { return TypeCb; }
    QFrame *PlaceBar() const { return Panel7; }
    TColor TypeBorderColor() const { return fTypeBorderColor; }
    TColor PlaceBarColor() const { return fPlaceBarColor; }
    QSpinBox *PageSpinner() const { return sePage; }
    QWidget *PagePanel() const { return pnlPage; }
    QWidget *PreviewPanel() const { return pnlPreview; }
    QLabel *LoadErrorLabel() const { return lblLoadError; }
    TPreviewPane *PreviewImage() const { return fPreviewPane; }
    TKVQCadNavigator *CadPreview() const { return fCadNav; }
    QPushButton *OpenButton() const { return OpenBtn; }
    QPushButton *OpenPagesButton() const { return OpenPagesBtn; }
    QPushButton *OpenFilesButton() const { return OpenFilesBtn; }
    QPushButton *CancelButton() const { return CancelBtn; }
    QToolButton *PlaceButton(TSpecialFolder f) const;
    QToolButton *DrawingsButton() const { return sbCustom; }
    QToolButton *PreviewButton() const { return PreviewBtn; }
    QToolButton *ListButton() const { return ListBtn; }
    QToolButton *DetailsButton() const { return DetailsBtn; }
    TBusyDialog *BusyDialog() const { return BusyDialog1.get(); }
    // The busy dialog behind which a slow load of the owner waits.
    TBusyDialog *ReadBusyDialog() const { return fReadBusy.get(); }
    // Whether the preview's read is still running.
    bool PreviewReading() const { return fPreviewRead != nullptr; }
    // Whether any read has yet to end, the stopped ones included (those that ended are let go).
    bool ReadsRunning();
    // Stops every read and waits for their threads: a class that overrides the reads calls
    // it in its destructor, before the overrides go.
    void StopAllReads();
    int PreviewTimeLimit() const { return fPreviewTimeLimit; }
    void SetPreviewTimeLimit(int ms) { fPreviewTimeLimit = ms; }
    QMenu *FolderMenu() const { return popFolder; }

    // Handlers, public so that the owner's tests can drive the dialog as the user would.
    void LoadPreview();
    // Open, from the buttons and Enter: a pattern or a name typed into the file name box
    // decides before the list's selection.
    void OpenBtnClick(int senderTag = 0);
    // Open from the list (double-click, the shell's default command): its selection decides.
    void OpenSelection(int senderTag = 0);
    void TravelClick(bool back);
    void TravelDropDown();
    void PlaceButtonClick(TSpecialFolder folder);
    void CustomButtonClick();
    void TypeCbChange();
    void FileNameEdChange();
    void sePageChange();
    void UpdateTravelButtons();
    void PreviewBtnClick(bool fromButton);
    void AddRecentFolder(const QString &path);

protected:
    // The two reads of a raster file into the image of a read; a test counts them. They run
    // on the reading thread: an override touches nothing of the dialog but what it guards.
    virtual bool ReadFileInfo(TKVQLEADImage &image, const QString &name);
    virtual bool ReadPage(TKVQLEADImage &image, const QString &name, int bits, int page, int pages);
    // Whether Alt is held right now.
    virtual bool AltHeld() const;

    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override;
    void hideEvent(QHideEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void BuildForm();
    void Panel1Resize();
    void ListResize();
    void ShowFolder(const QString &path);
    // Writes the box as the dialog does (the selection's path): no longer a typed name.
    void SetFileNameText(const QString &text);
    void OpenFileNameBox(int senderTag);
    // A pattern or an empty text filters the list, a folder's name shows it; false otherwise.
    bool FilterOrBrowse(const QString &text);
    void ListMouseUp(const QString &releasedOn);
    // The user chose an item in the list: the box gives way to that choice.
    void ListSelect();
    void FileNameEdited();
    void ListPathChanged();
    // At the size a first showing opens with, the dialog grows until its list shows every
    // column readable.
    void WidenForColumns();
    // What a name in the file name box stands for: a relative one is read against the folder
    // the list showed when the user began typing it, else against the list's folder.
    QFileInfo BoxTarget(const QString &text) const;
    void PostPreview();
    void FormShow();
    void Restoring();
    void Saving();
    bool HasStore() const;
    void RestoreSettings();
    void SaveSettings();
    QString ReadString(const QString &key, const QString &def);
    int ReadInteger(const QString &key, int def);
    bool ReadBool(const QString &key, bool def);
    void ShowLoadError(const QString &fileName);
    void ShowLoadError(const QString &fileName, int code, const QString &message);
    void ShowImage(bool show);
    void ShowPageSpinner(int maxPages, int value);

    // ---- pages read off the window's thread ----
    struct TFileStamp;
    struct TReadContext;
    TPageReadRequest LeadRequest(const QString &name, int page) const;
    TPageReadRequest PdfRequest(const QString &name, int page) const;
    // The buffer holds a page of the file as it is now (at least the check load of page 1).
    bool LeadFileInBuffer(const QString &name) const;
    bool LeadBufferHolds(const QString &name, int page) const;
    bool PdfBufferHolds(const QString &name, int page) const;
    // The buffer holds that page of the file as stamped, whatever scale it was drawn at.
    bool PdfBufferHoldsPage(const QString &name, int page, const TFileStamp &stamp) const;
    TReadContext ContextFor(const TPageReadRequest &request) const;
    // The dialog's two raster reads, as a read calls them on its thread.
    TRasterReads RasterReads();
    // Starts the preview's read, stopping the one before.
    void StartPreviewRead(const TPageReadRequest &request);
    void PreviewReadDone(int generation);
    void StopPreviewRead();
    // Takes a preview's page that has arrived but whose report is still queued.
    void KeepArrivedPreview();
    void ReapStoppedReads();
    // Reads for the owner and waits, behind the busy dialog once it takes a moment; False
    // when the page did not become the buffer's (a failure is reported, a cancel is not).
    bool ReadAndWait(const TPageReadRequest &request);
    void WaitBehindBusyDialog(TPageReadJob &job);
    // Puts a finished read into the buffer, or reports why it failed; True when the page is in.
    bool AdoptRead(const TReadContext &context, const TPageReadRequest &request, TPageReadResult &result);
    bool AdoptLeadRead(const TReadContext &context, const TPageReadRequest &request, TPageReadResult &result);
    bool AdoptPdfRead(const TReadContext &context, const TPageReadRequest &request, TPageReadResult &result);
    void ShowPreviewFailure(bool tooSlow);
    void PreviewLead(const QString &name, int page);
    void PreviewPDF(const QString &name, int page);
    bool LeadPage(const QString &name, int page);
    bool PdfPage(const QString &name, int page);
    bool OpenCADFile(const QString &name);
    void PreviewCAD(const QString &name, int page);
    void CadNavMouseExit();
    void CadReadFailed(const QString &Error);
    void ClearLeadBuffer();
    void ClearPdfBuffer();
    void BusyDialogExecute();

    // ---- components ----
    QFrame *Panel1 = nullptr;
    TAeroWizardButton *AeroWizardButton1 = nullptr;
    TKVQJamShellCombo *JamShellCombo1 = nullptr;
    QToolButton *MoveUpBtn = nullptr, *NewFolderBtn = nullptr, *ListBtn = nullptr, *DetailsBtn = nullptr,
                *PreviewBtn = nullptr, *HelpBtn = nullptr;
    QFrame *Panel7 = nullptr;
    QToolButton *sbMyDocs = nullptr, *sbDesktop = nullptr, *sbMyComp = nullptr, *sbCustom = nullptr,
                *sbTemp = nullptr;
    QSplitter *Panel5 = nullptr;
    TJamShellList *JamShellList1 = nullptr;
    QFrame *pnlPreview = nullptr;
    TPreviewPane *fPreviewPane = nullptr;
    QLabel *lblLoadError = nullptr;
    TKVQCadNavigator *fCadNav = nullptr;
    QFrame *Panel3 = nullptr;
    QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    TKVQAdvEdit *FileNameEd = nullptr;
    QComboBox *TypeCb = nullptr;
    QPushButton *OpenBtn = nullptr, *CancelBtn = nullptr, *OpenPagesBtn = nullptr, *OpenFilesBtn = nullptr;
    QFrame *pnlPage = nullptr;
    QSpinBox *sePage = nullptr;
    QComboBox *cmbLayouts = nullptr;
    std::unique_ptr<TDialogSettingsStore> FormPosSaver1;
    std::unique_ptr<TBusyDialog> BusyDialog1;
    TJamShellLink *JamShellLink1 = nullptr;
    QMenu *popFolder = nullptr;
    QTimer *timBorderDraw = nullptr;
    std::unique_ptr<TKVQLEADImage> KVQLEADImage1;
    std::unique_ptr<TBusyDialog> fReadBusy;

    // ---- fields ----
    std::unique_ptr<TAcroPDDoc> fAcroPDDoc;
    std::unique_ptr<TAcroPDPage> fPDPage;
    bool fEnableAcrobat = false;
    TpcFileType fFileType = pcft_Unknown;
    QString fLocateName;
    QString fAppName;
    QString fLoadedFileCAD;
    QString fLoadedFilePDF;
    int fLoadedPagePDF = 0;
    QString fLoadedFileLEAD;
    int fLoadedPageLEAD = 0;
    bool fAcrobatEnabled = false;
    TKVQOpenType fLastOpen = fo_None;
    TKVQOpenType fLEADBufferContents = fo_None;
    double fAcrobatMultiplier = -1.0;
    double fFixedMultiplier = -1.0;
    bool fLookForInvalid = false;
    double fResizeMult = 0.0;
    int fLoadedPageCAD = 0;
    bool FShowResizeCancel = false;
    bool FResizeCancelled = false;
    bool fShowPreviewButton = true;
    bool FReloaded = false;
    bool fBusy = false;
    int fFolderListIndex = 0;
    QString fInitialPath;
    int fPreviewWidth = 224;
    int fFormBaseWidth = 550;
    QString fSelItemPath;
    QString fCustomButtonPath;
    bool fLoadAllPages = false;
    bool fLoadAllFiles = false;
    // The user has typed into the file name box since it was last shown or written.
    bool fFileNameTyped = false;
    // The folder relative names in the box are read against (BoxTarget). A folder the list
    // moves to because of what is being typed does not change it, so that "sub/a.tif" still
    // means the same file once "sub" is shown.
    QString fTypedBase;
    bool fFollowingBox = false;
    TMRUFileList *mruFolder = nullptr; // newest first
    bool fStoreOpen = false;    // the settings store is open for reading
    int fStyle = tsOffice2003Classic;
    TColor fTypeBorderColor = 0x808080;
    TColor fPlaceBarColor = RGBColor(0xE9, 0xF0, 0xFA);

    // What the buffer's file was when it was read, so a drawing saved again is read again.
    struct TFileStamp {
        qint64 Size = -1;
        QDateTime Modified;
        bool operator==(const TFileStamp &) const = default;
    };
    static TFileStamp StampOf(const QString &path);
    TFileStamp fStampLEAD, fStampPDF;
    TFileStamp fStampCAD;
    int fPdfPageCount = 0;

    // What a read needs besides its request when it ends on the window's thread.
    struct TReadContext {
        TFileStamp Stamp;      // the file as the read started
        bool Rerender = false; // the PDF page in the buffer drawn again at an automatic scale
    };
    std::unique_ptr<TPageReadJob> fPreviewRead; // the preview's read in flight
    std::unique_ptr<TReadContext> fPreviewContext;
    int fPreviewGeneration = 0;
    // Reads that were stopped and end on their own; joined once they have.
    std::vector<std::unique_ptr<TPageReadJob>> fStoppedReads;
    int fPreviewTimeLimit = kPreviewTimeLimitMs;
};

} // namespace tessary
