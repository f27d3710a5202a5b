// The window's face: the ribbon's pages, the two sides, the status bar, the two views,
// resizing, the wheel routing and the themes.
#include "app/main_window.h"

#include "app/path_shortening.h"
#include "app/ribbon.h"
#include "app/themes.h"
#include "app/toolbar_icons.h"
#include "components/dialogs/adv_form_styler.h"
#include "components/dialogs/bw_adv_abtbox.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/radio_group_panel.h"
#include "components/services/user_account.h"
#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/kvq_magnifier_comp.h"
#include "components/viewer/kvq_paint_box.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QWheelEvent>

namespace tessary {

namespace {

// A ribbon button that shows a swatch of a colour before its caption.
class TColorSwatchButton final : public QToolButton {
public:
    // Tag chooses the colour UpdateColorButtons puts in Swatch: 0 takes the addition colour and
    // any other value the deletion colour.
    TColorSwatchButton(int tag, QWidget *parent) : QToolButton(parent), Tag(tag) {}
    int Tag;
    QColor Swatch;
    QColor Frame = Qt::gray;
    QColor FrameEnd = Qt::darkGray;

protected:
    // The ordinary button is painted first, then a square swatch is drawn over its left end. The
    // swatch is inset 4 px and its side is the height minus 8. For a 24 px high button: left = top
    // = 4 and right = bottom = 20, so (4,4) to (19,19) is filled. The top and left edges are drawn
    // in Frame and the bottom and right edges in FrameEnd.
    void paintEvent(QPaintEvent *event) override
    {
        QToolButton::paintEvent(event);
        QPainter p(this);
        const QRect r = rect();
        const int left = r.left() + 4, top = r.top() + 4;
        const int right = r.left() + r.height() - 4, bottom = r.top() + r.height() - 4;
        p.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), Swatch);
        p.setPen(Frame);
        p.drawLine(left, bottom - 1, left, top);
        p.drawLine(left, top, right - 1, top);
        p.setPen(FrameEnd);
        p.drawLine(right - 1, top, right - 1, bottom - 1);
        p.drawLine(right - 1, bottom - 1, left, bottom - 1);
    }
};

// Rebuilds the colour from its three channel accessors; the result is always opaque.
QColor SwatchColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

// Holds when the point lies in the control's bounds within its parent, both far edges
// included; the point is then made relative to the control.
bool PointInControl(const QWidget *control, QPoint &p)
{
    // The bounds test accepts one pixel past each far edge. For a control at left 10 and width
    // 100, x from 10 to 110 passes, although the control's last pixel is 109. The point is changed
    // only when the test passes.
    const QRect g = control->geometry();
    if (p.x() < g.left() || p.x() > g.left() + g.width() || p.y() < g.top() ||
        p.y() > g.top() + g.height())
        return false;
    p -= g.topLeft();
    return true;
}

} // namespace

