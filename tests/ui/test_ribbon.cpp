// The ribbon: tabs, groups with captions, large buttons and drop-down menus, found and
// clicked by their component names; disabled items look disabled.

#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

// Lets gtest print a QString in a failed expectation as quoted UTF-8 text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Gives a 32×32 icon of one solid colour, the size the large-button test expects, so the colour
// fills the whole icon area and can be looked for in a grab.
QIcon picture(Qt::GlobalColor colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The darkest grey in an area of a picture (0 black, 255 white); 255 for an empty area.
int darkest(const QImage& image, const QRect& area)
{
    // Starts at white, so an area that misses the image entirely leaves the loops empty and
    // returns 255.
    int grey = 255;
    // Clipping to the image keeps pixel() in bounds when the caller's rectangle, such as an
    // adjusted menu item geometry, reaches past the grab.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            grey = std::min(grey, qGray(image.pixel(x, y)));
    return grey;
}

// True as soon as one pixel is clearly red, with red more than 80 above both green and blue.
bool showsRed(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // For example (255,0,0) passes, while a grey such as (128,128,128) or a desaturated
            // disabled red fails both margins.
            if (c.red() > c.green() + 80 && c.red() > c.blue() + 80)
                return true;
        }
    return false;
}

// Each test gets a fresh fixture: a shown main window with one tab and two groups,
// "dxBarManager1Bar1" with one large button and "dxBarManager1Bar2" with two large buttons and a
// drop-down of two items around a separator.
class RibbonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Parented to the window, so the ribbon is destroyed with it.
        ribbon = new ui::Ribbon(&window);
        ribbon->setObjectName("dxRibbon1");
        // setMenuWidget puts the ribbon at the top of the main window, where a menu bar would go.
        window.setMenuWidget(ribbon);
        QWidget* tab = ribbon->addRibbonTab("Glavni meni");
        ui::RibbonGroup* registers = ribbon->addGroup(tab, "dxBarManager1Bar1", "Šifranti");
        registers->addLargeButton("dxBarLargeButton1", "Partnerji", picture(Qt::red));
        ui::RibbonGroup* orders = ribbon->addGroup(tab, "dxBarManager1Bar2", "Obrazci");
        orders->addLargeButton("dxBarLargeButton6", "Nov obrazec", picture(Qt::green));
        // The trailing true makes this item begin a group, which puts a vertical line before it;
        // the drop-down below does the same, giving the second group its two lines.
        orders->addLargeButton("dxBarLargeButton12", "Duplikat obrazca", picture(Qt::blue), true);
        QToolButton* print = orders->addDropDown("dxBarSubItem1", "Natisni", picture(Qt::gray), true);
        // Menu items and separators go into the drop-down's menu in call order, so the drop-down
        // test expects item, separator, item at indexes 0, 1, 2.
        ui::RibbonGroup::addMenuItem(print, "dxBarButton2", "3 Obrazci na listu");
        ui::RibbonGroup::addMenuSeparator(print);
        ui::RibbonGroup::addMenuItem(print, "dxBarButton3", "1 Obrazec spodaj");
        // Positions and grabs in the tests depend on a laid-out window, so the fixture waits until
        // the window is exposed.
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
    // Groups are laid out left to right in the order they were added.
    EXPECT_LT(registers->x(), orders->x());
    // the caption stands under the group's items
    auto* button = window.findChild<QToolButton*>("dxBarLargeButton1");
    QLabel* caption = nullptr;
    // The caption label is found by its text, because it is looked for without an object name.
    for (QLabel* l : registers->findChildren<QLabel*>())
        if (l->text() == "Šifranti")
            caption = l;
    ASSERT_NE(caption, nullptr);
    // bottom() is y + height - 1, so the caption may start on the button's last row at the
    // earliest; a button at y 0 with height 66 has bottom 65, and the caption's y must then be 65
    // or more.
    EXPECT_GT(caption->y(), button->geometry().bottom() - 1);
}

TEST_F(RibbonTest, LargeButtonsShowTheirPictureAboveTheCaptionAndClick)
{
    // The button is found as a QAbstractButton for the clicked signal, then cast to check its
    // tool-button layout.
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
    // A disabled button ignores the click, so the count stays at 1.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(RibbonTest, AnItemThatBeginsAGroupHasASeparatorLineBeforeIt)
{
    auto* orders = window.findChild<ui::RibbonGroup*>("dxBarManager1Bar2");
    QList<QFrame*> lines;
    // Only vertical lines count, because other frames in the group, such as the caption QLabel (a
    // QFrame), are children too.
    for (QFrame* f : orders->findChildren<QFrame*>())
        if (f->frameShape() == QFrame::VLine)
            lines << f;
    // There is one line before "dxBarLargeButton12" and one before the drop-down, the two items
    // added with the group-beginning flag.
    ASSERT_EQ(lines.size(), 2);
    const int duplicate = window.findChild<QWidget*>("dxBarLargeButton12")->x();
    const int newOrder = window.findChild<QWidget*>("dxBarLargeButton6")->geometry().right();
    // The first line found must fall in the gap between the right edge of "dxBarLargeButton6" and
    // the left edge of "dxBarLargeButton12".
    EXPECT_TRUE(lines[0]->x() > newOrder && lines[0]->x() < duplicate);
}

TEST_F(RibbonTest, DropDownMenusHoldItemsAndSeparators)
{
    auto* print = window.findChild<QToolButton*>("dxBarSubItem1");
    ASSERT_NE(print, nullptr);
    // Unlike a large button, whose hint is its caption, the drop-down has no hint.
    EXPECT_TRUE(print->toolTip().isEmpty());
    // With InstantPopup, a press anywhere on the button opens the menu; there is no separate arrow
    // part.
    EXPECT_EQ(print->popupMode(), QToolButton::InstantPopup);
    const QList<QAction*> items = print->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "3 Obrazci na listu");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->objectName(), "dxBarButton3");

    // The menu item is reachable by name from the window, so its object name is set and it sits in
    // the window's object tree.
    auto* item = window.findChild<QAction*>("dxBarButton2");
    ASSERT_NE(item, nullptr);
    QSignalSpy triggered(item, &QAction::triggered);
    item->trigger();
    EXPECT_EQ(triggered.count(), 1);
    item->setEnabled(false);
    // trigger() on a disabled action does nothing, so the count stays at 1.
    item->trigger();
    EXPECT_EQ(triggered.count(), 1);
}

