// The main window as the program starts it: the ribbon and its commands, the orders grid, and the
// order commands delete, duplicate, new and edit (the entry form stands in as a test double).

#include "LocaleScope.h"
#include "ModalHelper.h"
#include "TestDatabase.h"
#include "WindowTest.h"
#include "app/ProgramMain.h"
#include "app/dbfrm.h"
#include "common/clock.h"
#include "common/settings.h"
#include "letters/dopisi.h"
#include "orders/mainfrm.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Ribbon.h"
#include "printing/dbprn.h"
#include "registers/drzave.h"
#include "registers/nameni.h"
#include "registers/partnerji.h"
#include "registers/poste.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A fixed clock value that SetUp installs with SetNowForTesting, so every date the program stamps
// on an order can be compared to it exactly.
const QDateTime fixedNow(QDate(2026, 3, 14), QTime(9, 26, 53));

// Each test gets its own program folder in a temporary directory, a fixed clock and a started main
// window. Messages the program reports collect in errors, and TearDown expects that list to be
// empty, so a test that provokes an error must take it out itself.
class MainWindowTest : public ::testing::Test
{
protected:
    // The folder and the clock are in place before start() creates the program's objects, so those
    // objects are made after both.
    void SetUp() override
    {
        TestDatabase::useProgramFolder(folder, errors);
        SetNowForTesting(fixedNow);
        start();
    }
    // Undoes SetUp in reverse order. The entry form hook a test may have replaced is reset so the
    // next test starts without it. The errors check comes last so messages raised while closing
    // count too.
    void TearDown() override
    {
        end();
        Tmainform::setEntryForm({});
        SetNowForTesting({});
        TestDatabase::leaveProgramFolder();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }

    // The grid pointer is read again on every start, because each CreateStartObjects makes a new
    // main window. A failed ASSERT here returns from start() only, not from the calling test.
    void start()
    {
        CreateStartObjects();
        mainform->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainform));
        grid = mainform->cxGrid1DBTableView1;
    }
    // Closing the window is skipped when no main window exists. FreeStartObjects then releases the
    // rest; StartMakesTheReportModuleAndTheEndFreesIt checks that dbprint is null afterwards.
    void end()
    {
        if (mainform)
            mainform->close();
        FreeStartObjects();
    }

    void exec(const QString& sql) { execAndCommit(sql); }
    // An order as stored, made by a statement of the test's own; the grid shows it at once.
    int addOrder(const QString& created, const QString& recipient, const QString& payer = "Plačnik")
    {
        // gen_id(..., 1) advances the generator and uses the new value as the ID. The values are
        // put into the statement text as they are given.
        exec(QString("insert into DOBRAZCI (ID, DATE_CREATE, PREJEMNIK_NAZIV, PLACNIK_NAZIV, NAMEN) values"
                     " (gen_id(DOBRAZCI_ID_GEN, 1), '%1', '%2', '%3', 'Namen')")
                 .arg(created, recipient, payer));
        // The row was inserted around the dataset, so Obrazci is refreshed to make the grid show
        // it.
        dbform->Obrazci->refresh();
        // The shared query may still be open from an earlier call, so it is closed before its SQL
        // is replaced.
        dbform->SQL->close();
        // gen_id(..., 0) reads the generator without advancing it, which gives the ID just used as
        // long as nothing else drew from DOBRAZCI_ID_GEN in between.
        dbform->SQL->setSql("select gen_id(DOBRAZCI_ID_GEN, 0) from RDB$DATABASE");
        dbform->SQL->open();
        return dbform->SQL->field(0).asInteger();
    }

    // Counts rows through committedCount on the folder's Database.GDB file, apart from the
    // program's own datasets. The tests use it to check what was committed.
    int committed(const QString& sql) { return committedCount(folder.filePath("Database.GDB"), sql); }

    // Scrolls first, because the visual rectangle of a row outside the viewport cannot be clicked.
    // Returns the centre of the cell as a viewport coordinate.
    QPoint cell(int row, const QString& field)
    {
        const QModelIndex index = grid->model()->index(row, grid->columnByName(field));
        grid->scrollTo(index);
        return grid->visualRect(index).center();
    }
    // Sends the whole sequence of a real double-click: press, release, double-click, release. The
    // first click makes the row current before the double-click acts on it.
    void doubleClick(int row)
    {
        const QPoint pos = cell(row, "PREJEMNIK_NAZIV");
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, pos);
    }
    // Reads the model's display text, the formatted value the user sees, not the raw field value.
    QString shown(int row, const QString& field)
    {
        return grid->model()->index(row, grid->columnByName(field)).data().toString();
    }
    // The ID of Obrazci's current record. The tests rely on it following the grid's focused row.
    int currentId() { return dbform->Obrazci->fieldByName("ID").asInteger(); }

    // QTemporaryDir removes the directory and its database file when the fixture is destroyed.
    QTemporaryDir folder;
    // Given to TestDatabase::useProgramFolder, which fills it with the messages the program
    // reports during the test.
    QStringList errors;
    ui::DataGrid* grid = nullptr;
};

