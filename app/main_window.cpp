/*
 * Builds the comparison window and routes its commands, help mode and closing. CreateActions makes
 * one QAction per action-table entry, stores a pointer to that entry on the action, groups
 * exclusive checks and sends every trigger to Dispatch. Dispatch either spends the click on help,
 * when help mode is on, or runs the handler that RunAction registered, turning a thrown
 * std::exception into an error box. Entering help mode snapshots every check mark so that a click
 * spent on help can put them back. A close passes the workbench's and the load's holds, then the
 * save question, then updates the recent list and writes the settings.
 */
#include "app/main_window.h"

#include "app/main_window_actions.h"
#include "app/ribbon.h"
#include "app/shortcut_codes.h"
#include "app/toolbar_icons.h"
#include "app/window_close_watch.h"
#include "components/dialogs/adv_form_styler.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/file_dialog_columns.h"
#include "components/services/message_service.h"
#include "components/services/mru_file_list.h"
#include "components/viewer/kvq_viewer_mouse_if.h"
#include "platform/stores/help_service.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStyleFactory>
#include <QToolButton>

namespace tessary {

namespace {

// Name of the dynamic property through which each action carries a pointer to its action-table
// entry; DefOf reads it back.
const char *kDefProperty = "tessaryActionDef";

// The chooser the constructor installs: a modal QFileDialog whose empty answer means cancelled or
// nothing selected.
class TQtProjectFileChooser final : public TProjectFileChooser {
public:
    QString OpenFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QString &filter) override
    {
        QFileDialog dialog(parent, title, folder, filter);
        // Opening only reads and only accepts a file that exists.
        dialog.setOption(QFileDialog::ReadOnly);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return Run(dialog);
    }
    QString SaveFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QString &suggested, const QString &filter,
                         const QString &defaultSuffix) override
    {
        QFileDialog dialog(parent, title, folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        // A name is preselected only when the caller suggests one.
        if (!suggested.isEmpty())
            dialog.selectFile(suggested);
        return Run(dialog);
    }

private:
    // Fits the columns, runs the dialog modally and returns the first selected path only when it
    // was accepted with at least one selection; otherwise an empty string, which callers take as a
    // cancel.
    static QString Run(QFileDialog &dialog)
    {
        FitFileDialogColumns(dialog);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    }
};

// Recovers the entry CreateActions stored; null for a null action, and null for an action without
// the property, since an invalid QVariant yields a null void pointer.
const TActionDef *DefOf(const QAction *action)
{
    return action ? static_cast<const TActionDef *>(action->property(kDefProperty).value<void *>())
                  : nullptr;
}

} // namespace