// The actions must exist before this runs. Main is added first and Options second, which is what
// SetActivePage(0) and SetActivePage(1) in BindHandlers rely on.
void Tfrm_Compare::BuildRibbon()
{
    fRibbon = new TRibbon(this);
    setMenuWidget(fRibbon);
    const int main = fRibbon->AddPage(QStringLiteral("Main"));
    const int options = fRibbon->AddPage(QStringLiteral("Options"));

    TRibbonGroup *original = fRibbon->AddGroup(main, QStringLiteral("Original"));
    for (QAction *a : {actOpenOriginal, actZoomSelOriginal, actZoomMaxOriginal, actZoomMatchOriginal,
                       actDefaultAlignment, actIncludeRegion, actDeleteInclude, actExcludeRegion,
                       actDeleteExclude, actAlignOriginal})
        original->AddAction(a);

    TRibbonGroup *filter = fRibbon->AddGroup(main, QStringLiteral("Filter"));
    auto *filters = new QWidget(filter);
    auto *grid = new QGridLayout(filters);
    grid->setContentsMargins(2, 2, 2, 2);
    // Each slider starts at the midpoint of FilterMin..FilterMax, and its label shows that start
    // value. The valueChanged connections that keep the label current are made later, in
    // BindHandlers.
    const auto addFilter = [&](int row, const QString &caption, QSlider *&bar, QLabel *&value) {
        grid->addWidget(new QLabel(caption, filters), row, 0);
        bar = new QSlider(Qt::Horizontal, filters);
        bar->setRange(FilterMin, FilterMax);
        bar->setValue((FilterMin + FilterMax) / 2);
        bar->setMinimumWidth(110);
        grid->addWidget(bar, row, 1);
        value = new QLabel(QString::number(bar->value()), filters);
        value->setMinimumWidth(20);
        grid->addWidget(value, row, 2);
    };
    addFilter(0, QStringLiteral("Color"), tbColorFilter, lblColorFilterValue);
    addFilter(1, QStringLiteral("Diff"), tbPixelFilter, lblPixelFilterValue);
    tbColorFilter->setObjectName(QStringLiteral("tbColorFilter"));
    tbPixelFilter->setObjectName(QStringLiteral("tbPixelFilter"));
    filter->AddWidget(filters);

    TRibbonGroup *compare = fRibbon->AddGroup(main, QStringLiteral("Compare"));
    for (QAction *a : {actCompare, actSaveComparison, actReset})
        compare->AddAction(a);

    TRibbonGroup *revised = fRibbon->AddGroup(main, QStringLiteral("Revised"));
    // actDefaultAlignment is added to both the Original and the Revised groups.
    for (QAction *a : {actOpenNew, actZoomSelNew, actZoomMatchNew, actAlignNew, actZoomMaxNew,
                       actDefaultAlignment, actRotateNewCCW90, actRotateNewCW90, actRotateNew180,
                       actSelPt1New})
        revised->AddAction(a);
    // These carry their own names as captions: their buttons show only the image.
    for (QAction *a : {actSelPt2New, actMovePtUp, actMovePtLeft, actMovePtDown, actMovePtRight})
        revised->AddAction(a, false);

    // This group has no caption.
    TRibbonGroup *untitled = fRibbon->AddGroup(main, QString());
    untitled->AddAction(actHelp);
    untitled->AddAction(actExit);
    untitled->AddAction(actDrawingInfo, false);

    TRibbonGroup *load = fRibbon->AddGroup(options, QStringLiteral("Drawing Load"));
    load->AddAction(actOptUseAcrobat);
    load->AddAction(actOptAllowResizing);
    TRibbonGroup *view = fRibbon->AddGroup(options, QStringLiteral("View"));
    for (QAction *a : {actOptShowAlignment, actOptShowRegions, actOptShowScrollbars})
        view->AddAction(a);
    TRibbonGroup *display = fRibbon->AddGroup(options, QStringLiteral("Display"));
    display->AddAction(actOptDrawingSideBySide);
    display->AddAction(actOptDrawingTabbed);
    TRibbonGroup *changes = fRibbon->AddGroup(options, QStringLiteral("Changes"));
    changes->AddAction(actOptShowChangesOriginal);
    changes->AddAction(actOptShowChangesRevised);

    TRibbonGroup *setup = fRibbon->AddGroup(options, QStringLiteral("Setup"));
    auto *setupBox = new QWidget(setup);
    auto *setupRows = new QVBoxLayout(setupBox);
    setupRows->setContentsMargins(0, 0, 0, 0);
    setupRows->setSpacing(0);
    apmThemes = new QMenu(this);
    apmThemes->setObjectName(QStringLiteral("apmThemes"));
    // Each theme item stores its theme number in its data. The items are checkable but not
    // grouped, so ThemeMenuAboutToShow sets the one check mark each time the menu opens.
    for (const TThemeDef &t : ThemeMenu()) {
        QAction *item = apmThemes->addAction(QString::fromUtf8(t.Caption));
        item->setCheckable(true);
        item->setData(t.Number);
        connect(item, &QAction::triggered, this, [this, item] { SetTheme(item->data().toInt()); });
    }
    connect(apmThemes, &QMenu::aboutToShow, this, &Tfrm_Compare::ThemeMenuAboutToShow);
    agbThemes = new QToolButton(setupBox);
    agbThemes->setObjectName(QStringLiteral("agbThemes"));
    agbThemes->setText(QStringLiteral("Themes"));
    agbThemes->setMenu(apmThemes);
    agbThemes->setPopupMode(QToolButton::InstantPopup);
    agbThemes->setAutoRaise(true);
    setupRows->addWidget(agbThemes);
    // The default action supplies the button's caption, its enabled state and the click. The
    // swatch's colours are filled in later by UpdateColorButtons, through the tag given here.
    const auto colorButton = [&](int tag, QAction *action) {
        auto *b = new TColorSwatchButton(tag, setupBox);
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        setupRows->addWidget(b);
        return b;
    };
    agbOptAdditionColor = colorButton(0, actOptAdditionColor);
    agbOptDeletionColor = colorButton(1, actOptDeletionColor);
    setup->AddWidget(setupBox);

    // Needs fRibbon, since the menu belongs to the ribbon's application button.
    BuildApplicationMenu();
    connect(fRibbon->ApplicationButton(), &QToolButton::clicked, this,
            &Tfrm_Compare::ApplicationButtonClicked);
    connect(fRibbon->HelpButton(), &QToolButton::clicked, this, &Tfrm_Compare::ToggleHelpMode);
}