// --- the window ------------------------------------------------------------------------------------

TEST_F(MainWindowTest, TheRibbonCarriesEveryCommandInItsThreeGroups)
{
    // The first ribbon tab carries the program's main menu caption.
    EXPECT_EQ(mainform->dxRibbon1->tabText(0), "Glavni meni");
    struct Item
    {
        const char* name;
        const char* caption;
        const char* group;
        bool enabled;
        bool dropDown;
    };
    const Item items[] = {
        {"dxBarLargeButton1", "Partnerji", "dxBarManager1Bar1", true, false},
        {"dxBarLargeButton2", "Države", "dxBarManager1Bar1", true, false},
        {"dxBarLargeButton3", "Poštne številke", "dxBarManager1Bar1", true, false},
        {"dxBarLargeButton4", "Nameni", "dxBarManager1Bar1", true, false},
        {"dxBarLargeButton5", "Dopisi", "dxBarManager1Bar1", true, false},
        {"dxBarLargeButton6", "Nov obrazec", "dxBarManager1Bar2", true, false},
        {"dxBarLargeButton7", "Uredi obrazec", "dxBarManager1Bar2", true, false},
        {"dxBarLargeButton8", "Briši obrazec", "dxBarManager1Bar2", true, false},
        {"dxBarLargeButton12", "Duplikat obrazca", "dxBarManager1Bar2", true, false},
        {"dxBarSubItem2", "Uvozi", "dxBarManager1Bar2", true, true},
        {"dxBarSubItem1", "Natisni", "dxBarManager1Bar2", true, true},
        {"dxBarLargeButton10", "Nastavitve", "dxBarManager1Bar3", true, false},
    };
    // SCOPED_TRACE adds the object name to any failure inside this loop.
    for (const Item& i : items) {
        SCOPED_TRACE(i.name);
        auto* button = mainform->findChild<QToolButton*>(i.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), i.caption);
        // the commands that have keys name them after the caption
        EXPECT_TRUE(i.dropDown ? button->toolTip().isEmpty() : button->toolTip().startsWith(i.caption))
            << button->toolTip().toStdString();
        // A button's parent is the ribbon group it sits in, and the table names that group by
        // object name.
        EXPECT_EQ(button->parent()->objectName(), i.group);
        EXPECT_EQ(button->isEnabled(), i.enabled);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->iconSize(), QSize(32, 32));
    }
    EXPECT_EQ(mainform->dxBarManager1Bar1->caption(), "Šifranti");
    EXPECT_EQ(mainform->dxBarManager1Bar2->caption(), "Obrazci");
    EXPECT_EQ(mainform->dxBarManager1Bar3->caption(), "Nastavitve");

    // the drop-down menus: items and separators in order, every item available
    auto menu = [](QToolButton* dropDown) {
        QStringList entries;
        for (QAction* a : dropDown->menu()->actions()) {
            entries << (a->isSeparator() ? "-" : a->objectName() + " " + a->text());
            const bool available = !a->isSeparator();
            // For a separator both sides are false, so the check only requires every real item to
            // be enabled.
            EXPECT_EQ(a->isEnabled() && !a->isSeparator(), available) << a->text().toStdString();
        }
        return entries;
    };
    EXPECT_EQ(menu(mainform->dxBarSubItem2), (QStringList{"dxBarButton5 Obrazci iz datoteke CSV", "-",
                                                          "dxBarButton6 Obrazci iz stare verzije programa"}));
    EXPECT_EQ(menu(mainform->dxBarSubItem1),
              (QStringList{"dxBarButton2 3 Obrazci na listu", "-", "dxBarButton3 1 Obrazec spodaj", "-",
                           "dxBarButton4 1 Obrazec z dopisom"}));
}

