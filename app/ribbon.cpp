/*
 * Builds a ribbon by hand on a QFrame. LayoutParts places the application button, tab bar and help
 * button on each resize or collapse, while a QStackedWidget under the tab row holds one scroll
 * area per page, each with its groups in a row that ends in a stretch. The tab bar drives the
 * stack, so pages follow tab clicks. On every resize FitPages picks the least compact level whose
 * widest page fits the width; it measures each level once by switching the groups to it and back,
 * and keeps the widths until the font or style changes. Each group lays out its items in a grid,
 * filling each column top to bottom.
 */
#include "app/ribbon.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {
constexpr int kRows = 3;
constexpr int kCompactRows = 4;
constexpr int kCompactButtonHeight = 20;
constexpr int kTabRowHeight = 27;
constexpr int kPagesLeft = 55; // clear of the application button
} // namespace

// The grid takes all spare height (stretch 1), so the caption, fixed at 16 pixels high, stays at
// the bottom of the group.
TRibbonGroup::TRibbonGroup(const QString &caption, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("RibbonGroup"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 0);
    outer->setSpacing(0);
    fGrid = new QGridLayout;
    fGrid->setContentsMargins(0, 0, 0, 0);
    fGrid->setHorizontalSpacing(2);
    fGrid->setVerticalSpacing(0);
    outer->addLayout(fGrid, 1);
    fCaption = new QLabel(caption, this);
    fCaption->setObjectName(QStringLiteral("RibbonGroupCaption"));
    fCaption->setAlignment(Qt::AlignCenter);
    fCaption->setFixedHeight(16);
    outer->addWidget(fCaption);
}

QString TRibbonGroup::Caption() const
{
    return fCaption->text();
}