void Tfrm_Compare::BuildApplicationMenu()
{
    QMenu *menu = fRibbon->ApplicationMenu();
    menu->addAction(actOpenJob);
    menu->addAction(actNewJob);
    menu->addAction(actSaveJob);
    menu->addAction(actSaveJobAs);
    // Only the submenu is created here; UpdateRecentMenu fills it.
    mnuRecent = menu->addMenu(QStringLiteral("Recent "));
    mnuRecent->setObjectName(QStringLiteral("mnuRecent"));
    // Each item's tip is its full name: two projects of one name in different folders are
    // told apart by pointing at them.
    mnuRecent->setToolTipsVisible(true);
    menu->addAction(actAbout);
    menu->addSeparator();
    menu->addAction(actExit);
    fRibbon->ApplicationButton()->setIcon(ApplicationIcon());
    fRibbon->ApplicationButton()->setToolTip(QStringLiteral("File"));
}

// Requires fClient to exist. Both sides get the same structure: a caption strip holding a label, a
// viewer, and a hidden magnifier panel. No geometry is set here; the panel's and caption's resizes
// reach eventFilter, which lays them out.
QFrame *Tfrm_Compare::BuildSide(TSide side)
{
    auto *panel = new QFrame(fClient);
    panel->setObjectName(side == sdOriginal ? QStringLiteral("pnlOriginal") : QStringLiteral("pnlNew"));
    panel->setAutoFillBackground(true);
    auto *caption = new QFrame(panel);
    caption->setObjectName(side == sdOriginal ? QStringLiteral("Panel5") : QStringLiteral("Panel6"));
    caption->setAutoFillBackground(true);
    auto *label = new QLabel(caption);
    label->setObjectName(side == sdOriginal ? QStringLiteral("lblOriginal") : QStringLiteral("lblNew"));
    label->move(4, 6);
    auto *viewer = new TKVQLEADViewer(panel);
    viewer->setObjectName(side == sdOriginal ? QStringLiteral("LEADViewerOriginal")
                                             : QStringLiteral("LEADViewerNew"));
    viewer->setAutoFillBackground(true);
    auto *mag = new QFrame(panel);
    auto *magnifier = new TKVQMagnifier_Comp(mag);
    magnifier->setObjectName(side == sdOriginal ? QStringLiteral("Magnifier_Original")
                                                : QStringLiteral("Magnifier_Revised"));
    mag->setObjectName(side == sdOriginal ? QStringLiteral("pnlMagOriginal")
                                          : QStringLiteral("pnlMagRevised"));
    mag->setFrameShape(QFrame::Panel);
    mag->setFrameShadow(QFrame::Sunken);
    mag->hide();
    if (side == sdOriginal) {
        Panel5 = caption;
        lblOriginal = label;
        LEADViewerOriginal = viewer;
        pnlMagOriginal = mag;
        Magnifier_Original = magnifier;
    } else {
        Panel6 = caption;
        lblNew = label;
        LEADViewerNew = viewer;
        pnlMagRevised = mag;
        Magnifier_Revised = magnifier;
    }
    // The filters on panel and caption route their Resize events to LayoutSide and to the caption
    // label sizing.
    panel->installEventFilter(this);
    caption->installEventFilter(this);
    return panel;
}

