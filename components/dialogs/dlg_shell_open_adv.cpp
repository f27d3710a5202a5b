// The dialog's form, its properties and its life cycle.
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/kvq_cad_navigator.h"
#include "components/dialogs/open_page_read.h"

#include "components/dialogs/adv_form_styler.h"
#include "components/dialogs/aero_wizard_button.h"
#include "components/dialogs/busy_dialog.h"
#include "components/dialogs/dialog_settings_store.h"
#include "components/dialogs/jam_shell_link.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/kvq_adv_edit.h"
#include "components/dialogs/kvq_jam_shell_combo.h"
#include "components/dialogs/preview_pane.h"
#include "components/services/message_service.h"
#include "components/viewer/kvq_base_draw.h"
#include "platform/stores/help_service.h"
#include "platform/pdf/pdf_automation.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QShowEvent>
#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

QToolButton *SpeedButton(QWidget *parent, QStyle::StandardPixmap icon, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(25, 25);
    return b;
}

QToolButton *PlaceButton(QWidget *parent, const QIcon &icon, const QString &caption)
{
    auto *b = new QToolButton(parent);
    b->setIcon(icon);
    b->setIconSize(QSize(32, 32));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFixedSize(80, 53);
    return b;
}

} // namespace

TdlgShellOpenAdv::TdlgShellOpenAdv(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgShellOpenAdv"));
    setWindowTitle(QStringLiteral("Shell Open Base"));
    // The image exists before BuildForm, which hands it to the preview pane.
    KVQLEADImage1 = std::make_unique<TKVQLEADImage>();
    // Only a list: the dialog builds its own menu and keeps the entries in its settings.
    mruFolder = new TMRUFileList(this);
    mruFolder->SetAutoSave(false);
    mruFolder->SetMaximum(kMaxRecentFolders);
    FormPosSaver1 = std::make_unique<TDialogSettingsStore>(this);
    // The store calls the dialog's own Saving and Restoring from its Save and Restore.
    FormPosSaver1->Saving = [this] { Saving(); };
    // fStoreOpen is true only while Restoring runs. It is cleared on both normal and exceptional
    // exit, and any exception still propagates.
    FormPosSaver1->Restoring = [this] {
        fStoreOpen = true;
        try {
            Restoring();
        } catch (...) {
            fStoreOpen = false;
            throw;
        }
        fStoreOpen = false;
    };
    BusyDialog1 = std::make_unique<TBusyDialog>(this);
    BusyDialog1->FormStyle = fsStayOnTop;
    BusyDialog1->SetScreenCenter(true);
    // The busy dialog stays on top, centred on the screen, and runs BusyDialogExecute when
    // executed.
    BusyDialog1->OnExecute = [this](TdlgBusy *) { BusyDialogExecute(); };
    // BuildForm must come before the lines below, which use pnlPreview, AeroWizardButton1 and
    // popFolder.
    BuildForm();

    // Nothing has been opened yet, and the image buffer holds nothing.
    fLastOpen = fLEADBufferContents = fo_None;
    fAppName = QStringLiteral("Pellcast XL");
    fPreviewWidth = 224;
    fFormBaseWidth = 550;
    // The preview height keeps a 17:22 ratio to the inner width: (224 - 4) * 17 / 22 = 170.
    pnlPreview->resize(fPreviewWidth, static_cast<int>(Round((fPreviewWidth - 4) * 17.0 / 22.0)));
    fFixedMultiplier = -1.0;
    fAcrobatMultiplier = -1.0;
    // The renderer is part of the program, so PDF pages can always be rendered this way.
    fAcrobatEnabled = PdfAutomationAvailable();
    // The travel button's drop-down shows popFolder, which is created in BuildForm.
    AeroWizardButton1->DropDownMenu = popFolder;
}

TdlgShellOpenAdv::~TdlgShellOpenAdv()
{
    // No read may outlive the dialog it reports to.
    StopAllReads();
    if (fAcroPDDoc) {
        // The page is released before its document is closed.
        fPDPage.reset();
        fAcroPDDoc->Close();
    }
}