QToolButton *TRibbonGroup::AddAction(QAction *action, bool showCaption)
{
    auto *button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(showCaption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fItems.push_back({button, false});
    PlaceItems();
    return button;
}

void TRibbonGroup::AddWidget(QWidget *widget)
{
    fItems.push_back({widget, true});
    PlaceItems();
}

// Cell n lies at row n % fRows and column n / fRows, and a whole-column item first rounds next up
// to the start of a column. With 3 rows, two buttons take cells 0 and 1; a widget then moves next
// from 2 to 3 and spans column 1; the following button lands at cell 6, which is row 0 of column
// 2.
void TRibbonGroup::PlaceItems()
{
    // Items are taken out first, so that a change of fRows leaves no widget at its old cell.
    for (const TItem &item : fItems)
        fGrid->removeWidget(item.Widget);
    int next = 0; // next free cell, counted column by column
    for (const TItem &item : fItems) {
        if (item.WholeColumn) {
            if (next % fRows != 0)
                next += fRows - next % fRows;
            fGrid->addWidget(item.Widget, 0, next / fRows, fRows, 1);
            next += fRows;
        } else {
            fGrid->addWidget(item.Widget, next % fRows, next / fRows, Qt::AlignTop);
            ++next;
        }
    }
}

void TRibbonGroup::SetCompact(int level)
{
    // Level 0 restores three rows and 2-pixel spacing. Any higher level uses four rows, no
    // spacing, and type one point smaller per level down to 6 points: for example, 9 points at
    // level 2 gives 7.
    const bool compact = level > 0;
    fRows = compact ? kCompactRows : kRows;
    fGrid->setHorizontalSpacing(compact ? 0 : 2);
    QFont small;
    small.setPointSizeF(std::max(6.0, QFontInfo(font()).pointSizeF() - level));
    for (const TItem &item : fItems) {
        // A default font inherits the group's again.
        item.Widget->setFont(compact ? small : QFont());
        QList<QToolButton *> buttons = item.Widget->findChildren<QToolButton *>();
        if (auto *b = qobject_cast<QToolButton *>(item.Widget))
            buttons << b;
        for (QToolButton *b : buttons) {
            b->setMinimumHeight(compact ? kCompactButtonHeight : 0);
            b->setMaximumHeight(compact ? kCompactButtonHeight : QWIDGETSIZE_MAX);
            // The style sheet pads compact buttons less.
            b->setProperty("compact", compact);
            // A style sheet does not re-read a changed dynamic property until the widget is
            // polished again.
            b->style()->unpolish(b);
            b->style()->polish(b);
        }
        for (QSlider *bar : item.Widget->findChildren<QSlider *>()) {
            // The first minimum width seen is kept as roomyWidth, so repeated compaction never
            // shrinks a slider twice: 90 pixels become 60 when compact and 90 again at level 0.
            if (!bar->property("roomyWidth").isValid())
                bar->setProperty("roomyWidth", bar->minimumWidth());
            const int roomy = bar->property("roomyWidth").toInt();
            bar->setMinimumWidth(compact ? roomy * 2 / 3 : roomy);
        }
    }
    PlaceItems();
    // The page measures its groups at once, not after the next layout pass.
    fGrid->invalidate();
    layout()->invalidate();
    updateGeometry();
}

QList<QToolButton *> TRibbonGroup::ButtonsFor(QAction *action) const
{
    QList<QToolButton *> result;
    for (QToolButton *b : findChildren<QToolButton *>())
        if (b->defaultAction() == action)
            result << b;
    return result;
}

TRibbon::TRibbon(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Ribbon"));
    setFixedHeight(ExpandedHeight);

    fAppMenu = new QMenu(this);
    fAppMenu->setObjectName(QStringLiteral("AdvPreviewMenu1"));
    fAppButton = new QToolButton(this);
    fAppButton->setObjectName(QStringLiteral("AdvShapeButton1"));
    fAppButton->setGeometry(5, 5, 45, 45);
    fAppButton->setIconSize(QSize(32, 32));

    fTabs = new QTabBar(this);
    fTabs->setObjectName(QStringLiteral("RibbonTabs"));
    fTabs->setDrawBase(false);
    fTabs->setExpanding(false);

    fHelpButton = new QToolButton(this);
    fHelpButton->setObjectName(QStringLiteral("RibbonHelp"));
    fHelpButton->setText(QStringLiteral("?"));
    fHelpButton->setToolTip(QStringLiteral("Help"));
    fHelpButton->setAutoRaise(true);

    fPages = new QStackedWidget(this);
    fPages->setObjectName(QStringLiteral("RibbonPages"));
    connect(fTabs, &QTabBar::currentChanged, fPages, &QStackedWidget::setCurrentIndex);
    // A click on a tab of the collapsed ribbon shows its page again.
    connect(fTabs, &QTabBar::tabBarClicked, this, [this](int) {
        if (fCollapsed)
            SetCollapsed(false);
    });

    fPopup = new QMenu(this);
    fPopup->setObjectName(QStringLiteral("AdvPopToolbar"));
    fMinimizeAction = fPopup->addAction(QStringLiteral("Minimize the ribbon"));
    fMinimizeAction->setCheckable(true);
    connect(fPopup, &QMenu::aboutToShow, this, [this] { fMinimizeAction->setChecked(fCollapsed); });
    connect(fMinimizeAction, &QAction::triggered, this, [this] { SetCollapsed(!fCollapsed); });

    // The application button overlaps the tab row and the page margin, so it is raised above the
    // children created after it.
    fAppButton->raise();
}

// The returned tab index matches the stack index because each call appends exactly one of each.
int TRibbon::AddPage(const QString &caption)
{
    auto *scroll = new QScrollArea(fPages);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // A narrow window scrolls the page; the bar stays thin so that the groups keep their room.
    scroll->horizontalScrollBar()->setFixedHeight(8);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("RibbonPage"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(kPagesLeft, 2, 2, 2);
    row->setSpacing(0);
    row->addStretch(1);
    scroll->setWidget(page);
    fPages->addWidget(scroll);
    return fTabs->addTab(caption);
}

static QWidget *PageWidget(QStackedWidget *pages, int page)
{
    auto *scroll = qobject_cast<QScrollArea *>(pages->widget(page));
    return scroll ? scroll->widget() : nullptr;
}

TRibbonGroup *TRibbon::AddGroup(int page, const QString &caption)
{
    QWidget *pageWidget = PageWidget(fPages, page);
    auto *row = static_cast<QHBoxLayout *>(pageWidget->layout());
    auto *group = new TRibbonGroup(caption, pageWidget);
    // Inserting before the trailing stretch keeps the groups packed to the left in the order they
    // were added; page must name an existing page.
    row->insertWidget(row->count() - 1, group);
    return group;
}

int TRibbon::PageCount() const
{
    return fTabs->count();
}
QString TRibbon::PageCaption(int page) const
{
    return fTabs->tabText(page);
}
void TRibbon::SetPageCaption(int page, const QString &caption)
{
    fTabs->setTabText(page, caption);
}
int TRibbon::ActivePage() const
{
    return fTabs->currentIndex();
}

void TRibbon::SetActivePage(int page)
{
    // Both are set because setting the tab to its current index emits no currentChanged.
    fTabs->setCurrentIndex(page);
    fPages->setCurrentIndex(page);
}

QList<TRibbonGroup *> TRibbon::Groups(int page) const
{
    QWidget *pageWidget = PageWidget(fPages, page);
    return pageWidget ? pageWidget->findChildren<TRibbonGroup *>(Qt::FindDirectChildrenOnly)
                      : QList<TRibbonGroup *>();
}

void TRibbon::SetTabsLeft(int left)
{
    fTabsLeft = left;
    LayoutParts();
}

void TRibbon::SetCollapsed(bool collapsed)
{
    fCollapsed = collapsed;
    fPages->setVisible(!collapsed);
    setFixedHeight(collapsed ? CollapsedHeight : ExpandedHeight);
    LayoutParts();
}

void TRibbon::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    FitPages();
    LayoutParts();
}

void TRibbon::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // New type or a new style sheet: the roomy look is measured again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fLevelWidths.fill(-1);
        FitPages();
    }
}

