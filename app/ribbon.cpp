#include "app/ribbon.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {
constexpr int kRows = 3;
constexpr int kTabRowHeight = 27;
constexpr int kPagesLeft = 55; // clear of the application button
} // namespace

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

QString TRibbonGroup::Caption() const { return fCaption->text(); }

QToolButton *TRibbonGroup::AddAction(QAction *action, bool showCaption)
{
    auto *button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(showCaption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fGrid->addWidget(button, fNext % kRows, fNext / kRows, Qt::AlignTop);
    ++fNext;
    return button;
}

void TRibbonGroup::AddWidget(QWidget *widget, int rowSpan)
{
    if (fNext % kRows != 0)
        fNext += kRows - fNext % kRows;
    fGrid->addWidget(widget, fNext % kRows, fNext / kRows, rowSpan, 1);
    fNext += rowSpan;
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

    fAppButton->raise();
}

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
    row->insertWidget(row->count() - 1, group);
    return group;
}

int TRibbon::PageCount() const { return fTabs->count(); }
QString TRibbon::PageCaption(int page) const { return fTabs->tabText(page); }
void TRibbon::SetPageCaption(int page, const QString &caption) { fTabs->setTabText(page, caption); }
int TRibbon::ActivePage() const { return fTabs->currentIndex(); }

void TRibbon::SetActivePage(int page)
{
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
    LayoutParts();
}

void TRibbon::contextMenuEvent(QContextMenuEvent *event)
{
    fPopup->popup(event->globalPos());
}

void TRibbon::LayoutParts()
{
    const int helpSize = 22;
    fTabs->setGeometry(fTabsLeft, 2, std::max(0, width() - fTabsLeft - helpSize - 6),
                       kTabRowHeight - 2);
    fHelpButton->setGeometry(width() - helpSize - 4, 3, helpSize, helpSize);
    fPages->setGeometry(0, kTabRowHeight, width(), height() - kTabRowHeight);
    fAppButton->raise();
}

} // namespace tessary