TEST_F(MainWindowTest, TheGridShowsFiveColumnsAndKeepsTheOthersHidden)
{
    struct Column
    {
        const char* field;
        const char* header;
        int width;
    };
    // ID keeps a model width of 0 and is still not hidden. The other widths are the model's stored
    // values, not on-screen pixels.
    const Column visible[] = {{"ID", "ID", 0},
                              {"DATE_CREATE", "Vnos", 106},
                              {"PREJEMNIK_NAZIV", "Prejemnik", 247},
                              {"PLACNIK_NAZIV", "Plačnik", 264},
                              {"NAMEN", "Namen", 484}};
    const ui::DataSetModel* model = grid->dataModel();
    // 30 order columns less the two QRCODE ones gives the 28 the model carries.
    ASSERT_EQ(model->columnCount(), 28); // every column of an order but the two of its QR code
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(visible[c].field);
        EXPECT_EQ(model->column(c).fieldName, visible[c].field);
        EXPECT_EQ(model->column(c).name, QString("cxGrid1DBTableView1") + visible[c].field);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), visible[c].header);
        EXPECT_EQ(model->column(c).width, visible[c].width);
        EXPECT_FALSE(grid->isColumnHidden(c));
    }
    // Columns 5 to 27 stay in the model but are hidden. None of them may be a QR code column.
    for (int c = 5; c < 28; ++c) {
        EXPECT_TRUE(grid->isColumnHidden(c)) << model->column(c).fieldName.toStdString();
        EXPECT_FALSE(model->column(c).fieldName.startsWith("QRCODE"));
    }
    EXPECT_EQ(model->column(27).fieldName, "DATE_CHANGE");
}

TEST_F(MainWindowTest, StartMakesTheReportModuleAndTheEndFreesIt)
{
    ASSERT_NE(dbprint, nullptr);
    // Each of the three print layouts must have its report once start has run.
    for (const char* layout : {"3na1", "1na1", "1nadopis"})
        EXPECT_NE(dbprint->reportForLayout(QLatin1String(layout)), nullptr) << layout;
    end();
    EXPECT_EQ(dbprint, nullptr);
    // Restarts so that TearDown finds the program running, as it would after SetUp.
    start();
}

TEST_F(MainWindowTest, TheNewestOrderIsTheFirstRow)
{
    // The rows are inserted out of date order, so their IDs ascend 1, 2, 3 while the expected rows
    // read 2, 1, 3. The grid therefore orders by DATE_CREATE, newest first, and not by ID.
    addOrder("2024-05-01 10:00:00", "Srednji");
    addOrder("2025-01-01 08:00:00", "Najnovejši");
    addOrder("2023-12-31 23:59:59", "Najstarejši");
    EXPECT_EQ(shown(0, "PREJEMNIK_NAZIV"), "Najnovejši");
    EXPECT_EQ(shown(1, "PREJEMNIK_NAZIV"), "Srednji");
    EXPECT_EQ(shown(2, "PREJEMNIK_NAZIV"), "Najstarejši");
}

// More orders than the window reads at first: the newest show at once, the rest come while the
// window already works, and the order commands work meanwhile.
TEST_F(MainWindowTest, ManyOrdersShowTheNewestAtOnceAndTheCommandsWorkWhileTheRestAreRead)
{
    // Order i is created 8:00 plus i minutes, so "Prejemnik 2499" is the newest and "Prejemnik 0"
    // the oldest.
    constexpr int orders = 2500;
    db::Query* insert = dbform->SQL;
    insert->setSql(
        "insert into DOBRAZCI (ID, DATE_CREATE, PREJEMNIK_NAZIV, PLACNIK_NAZIV, NAMEN, POLOG) values "
        "(gen_id(DOBRAZCI_ID_GEN, 1), :created, :recipient, 'Plačnik', 'Namen', 0)");
    // One prepared statement is reused, with only its two parameters changing on each pass.
    for (int i = 0; i < orders; ++i) {
        insert->paramByName("created").setValue(QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(60LL * i));
        insert->paramByName("recipient").setValue(QString("Prejemnik %1").arg(i));
        insert->execute();
    }
    dbform->Server->commitRetaining();
    // Restarts by hand instead of through start(), so the slice size can be set after the objects
    // exist and before the window is shown.
    end();
    CreateStartObjects();
    dbform->Obrazci->setSliceRows(1); // a row a turn: the rest are still being read below
    mainform->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainform));
    grid = mainform->cxGrid1DBTableView1;
    db::Query* o = dbform->Obrazci;
    // The window is already exposed while the dataset is still reading, and fewer than 2500 rows
    // are loaded.
    ASSERT_TRUE(o->reading());
    EXPECT_LT(grid->model()->rowCount(), orders);
    EXPECT_EQ(shown(0, "PREJEMNIK_NAZIV"), "Prejemnik 2499");

    // a new order comes first and is the current record; the rest are still read after it
    Tmainform::setEntryForm([] {
        dbform->Obrazci->fieldByName("PREJEMNIK_NAZIV").setAsString("Nov");
        dbform->Obrazci->post();
        dbform->Server->commitRetaining();
    });
    click(mainform->dxBarLargeButton6);
    // The new order is stamped with fixedNow, which is later than every 2024 order, so it sorts to
    // row 0 and stays current. Reading has not finished.
    EXPECT_EQ(shown(0, "PREJEMNIK_NAZIV"), "Nov");
    EXPECT_EQ(o->fieldByName("PREJEMNIK_NAZIV").asString(), "Nov");
    EXPECT_TRUE(o->reading());

    // a deletion of the focused order
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(1, "NAMEN"));
    // Queues the answer for the next confirmation: Bitbtn1 confirms and bitbtn2 declines, as
    // BrisiObrazecDeletesTheFocusedRowOnlyAndCommits shows.
    answerMessage("Bitbtn1");
    click(mainform->dxBarLargeButton8);
    EXPECT_EQ(shown(1, "PREJEMNIK_NAZIV"), "Prejemnik 2498");

    // selecting every order waits for the rest
    grid->setFocus();
    // Ctrl+A has to finish reading before it can select every row.
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(o->reading());
    // 2500 inserted, plus one new and less one deleted, leaves exactly 2500 rows.
    EXPECT_EQ(grid->selectedDataSetRows().size(), size_t(orders));
    ASSERT_EQ(grid->model()->rowCount(), orders);
    EXPECT_EQ(shown(orders - 1, "PREJEMNIK_NAZIV"), "Prejemnik 0");
    // newest first throughout: the new order, then the others as the database gave them
    const int created = o->fieldByName("DATE_CREATE").index();
    const auto createdIn = [&](int row) { return o->valueAt(grid->dataModel()->dataSetRow(row), created); };
    // Strictly descending creation times from the first row to the last.
    for (int row = 1; row < orders; ++row)
        ASSERT_GT(createdIn(row - 1).toDateTime(), createdIn(row).toDateTime()) << "row " << row;
    EXPECT_EQ(committed("select count(*) from DOBRAZCI"), orders);
}