void TdlgShellOpenAdv::BuildForm()
{
    // Opens at 1042 by 571 and can never be made smaller than 560 by 486.
    resize(1042, 571);
    setMinimumSize(560, 486);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top bar: travel button, folder combo, view buttons. Placed by hand (Panel1Resize).
    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(33);
    AeroWizardButton1 = new TAeroWizardButton(Panel1);
    AeroWizardButton1->resize(62, 23);
    AeroWizardButton1->BackHint = QStringLiteral("Back");
    AeroWizardButton1->ForwardHint = QStringLiteral("Forward");
    AeroWizardButton1->DropDownButtonHint = QStringLiteral("Recent Folders");
    // Back and Forward share one handler; true means Back.
    AeroWizardButton1->OnClick = [this](TAeroWizardButton *, TWizButton b) { TravelClick(b == wbBack); };
    AeroWizardButton1->OnDropDown = [this](TAeroWizardButton *) { TravelDropDown(); };
    JamShellCombo1 = new TKVQJamShellCombo(Panel1);
    JamShellCombo1->setFont(QFont(QStringLiteral("Segoe UI")));
    MoveUpBtn = SpeedButton(Panel1, QStyle::SP_FileDialogToParent, QStringLiteral("Move Up"));
    NewFolderBtn = SpeedButton(Panel1, QStyle::SP_FileDialogNewFolder, QStringLiteral("New Folder"));
    // New Folder exists but starts hidden. Both layouts in Panel1Resize skip it while it is
    // hidden.
    NewFolderBtn->hide();
    ListBtn = SpeedButton(Panel1, QStyle::SP_FileDialogListView, QStringLiteral("List View"));
    DetailsBtn = SpeedButton(Panel1, QStyle::SP_FileDialogDetailedView, QStringLiteral("Detail View"));
    // List and Details are exclusive toggles, with List on at the start.
    for (QToolButton *b : {ListBtn, DetailsBtn}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
    }
    ListBtn->setChecked(true);
    PreviewBtn = SpeedButton(Panel1, QStyle::SP_FileDialogContentsView, QStringLiteral("Show Preview"));
    PreviewBtn->setCheckable(true);
    HelpBtn = SpeedButton(Panel1, QStyle::SP_TitleBarContextHelpButton, QStringLiteral("Help"));
    HelpBtn->setText(QStringLiteral("?"));
    // Help shows as a "?" text button rather than its icon.
    HelpBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    root->addWidget(Panel1);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    Panel7 = new QFrame(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    Panel7->setFixedWidth(86);
    Panel7->setAutoFillBackground(true);
    QPalette pal = Panel7->palette();
    pal.setColor(QPalette::Window, QColor(0xE9, 0xF0, 0xFA)); // 16445929 with red in the low byte
    Panel7->setPalette(pal);
    auto *places = new QVBoxLayout(Panel7);
    places->setContentsMargins(3, 4, 3, 4);
    QFileIconProvider icons;
    sbMyDocs = tessary::PlaceButton(Panel7, icons.icon(QFileIconProvider::Folder), QStringLiteral("Documents"));
    sbDesktop = tessary::PlaceButton(Panel7, icons.icon(QFileIconProvider::Desktop), QStringLiteral("Desktop"));
    sbMyComp = tessary::PlaceButton(Panel7, icons.icon(QFileIconProvider::Computer), QStringLiteral("Computer"));
    sbCustom = tessary::PlaceButton(Panel7, icons.icon(QFileIconProvider::Folder), QStringLiteral("Drawings"));
    sbTemp = tessary::PlaceButton(Panel7, icons.icon(QFileIconProvider::Trashcan), QStringLiteral("Temp"));
    for (QToolButton *b : {sbMyDocs, sbDesktop, sbMyComp, sbCustom, sbTemp})
        places->addWidget(b);
    places->addStretch();
    middle->addWidget(Panel7);

    // Panel5 splits the file list from the preview, and neither side may be collapsed. Its stretch
    // factor, set below, gives extra width to the list.
    Panel5 = new QSplitter(Qt::Horizontal, this);
    Panel5->setChildrenCollapsible(false);
    JamShellList1 = new TJamShellList(Panel5);
    JamShellList1->setFont(QFont(QStringLiteral("Segoe UI")));
    JamShellList1->SetFilter(QStringLiteral("*"));
    JamShellList1->SetSpecialFolder(SF_PERSONAL);
    pnlPreview = new QFrame(Panel5);
    pnlPreview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    pnlPreview->setMinimumWidth(223);
    auto *pv = new QVBoxLayout(pnlPreview);
    pv->setContentsMargins(2, 2, 2, 2);
    fPreviewPane = new TPreviewPane(pnlPreview);
    fPreviewPane->SetImage(KVQLEADImage1.get());
    fPreviewPane->hide();
    lblLoadError = new QLabel(QString::fromUtf8(kLoadErrorText), pnlPreview);
    lblLoadError->setStyleSheet(QStringLiteral("color: red"));
    lblLoadError->setWordWrap(true);
    lblLoadError->setAlignment(Qt::AlignCenter);
    lblLoadError->hide();
    fCadNav = new TKVQCadNavigator(pnlPreview);
    fCadNav->OnMouseExit = [this](QObject *) { CadNavMouseExit(); };
    fCadNav->OnLoadError = [this](const QString &Error) { CadReadFailed(Error); };
    fCadNav->hide();
    pnlPage = new QFrame(pnlPreview);
    auto *pg = new QHBoxLayout(pnlPage);
    pg->setContentsMargins(4, 2, 4, 2);
    Label4 = new QLabel(QStringLiteral("Page:"), pnlPage);
    sePage = new QSpinBox(pnlPage);
    // The page spin box runs from 1 to 99.
    sePage->setRange(1, 99);
    sePage->setValue(1);
    cmbLayouts = new QComboBox(pnlPage);
    cmbLayouts->setMinimumWidth(100);
    cmbLayouts->setMaximumWidth(200);
    cmbLayouts->hide();
    pg->addWidget(Label4);
    pg->addWidget(sePage);
    pg->addWidget(cmbLayouts);
    pg->addStretch();
    pnlPage->hide();
    pv->addWidget(fPreviewPane, 1);
    pv->addWidget(lblLoadError, 1);
    pv->addWidget(fCadNav, 1);
    pv->addWidget(pnlPage);
    // The whole preview starts hidden. PreviewBtnClick shows it when Preview is checked.
    pnlPreview->hide();
    Panel5->addWidget(JamShellList1);
    Panel5->addWidget(pnlPreview);
    Panel5->setStretchFactor(0, 1);
    middle->addWidget(Panel5, 1);
    root->addLayout(middle, 1);

    // Bottom bar: file name, file type and the buttons.
    Panel3 = new QFrame(this);
    Panel3->setFixedHeight(63);
    Label2 = new QLabel(QStringLiteral("File &name:"), Panel3);
    FileNameEd = new TKVQAdvEdit(Panel3);
    FileNameEd->SetBorderColor(0x808080);
    Label2->setBuddy(FileNameEd);
    Label3 = new QLabel(QStringLiteral("Files of &type:"), Panel3);
    TypeCb = new QComboBox(Panel3);
    Label3->setBuddy(TypeCb);
    OpenBtn = new QPushButton(QStringLiteral("&Open"), Panel3);
    OpenBtn->setToolTip(QStringLiteral("Open the selected page of the selected file."));
    OpenBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), Panel3);
    OpenPagesBtn = new QPushButton(QStringLiteral("Pages"), Panel3);
    OpenPagesBtn->setToolTip(QStringLiteral("Open all pages of the selected file."));
    OpenFilesBtn = new QPushButton(QStringLiteral("Files"), Panel3);
    OpenFilesBtn->setToolTip(QStringLiteral("Open all files in the folder of the same type as the selected file."));
    // Auto-default is off on all four buttons, so only Open, made default again just below,
    // answers Enter whichever button has the focus.
    for (QPushButton *b : {OpenBtn, CancelBtn, OpenPagesBtn, OpenFilesBtn})
        b->setAutoDefault(false);
    OpenBtn->setDefault(true);
    root->addWidget(Panel3);

    JamShellLink1 = new TJamShellLink(this);
    JamShellLink1->Link(JamShellList1, JamShellCombo1);
    popFolder = new QMenu(this);
    timBorderDraw = new QTimer(this);
    // start() restarts this single-shot timer on each combo paint, so the border is drawn 25 ms
    // after the last paint in a burst.
    timBorderDraw->setSingleShot(true);
    timBorderDraw->setInterval(25);

    // ---- events ----
    connect(timBorderDraw, &QTimer::timeout, this, [this] { JamShellCombo1->PaintBorder(); });
    JamShellCombo1->OnAfterPaint = [this](TKVQJamShellCombo *) { timBorderDraw->start(); };
    connect(MoveUpBtn, &QToolButton::clicked, this, [this] { JamShellList1->GoUp(); });
    connect(NewFolderBtn, &QToolButton::clicked, this, [this] { JamShellList1->CreateDir(QString(), true); });
    // Both view buttons turn column headers on before switching the view style.
    connect(ListBtn, &QToolButton::clicked, this, [this] {
        JamShellList1->ColumnHeaders = true;
        JamShellList1->SetViewStyle(vsList);
    });
    connect(DetailsBtn, &QToolButton::clicked, this, [this] {
        JamShellList1->ColumnHeaders = true;
        JamShellList1->SetViewStyle(vsReport);
    });
    // true marks a button click, so the dialog width changes along with the preview.
    connect(PreviewBtn, &QToolButton::clicked, this, [this] { PreviewBtnClick(true); });
    connect(HelpBtn, &QToolButton::clicked, this, [] { THelpService::ShowContext(kHelpContext); });
    connect(sbMyDocs, &QToolButton::clicked, this, [this] { PlaceButtonClick(SF_PERSONAL); });
    connect(sbDesktop, &QToolButton::clicked, this, [this] { PlaceButtonClick(SF_DESKTOP); });
    connect(sbMyComp, &QToolButton::clicked, this, [this] { PlaceButtonClick(SF_DRIVES); });
    connect(sbTemp, &QToolButton::clicked, this, [this] { PlaceButtonClick(SF_TEMP); });
    connect(sbCustom, &QToolButton::clicked, this, [this] { CustomButtonClick(); });
    connect(TypeCb, &QComboBox::currentIndexChanged, this, [this] { TypeCbChange(); });
    connect(FileNameEd, &QLineEdit::textEdited, this, [this] { FileNameEdited(); });
    connect(JamShellList1, &TJamShellList::PathChanged, this, [this] { ListPathChanged(); });
    connect(FileNameEd, &QLineEdit::textChanged, this, [this] { FileNameEdChange(); });
    // The argument picks what is opened, matching the tooltips: 0 the selected page, 1 all pages
    // of the file, 2 all files of that type in the folder.
    connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(0); });
    connect(OpenPagesBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(1); });
    connect(OpenFilesBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(2); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(sePage, &QSpinBox::valueChanged, this, [this] { sePageChange(); });
    // A double-click opens the selection as the Open button does.
    JamShellList1->OnDblClick = [this](TJamShellList *) { OpenSelection(0); };
    // Only the name the mouse was released on is passed on.
    JamShellList1->OnMouseUp = [this](TJamShellList *, Qt::MouseButton, const QString &releasedOn) {
        ListMouseUp(releasedOn);
    };
    JamShellList1->OnResize = [this](TJamShellList *) { ListResize(); };
    JamShellList1->OnSelect = [this](TJamShellList *) { ListSelect(); };
    // The shell's default command is refused, and the selection is opened as the Open button would
    // open it. Other commands pass through unchanged.
    JamShellList1->OnBeforeShellCommand = [this](TJamShellList *, const QString &cmd, bool &allow) {
        if (cmd == QLatin1String("default")) {
            allow = false;
            OpenSelection(0);
        }
    };
}