// Needs both viewers, so it must follow both BuildSide calls.
void Tfrm_Compare::BuildViewerMenus()
{
    PopOriginal = new QMenu(this);
    PopOriginal->setObjectName(QStringLiteral("PopOriginal"));
    PopOriginal->addAction(actAlignOriginal);
    PopOriginal->addSeparator();
    for (QAction *a : {actIncludeRegion, actDeleteInclude, actExcludeRegion, actDeleteExclude})
        PopOriginal->addAction(a);
    PopOriginal->addSeparator();
    PopOriginal->addAction(actZoomSelOriginal);
    PopOriginal->addAction(actZoomMaxOriginal);

    PopNew = new QMenu(this);
    PopNew->setObjectName(QStringLiteral("PopNew"));
    PopNew->addAction(actAlignNew);
    PopNew->addSeparator();
    QMenu *rotate = PopNew->addMenu(QStringLiteral("Rotate"));
    rotate->setObjectName(QStringLiteral("mnuRotate"));
    for (QAction *a : {actRotateNewCCW90, actRotateNew180, actRotateNewCW90})
        rotate->addAction(a);
    PopNew->addSeparator();
    PopNew->addAction(actZoomSelNew);
    PopNew->addAction(actZoomMaxNew);

    LEADViewerOriginal->SetViewPopupMenu(PopOriginal);
    LEADViewerNew->SetViewPopupMenu(PopNew);
}

// The tab bar is created hidden, so the window starts side by side. OnChange is set only after
// loading ends, and the sides must exist before BuildViewerMenus runs.
void Tfrm_Compare::BuildClient()
{
    fClient = new QWidget(this);
    fClient->setObjectName(QStringLiteral("Client"));
    setCentralWidget(fClient);
    pnlTabs = new QFrame(fClient);
    pnlTabs->setObjectName(QStringLiteral("pnlTabs"));
    pnlTabs->setAutoFillBackground(true);
    rgTabs = new TKVQAdvRadioGroup(pnlTabs);
    rgTabs->setObjectName(QStringLiteral("rgTabs"));
    rgTabs->BeginLoading();
    rgTabs->setItems({QStringLiteral("Original"), QStringLiteral("Revised")});
    rgTabs->setItemIndex(0);
    rgTabs->setAllowAllUp(false);
    rgTabs->Loaded();
    rgTabs->setGeometry(0, 0, 200, 27);
    rgTabs->OnChange = [this](QObject *) { rgTabsChange(); };
    pnlTabs->hide();
    pnlOriginal = BuildSide(sdOriginal);
    pnlNew = BuildSide(sdRevised);
    BuildViewerMenus();
    fClient->installEventFilter(this);

    // The filter on the status bar routes its resizes to LayoutStatusBar, which splits the width
    // between the two panels.
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("AdvOfficeStatusBar1"));
    status->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(status);
    StatusPanel1 = new QLabel(status);
    status->addWidget(StatusPanel0);
    status->addWidget(StatusPanel1);
    setStatusBar(status);
    status->installEventFilter(this);
}