Tfrm_Compare::Tfrm_Compare(const TWorkbenchPaths &paths, QWidget *parent)
    : QMainWindow(parent), fPaths(paths),
      fDefaultChooser(std::make_unique<TQtProjectFileChooser>())
{
    // The owned default is used until SetProjectFileChooser installs another.
    fChooser = fDefaultChooser.get();
    setObjectName(QStringLiteral("frm_Compare"));
    setWindowTitle(QStringLiteral("Brennix Tessary"));
    setWindowIcon(ApplicationIcon());
    setMinimumSize(860, 600);
    // The height adds the expanded ribbon and 24 more to the client's 623.
    resize(1206, 623 + TRibbon::ExpandedHeight + 24);

    // Creation: no regions, the default colours, the folders.
    fBtnBusy = false;
    fAdditionColor = 0x008000;
    fDeletionColor = 0x0000FF;
    // Only the first corners are reset: a first corner of (-1, -1) marks a region as not set.
    fExcPt1 = TKVQRealPoint{-1, -1};
    fIncPt1 = TKVQRealPoint{-1, -1};
    fDrawingInfoOriginal.Initialize(false, false);
    fDrawingInfoNew.Initialize(true, false);
    EnsureUserSettingsFile(fPaths.UserSettingsFile);
    fDefaultJobPath = fPaths.DefaultJobPath;
    fDefaultDrawingFilePath = fPaths.DrawingFilesFallback;
    // Help pages are looked up in the help subfolder of the help folder.
    THelpService::SetHelpFolder(fPaths.HelpFolder + QStringLiteral("/help"));
    // A page that is there but does not open (no browser) must not fail in silence.
    THelpService::SetFailureReporter([](const QString &page) {
        ShowMessageBox(QStringLiteral("Help"),
                       QStringLiteral("The help page could not be opened:\n%1")
                           .arg(QDir::toNativeSeparators(page)),
                       TMsgIcon::Warning);
    });

    fMRUFileList1 = std::make_unique<TMRUFileList>(this);
    // The list lives in the settings file, not in the key store.
    fMRUFileList1->SetAutoSave(false);
    // The recent list keeps at most RecentProjectsMax entries.
    fMRUFileList1->SetMaximum(RecentProjectsMax);
    CreateSavers();
    // Actions must exist before BindHandlers registers handlers keyed on their pointers.
    CreateActions();
    BuildRibbon();
    BuildClient();
    SetUpViewers();
    CreateOpenDialogs();
    fFormStyler = std::make_shared<TAdvFormStyler>();
    CreateShortcutEditor();
    BindHandlers();
    SetZoomSelection(sdOriginal);
    SetZoomSelection(sdRevised);
    // The workbench is given the whole window, so it is made once all the parts above exist.
    fWorkbench.reset(CreateWorkbench(*this));
    fRibbon->SetPageCaption(0, QStringLiteral("Main"));
    fRibbon->SetPageCaption(1, QStringLiteral("Options"));
    // An application-wide filter lets the window see keys, such as F1, before the focused control.
    qApp->installEventFilter(this);
    // The watch calls BlockedCloseRequested when a close arrives while a modal window blocks this
    // one.
    fCloseWatch = std::make_unique<TWindowCloseWatch>(*this, [this] { BlockedCloseRequested(); });
}

Tfrm_Compare::~Tfrm_Compare()
{
    // The watch goes first, since its callback captures this window.
    fCloseWatch.reset();
    // A running comparison's workers end before the window's parts go.
    fWorkbench.reset();
    qApp->removeEventFilter(this);
    // The mouse interfaces let go of their viewers before the viewers go.
    delete MouseIFOriginal;
    delete MouseIFNew;
    // Help mode pushed an override cursor that only leaving the mode pops; a window destroyed in
    // help mode pops it here.
    if (fHelpMode)
        QApplication::restoreOverrideCursor();
    // The reporter set in the constructor is cleared together with the window.
    THelpService::SetFailureReporter({});
}