// ---- layout ------------------------------------------------------------------------------

void TdlgShellOpenAdv::resizeEvent(QResizeEvent *e)
{
    // The base class runs first, so the panels have their new sizes before the bars are laid out.
    QDialog::resizeEvent(e);
    Panel1Resize();
    ListResize();
}

void TdlgShellOpenAdv::Panel1Resize()
{
    const int barW = Panel1->width();
    const int btnW = DetailsBtn->width();
    // The travel button sits 8 pixels in, centred vertically.
    AeroWizardButton1->move(8, (Panel1->height() - AeroWizardButton1->height()) / 2);
    const int comboLeft = AeroWizardButton1->x() + AeroWizardButton1->width() + 8;
    const int y = (Panel1->height() - MoveUpBtn->height()) / 2;
    HelpBtn->move(barW - 8 - HelpBtn->width(), y);
    // The wide layout is used when the combo can be 400 wide with room left for five buttons and
    // their gaps. For example, with a 1042-wide bar, a combo left of 78 and 25-pixel buttons, 1042
    // - 78 - 125 - 33 = 806, which is over 400. At 560 wide the result is 324, so the buttons are
    // packed leftward from Help and the combo takes what remains, at least 60.
    if (barW - comboLeft - 5 * btnW - 33 > 400) {
        JamShellCombo1->setGeometry(comboLeft, y, 400, MoveUpBtn->height());
        int x = comboLeft + 400 + 8;
        MoveUpBtn->move(x, y);
        x += MoveUpBtn->width() + 8;
        if (!NewFolderBtn->isHidden()) {
            NewFolderBtn->move(x, y);
            x += NewFolderBtn->width() + 8;
        }
        ListBtn->move(x, y);
        x += ListBtn->width() + 8;
        DetailsBtn->move(x, y);
        x += DetailsBtn->width() + 9;
        PreviewBtn->move(x, y);
    } else {
        // Leaves a 24-pixel gap between Preview and Help when the two buttons are the same width.
        int x = HelpBtn->x() - HelpBtn->width() - 24;
        PreviewBtn->move(x, y);
        x -= DetailsBtn->width() + 8;
        DetailsBtn->move(x, y);
        x -= ListBtn->width() + 7;
        ListBtn->move(x, y);
        if (!NewFolderBtn->isHidden()) {
            x -= NewFolderBtn->width() + 8;
            NewFolderBtn->move(x, y);
        }
        x -= MoveUpBtn->width() + 8;
        MoveUpBtn->move(x, y);
        JamShellCombo1->setGeometry(comboLeft, y, std::max(60, x - 8 - comboLeft), MoveUpBtn->height());
    }
}

