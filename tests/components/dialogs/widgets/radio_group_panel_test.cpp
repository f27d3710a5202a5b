/*
 * Tests for TKVQAdvRadioGroup. They check how its buttons share the panel's client area as a row,
 * a column or a grid inside the bevel inset. They also check which events fire, and in what order,
 * when the index is set from code or by a click. The remaining cases cover how edits to the item
 * list keep or rebuild the buttons, and how a load held between BeginLoading and Loaded defers
 * both buttons and events.
 */
#include "components/dialogs/radio_group_panel.h"

#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using namespace tessary;

namespace {

// Records each handler call as text in the order it fires, so a test can compare the whole
// sequence at once.
struct Events {
    std::vector<QString> log;
    void bind(TKVQAdvRadioGroup &g)
    {
        g.OnChanging = [this](int i, QObject *) { log.push_back(QStringLiteral("changing %1").arg(i)); };
        g.OnChange = [this, &g](QObject *) { log.push_back(QStringLiteral("change %1").arg(g.ItemIndex())); };
        g.OnClick = [this](QObject *) { log.push_back(QStringLiteral("click")); };
    }
};

} // namespace

TEST(RadioGroupPanel, LaysOutARowThatFillsThePanel)
{
    struct Case {
        int width;
        int secondLeft, secondWidth;
    };
    // At width 201 the two halves cannot be equal: the first button keeps 100 and the last one
    // takes the spare pixel.
    for (const Case c : {Case{200, 100, 100}, Case{201, 100, 101}}) {
        TKVQAdvRadioGroup g;
        g.show(); // a hidden widget gets its resize only when shown
        g.setItems({"Original", "Revised"});
        g.resize(c.width, 27);
        const auto b = g.GlowButtons();
        ASSERT_EQ(b.size(), 2u);
        EXPECT_EQ(b[0]->geometry(), QRect(0, 0, 100, 27)) << c.width;
        EXPECT_EQ(b[1]->geometry(), QRect(c.secondLeft, 0, c.secondWidth, 27)) << c.width;
    }
}

TEST(RadioGroupPanel, VerticalAndGridLayoutsAndBevels)
{
    TKVQAdvRadioGroup g;
    g.show();
    g.setItems({"a", "b", "c"});
    g.setVertical(true);
    g.resize(50, 100);
    auto b = g.GlowButtons();
    EXPECT_EQ(b[0]->geometry(), QRect(0, 0, 50, 33));
    // 100 split three ways gives 33 each with one pixel left over, so the last button starts at 66
    // and is 34 high.
    EXPECT_EQ(b[2]->geometry(), QRect(0, 66, 50, 34));

    g.setItems({"a", "b", "c", "d"});
    g.setColumns(2);
    g.BevelOuter = bvRaised; // inset 2
    g.resize(104, 44);
    b = g.GlowButtons();
    // The raised bevel leaves 100 x 40 inside; two columns and two rows make 50 x 20 cells, so the
    // fourth item sits in column 1, row 1, offset by the inset.
    EXPECT_EQ(b[3]->geometry(), QRect(2 + 50, 2 + 20, 50, 20));

    g.setColumns(0);
    // Zero and negative column counts are both ignored, so the earlier 2 stays.
    g.setColumns(-3);
    EXPECT_EQ(g.Columns(), 2);
}

TEST(RadioGroupPanel, IndexFromCodeFiresChangingThenChangeOnlyOnChange)
{
    TKVQAdvRadioGroup g;
    g.setItems({"Original", "Revised"});
    g.setItemIndex(0);
    Events e;
    e.bind(g);
    // Setting the index it already has fires nothing.
    g.setItemIndex(0);
    EXPECT_TRUE(e.log.empty());
    g.setItemIndex(1);
    EXPECT_EQ(e.log, (std::vector<QString>{"changing 1", "change 1"}));
    EXPECT_FALSE(g.GlowButtons()[0]->isChecked());
    EXPECT_TRUE(g.GlowButtons()[1]->isChecked());
    g.setItemIndex(5); // matches no button: all up
    EXPECT_FALSE(g.GlowButtons()[1]->isChecked());
}

TEST(RadioGroupPanel, ClicksFollowAllowAllUp)
{
    for (const bool allowAllUp : {false, true}) {
        TKVQAdvRadioGroup g;
        g.setItems({"Original", "Revised"});
        g.setAllowAllUp(allowAllUp);
        g.show();
        g.resize(200, 27);
        g.setItemIndex(0);
        Events e;
        e.bind(g);
        QTest::mouseClick(g.GlowButtons()[1], Qt::LeftButton);
        EXPECT_EQ(g.ItemIndex(), 1);
        EXPECT_FALSE(g.GlowButtons()[0]->isChecked());
        e.log.clear();
        // Clicking the down button again.
        QTest::mouseClick(g.GlowButtons()[1], Qt::LeftButton);
        if (allowAllUp) {
            // With AllowAllUp, clicking the pressed button raises it, giving index -1 and the full
            // changing, change, click sequence.
            EXPECT_EQ(g.ItemIndex(), -1);
            EXPECT_FALSE(g.GlowButtons()[1]->isChecked());
            EXPECT_EQ(e.log, (std::vector<QString>{"changing -1", "change -1", "click"}));
        } else {
            EXPECT_EQ(g.ItemIndex(), 1);
            EXPECT_TRUE(g.GlowButtons()[1]->isChecked());
            EXPECT_EQ(e.log, (std::vector<QString>{"click"}));
        }
    }
}

TEST(RadioGroupPanel, ListEditsRefreshOrRebuild)
{
    TKVQAdvRadioGroup g;
    g.setItems({"Original", "Revised"});
    const auto before = g.GlowButtons();
    g.setItem(1, "Changed");
    // Renaming one item reuses the same button objects, while adding one rebuilds the set.
    EXPECT_EQ(g.GlowButtons(), before);
    EXPECT_EQ(g.GlowButtons()[1]->text(), "Changed");
    g.addItem("Third");
    EXPECT_EQ(g.GlowButtons().size(), 3u);
    g.setItems({});
    EXPECT_TRUE(g.GlowButtons().empty());
}

TEST(RadioGroupPanel, LoadingDefersEventsAndButtons)
{
    TKVQAdvRadioGroup g;
    Events e;
    // Events are bound after BeginLoading, so any event fired during Loaded would show up in the
    // log.
    g.BeginLoading();
    e.bind(g);
    g.setItemIndex(1);
    g.setItems({"Original", "Revised"});
    EXPECT_TRUE(g.GlowButtons().empty());
    // Loaded builds the buttons and applies the index set earlier, before any items existed,
    // without firing events.
    g.Loaded();
    EXPECT_TRUE(e.log.empty());
    ASSERT_EQ(g.GlowButtons().size(), 2u);
    EXPECT_TRUE(g.GlowButtons()[1]->isChecked());
}
