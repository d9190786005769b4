// The main window from the keyboard and its finish: the orders grid's keys, the ribbon reached with
// Tab, the sort arrows the way desktop programs draw them, the CSV import form's pickers opened with
// F4 and Alt+Down, and the preview's toolbar.

#include "ModalHelper.h"
#include "ProgramFixture.h"
#include "common/clock.h"
#include "forms/FormSupport.h"
#include "import/uvoz_podatkov.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Preview.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Editors.h"
#include "platform/ui/Ribbon.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The program started; the entry form is a stand-in that notes the state of the order it was opened
// for and cancels it.
class MainKeysTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        SetNowForTesting(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
        Tmainform::setEntryForm([this] {
            entries << dbform->Obrazci->state();
            dbform->Obrazci->cancel();
        });
        ProgramTest::SetUp();
        grid = mainform->cxGrid1DBTableView1;
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        Tmainform::setEntryForm({});
        SetNowForTesting({});
    }

    void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        focusInWindow(target);
        QTest::keyClick(target, key, modifiers);
    }

    QList<db::DataSet::State> entries;
    ui::DataGrid* grid = nullptr;
};

TEST_F(MainKeysTest, InsertCtrlNEnterAndDeleteOnTheOrdersGrid)
{
    addOrder("2025-01-01 08:00:00", "Prvi");
    addOrder("2025-01-02 08:00:00", "Drugi");
    press(grid, Qt::Key_Insert);
    press(grid, Qt::Key_N, Qt::ControlModifier);
    press(mainform->dxBarLargeButton10, Qt::Key_N, Qt::ControlModifier); // anywhere in the window
    EXPECT_EQ(entries, QList<db::DataSet::State>(3, db::DataSet::State::Insert));
    entries.clear();
    press(grid, Qt::Key_Return);
    press(grid, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(entries, QList<db::DataSet::State>(2, db::DataSet::State::Edit));

    QString question;
    answerMessage("bitbtn2", &question); // Prekliči
    press(grid, Qt::Key_Delete);
    EXPECT_EQ(question, "Ali želite izbrisati obrazec?");
    EXPECT_EQ(committed("select count(*) from DOBRAZCI"), 2);
    answerMessage("Bitbtn1"); // Potrdi
    press(grid, Qt::Key_Delete);
    EXPECT_EQ(committed("select count(*) from DOBRAZCI"), 1);

    const auto key = [](QKeySequence k) { return k.toString(QKeySequence::NativeText); };
    EXPECT_EQ(mainform->dxBarLargeButton6->toolTip(),
              "Nov obrazec (" + key(QKeySequence(Qt::Key_Insert)) + ", " + key(QKeySequence::New) + ")");
    EXPECT_EQ(mainform->dxBarLargeButton7->toolTip(),
              "Uredi obrazec (" + key(QKeySequence(Qt::Key_Enter)) + ")");
    EXPECT_EQ(mainform->dxBarLargeButton8->toolTip(),
              "Briši obrazec (" + key(QKeySequence(Qt::Key_Delete)) + ")");
}

// Tab goes from the grid through every item of the ribbon; Space and Enter press a reached button,
// and open a reached drop-down's menu.
TEST_F(MainKeysTest, TabReachesEveryRibbonItemAndTheKeysPressIt)
{
    QList<QToolButton*> items = mainform->dxRibbon1->findChildren<QToolButton*>();
    items.removeIf([](QToolButton* b) { return !b->objectName().startsWith("dxBar"); });
    ASSERT_EQ(items.size(), 12);
    focusInWindow(grid);
    QSet<QWidget*> reached;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    for (QToolButton* item : items)
        EXPECT_TRUE(reached.contains(item)) << item->objectName().toStdString();

    // the item the keyboard reached shows that it has the focus
    for (QToolButton* item : items) {
        SCOPED_TRACE(item->objectName().toStdString());
        focusInWindow(grid);
        const QImage unfocused = item->grab().toImage();
        item->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(item->hasFocus());
        EXPECT_NE(item->grab().toImage(), unfocused) << "the focus does not show";
    }

    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Enter");
        entries.clear();
        press(mainform->dxBarLargeButton6, key);
        EXPECT_EQ(entries, QList<db::DataSet::State>{db::DataSet::State::Insert});

        // The menu runs its own event loop inside press(): a poll, bounded, closes it once it shows.
        QMenu* menu = mainform->dxBarSubItem2->menu();
        bool opened = false;
        int polls = 1000; // 10 s
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [menu, &opened, &polls, &poll] {
            if (QApplication::activePopupWidget() == menu) {
                opened = true;
                menu->hide();
                poll.stop();
            } else if (--polls <= 0) {
                poll.stop();
            }
        });
        poll.start();
        press(mainform->dxBarSubItem2, key);
        EXPECT_TRUE(QTest::qWaitFor([&poll] { return !poll.isActive(); }, 11000));
        poll.stop();
        EXPECT_TRUE(opened) << "the menu did not open";
    }
}