void TdlgShellOpenAdv::ListResize()
{
    // The buttons keep their right edge on the list's right edge.
    const int right = Panel7->width() + JamShellList1->width();
    const int bw = 75, bh = 23;
    int openLeft = right - bw;
    // With Pages and Files shown, they take the rightmost column, and Open and Cancel move one
    // column left with a 4-pixel gap. In single-file mode, Open and Cancel take the rightmost
    // column.
    if (!OpenPagesBtn->isHidden()) {
        OpenFilesBtn->setGeometry(right - bw, 6, bw, bh);
        OpenPagesBtn->setGeometry(right - bw, 34, bw, bh);
        openLeft = OpenPagesBtn->x() - bw - 4;
    }
    OpenBtn->setGeometry(openLeft, 6, bw, bh);
    CancelBtn->setGeometry(openLeft, 34, bw, bh);
    Label2->setGeometry(Panel7->width() + 4, 8, 90, 20);
    Label3->setGeometry(Panel7->width() + 4, 36, 90, 20);
    const int boxLeft = Panel7->width() + 96;
    // The name box and type box fill the space up to 8 pixels left of Cancel, but are never
    // narrower than 80.
    const int boxW = std::max(80, CancelBtn->x() - 8 - boxLeft);
    FileNameEd->setGeometry(boxLeft, 6, boxW, bh);
    TypeCb->setGeometry(boxLeft, 34, boxW, bh);
}