void Tfrm_Compare::CreateActions()
{
    // Pairs an action name with the public member that receives its QAction; a table entry without
    // a pair still gets an action, reachable through ActionByName.
    struct Named {
        const char *Name;
        QAction *Tfrm_Compare::*Member;
    };
    static const Named kMembers[] = {
        {"actExit", &Tfrm_Compare::actExit},
        {"actOpenOriginal", &Tfrm_Compare::actOpenOriginal},
        {"actOpenNew", &Tfrm_Compare::actOpenNew},
        {"actCompare", &Tfrm_Compare::actCompare},
        {"actSaveComparison", &Tfrm_Compare::actSaveComparison},
        {"actAlignOriginal", &Tfrm_Compare::actAlignOriginal},
        {"actAlignNew", &Tfrm_Compare::actAlignNew},
        {"actZoomSelOriginal", &Tfrm_Compare::actZoomSelOriginal},
        {"actZoomSelNew", &Tfrm_Compare::actZoomSelNew},
        {"actZoomMaxOriginal", &Tfrm_Compare::actZoomMaxOriginal},
        {"actZoomMaxNew", &Tfrm_Compare::actZoomMaxNew},
        {"actIncludeRegion", &Tfrm_Compare::actIncludeRegion},
        {"actExcludeRegion", &Tfrm_Compare::actExcludeRegion},
        {"actDeleteExclude", &Tfrm_Compare::actDeleteExclude},
        {"actDeleteInclude", &Tfrm_Compare::actDeleteInclude},
        {"actRotateNewCCW90", &Tfrm_Compare::actRotateNewCCW90},
        {"actRotateNew180", &Tfrm_Compare::actRotateNew180},
        {"actRotateNewCW90", &Tfrm_Compare::actRotateNewCW90},
        {"actOpenJob", &Tfrm_Compare::actOpenJob},
        {"actSaveJob", &Tfrm_Compare::actSaveJob},
        {"actSaveJobAs", &Tfrm_Compare::actSaveJobAs},
        {"actDefaultAlignment", &Tfrm_Compare::actDefaultAlignment},
        {"actReset", &Tfrm_Compare::actReset},
        {"actNewJob", &Tfrm_Compare::actNewJob},
        {"actHelp", &Tfrm_Compare::actHelp},
        {"actZoomMatchNew", &Tfrm_Compare::actZoomMatchNew},
        {"actZoomMatchOriginal", &Tfrm_Compare::actZoomMatchOriginal},
        {"actAbout", &Tfrm_Compare::actAbout},
        {"actOptUseAcrobat", &Tfrm_Compare::actOptUseAcrobat},
        {"actOptAllowResizing", &Tfrm_Compare::actOptAllowResizing},
        {"actOptShowAlignment", &Tfrm_Compare::actOptShowAlignment},
        {"actOptShowChangesOriginal", &Tfrm_Compare::actOptShowChangesOriginal},
        {"actOptShowChangesRevised", &Tfrm_Compare::actOptShowChangesRevised},
        {"actOptShowRegions", &Tfrm_Compare::actOptShowRegions},
        {"actOptShowScrollbars", &Tfrm_Compare::actOptShowScrollbars},
        {"actOptAdditionColor", &Tfrm_Compare::actOptAdditionColor},
        {"actOptDeletionColor", &Tfrm_Compare::actOptDeletionColor},
        {"actOptDrawingSideBySide", &Tfrm_Compare::actOptDrawingSideBySide},
        {"actOptDrawingTabbed", &Tfrm_Compare::actOptDrawingTabbed},
        {"actMain", &Tfrm_Compare::actMain},
        {"actOptions", &Tfrm_Compare::actOptions},
        {"actShortcuts", &Tfrm_Compare::actShortcuts},
        {"actFile", &Tfrm_Compare::actFile},
        {"actSelPt1New", &Tfrm_Compare::actSelPt1New},
        {"actSelPt2New", &Tfrm_Compare::actSelPt2New},
        {"actMovePtUp", &Tfrm_Compare::actMovePtUp},
        {"actMovePtDown", &Tfrm_Compare::actMovePtDown},
        {"actMovePtLeft", &Tfrm_Compare::actMovePtLeft},
        {"actMovePtRight", &Tfrm_Compare::actMovePtRight},
        {"actSizeTo1280", &Tfrm_Compare::actSizeTo1280},
        {"actDrawingInfo", &Tfrm_Compare::actDrawingInfo},
    };
    // One group per GroupId, made when its first exclusive member appears.
    QHash<int, QActionGroup *> groups;
    for (const TActionDef &def : ActionTable()) {
        auto *action = new QAction(QString::fromUtf8(def.Caption), this);
        // Buttons show the caption as it is ("Open...", not Qt's shortened "Open"); the
        // leading blanks of the colour commands leave room for their swatch.
        const QString caption = QString::fromUtf8(def.Caption);
        // A caption starting with a blank gets five more in its icon text, so " Colour" shows with
        // six leading blanks.
        action->setIconText(caption.startsWith(QLatin1Char(' ')) ? QStringLiteral("     ") + caption
                                                                 : caption);
        action->setObjectName(QString::fromUtf8(def.Name));
        // The stored address is that of the entry in the table, so the table must outlive the
        // actions for DefOf to stay valid.
        action->setProperty(kDefProperty, QVariant::fromValue(const_cast<void *>(
                                              static_cast<const void *>(&def))));
        action->setShortcut(QKeySequence(QString::fromUtf8(def.Shortcut)));
        // The shortcut works while any part of this window has focus.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(def.Enabled);
        action->setToolTip(QString::fromUtf8(def.Hint));
        action->setIcon(ToolbarIcon(QString::fromUtf8(def.Name)));
        // Records whether the entry is listed; the action is created and added either way.
        action->setProperty("tessaryListed", def.Visible);
        if (def.Check != TCheckKind::None)
            action->setCheckable(true);
        if (def.Check == TCheckKind::Exclusive || def.Check == TCheckKind::ExclusiveOptional) {
            QActionGroup *&group = groups[def.GroupId];
            if (!group) {
                group = new QActionGroup(this);
                // The first member decides the group's policy; later members with another check
                // kind do not change it.
                group->setExclusionPolicy(def.Check == TCheckKind::Exclusive
                                              ? QActionGroup::ExclusionPolicy::Exclusive
                                              : QActionGroup::ExclusionPolicy::ExclusiveOptional);
                // Kept so RestoreChecks can block the groups' signals.
                fGroups.push_back(group);
            }
            group->addAction(action);
        }
        // Every action is part of the window, so that its shortcut works wherever the
        // action is shown, or not shown at all.
        addAction(action);
        // Every trigger goes through Dispatch, which is where help mode gets its chance to
        // intercept the click.
        connect(action, &QAction::triggered, this, [this, action] { Dispatch(action); });
        fActions.push_back(action);
        // A name matching no pair leaves no member set; a match assigns the member through its
        // pointer.
        for (const Named &n : kMembers)
            if (qstrcmp(n.Name, def.Name) == 0)
                this->*(n.Member) = action;
    }
}