// Up over a column sorted ascending, down over one sorted descending, in the style on hand.
TEST_F(MainKeysTest, SortArrowsPointUpForAscendingAndDownForDescending)
{
    addOrder("2025-01-01 08:00:00", "Prvi");
    QHeaderView* header = grid->horizontalHeader();
    // The arrow lies where the section drawn sorted one way and the other differ; it points up when
    // its rows of pixels, against the section drawn unsorted, are wider at its bottom than at its top.
    const auto pointsUp = [&](int column, Qt::SortOrder order) {
        const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                            header->height());
        const auto image = [&](Qt::SortOrder o) {
            header->setSortIndicator(column, o);
            return header->grab(section).toImage();
        };
        const QImage other = image(order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
        const QImage shown = image(order);
        QRect box;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != other.pixel(x, y))
                    box |= QRect(x, y, 1, 1);
        EXPECT_FALSE(box.isEmpty()) << "no arrow drawn";
        header->setSortIndicatorShown(false);
        const QImage none = header->grab(section).toImage();
        header->setSortIndicatorShown(true);
        std::vector<int> widths;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            int width = 0;
            for (int x = box.left(); x <= box.right(); ++x)
                width += shown.pixel(x, y) != none.pixel(x, y);
            if (width > 0)
                widths.push_back(width);
        }
        EXPECT_GE(widths.size(), 2u);
        EXPECT_NE(widths.front(), widths.back());
        return !widths.empty() && widths.back() > widths.front();
    };
    const int created = grid->columnByName("DATE_CREATE");
    const int recipient = grid->columnByName("PREJEMNIK_NAZIV");
    EXPECT_FALSE(pointsUp(created, Qt::DescendingOrder)) << "newest first";
    EXPECT_TRUE(pointsUp(recipient, Qt::AscendingOrder)) << "A to Ž";
}

// The CSV import form's ellipsis fields open their registers' pickers from the keyboard too.
TEST_F(MainKeysTest, F4AndAltDownOpenTheCsvImportFormsPickers)
{
    bool checked = false;
    whenModalShown("DUvoz_podatkov", [&checked](QWidget* modal) {
        auto* form = qobject_cast<TDUvoz_podatkov*>(modal);
        ASSERT_NE(form, nullptr);
        const std::pair<ui::ButtonEdit*, const char*> cases[] = {
            {form->edtPlacnikIme, "SPartnerji"},   {form->edtPlacnikPostna, "SPoste"},
            {form->edtPlacnikKraj, "SPoste"},      {form->edtKodaNamena, "SKode_namena"},
            {form->edtNamen, "SNameni"},           {form->edtPrejemnikIme, "SPartnerji"},
            {form->edtPrejemnikDrzava, "SDrzave"}, {form->edtPrejemnikPostna, "SPoste"},
            {form->edtPrejemnikKraj, "SPoste"},
        };
        for (const auto& [field, picker] : cases) {
            SCOPED_TRACE(field->objectName().toStdString());
            EXPECT_EQ(pickerOpenedBy(field, Qt::Key_F4), picker);
            EXPECT_EQ(pickerOpenedBy(field, Qt::Key_Down, Qt::AltModifier), picker);
        }
        checked = true;
        form->cxButton2->click(); // Prekliči
    });
    mainform->dxBarButton5->trigger();
    EXPECT_TRUE(checked);
}

// The actual-size button and the zoom readout no longer both say "100 %"; the keys zoom.
TEST_F(MainKeysTest, ThePreviewsToolbarShowsTheZoomOnce)
{
    const report::PreparedReport nothing;
    report::Preview preview(nothing);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    auto* bar = preview.findChild<QToolBar*>("toolBar");
    ASSERT_NE(bar, nullptr);
    const auto texts = [bar] {
        QStringList shown;
        for (QWidget* w : bar->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            if (auto* b = qobject_cast<QToolButton*>(w))
                shown << b->text();
            else if (auto* l = qobject_cast<QLabel*>(w))
                shown << l->text();
        }
        return shown;
    };
    EXPECT_EQ(texts().count("100 %"), 1) << texts().join(" | ").toStdString();
    press(&preview, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(texts().count("100 %"), 0) << texts().join(" | ").toStdString();
}

// The print-with-letter dialog asks for no minimise or maximise button, and its close button, where
// the window manager shows one, cancels.
TEST_F(MainKeysTest, ThePrintWithLetterDialogHasNoTitleBarButtonsToSpeakOf)
{
    addOrder("2025-01-01 08:00:00", "Prvi");
    bool checked = false;
    whenModalShown("DObrazci_tiskDopis", [&checked](QWidget* modal) {
        EXPECT_FALSE(modal->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(modal->windowFlags() & Qt::CustomizeWindowHint);
        modal->close();
        checked = !modal->isVisible();
    });
    mainform->dxBarButton4->trigger();
    EXPECT_TRUE(checked);
}

// Under X11 a dialog of fixed size asks for the close button alone, since a window that asks for no
// button leaves them all to the window manager; elsewhere it asks for none. The print-with-letter
// dialog takes these flags.
TEST_F(MainKeysTest, AFixedDialogAsksForTheCloseButtonAloneUnderX11)
{
    const struct
    {
        const char* platform;
        bool close;
    } cases[] = {{"xcb", true}, {"offscreen", false}, {"wayland", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        const Qt::WindowFlags flags = ui::fixedDialogFlags(QString::fromLatin1(c.platform));
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), c.close);
    }

    addOrder("2025-01-01 08:00:00", "Prvi");
    Qt::WindowFlags dialogFlags;
    whenModalShown("DObrazci_tiskDopis", [&dialogFlags](QWidget* modal) {
        dialogFlags = modal->windowFlags();
        modal->close();
    });
    mainform->dxBarButton4->trigger();
    EXPECT_EQ(dialogFlags, ui::fixedDialogFlags());
}

} // namespace