void TdlgShellOpenAdv::PreviewBtnClick(bool fromButton)
{
    const bool down = PreviewBtn->isChecked();
    // Only a button click changes the dialog width, by fPreviewWidth, so the list keeps its width.
    // Calls from FormShow or SetPreviewEnabled keep the current size.
    if (fromButton) {
        // The dialog is widened before the minimum is raised, and the minimum is lowered before it
        // is narrowed; otherwise the narrowing resize would be clamped at the old minimum.
        if (down) {
            resize(width() + fPreviewWidth, height());
            setMinimumWidth(fFormBaseWidth + fPreviewWidth);
        } else {
            setMinimumWidth(fFormBaseWidth);
            resize(width() - fPreviewWidth, height());
        }
    }
    pnlPreview->setVisible(down);
    if (down) {
        // The splitter is split so the preview keeps its current width and the list takes the
        // rest. For example, a total of 900 with a 224-wide preview gives 676 and 224.
        const QList<int> sizes = Panel5->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > pnlPreview->width())
            Panel5->setSizes({total - pnlPreview->width(), pnlPreview->width()});
    }
    // The top bar is laid out again, because the dialog width may have changed.
    Panel1Resize();
}

// ---- showing and closing -------------------------------------------------------------------

void TdlgShellOpenAdv::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system. Only shows made by the program reset the
    // dialog.
    if (!e->spontaneous())
        FormShow();
}