// Every slider movement marks the job changed, including moves made by LoadJobGuarded, which
// clears the flag afterwards.
void Tfrm_Compare::BindHandlers()
{
    RunAction(actExit, [this] { close(); });
    RunAction(actMain, [this] { fRibbon->SetActivePage(0); });
    RunAction(actOptions, [this] { fRibbon->SetActivePage(1); });
    RunAction(actFile, [this] { ApplicationButtonClicked(); });
    RunAction(actShortcuts, [this] { RunShortcutEditor(); });
    RunAction(actSizeTo1280, [this] { SizeTo1280(); });
    RunAction(actOptShowScrollbars, [this] { ToggleScrollbars(); });
    RunAction(actOptDrawingSideBySide, [this] { ShowSideBySide(); });
    RunAction(actOptDrawingTabbed, [this] { ShowTabbed(); });
    RunAction(actHelp, [this] { OpenHelpContents(); });
    // The about box is not opened while another guarded command holds the busy flag.
    RunAction(actAbout, [this] {
        TBusyFlagGuard busy(fBtnBusy);
        if (!busy)
            return;
        // The box reads the versions of the running program file each time it is shown.
        TBWAdvAboutBox box(this);
        box.Caption = QStringLiteral("About Tessary");
        box.ExeName = QCoreApplication::applicationFilePath();
        box.UserName = AccountFullName();
        box.AppName = QStringLiteral("Tessary");
        box.CopyRight = QStringLiteral("Tessary Software");
        box.FormStyler = fFormStyler.get();
        box.execute();
    });
    connect(tbColorFilter, &QSlider::valueChanged, this, [this](int v) {
        lblColorFilterValue->setNum(v);
        fJobChanged = true;
    });
    connect(tbPixelFilter, &QSlider::valueChanged, this, [this](int v) {
        lblPixelFilterValue->setNum(v);
        fJobChanged = true;
    });
    BindDocumentHandlers();
}

// Tabbed mode is read from the tab bar's visibility, which ShowSideBySide and ShowTabbed switch.
bool Tfrm_Compare::TabbedView() const { return !pnlTabs->isHidden(); }

void Tfrm_Compare::ShowSideBySide()
{
    pnlTabs->hide();
    actOptDrawingSideBySide->setChecked(true);
    actOptDrawingTabbed->setChecked(false);
    LayoutClient();
}

// rgTabs keeps whatever item it had selected, so the selected tab and the shown side can differ
// until the user picks a tab.
void Tfrm_Compare::ShowTabbed()
{
    pnlTabs->show();
    pnlTabs->raise();
    // The original shows first, whatever the tab bar still has selected.
    pnlNew->lower();
    actOptDrawingSideBySide->setChecked(false);
    actOptDrawingTabbed->setChecked(true);
    LayoutClient();
}

// The chosen side is raised over the other, then the tab bar is raised again so the side does not
// cover it.
void Tfrm_Compare::rgTabsChange()
{
    if (rgTabs->ItemIndex() == 0)
        pnlOriginal->raise();
    else
        pnlNew->raise();
    pnlTabs->raise();
}

// Side by side, the revised side takes the odd pixel: for w = 1001 the original is 500 wide and
// the revised is 501 wide, starting at x = 500. Tabbed, both sides get the same rectangle below
// the 27 px bar, and the stacking order decides which one shows.
void Tfrm_Compare::LayoutClient()
{
    const int w = fClient->width(), h = fClient->height();
    if (TabbedView()) {
        const int tabs = 27;
        pnlTabs->setGeometry(0, 0, w, tabs);
        pnlOriginal->setGeometry(0, tabs, w, h - tabs);
        pnlNew->setGeometry(0, tabs, w, h - tabs);
    } else {
        const int half = w / 2;
        pnlOriginal->setGeometry(0, 0, half, h);
        pnlNew->setGeometry(half, 0, w - half, h);
    }
}