TEST_F(MainWindowTest, VnosShowsTheDateAndTimeWholeInTheProgramsFontAndFormat)
{
    // the program's locale where the system names none, set before its windows as the program does
    LocaleScope locale(ui::programLocale(QLocale::c()));
    end();
    start();
    addOrder("2026-12-31 23:59:41", "Silvestrovo");
    addOrder("2028-08-28 20:08:00", "Osmice");
    addOrder("2026-03-01 08:05:00", "Prvi marec");
    // The format is day.month.year hours:minutes with the seconds dropped: 23:59:41 shows as
    // 23:59. The rows come newest first.
    const QStringList expected = {"28.08.2028 20:08", "31.12.2026 23:59", "01.03.2026 08:05"};
    EXPECT_EQ(grid->font(), mainform->font());
    const int vnos = grid->columnByName("DATE_CREATE");
    // the room the style gives a cell's text: the column less its grid line and text margins
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    // Both window widths must leave the whole text visible, so a narrower window may not squeeze
    // the Vnos column below its text.
    for (const int windowWidth : {1115, 800}) {
        SCOPED_TRACE(windowWidth);
        mainform->resize(windowWidth, 677);
        QApplication::processEvents();
        const QFontMetricsF fm(grid->font());
        // For example, a 106-pixel column with a margin of 3 leaves 106 - 1 - 6 = 99 pixels for
        // the text.
        const int room = grid->columnWidth(vnos) - 1 - 2 * margin;
        for (int row = 0; row < expected.size(); ++row) {
            const QString text = shown(row, "DATE_CREATE");
            EXPECT_EQ(text, expected[row]);
            EXPECT_LE(fm.horizontalAdvance(text), room) << text.toStdString();
            // A row at the default section height shows the date on one line, not wrapped.
            EXPECT_EQ(grid->rowHeight(row), grid->verticalHeader()->defaultSectionSize()); // one line
        }
    }
}

TEST_F(MainWindowTest, WithoutOrdersTheOrderCommandsDoNothing)
{
    int opened = 0;
    Tmainform::setEntryForm([&opened] { ++opened; });
    ASSERT_EQ(grid->model()->rowCount(), 0);
    // No dialog may open: edit, delete, duplicate, print with a letter, and a double-click on the
    // empty grid all do nothing without orders.
    expectNoModal([&] {
        click(mainform->dxBarLargeButton7);
        click(mainform->dxBarLargeButton8);
        click(mainform->dxBarLargeButton12);
        mainform->dxBarButton4->trigger(); // "1 Obrazec z dopisom"
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(40, 10));
    });
    EXPECT_EQ(opened, 0);
    // No insert or edit is left open on the dataset.
    EXPECT_EQ(dbform->Obrazci->state(), db::DataSet::State::Browse);
}