void TdlgShellOpenAdv::FormShow()
{
    RestoreSettings();
    WidenForColumns();
    // The list moves only when it is not already at the initial path. An empty initial path, or
    // one that is not a folder, falls back to the personal special folder.
    if (JamShellList1->Path() != QDir::cleanPath(fInitialPath)) {
        if (!fInitialPath.isEmpty() && QFileInfo(fInitialPath).isDir())
            ShowFolder(fInitialPath);
        else
            JamShellList1->SetSpecialFolder(SF_PERSONAL);
    }
    // A file may have grown while the dialog was hidden.
    JamShellList1->ReadSizesAgain();
    TypeCbChange();
    // Selection, file name and preview are cleared, so nothing from the last use of the dialog
    // shows.
    fSelItemPath.clear();
    SetFileNameText(QString());
    fPreviewPane->hide();
    // The drawing read stays with the navigator; only its stale picture goes.
    fCadNav->hide();
    pnlPage->hide();
    // false shows or hides the preview to match the button without resizing the dialog.
    PreviewBtnClick(false);
    JamShellList1->CurrentView()->setFocus();
}

void TdlgShellOpenAdv::hideEvent(QHideEvent *e)
{
    // A hidden dialog previews nothing: its read stops, and the next show previews afresh.
    // A page that has arrived is kept, so that Open does not read it again.
    KeepArrivedPreview();
    StopPreviewRead();
    QDialog::hideEvent(e);
}

void TdlgShellOpenAdv::done(int r)
{
    // Settings are kept only when the user confirmed a drawing.
    if (r == QDialog::Accepted) {
        // The drawing is chosen whether or not its folder could be remembered.
        try {
            SaveSettings();
        } catch (const std::exception &e) {
            // A failed save shows a warning, and the dialog still closes with the accepted result.
            ShowMessageBox(QStringLiteral("Settings Not Saved"), QString::fromUtf8(e.what()), TMsgIcon::Warning);
        }
    }
    QDialog::done(r);
}


// ---- properties ----------------------------------------------------------------------------

QString TdlgShellOpenAdv::CustomButtonCaption() const { return sbCustom->text(); }
void TdlgShellOpenAdv::SetCustomButtonCaption(const QString &v) { sbCustom->setText(v); }

int TdlgShellOpenAdv::DPI() const { return KVQLEADImage1->BitmapXRes(); }

// The chosen file is the list's selection, not the text in the name box.
QString TdlgShellOpenAdv::FileName() const { return JamShellList1->Selected(); }

QString TdlgShellOpenAdv::Filter() const
{
    QStringList items;
    for (int i = 0; i < TypeCb->count(); ++i)
        items << TypeCb->itemText(i);
    // The combo's item texts are joined with "|".
    return items.join('|');
}

void TdlgShellOpenAdv::SetFilter(const QString &v)
{
    // Signals are blocked, so refilling the combo does not run TypeCbChange for each change.
    const QSignalBlocker block(TypeCb);
    TypeCb->clear();
    TypeCb->addItems(FilterItemsFromText(v));
}

int TdlgShellOpenAdv::FilterIndex() const { return TypeCb->currentIndex(); }