TEST_F(RibbonTest, DisabledItemsShowAGreyPictureAndTheDisabledTextColour)
{
    // A group added to the existing tab, so the new buttons do not disturb the fixture's.
    auto* group = ribbon->addGroup(ribbon->widget(0), "dxBarManager1Bar4", "Preizkus");
    using Add = std::function<QToolButton*(const QString& name, const QIcon& icon)>;
    // Runs the same checks for a large button and for a drop-down, both captioned "Natisni".
    const struct
    {
        const char* kind;
        Add add;
    } kinds[] = {
        {"large",
         [group](const QString& n, const QIcon& i) { return group->addLargeButton(n, "Natisni", i); }},
        {"drop-down",
         [group](const QString& n, const QIcon& i) { return group->addDropDown(n, "Natisni", i); }},
    };
    // The fully transparent picture gives the caption button that draws no icon.
    QPixmap clear(32, 32);
    clear.fill(Qt::transparent);
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        // Prefixing the kind keeps object names distinct across the two loop passes, as in
        // "largeRed" and "drop-downRed".
        QToolButton* red = k.add(QString(k.kind) + "Red", picture(Qt::red));
        // a picture that shows nothing leaves the caption alone to measure
        QToolButton* caption = k.add(QString(k.kind) + "Caption", QIcon(clear));
        // Lets the new buttons be laid out before they are grabbed.
        QApplication::processEvents();

        const QImage normal = red->icon().pixmap(red->iconSize(), QIcon::Normal).toImage();
        const QImage disabled = red->icon()
                                    .pixmap(red->iconSize(), QIcon::Disabled)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(disabled.isNull());
        EXPECT_NE(normal, disabled);
        // Counts pixels that either show colour (unequal channels) or are more than half opaque;
        // zero means every pixel of the disabled picture is a faint grey.
        int colouredOrSolid = 0;
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x) {
                const QRgb p = disabled.pixel(x, y);
                if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p) || qAlpha(p) > 128)
                    ++colouredOrSolid;
            }
        EXPECT_EQ(colouredOrSolid, 0) << "the disabled picture is grey and faint";
        // The enabled button shows its red picture on screen; once it is disabled, no pixel may
        // pass showsRed.
        EXPECT_TRUE(showsRed(red->grab().toImage()));
        red->setEnabled(false);
        EXPECT_FALSE(showsRed(red->grab().toImage()));

        const QImage on = caption->grab().toImage();
        caption->setEnabled(false);
        const QImage off = caption->grab().toImage();
        const QPalette& palette = caption->palette();
        // Enabled text must come within 60 grey levels of the active ButtonText colour; with black
        // text (grey 0) the darkest pixel must be at most 60.
        EXPECT_LE(darkest(on, on.rect()),
                  qGray(palette.color(QPalette::Active, QPalette::ButtonText).rgb()) + 60);
        // With an 8-level allowance, the disabled caption is no darker than the disabled
        // ButtonText colour; for a disabled grey of 160 the darkest pixel must be at least 152.
        EXPECT_GE(darkest(off, off.rect()),
                  qGray(palette.color(QPalette::Disabled, QPalette::ButtonText).rgb()) - 8);
        // The disabled caption must also be more than 40 levels lighter than the enabled one.
        EXPECT_GT(darkest(off, off.rect()), darkest(on, on.rect()) + 40);
    }

    // an item of a drop-down's menu
    auto* print = window.findChild<QToolButton*>("dxBarSubItem1");
    QMenu* menu = print->menu();
    QAction* enabled = menu->actions().at(0);
    // Index 2 skips the separator at index 1 and takes "dxBarButton3".
    QAction* disabled = menu->actions().at(2);
    disabled->setEnabled(false);
    // Opens the menu just below the drop-down, where a click on it would open it.
    menu->popup(print->mapToGlobal(QPoint(0, print->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The menu is grabbed while it is exposed and then hidden, so it does not stay open.
    const QImage shown = menu->grab().toImage();
    menu->hide();
    // inside the item, clear of the menu's frame
    const int on = darkest(shown, menu->actionGeometry(enabled).adjusted(4, 1, -4, -1));
    const int off = darkest(shown, menu->actionGeometry(disabled).adjusted(4, 1, -4, -1));
    EXPECT_GE(off, qGray(menu->palette().color(QPalette::Disabled, QPalette::Text).rgb()) - 8);
    // As with the buttons, the disabled item's text is more than 40 grey levels lighter than the
    // enabled item's.
    EXPECT_GT(off, on + 40);
}

} // namespace