// --- delete and duplicate --------------------------------------------------------------------------

TEST_F(MainWindowTest, BrisiObrazecDeletesTheFocusedRowOnlyAndCommits)
{
    addOrder("2025-01-01 08:00:00", "Prvi");
    const int second = addOrder("2025-01-02 08:00:00", "Drugi");
    // Newest first, the rows read Tretji (row 0), Drugi (row 1), Prvi (row 2).
    addOrder("2025-01-03 08:00:00", "Tretji");
    // two rows selected, the second of them focused
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(0, "NAMEN"));
    // The Ctrl-click adds row 1 to the selection and moves the focus to Drugi.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(1, "NAMEN"));
    ASSERT_EQ(grid->selectedDataSetRows().size(), 2u);
    ASSERT_EQ(currentId(), second);

    QString question;
    // Declines and captures the question text, and the order must stay.
    answerMessage("bitbtn2", &question);
    click(mainform->dxBarLargeButton8);
    EXPECT_EQ(question, "Ali želite izbrisati obrazec?");
    EXPECT_EQ(grid->model()->rowCount(), 3);

    answerMessage("Bitbtn1");
    click(mainform->dxBarLargeButton8);
    // Two rows were selected, yet only the focused Drugi is gone.
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(shown(0, "PREJEMNIK_NAZIV"), "Tretji");
    EXPECT_EQ(shown(1, "PREJEMNIK_NAZIV"), "Prvi");
    EXPECT_EQ(committed(QString("select count(*) from DOBRAZCI where ID <> %1").arg(second)), 2);
    EXPECT_EQ(committed("select count(*) from DOBRAZCI"), 2);
}

TEST_F(MainWindowTest, ADuplicateCopiesEveryColumnButTheKeyAndTheTwoDates)
{
    // an order with every column filled, its QR code included
    db::Query* orders = dbform->Obrazci;
    // Appends a record and fills every field according to its type, ID excepted, so the copy can
    // be compared column by column.
    orders->append();
    for (const auto& f : orders->fields()) {
        switch (f->dataType()) {
        case db::FieldType::String:
        case db::FieldType::Memo:
            // Each string is cut to the field's size, or to 100 characters when the size is 0 or
            // less. It includes non-ASCII letters.
            f->setValue(QString("%1 čšž").arg(f->fieldName()).left(f->size() > 0 ? f->size() : 100));
            break;
        case db::FieldType::Blob:
            // The length 6 is passed so the zero byte inside the literal is kept.
            f->setValue(QByteArray("BM\x00\x01\x02\xff", 6));
            break;
        case db::FieldType::Date:
            f->setValue(QDate(2025, 2, 3));
            break;
        case db::FieldType::DateTime:
            f->setValue(QDateTime(QDate(2020, 1, 1), QTime(12, 0)));
            break;
        default:
            // ID is left for the program to assign. ZNESEK gets a fraction so that the copy must
            // keep its decimals; every other remaining field gets 1.
            if (f->fieldName() != "ID")
                f->setValue(f->fieldName() == "ZNESEK" ? QVariant(1234.56) : QVariant(1));
        }
    }
    // The cleared column checks that a null is copied as a null.
    orders->fieldByName("IDDOPIS").clear(); // and a column without a value
    orders->post();
    dbform->Server->commitRetaining();
    const int original = currentId();

    answerMessage("bitbtn2"); // Prekliči changes nothing
    click(mainform->dxBarLargeButton12);
    // Declining the question adds no record.
    EXPECT_EQ(orders->recordCount(), 1);

    QString question;
    answerMessage("Bitbtn1", &question);
    click(mainform->dxBarLargeButton12);
    EXPECT_EQ(question, "Ali želite narediti duplikat obrazca?");
    ASSERT_EQ(orders->recordCount(), 2);
    EXPECT_EQ(committed("select count(*) from DOBRAZCI"), 2);

    ASSERT_TRUE(orders->locate("ID", original));
    const int originalRow = orders->recNo();
    // With exactly two records, the copy is whichever row is not the original.
    const int copyRow = originalRow == 0 ? 1 : 0;
    EXPECT_NE(orders->valueAt(copyRow, orders->fieldByName("ID").index()), original);
    for (const auto& f : orders->fields()) {
        SCOPED_TRACE(f->fieldName().toStdString());
        const QVariant copy = orders->valueAt(copyRow, f->index());
        if (f->fieldName() == "DATE_CREATE" || f->fieldName() == "DATE_CHANGE") {
            // The copy's two dates are stamped anew with the fixed clock instead of the original's
            // 2020 value.
            EXPECT_EQ(copy.toDateTime(), fixedNow);
        } else if (f->fieldName() != "ID") {
            EXPECT_EQ(copy, orders->valueAt(originalRow, f->index()));
        }
    }
    EXPECT_TRUE(orders->valueAt(copyRow, orders->fieldByName("IDDOPIS").index()).isNull());
    // Pairing each row with every later ID counts matching QR pairs. A count of 1 means the copy
    // carries the original's hidden QR columns in the database file.
    EXPECT_EQ(committed("select count(*) from DOBRAZCI a join DOBRAZCI b on a.ID < b.ID"
                        " where a.QRCODE_IMG = b.QRCODE_IMG and a.QRCODE_STR = b.QRCODE_STR"),
              1);
}