void TdlgShellOpenAdv::SetFilterIndex(int v)
{
    // Out-of-range indices are ignored. The change is silent, as in SetFilter.
    if (v >= 0 && v < TypeCb->count()) {
        const QSignalBlocker block(TypeCb);
        TypeCb->setCurrentIndex(v);
    }
}

QString TdlgShellOpenAdv::INIFile() const { return FormPosSaver1->IniName(); }
QString TdlgShellOpenAdv::INISection() const { return FormPosSaver1->IniSection(); }
void TdlgShellOpenAdv::SetINISection(const QString &v) { FormPosSaver1->SetIniSection(v); }

QString TdlgShellOpenAdv::LoadedDrawing() const
{
    // Which name is returned depends on the kind of file last opened; with nothing opened, it is
    // empty.
    switch (fLastOpen) {
    case fo_LEAD:
        return fLoadedFileLEAD;
    case fo_PDF:
        return fLoadedFilePDF;
    case fo_CAD:
        return fLoadedFileCAD;
    default:
        return {};
    }
}

void TdlgShellOpenAdv::SetLoadedFileLEAD(const QString &v)
{
    // Setting the same name does nothing. An empty name clears the buffer, and any other name
    // loads page 1 of that file.
    if (v == fLoadedFileLEAD)
        return;
    if (v.isEmpty())
        ClearLeadBuffer();
    else
        LeadPage(v, 1);
}

void TdlgShellOpenAdv::SetLoadedFilePDF(const QString &v)
{
    if (v == fLoadedFilePDF)
        return;
    // An empty name releases the PDF buffers and forgets the name. Any other name loads the first
    // page of that file.
    if (v.isEmpty()) {
        ReleaseBuffers(pcft_PDF);
        fLoadedFilePDF.clear();
    } else {
        PdfPage(v, 1);
    }
}

int TdlgShellOpenAdv::LoadedPage() const
{
    switch (fLastOpen) {
    case fo_LEAD:
        return fLoadedPageLEAD;
    case fo_PDF:
        return fLoadedPagePDF;
    case fo_CAD:
        return fLoadedPageCAD;
    default:
        return 0;
    }
}

void TdlgShellOpenAdv::SetLoadedPage(int v)
{
    // Only the page of the kind last opened is set. With nothing opened, the value is dropped.
    switch (fLastOpen) {
    case fo_LEAD:
        fLoadedPageLEAD = v;
        break;
    case fo_PDF:
        fLoadedPagePDF = v;
        break;
    case fo_CAD:
        fLoadedPageCAD = v;
        break;
    default:
        break;
    }
}

void TdlgShellOpenAdv::SetLocateName(const QString &v)
{
    if (v == fLocateName)
        return;
    fLocateName = v;
    // An empty name gives the plain open title. For example, "a.dwg" gives "Locate Drawing File:
    // a.dwg".
    setWindowTitle(v.isEmpty() ? QStringLiteral("Open Drawing File") : QStringLiteral("Locate Drawing File: ") + v);
}

bool TdlgShellOpenAdv::MultiplePage() const
{
    switch (fLastOpen) {
    case fo_LEAD:
        return KVQLEADImage1->InfoTotalPages() > 1;
    case fo_PDF:
        return fAcroPDDoc && fAcroPDDoc->GetNumPages() > 1;
    case fo_CAD:
        // A CAD drawing counts its layouts in the combo.
        return cmbLayouts->count() > 1;
    default:
        return false;
    }
}

int TdlgShellOpenAdv::Page() const
{
    // CAD2 pages are layouts, numbered from 1 by combo index. Other types use the spin box.
    if (fFileType == pcft_CAD2)
        return cmbLayouts->currentIndex() + 1;
    return sePage->value();
}

void TdlgShellOpenAdv::SetPage(int v)
{
    // When the layouts combo is hidden, the spin box is used instead. Its signal is blocked, so
    // sePageChange does not run.
    if (fFileType == pcft_CAD2 && !cmbLayouts->isHidden()) {
        cmbLayouts->setCurrentIndex(v - 1);
        return;
    }
    const QSignalBlocker block(sePage);
    sePage->setValue(v);
}

int TdlgShellOpenAdv::PageCount() const
{
    if (fFileType == pcft_CAD2 && !cmbLayouts->isHidden())
        return cmbLayouts->count();
    return sePage->maximum();
}

