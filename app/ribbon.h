// The ribbon across the top of the main window: an application button with its menu,
// a tab bar of pages, and on each page tool bar groups with a caption line under them.
#pragma once

#include <QFrame>
#include <QList>
#include <QString>

#include <array>
#include <vector>

class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace tessary {

// One tool bar of a page: buttons in three rows (four when compact), column by column,
// over its caption.
class TRibbonGroup : public QFrame
{
    Q_OBJECT
public:
    TRibbonGroup(const QString &caption, QWidget *parent);
    // A small button for the action; without its caption where showCaption is false.
    QToolButton *AddAction(QAction *action, bool showCaption = true);
    // A control of its own, taking every row of the next column.
    void AddWidget(QWidget *widget);
    QString Caption() const;
    QList<QToolButton *> ButtonsFor(QAction *action) const;
    // 0 is the roomy look; higher levels use smaller type.
    void SetCompact(int level);

private:
    void PlaceItems();

    struct TItem {
        QWidget *Widget;
        bool WholeColumn;
    };
    QGridLayout *fGrid;
    QLabel *fCaption;
    std::vector<TItem> fItems;
    int fRows = 3;
};

class TRibbon : public QFrame
{
    Q_OBJECT
public:
    static constexpr int ExpandedHeight = 138;
    static constexpr int CollapsedHeight = 30;

    explicit TRibbon(QWidget *parent);

    int AddPage(const QString &caption);
    TRibbonGroup *AddGroup(int page, const QString &caption);
    int PageCount() const;
    QString PageCaption(int page) const;
    void SetPageCaption(int page, const QString &caption);
    int ActivePage() const;
    void SetActivePage(int page);
    QList<TRibbonGroup *> Groups(int page) const;

    QToolButton *ApplicationButton() const { return fAppButton; }
    QMenu *ApplicationMenu() const { return fAppMenu; }
    QToolButton *HelpButton() const { return fHelpButton; }
    QMenu *PopupMenu() const { return fPopup; }
    QTabBar *Tabs() const { return fTabs; }

    // Where the page tabs start, counted from the left.
    void SetTabsLeft(int left);
    int TabsLeft() const { return fTabsLeft; }
    bool Collapsed() const { return fCollapsed; }
    void SetCollapsed(bool collapsed);
    // The scenic look (the Windows 7 and Office 2010 themes) is a state of the ribbon.
    bool ScenicMode() const { return fScenic; }
    void SetScenicMode(bool scenic) { fScenic = scenic; }
    // A window too narrow for the roomy look packs the buttons closer, in smaller type, so
    // that every command stays in sight; a wide one keeps the roomy look.
    bool Compact() const { return fCompactLevel > 0; }
    static constexpr int kCompactLevels = 3;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void LayoutParts();
    void FitPages();
    void SetCompactLevel(int level);
    // The widest page at a compaction level, measured once.
    int PagesWidth(int level);

    QToolButton *fAppButton;
    QMenu *fAppMenu;
    QTabBar *fTabs;
    QToolButton *fHelpButton;
    QStackedWidget *fPages;
    QMenu *fPopup;
    QAction *fMinimizeAction;
    int fTabsLeft = 90;
    bool fCollapsed = false;
    bool fScenic = false;
    int fCompactLevel = 0;
    bool fFitting = false;
    std::array<int, kCompactLevels> fLevelWidths{-1, -1, -1}; // -1 until measured
};

} // namespace tessary