// The caption is 23 px high and the viewer takes the rest, never less than 0. The magnifier uses
// CellWidth for both width and height, so its cells are square.
void Tfrm_Compare::LayoutSide(TSide side)
{
    QFrame *panel = side == sdOriginal ? pnlOriginal : pnlNew;
    QFrame *caption = side == sdOriginal ? Panel5 : Panel6;
    QWidget *viewer = Viewer(side);
    QFrame *mag = side == sdOriginal ? pnlMagOriginal : pnlMagRevised;
    TKVQMagnifier_Comp *magnifier = side == sdOriginal ? Magnifier_Original : Magnifier_Revised;
    caption->setGeometry(0, 0, panel->width(), 23);
    viewer->setGeometry(0, 23, panel->width(), std::max(0, panel->height() - 23));
    // The magnifier panel sits on the viewer's top-left corner.
    const int w = magnifier->Columns() * magnifier->CellWidth();
    const int h = magnifier->Rows() * magnifier->CellWidth();
    mag->setGeometry(viewer->x(), viewer->y(), w, h);
    magnifier->setGeometry(0, 0, w, h);
}

// Each panel gets half the bar minus 8 px. The job name is shortened again because the panel it
// fits in has changed width.
void Tfrm_Compare::LayoutStatusBar()
{
    const int half = statusBar()->width() / 2;
    StatusPanel0->setFixedWidth(std::max(0, half - 8));
    StatusPanel1->setFixedWidth(std::max(0, half - 8));
    ShowJobName();
}

// The name is shortened to the panel's width less 24 px.
void Tfrm_Compare::ShowJobName()
{
    StatusPanel1->setText(
        MinimizeName(fJobName, StatusPanel1->fontMetrics(), StatusPanel1->width() - 24));
}

// Resize events drive the layout of the watched widgets. Key presses from widgets in this window
// go to HelpKey, and a key it takes is consumed. Wheel events go to the side under the pointer.
// Anything not consumed falls through to the base class.
bool Tfrm_Compare::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == fClient)
            LayoutClient();
        else if (watched == pnlOriginal)
            LayoutSide(sdOriginal);
        else if (watched == pnlNew)
            LayoutSide(sdRevised);
        else if (watched == Panel5 || watched == Panel6) {
            QLabel *label = watched == Panel5 ? lblOriginal : lblNew;
            // The caption label is the caption's width less 8 px and 14 px high; the caption text
            // is then shown again at that width.
            label->resize(std::max(0, static_cast<QWidget *>(watched)->width() - 8), 14);
            ShowDrawingCaption(watched == Panel5 ? sdOriginal : sdRevised);
        } else if (watched == statusBar())
            LayoutStatusBar();
    } else if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this && w->isWidgetType() &&
            HelpKey(w, static_cast<QKeyEvent *>(event)))
            return true;
    } else if (event->type() == QEvent::Wheel) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            QPoint relative;
            const QPoint global = wheel->globalPosition().toPoint();
            bool handled = false;
            // Every side whose loaded, visible viewer lies under the pointer gets the step. Only
            // the sign of the vertical angle delta is passed on: positive becomes true. The event
            // is consumed only if some side took it.
            for (TSide side : {sdOriginal, sdRevised}) {
                if (WheelTargetSide(side, global, &relative)) {
                    ViewerWheel(side, relative, wheel->angleDelta().y() > 0);
                    handled = true;
                }
            }
            if (handled)
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The point is mapped into fClient coordinates, then made relative to the panel, then to the
// viewer inside it. relative is written only when both tests pass, and an empty or hidden side
// never matches.
bool Tfrm_Compare::WheelTargetSide(TSide side, const QPoint &globalPos, QPoint *relative) const
{
    QWidget *panel = side == sdOriginal ? pnlOriginal : pnlNew;
    QWidget *viewer = Viewer(side);
    if (!SideLoaded(side) || !viewer->isVisible())
        return false;
    QPoint p = fClient->mapFromGlobal(globalPos);
    if (!PointInControl(panel, p) || !PointInControl(viewer, p))
        return false;
    *relative = p;
    return true;
}