// A copy the database refuses is reported, and nothing of it stays behind in the grid.
TEST_F(MainWindowTest, ADuplicateTheDatabaseRefusesLeavesNoRowBehind)
{
    const int original = addOrder("2025-01-01 08:00:00", "Prvi");
    // The program is closed so the DDL runs through a connection of its own; the block closes that
    // connection before the restart.
    end();
    {
        db::Connection other;
        other.setDatabase(folder.filePath("Database.GDB"));
        other.connect();
        db::Query ddl(&other);
        // An exception and a before-insert trigger that raises it make the database refuse every
        // insert into DOBRAZCI.
        for (const char* sql : {"create exception E_ZAVRNJENO 'Zavrnjeno'",
                                "create trigger T_ZAVRNJENO for DOBRAZCI before insert as begin"
                                " exception E_ZAVRNJENO; end"}) {
            ddl.setSql(sql);
            ddl.execute();
            other.commitRetaining();
        }
    }
    start();
    answerMessage("Bitbtn1");
    click(mainform->dxBarLargeButton12);
    // The refusal reaches errors exactly once. takeFirst removes it so TearDown's check passes.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.takeFirst().contains("Zavrnjeno"));
    EXPECT_EQ(dbform->Obrazci->state(), db::DataSet::State::Browse);
    // Only the original row remains, and it is current again.
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(currentId(), original);
}

// --- new and edit, through the entry form ----------------------------------------------------------

// The entry form itself behind "Nov obrazec" and the double-click: left with "Prekliči" it leaves
// the orders as they were.
TEST_F(MainWindowTest, NewAndEditOpenTheEntryForm)
{
    addOrder("2025-01-01 08:00:00", "Prvi");
    // Arms a handler for the next modal window. The handler checks the window's name and the
    // dataset state at that moment, then clicks cxButton1.
    const auto cancelInEntryForm = [](db::DataSet::State state) {
        // No entry form hook is set in this test, so the form the program opens itself appears as
        // a modal window.
        whenModalShown([state](QWidget* modal) {
            ASSERT_EQ(modal->objectName(), "DObrazci_vpis");
            EXPECT_EQ(dbform->Obrazci->state(), state);
            click(modal->findChild<QAbstractButton*>("cxButton1"));
        });
    };
    cancelInEntryForm(db::DataSet::State::Insert);
    click(mainform->dxBarLargeButton6);
    cancelInEntryForm(db::DataSet::State::Edit);
    // A double-click on the only row opens the same form in edit mode.
    doubleClick(0);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(shown(0, "PREJEMNIK_NAZIV"), "Prvi");
    EXPECT_EQ(dbform->Obrazci->state(), db::DataSet::State::Browse);
    EXPECT_EQ(committed("select count(*) from DOBRAZCI"), 1);
}