int TRibbon::PagesWidth(int level)
{
    // Level must lie in 0 to kCompactLevels - 1. The groups are switched to that level, the widest
    // page size hint across all pages is taken, and the previous level is restored before the
    // width is cached.
    int &width = fLevelWidths[static_cast<std::size_t>(level)];
    if (width < 0) {
        const int current = fCompactLevel;
        SetCompactLevel(level);
        width = 0;
        for (int page = 0; page < fPages->count(); ++page)
            if (QWidget *w = PageWidget(fPages, page))
                width = std::max(width, w->sizeHint().width());
        SetCompactLevel(current);
    }
    return width;
}

void TRibbon::FitPages()
{
    if (fFitting || fPages->count() == 0)
        return;
    fFitting = true;
    // The first level whose widest page fits is used, otherwise the last one. At width 800 with
    // level widths of 950 and 780, level 1 is chosen; if no level fits, level 2 is used and the
    // page scrolls.
    int level = 0;
    while (level + 1 < kCompactLevels && PagesWidth(level) > width())
        ++level;
    SetCompactLevel(level);
    fFitting = false;
}

void TRibbon::SetCompactLevel(int level)
{
    // Returning early spares the groups a restyle when nothing changes, as when PagesWidth
    // measures the level already in use.
    if (level == fCompactLevel)
        return;
    fCompactLevel = level;
    for (int page = 0; page < fPages->count(); ++page)
        for (TRibbonGroup *group : Groups(page))
            group->SetCompact(level);
}

void TRibbon::contextMenuEvent(QContextMenuEvent *event)
{
    fPopup->popup(event->globalPos());
}

void TRibbon::LayoutParts()
{
    // The tabs run from fTabsLeft to just before the 22-pixel help button at the right. With width
    // 1000 and fTabsLeft 90 they get 882 pixels, and the help button sits at x 974; the pages fill
    // everything below the tab row.
    const int helpSize = 22;
    fTabs->setGeometry(fTabsLeft, 2, std::max(0, width() - fTabsLeft - helpSize - 6), kTabRowHeight - 2);
    fHelpButton->setGeometry(width() - helpSize - 4, 3, helpSize, helpSize);
    fPages->setGeometry(0, kTabRowHeight, width(), height() - kTabRowHeight);
    fAppButton->raise();
}

} // namespace tessary