QPoint TdlgShellOpenAdv::PDFSize() const
{
    // Returns (-1, -1) when no PDF page is held. Otherwise it returns the page size rounded to
    // whole units.
    if (!fPDPage)
        return QPoint(-1, -1);
    const QSizeF s = fPDPage->Size();
    return QPoint(static_cast<int>(Round(s.width())), static_cast<int>(Round(s.height())));
}

bool TdlgShellOpenAdv::PreviewEnabled() const { return PreviewBtn->isChecked(); }

void TdlgShellOpenAdv::SetPreviewEnabled(bool v)
{
    // Sets the button and applies it without resizing the dialog.
    PreviewBtn->setChecked(v);
    PreviewBtnClick(false);
}

bool TdlgShellOpenAdv::ShowListHint() const { return JamShellList1->ShowHint; }
void TdlgShellOpenAdv::SetShowListHint(bool v) { JamShellList1->ShowHint = v; }
QString TdlgShellOpenAdv::RegKey() const { return FormPosSaver1->RegKey(); }
void TdlgShellOpenAdv::SetRegKey(const QString &v) { FormPosSaver1->SetRegKey(v); }

// Single-file mode is the hidden state of the Pages button.
bool TdlgShellOpenAdv::SingleFileMode() const { return OpenPagesBtn->isHidden(); }

void TdlgShellOpenAdv::SetSingleFileMode(bool v)
{
    // Both extra buttons hide together, and the bottom bar is laid out again to fill the space.
    OpenPagesBtn->setHidden(v);
    OpenFilesBtn->setHidden(v);
    ListResize();
}

// INI and registry are two views of the same store flag.
bool TdlgShellOpenAdv::UseINI() const { return !UseRegistry(); }
void TdlgShellOpenAdv::SetUseINI(bool v) { SetUseRegistry(!v); }
bool TdlgShellOpenAdv::UseRegistry() const { return FormPosSaver1->UseRegistry(); }
void TdlgShellOpenAdv::SetUseRegistry(bool v) { FormPosSaver1->SetUseRegistry(v); }

// The custom button has no special folder here, so it maps to null, as any unlisted value does.
QToolButton *TdlgShellOpenAdv::PlaceButton(TSpecialFolder f) const
{
    switch (f) {
    case SF_PERSONAL:
        return sbMyDocs;
    case SF_DESKTOP:
        return sbDesktop;
    case SF_DRIVES:
        return sbMyComp;
    case SF_TEMP:
        return sbTemp;
    }
    return nullptr;
}

void TdlgShellOpenAdv::SetStyle(int style)
{
    fStyle = style;
    FileNameEd->SetStyle(style);
    // The combo's border follows the style, starting from the name box's current border colour.
    const TColor border = StyleToBorderColor(style, FileNameEd->BorderColor());
    JamShellCombo1->SetBorderColor(border);
    JamShellCombo1->update();
    // The place bar takes the panel colour of the style, the file-type box its border. Both
    // through style sheets: the owner hands the dialog a sheet of its own, which would
    // otherwise keep the palette the place bar had then.
    fPlaceBarColor = StyleToPanelColor(style, fPlaceBarColor);
    Panel7->setStyleSheet(QStringLiteral("#Panel7 { background: %1; }")
                              .arg(OpaqueColor(fPlaceBarColor).name()));
    fTypeBorderColor = border;
    TypeCb->setStyleSheet(QStringLiteral("QComboBox { border: 1px solid %1; padding: 1px 4px; }")
                              .arg(OpaqueColor(border).name()));
}

void TdlgShellOpenAdv::keyPressEvent(QKeyEvent *e)
{
    // F1 anywhere in the dialog opens its page; Ctrl+F1 is not help.
    if (e->key() == Qt::Key_F1 && !(e->modifiers() & Qt::ControlModifier)) {
        THelpService::ShowContext(kHelpContext);
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TdlgShellOpenAdv::AltHeld() const
{
    // Asks for the modifiers held right now rather than those of the last event, so the answer
    // holds even outside an input event.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

} // namespace tessary