// The original side is tried first. A matching side is returned as its TSide value; -1 means
// neither side matches.
int Tfrm_Compare::WheelTarget(const QPoint &globalPos, QPoint *relative) const
{
    for (TSide side : {sdOriginal, sdRevised})
        if (WheelTargetSide(side, globalPos, relative))
            return side;
    return -1;
}

// Choosing the theme already in use does nothing; ApplyThemeLook can still be called directly to
// apply it again.
void Tfrm_Compare::SetTheme(int number)
{
    if (number == fTheme)
        return;
    fTheme = number;
    ApplyThemeLook(number);
}

// An unknown number skips the theme's palette, sheet and colours but still sets up the application
// button for the ribbon's current mode. In scenic mode, numbers 10 to 12 show the text "File" with
// no icon, 9 shows neither text nor icon, and any other number shows only the icon.
void Tfrm_Compare::ApplyThemeLook(int number)
{
    if (const TThemeDef *theme = FindTheme(number)) {
        // Every activation applies the theme again: a sheet that is already in place is
        // left alone, as restyling every control would only cost time.
        const QString sheet = ThemeStyleSheet(*theme);
        if (styleSheet() != sheet) {
            setPalette(ThemePalette(*theme));
            setStyleSheet(sheet);
        }
        fRibbon->SetScenicMode(theme->Scenic);
        fPageColor = theme->Page;
        fButtonColor = theme->Button;
        fButtonEndColor = theme->ButtonEnd;
    }
    QToolButton *app = fRibbon->ApplicationButton();
    if (fRibbon->ScenicMode()) {
        fRibbon->SetTabsLeft(100);
        const bool office2010 = number >= 10 && number <= 12;
        app->setText(office2010 ? QStringLiteral("File") : QString());
        app->setToolButtonStyle(office2010 ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        fAppButtonColor = 0xCC9B4B;
        app->setIcon(office2010 || number == 9 ? QIcon() : ApplicationIcon());
    } else {
        fRibbon->SetTabsLeft(90);
        app->setText(QString());
        app->setToolButtonStyle(Qt::ToolButtonIconOnly);
        app->setIcon(ApplicationIcon());
        fAppButtonColor = 0xC0C0C0;
    }
    const QColor appColor = SwatchColor(fAppButtonColor);
    // The text colour is taken from ReadableText for the button's background, so the caption stays
    // legible on it.
    app->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 22px;"
                                      " color: %2; font-weight: bold; }")
                           .arg(appColor.name(), ReadableText(appColor).name()));
    // Only the Window role is replaced; every other colour in each widget's palette is kept.
    for (QWidget *w : std::initializer_list<QWidget *>{LEADViewerOriginal, LEADViewerNew, Panel5,
                                                       Panel6, pnlTabs, pnlOriginal, pnlNew}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, fPageColor);
        w->setPalette(p);
    }
    // The viewers paint the area around the drawing themselves, from their own colour.
    for (TKVQLEADViewer *viewer : {LEADViewerOriginal, LEADViewerNew})
        viewer->PaintBox()->SetBackground(fPageColor);
    // The dialogs follow the window's theme.
    if (const TThemeDef *theme = FindTheme(number)) {
        // Both open dialogs and the form styler take the theme's dialog style, and only when the
        // number names a theme.
        for (TSide side : {sdOriginal, sdRevised})
            OpenDialog(side)->SetStyle(theme->DialogStyle);
        fFormStyler->SetStyle(theme->DialogStyle);
    }
    // The swatches take the new button colours for their frames.
    UpdateColorButtons();
    update();
}

QColor Tfrm_Compare::SideBackground() const { return fPageColor; }

// The check mark follows fTheme each time the menu is about to show.
void Tfrm_Compare::ThemeMenuAboutToShow()
{
    for (QAction *item : apmThemes->actions())
        item->setChecked(item->data().toInt() == fTheme);
}