TEST_F(MainWindowTest, NewOrderStartsDatedWithClearedFlagsAndTheCompanyDataWhenAsked)
{
    const char* companyKeys[] = {"naziv", "naslov", "postna", "kraj", "drzava", "iban", "bic"};
    const char* recipientColumns[] = {"PREJEMNIK_NAZIV", "PREJEMNIK_NASLOV", "PREJEMNIK_POSTNA",
                                      "PREJEMNIK_KRAJ",  "PREJEMNIK_DRZAVA", "PREJEMNIK_IBAN",
                                      "PREJEMNIK_BIC"};
    const QStringList company{"Čebelarstvo Žužek",       "Šolska 3", "2000", "Maribor", "Slovenija",
                              "SI56 1910 0000 0123 438", "LJBASI2X"};
    // The company data is written once. Only the vnos_podatkov switch changes from case to case.
    for (int i = 0; i < 7; ++i)
        WriteSetting("podjetje", companyKeys[i], company[i]);

    struct Case
    {
        const char* setting; // nullptr: never written
        bool prefilled;
    };
    // Only "1" prefills the recipient. "0", an empty value, any other text and a missing setting
    // all leave it empty.
    const Case cases[] = {{"1", true}, {"0", false}, {"", false}, {"ja", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(missing)");
        if (c.setting)
            WriteSetting("podjetje", "vnos_podatkov", c.setting);
        else
            exec("delete from XSERVICE where NAZIV = '" +
                 ScrambleSetting("Nastavitve_podjetje_vnos_podatkov", SettingsSeed) + "'");
        QStringList seen;
        // Runs in place of the entry form. It checks the new record as the form would receive it,
        // records the recipient columns, then posts and commits.
        Tmainform::setEntryForm([&] {
            db::Query* o = dbform->Obrazci;
            EXPECT_EQ(o->state(), db::DataSet::State::Insert);
            // The ID is already assigned before the form opens.
            EXPECT_GT(o->fieldByName("ID").asInteger(), 0);
            EXPECT_EQ(o->fieldByName("DATE_CREATE").asDateTime(), fixedNow);
            EXPECT_EQ(o->fieldByName("DATE_CHANGE").asDateTime(), fixedNow);
            for (const char* flag : {"POLOG", "DVIG", "NUJNO", "IZJAVA"})
                EXPECT_EQ(o->fieldByName(flag).value(), QVariant(0)) << flag;
            for (const char* column : recipientColumns)
                seen << o->fieldByName(column).asString();
            // The payer is never prefilled, whatever the setting.
            EXPECT_TRUE(o->fieldByName("PLACNIK_NAZIV").isNull());
            o->fieldByName("NAMEN").setAsString("Vnos");
            o->post(); // "Potrdi"
            dbform->Server->commitRetaining();
        });
        // Every case starts from an empty table, so exactly one row must remain after the new
        // order is confirmed.
        exec("delete from DOBRAZCI");
        dbform->Obrazci->refresh();
        click(mainform->dxBarLargeButton6);
        // QStringList(7, "") is seven empty strings, one per recipient column.
        EXPECT_EQ(seen, c.prefilled ? company : QStringList(7, ""));
        EXPECT_EQ(grid->model()->rowCount(), 1);
        EXPECT_EQ(dbform->Obrazci->state(), db::DataSet::State::Browse);
    }
}

TEST_F(MainWindowTest, NewOrderLeftWithPrekliciLeavesNoRow)
{
    addOrder("2025-01-01 08:00:00", "Prvi");
    // Plays "Prekliči": the insert is cancelled and the transaction rolled back.
    Tmainform::setEntryForm([] {
        dbform->Obrazci->cancel(); // "Prekliči"
        dbform->Server->rollbackRetaining();
    });
    click(mainform->dxBarLargeButton6);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(committed("select count(*) from DOBRAZCI"), 1);
}

TEST_F(MainWindowTest, UrediObrazecAndTheDoubleClickEditTheFocusedOrder)
{
    const int older = addOrder("2025-01-01 08:00:00", "Prvi");
    // Newest first, row 0 is the newer order and row 1 the older one.
    const int newer = addOrder("2025-01-02 08:00:00", "Drugi");
    QList<int> edited;
    Tmainform::setEntryForm([&edited] {
        EXPECT_EQ(dbform->Obrazci->state(), db::DataSet::State::Edit);
        edited << dbform->Obrazci->fieldByName("ID").asInteger();
        // Leaves the record unchanged, so each edit starts from a browsing dataset.
        dbform->Obrazci->cancel();
        dbform->Server->rollbackRetaining();
    });
    // The double-click makes row 1 current, and Uredi obrazec then edits the same row. Clicking
    // row 0 moves the edit to the newer order.
    doubleClick(1);
    click(mainform->dxBarLargeButton7);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(0, "NAMEN"));
    click(mainform->dxBarLargeButton7);
    EXPECT_EQ(edited, (QList<int>{older, older, newer}));
}

// An entry form that cannot be shown leaves no order half-made or half-edited.
TEST_F(MainWindowTest, AnOrderWhoseEntryFormCannotOpenIsNotLeftBeingEdited)
{
    addOrder("2025-01-01 08:00:00", "Prvi");
    // The throw stands for a form that fails to open.
    Tmainform::setEntryForm([] { throw std::runtime_error("Obrazca ni mogoče odpreti"); });
    for (QToolButton* command : {mainform->dxBarLargeButton6, mainform->dxBarLargeButton7}) {
        SCOPED_TRACE(command->text().toStdString());
        click(command);
        // The exception's message is reported through errors. Taking it out also keeps TearDown's
        // check empty.
        EXPECT_EQ(errors.takeFirst(), "Obrazca ni mogoče odpreti");
        // Neither the half-made insert nor the edit stays open.
        EXPECT_EQ(dbform->Obrazci->state(), db::DataSet::State::Browse);
        EXPECT_EQ(grid->model()->rowCount(), 1);
    }
}