// Linear search by object name, which is the table's Name; null when no action has it.
QAction *Tfrm_Compare::ActionByName(const QString &name) const
{
    for (QAction *a : fActions)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

int Tfrm_Compare::ActionTag(const QAction *action)
{
    const TActionDef *def = DefOf(action);
    // 0 for an action without a table entry.
    return def ? def->Tag : 0;
}

int Tfrm_Compare::ActionHelpContext(const QAction *action)
{
    const TActionDef *def = DefOf(action);
    // 0, the contents page, for an action without a table entry.
    return def ? def->HelpContext : 0;
}

void Tfrm_Compare::RunAction(QAction *action, const std::function<void()> &handler)
{
    // One handler per action; registering again replaces the earlier one.
    fHandlers[action] = handler;
}

void Tfrm_Compare::Dispatch(QAction *action)
{
    // Help mode takes the click first; an action with no handler then does nothing.
    if (ActionList1Execute(action))
        return;
    const auto it = fHandlers.find(action);
    if (it == fHandlers.end())
        return;
    // No exception may reach the event loop: a command that fails says so.
    try {
        it->second();
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("Error"), QString::fromUtf8(e.what()), TMsgIcon::Error);
    }
}

// Returns false outside help mode; inside it, opens the action's topic, leaves help mode and tells
// Dispatch not to run the command.
bool Tfrm_Compare::ActionList1Execute(QAction *action)
{
    if (!fHelpMode)
        return false;
    // The click has already moved check marks: put them back, the command does not run.
    RestoreChecks();
    OpenHelpContext(ActionHelpContext(action));
    ToggleHelpMode();
    return true;
}

// Records the check state of every checkable action, taken when help mode is entered.
void Tfrm_Compare::SnapshotChecks()
{
    fCheckSnapshot.clear();
    for (QAction *a : fActions)
        if (a->isCheckable())
            fCheckSnapshot.emplace_back(a, a->isChecked());
}

void Tfrm_Compare::RestoreChecks()
{
    // Group signals are blocked while the marks are put back.
    for (QActionGroup *g : fGroups)
        g->blockSignals(true);
    // Unchecking first lets an exclusive group take back its one checked action.
    for (auto &[action, checked] : fCheckSnapshot)
        if (!checked)
            action->setChecked(false);
    // E.g. A checked and B not at the snapshot, and the help click checked B: the first pass
    // unchecks B, this pass checks A again.
    for (auto &[action, checked] : fCheckSnapshot)
        if (checked)
            action->setChecked(true);
    for (QActionGroup *g : fGroups)
        g->blockSignals(false);
}

