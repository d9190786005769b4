// The ribbon: tabs, groups with captions, large buttons and drop-down menus, found and clicked by
// their component names.

#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QIcon picture(Qt::GlobalColor colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

class RibbonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ribbon = new ui::Ribbon(&window);
        ribbon->setObjectName("dxRibbon1");
        window.setMenuWidget(ribbon);
        QWidget* tab = ribbon->addRibbonTab("Glavni meni");
        ui::RibbonGroup* registers = ribbon->addGroup(tab, "dxBarManager1Bar1", "Šifranti");
        registers->addLargeButton("dxBarLargeButton1", "Partnerji", picture(Qt::red));
        ui::RibbonGroup* orders = ribbon->addGroup(tab, "dxBarManager1Bar2", "Obrazci");
        orders->addLargeButton("dxBarLargeButton6", "Nov obrazec", picture(Qt::green));
        orders->addLargeButton("dxBarLargeButton12", "Duplikat obrazca", picture(Qt::blue), true);
        QToolButton* print = orders->addDropDown("dxBarSubItem1", "Natisni", picture(Qt::gray), true);
        ui::RibbonGroup::addMenuItem(print, "dxBarButton2", "3 Obrazci na listu");
        ui::RibbonGroup::addMenuSeparator(print);
        ui::RibbonGroup::addMenuItem(print, "dxBarButton3", "1 Obrazec spodaj");
        window.resize(800, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QMainWindow window;
    ui::Ribbon* ribbon = nullptr;
};

TEST_F(RibbonTest, GroupsSitOnTheTabWithTheirCaptions)
{
    ASSERT_EQ(ribbon->count(), 1);
    EXPECT_EQ(ribbon->tabText(0), "Glavni meni");
    auto* registers = window.findChild<ui::RibbonGroup*>("dxBarManager1Bar1");
    auto* orders = window.findChild<ui::RibbonGroup*>("dxBarManager1Bar2");
    ASSERT_TRUE(registers && orders);
    EXPECT_EQ(registers->caption(), "Šifranti");
    EXPECT_LT(registers->x(), orders->x());
    // the caption stands under the group's items
    auto* button = window.findChild<QToolButton*>("dxBarLargeButton1");
    QLabel* caption = nullptr;
    for (QLabel* l : registers->findChildren<QLabel*>())
        if (l->text() == "Šifranti")
            caption = l;
    ASSERT_NE(caption, nullptr);
    EXPECT_GT(caption->y(), button->geometry().bottom() - 1);
}

TEST_F(RibbonTest, LargeButtonsShowTheirPictureAboveTheCaptionAndClick)
{
    auto* button = window.findChild<QAbstractButton*>("dxBarLargeButton6");
    ASSERT_NE(button, nullptr);
    auto* tool = qobject_cast<QToolButton*>(button);
    EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(tool->iconSize(), QSize(32, 32));
    EXPECT_EQ(tool->text(), "Nov obrazec");
    EXPECT_EQ(tool->toolTip(), "Nov obrazec"); // the hint is the caption
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(RibbonTest, AnItemThatBeginsAGroupHasASeparatorLineBeforeIt)
{
    auto* orders = window.findChild<ui::RibbonGroup*>("dxBarManager1Bar2");
    QList<QFrame*> lines;
    for (QFrame* f : orders->findChildren<QFrame*>())
        if (f->frameShape() == QFrame::VLine)
            lines << f;
    ASSERT_EQ(lines.size(), 2);
    const int duplicate = window.findChild<QWidget*>("dxBarLargeButton12")->x();
    const int newOrder = window.findChild<QWidget*>("dxBarLargeButton6")->geometry().right();
    EXPECT_TRUE(lines[0]->x() > newOrder && lines[0]->x() < duplicate);
}

TEST_F(RibbonTest, DropDownMenusHoldItemsAndSeparators)
{
    auto* print = window.findChild<QToolButton*>("dxBarSubItem1");
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->toolTip().isEmpty());
    EXPECT_EQ(print->popupMode(), QToolButton::InstantPopup);
    const QList<QAction*> items = print->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "3 Obrazci na listu");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->objectName(), "dxBarButton3");

    auto* item = window.findChild<QAction*>("dxBarButton2");
    ASSERT_NE(item, nullptr);
    QSignalSpy triggered(item, &QAction::triggered);
    item->trigger();
    EXPECT_EQ(triggered.count(), 1);
    item->setEnabled(false);
    item->trigger();
    EXPECT_EQ(triggered.count(), 1);
}

} // namespace