// --- the registers ---------------------------------------------------------------------------------

// Each register button opens a new modeless list every time it is pressed; the lists of one register
// share its dataset, and closing one leaves the other its rows.
TEST_F(MainWindowTest, RegisterButtonsOpenModelessListsSharingTheirDataset)
{
    struct Register
    {
        QToolButton* button;
        const char* caption;
        // Returns the register's global form pointer, which refers to the list opened most
        // recently.
        std::function<ui::ListForm*()> newest;
    };
    // Gives the purposes and partners registers at least one row each.
    exec("insert into SNAMENI (ID, TEKST) values (gen_id(SNAMENI_ID_GEN, 1), 'Najemnina')");
    exec("insert into SPARTNERJI (ID, NAZIV) values (gen_id(SPARTNERJI_ID_GEN, 1), 'Kovač')");
    const Register registers[] = {
        {mainform->dxBarLargeButton1, "Trivelnik - PARTNERJI", [] { return SPartnerji; }},
        {mainform->dxBarLargeButton2, "Trivelnik - DRŽAVE", [] { return SDrzave; }},
        {mainform->dxBarLargeButton3, "Trivelnik - POŠTE", [] { return SPoste; }},
        {mainform->dxBarLargeButton4, "Trivelnik - NAMENI", [] { return SNameni; }},
    };
    for (const Register& r : registers) {
        SCOPED_TRACE(r.caption);
        click(r.button);
        ui::ListForm* first = r.newest();
        click(r.button);
        ui::ListForm* second = r.newest();
        ASSERT_TRUE(first && second);
        ASSERT_NE(first, second);
        for (ui::ListForm* list : {first, second}) {
            EXPECT_EQ(list->windowTitle(), r.caption);
            EXPECT_TRUE(list->isVisible());
            EXPECT_FALSE(list->isModal());
            // Tag is expected to be 0 on every list opened from the ribbon.
            EXPECT_EQ(list->Tag, 0);
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        const int rows = first->cxGrid1DBTableView1->model()->rowCount();
        EXPECT_GT(rows, 0);
        EXPECT_EQ(second->cxGrid1DBTableView1->model()->rowCount(), rows);
        click(second->cxButton4);
        // The closed list is destroyed only when deferred deletes run, which also clears the
        // register's pointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed list is released
        // The pointer is null even though the first list is still open.
        EXPECT_EQ(r.newest(), nullptr);
        // The shared dataset keeps its rows after the other list closes.
        EXPECT_EQ(first->cxGrid1DBTableView1->model()->rowCount(), rows);
        click(first->cxButton4);
    }
}

TEST_F(MainWindowTest, DopisiOpensTheLettersListModelessOnce)
{
    exec("insert into SDOPISI (ID, NAZIV) values (gen_id(SDOPISI_ID_GEN, 1), 'Opomin')");
    click(mainform->dxBarLargeButton5);
    TSDopisi* list = SDopisi;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), "Trivelnik - DOPISI");
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(list->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(list->cxGrid1DBTableView1->model()->rowCount(), 1);
    // An open letters list is brought to the front, and SDopisi keeps pointing to the same window.
    click(mainform->dxBarLargeButton5); // an open list comes to the front, no second one
    EXPECT_EQ(SDopisi, list);
    click(list->cxButton4);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SDopisi, nullptr);
}

TEST_F(MainWindowTest, AConfirmedDeletionInARegisterOutlastsTheProgram)
{
    click(mainform->dxBarLargeButton2);
    ui::DataGrid* countries = SDrzave->cxGrid1DBTableView1;
    const int rows = countries->model()->rowCount();
    // locate makes Albanija the current country; the delete button acts on it.
    ASSERT_TRUE(dbform->Drzave->locate("NAZIV", "Albanija"));
    answerMessage("Bitbtn1");
    click(SDrzave->cxButton3);
    EXPECT_EQ(countries->model()->rowCount(), rows - 1);

    // A full restart rereads the countries from the database, so the row must have been committed,
    // not just removed from the dataset.
    end();
    start();
    click(mainform->dxBarLargeButton2);
    EXPECT_EQ(SDrzave->cxGrid1DBTableView1->model()->rowCount(), rows - 1);
    EXPECT_FALSE(dbform->Drzave->locate("NAZIV", "Albanija"));
}

} // namespace