void Tfrm_Compare::ToggleHelpMode()
{
    fHelpMode = !fHelpMode;
    if (fHelpMode) {
        SnapshotChecks();
        // One cursor is pushed per entry into help mode and popped on leaving it.
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void Tfrm_Compare::OpenHelpContext(int context)
{
    // Recorded before the page is shown, so LastHelpContext holds the number even when the page
    // fails to open.
    fLastHelpContext = context;
    // A missing page leaves help empty; it never stops the window.
    THelpService::ShowContext(context);
}

void Tfrm_Compare::OpenHelpContents()
{
    OpenHelpContext(kHelpContents);
}

void Tfrm_Compare::ApplicationButtonClicked()
{
    // In help mode the application button opens context 900 and leaves help mode instead of
    // showing its menu.
    if (fHelpMode) {
        OpenHelpContext(900);
        ToggleHelpMode();
        return;
    }
    QToolButton *button = fRibbon->ApplicationButton();
    // The menu opens just below the button's bottom-left corner.
    fRibbon->ApplicationMenu()->popup(button->mapToGlobal(QPoint(0, button->height())));
}

bool Tfrm_Compare::HelpKey(QWidget *target, QKeyEvent *event)
{
    // Any F1, with or without Ctrl, is consumed by returning true; other keys pass on.
    if (event->key() != Qt::Key_F1)
        return false;
    // Ctrl+F1 never opens help; F1 opens the topic of the focused control.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // Keys go to the focused control first: that is the one the user asks about.
        int context = 0;
        // Walks up from the focused widget to the first with a non-zero helpContext property, or a
        // tool button whose command has a topic: a button whose command has context 0 inside a
        // panel with 12 gives 12; nothing found leaves 0, the contents.
        for (QWidget *w = target; w && context == 0; w = w->parentWidget()) {
            context = w->property("helpContext").toInt();
            // A command's button has the topic of its command.
            auto *button = qobject_cast<QToolButton *>(w);
            if (context == 0 && button && button->defaultAction())
                context = ActionHelpContext(button->defaultAction());
        }
        OpenHelpContext(context);
    }
    return true;
}

void Tfrm_Compare::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow runs only on the first show; later shows skip it.
    if (!fFirstShowDone) {
        fFirstShowDone = true;
        FormShow();
    }
}

void Tfrm_Compare::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only a change that made this window active counts, not one that deactivated it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void Tfrm_Compare::FormActivate()
{
    // Every activation applies the current theme in full.
    const int theme = fTheme;
    // Clearing fTheme to -1 first means SetTheme never finds the requested number already current.
    fTheme = -1;
    SetTheme(theme);
}

int Tfrm_Compare::AskSaveChanges()
{
    // No question is asked when the job has no changes.
    if (!fJobChanged)
        return 1;
    const TMsgResult answer =
        ShowMessageBox(QStringLiteral("Save Changes"), QStringLiteral("Save changes to the current job?"),
                       TMsgIcon::Confirmation, TMsgButtons::YesNoCancel);
    if (answer == TMsgResult::No)
        return 7;
    if (answer != TMsgResult::Yes)
        return 2;
    // A job never saved has no file name and goes through Save As, whose cancel also gives 2.
    const bool saved = fJobFileName.isEmpty() ? SaveProjectAs() : SaveProject();
    // A save that did not happen must not let the caller throw the changes away.
    return saved ? 6 : 2;
}

void Tfrm_Compare::BlockedCloseRequested()
{
    // Under an open dialog or a message box the close stays unheard, as Qt leaves it: the
    // command that showed them is still on its way.
    if (WorkbenchComparing(*fWorkbench) || WaitingLoad())
        close();
}

void Tfrm_Compare::closeEvent(QCloseEvent *event)
{
    // A comparison or a waiting load holds the close; HoldCloseForLoad also cancels the load and
    // arranges the close for when it ends.
    if (WorkbenchHoldsClose(*fWorkbench) || HoldCloseForLoad()) {
        event->ignore();
        return;
    }
    // Cancel, or a Yes whose save did not happen, keeps the window open; No closes without saving.
    if (AskSaveChanges() == 2) {
        event->ignore();
        return;
    }
    if (!fJobFileName.isEmpty()) {
        // The current job goes to the top of the recent list before the settings, which hold that
        // list, are written.
        fMRUFileList1->InsertItem(0, fJobFileName);
        UpdateRecentMenu();
    }
    SaveSettingsAtClose();
    event->accept();
}

void Tfrm_Compare::ShowStatus(const QString &text)
{
    // The first status panel carries the running messages.
    StatusPanel0->setText(text);
}

} // namespace tessary
