// The drawing open dialog: a folder browser with places, recent folders and a file-type
// filter, a preview of the selected drawing with a page chooser, and the loader that puts the
// chosen page into the dialog's image. The image remembers which file and page it holds, so
// confirming the drawing that is already previewed does not read it again.
#pragma once

#include "components/dialogs/file_kinds.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/shell_open_rules.h"
#include "components/services/mru_file_list.h"
#include "components/viewer/lead_image.h"

#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>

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

class TdlgShellOpenAdv : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kHelpContext = 2200;
    static constexpr int kMaxRecentFolders = 100;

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
    // The two reads of a raster file; a test counts them.
    virtual bool ReadFileInfo(const QString &name);
    virtual bool ReadPage(const QString &name, int bits, int page, int pages);
    // Whether Alt is held right now.
    virtual bool AltHeld() const;

    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override;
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

    bool OpenLeadFile(const QString &name);
    bool OpenLeadPage(int page);
    void PreviewLead(const QString &name, int page);
    bool OpenPDFFile(const QString &name);
    bool OpenPDFPage(int page);
    bool RenderPDFPage();
    void PreviewPDF(const QString &name, int page);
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
    // Only the check load of page 1 is in the buffer (the raster buffer's page is not yet set).
    bool fCheckLoadOnly = false;
    int fPdfPageCount = 0;
};

} // namespace tessary