// The cast holds because both buttons are made by colorButton in BuildRibbon. A nonzero tag takes
// the deletion colour.
void Tfrm_Compare::UpdateColorButtons()
{
    for (QToolButton *b : {agbOptAdditionColor, agbOptDeletionColor}) {
        auto *swatch = static_cast<TColorSwatchButton *>(b);
        swatch->Swatch = SwatchColor(swatch->Tag != 0 ? fDeletionColor : fAdditionColor);
        swatch->Frame = fButtonColor;
        swatch->FrameEnd = fButtonEndColor;
        swatch->update();
    }
}

// Centres a 1280×1024 window on the screen. For a 1920×1080 screen, x = 320 and y = 28; on a
// smaller screen the offsets go negative. Without a screen, the 1280×1024 fallback puts the window
// at (0, 0).
void Tfrm_Compare::SizeTo1280()
{
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1280, 1024);
    setGeometry((screen.width() - 1280) / 2, (screen.height() - 1024) / 2, 1280, 1024);
}

void Tfrm_Compare::ToggleScrollbars()
{
    // The click has moved the check mark already.
    SetScrollbars(actOptShowScrollbars->isChecked());
}

// The revised viewer copies the state the original viewer reports rather than the requested value,
// so the two viewers always match.
void Tfrm_Compare::SetScrollbars(bool show)
{
    fShowScrollbars = show;
    LEADViewerOriginal->SetViewScrollBars(show);
    LEADViewerNew->SetViewScrollBars(LEADViewerOriginal->GetViewScrollBars());
    actOptShowScrollbars->setChecked(show);
}

// Both sides must hold a drawing as well as be aligned before a comparison can run.
void Tfrm_Compare::UpdateCompareAction()
{
    // Both sides must hold a drawing as well as be aligned: an open that failed leaves
    // the record aligned but the side empty.
    actCompare->setEnabled(SideAligned(sdOriginal) && SideAligned(sdRevised) &&
                           SideLoaded(sdOriginal) && SideLoaded(sdRevised));
}

// Opening is always possible. Each side's view commands need its own drawing. Point selection also
// needs both sides aligned. The move commands need selection enabled with one of its two tools
// checked, and default alignment and zoom matching need both drawings.
void Tfrm_Compare::UpdateActions()
{
    actOpenOriginal->setEnabled(true);
    actOpenNew->setEnabled(true);
    const bool original = SideLoaded(sdOriginal), revised = SideLoaded(sdRevised);
    for (QAction *a : {actZoomSelOriginal, actZoomMaxOriginal, actAlignOriginal, actIncludeRegion,
                       actExcludeRegion, actDeleteInclude, actDeleteExclude})
        a->setEnabled(original);
    for (QAction *a : {actZoomSelNew, actZoomMaxNew, actAlignNew, actRotateNewCCW90,
                       actRotateNewCW90, actRotateNew180})
        a->setEnabled(revised);
    const bool select = SideAligned(sdOriginal) && SideAligned(sdRevised) && revised;
    actSelPt1New->setEnabled(select);
    actSelPt2New->setEnabled(select);
    const bool move = actSelPt1New->isEnabled() &&
                      (actSelPt1New->isChecked() || actSelPt2New->isChecked());
    for (QAction *a : {actMovePtUp, actMovePtDown, actMovePtLeft, actMovePtRight})
        a->setEnabled(move);
    for (QAction *a : {actDefaultAlignment, actZoomMatchOriginal, actZoomMatchNew})
        a->setEnabled(original && revised);
}

// Which tool set the side gets depends on whether its zoom-selection action is checked;
// ApplyViewerTools then passes it to that side's viewer.
void Tfrm_Compare::SetZoomSelection(TSide side)
{
    QAction *zoomSel = side == sdOriginal ? actZoomSelOriginal : actZoomSelNew;
    if (zoomSel->isChecked())
        fTools[side] = {2, 0, 0, 0};
    else
        fTools[side] = {0, 1, 3, 1};
    ApplyViewerTools(side);
}

} // namespace tessary
