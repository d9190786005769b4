// The grid over a dataset that reads the rest of its rows while the grid is already shown: rows come
// at the end in the grid's order without sorting them again, the focused row stays, and what needs
// every row (another sort, select all, the last row) waits for them.

#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "platform/ui/DataGrid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int orderCount = 2600;
constexpr int firstRows = 1000; // the dataset's first batch

class GridReadingTest : public ::testing::Test
{
public: // the table of cases below works on the fixture
    TestDatabase database;
    std::unique_ptr<db::Query> q;
    std::unique_ptr<db::DataSource> source;
    std::unique_ptr<ui::DataGrid> grid;

    // Order i is dated i minutes after the first; its payer "Pnnnn" is in another order, and the
    // oldest orders (i < 1600) are urgent.
    void SetUp() override
    {
        db::Query insert(dbform->Server);
        insert.setSql(QStringLiteral("INSERT INTO DOBRAZCI (ID, PLACNIK_NAZIV, POLOG, NUJNO, DATE_CREATE) "
                                     "VALUES (NEXT VALUE FOR DOBRAZCI_ID_GEN, :NAZIV, 0, :NUJNO, :DATUM)"));
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
        for (int i = 0; i < orderCount; ++i) {
            insert.paramByName("NAZIV").setValue(
                QStringLiteral("P%1").arg(qlonglong((i * 37) % orderCount), 4, 10, QChar(u'0')));
            // Rows are read newest first, so the first 1000 rows are orders 2599 down to 1600, and
            // none of them are urgent. The 1600 urgent orders only arrive in later rows.
            insert.paramByName("NUJNO").setValue(i < 1600 ? 1 : 0);
            // Dates are one minute apart, so no two rows share a date and expectNewestFirst can
            // compare strictly.
            insert.paramByName("DATUM").setValue(start.addSecs(60LL * i));
            insert.execute();
        }
        dbform->Server->commitRetaining();
        q = std::make_unique<db::Query>(dbform->Server);
        q->setSql(QStringLiteral("Select * From DObrazci"));
        q->setKeyFields(QStringLiteral("ID"));
        // The read order matches a grid sorted by DATE_CREATE descending, so rows read later can
        // be put at the end without sorting.
        q->setReadOrder(QStringLiteral("DATE_CREATE DESC"));
        q->setReadInSlices(true);
        q->setSliceRows(400);
        source = std::make_unique<db::DataSource>(q.get());
        grid = std::make_unique<ui::DataGrid>();
        grid->resize(600, 300);
        grid->setDataSource(source.get());
        grid->setColumns(
            {{"DATE_CREATE", "Vnos", 120}, {"PLACNIK_NAZIV", "Plačnik", 200}, {"NUJNO", "", 40}});
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    void TearDown() override
    {
        // The grid is destroyed before the query whose rows it shows.
        grid.reset();
        q.reset();
    }

    void readTheRest()
    {
        QElapsedTimer t;
        t.start();
        // Events are processed so that later rows reach the grid. After 30 seconds the wait stops
        // and the assertion below fails.
        while (q->reading() && t.elapsed() < 30000)
            QCoreApplication::processEvents();
        ASSERT_FALSE(q->reading());
        // One more pass delivers anything queued as reading ended.
        QCoreApplication::processEvents();
    }

    QString shown(int viewRow, int column) const { return grid->dataModel()->displayText(viewRow, column); }
    QDateTime dateIn(int viewRow) const
    {
        // The value is read through the grid's view-to-dataset mapping rather than its display
        // text, so a row mapped wrongly shows up here.
        return q->valueAt(grid->dataModel()->dataSetRow(viewRow), q->fieldByName("DATE_CREATE").index())
            .toDateTime();
    }
    void expectNewestFirst() const
    {
        // The comparison is strict, so any row out of place or repeated fails.
        for (int v = 1; v < grid->model()->rowCount(); ++v)
            ASSERT_GT(dateIn(v - 1), dateIn(v)) << "view row " << v;
    }
};

TEST_F(GridReadingTest, RowsArriveAtTheEndInTheGridsOrderAndTheFocusedRowStays)
{
    // The sort is set before opening, so the grid's order is the order rows are read in.
    grid->sortBy("DATE_CREATE", Qt::DescendingOrder);
    q->open();
    QAbstractItemModel* model = grid->model();
    EXPECT_EQ(model->rowCount(), firstRows);
    expectNewestFirst();

    q->setRecNo(5);
    const QDateTime focused = dateIn(5);
    // The spies start after open, so they record only rows that arrive later.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy relaid(model, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    readTheRest();

    EXPECT_EQ(model->rowCount(), orderCount);
    ASSERT_GE(inserted.count(), 1);
    int next = firstRows;
    for (const QList<QVariant>& rows : inserted) {
        // Each rowsInserted call passes (parent, first, last). Each batch must start right after
        // the previous batch's last row: the first starts at 1000, and if it ends at 1399 the next
        // must start at 1400.
        EXPECT_EQ(rows.at(1).toInt(), next); // at the end, after the rows before them
        next = rows.at(2).toInt() + 1;
    }
    // A layoutChanged signal would mean the grid sorted its rows again.
    EXPECT_EQ(relaid.count(), 0); // never sorted again
    EXPECT_EQ(reset.count(), 0);
    expectNewestFirst();
    // The same record stays focused in both the dataset and the view.
    EXPECT_EQ(q->recNo(), 5);
    EXPECT_EQ(grid->currentIndex().row(), 5);
    EXPECT_EQ(dateIn(grid->currentIndex().row()), focused);
}

// A command that needs every row reads those that remain first, and then acts on them all.
TEST_F(GridReadingTest, WhatNeedsEveryRowWaitsForThem)
{
    struct Case
    {
        const char* name;
        // A null before or command is skipped by the loop below.
        std::function<void(GridReadingTest&)> before; // before the dataset opens
        std::function<void(GridReadingTest&)> command;
        std::function<void(GridReadingTest&)> check;
    };
    const Case cases[] = {
        {"a sort by another column",
         [](GridReadingTest& t) { t.grid->sortBy("DATE_CREATE", Qt::DescendingOrder); },
         [](GridReadingTest& t) { t.grid->sortBy("PLACNIK_NAZIV", Qt::AscendingOrder); },
         [](GridReadingTest& t) {
             // Every payer name occurs once, so an ascending sort spans P0000 to P2599.
             EXPECT_EQ(t.shown(0, 1), "P0000");
             EXPECT_EQ(t.shown(orderCount - 1, 1), "P2599");
         }},
        {"a grid sorted in an order the rows do not come in",
         [](GridReadingTest& t) { t.grid->sortBy("PLACNIK_NAZIV", Qt::DescendingOrder); }, nullptr,
         [](GridReadingTest& t) { EXPECT_EQ(t.shown(0, 1), "P2599"); }},
        {"later rows that break the grid's order",
         [](GridReadingTest& t) { t.grid->sortBy("NUJNO", Qt::DescendingOrder); },
         [](GridReadingTest& t) {
             // All first rows have NUJNO 0, so the descending sort on NUJNO still held while
             // reading continued.
             EXPECT_TRUE(t.q->reading()); // the first rows, none of them urgent, were in order
             QElapsedTimer time;
             time.start();
             while (t.q->reading() && time.elapsed() < 30000)
                 QCoreApplication::processEvents();
         },
         [](GridReadingTest& t) {
             // The 1600 urgent orders fill view rows 0 to 1599, and the rest follow.
             EXPECT_EQ(t.shown(0, 2), "1");
             EXPECT_EQ(t.shown(1599, 2), "1");
             EXPECT_EQ(t.shown(1600, 2), "0");
         }},
        {"select all", nullptr, [](GridReadingTest& t) { t.grid->selectAll(); },
         [](GridReadingTest& t) {
             // Rows that were not yet read when the dataset opened must be selected too.
             EXPECT_EQ(static_cast<int>(t.grid->selectedDataSetRows().size()), orderCount);
             EXPECT_EQ(t.grid->selectedValues("ID").size(), orderCount);
         }},
        {"Ctrl+End", [](GridReadingTest& t) { t.grid->sortBy("DATE_CREATE", Qt::DescendingOrder); },
         [](GridReadingTest& t) {
             t.grid->setFocus();
             QTest::keyClick(t.grid.get(), Qt::Key_End, Qt::ControlModifier);
         },
         [](GridReadingTest& t) {
             EXPECT_EQ(t.grid->currentIndex().row(), orderCount - 1);
             EXPECT_EQ(t.q->recNo(), orderCount - 1);
             // The last row is order 0, dated at the start time.
             EXPECT_EQ(t.dateIn(orderCount - 1), QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a closed dataset with the grid's sort cleared by an empty column
        // name.
        q->close();
        grid->sortBy(QString(), Qt::AscendingOrder);
        if (c.before)
            c.before(*this);
        q->open();
        if (c.command)
            c.command(*this);
        // Whatever the command did, reading has ended and all rows are in the grid.
        EXPECT_FALSE(q->reading());
        EXPECT_EQ(grid->model()->rowCount(), orderCount);
        c.check(*this);
    }
}

TEST_F(GridReadingTest, RefreshingOrClosingWhileReadingKeepsTheGridInStep)
{
    grid->sortBy("DATE_CREATE", Qt::DescendingOrder);
    q->open();
    QCoreApplication::processEvents();
    // A refresh while reading must leave the grid with as many rows as the query holds, and keep
    // the focus on row 2.
    q->setRecNo(2);
    q->refresh();
    EXPECT_EQ(grid->model()->rowCount(), q->recordCount());
    EXPECT_EQ(grid->currentIndex().row(), 2);
    readTheRest();
    EXPECT_EQ(grid->model()->rowCount(), orderCount);
    expectNewestFirst();

    q->refresh();
    QCoreApplication::processEvents();
    // Closing while reading empties the grid. The loop then checks that no rows still queued
    // arrive after the close.
    q->close();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_FALSE(grid->currentIndex().isValid());
}

TEST_F(GridReadingTest, IncrementalSearchFindsRowsReadLater)
{
    grid->sortBy("DATE_CREATE", Qt::DescendingOrder);
    q->open();
    grid->setFocus();
    // Search looks in the focused column.
    grid->setCurrentIndex(grid->model()->index(0, 1)); // the payer column
    // the oldest order's payer is not among the first rows: typing finds nothing yet
    QTest::keyClicks(grid.get(), "P0000");
    // P0000 is order 0's payer. Rows come newest first, so order 0 is the last one read and is not
    // among the first rows.
    EXPECT_NE(shown(grid->currentIndex().row(), 1), "P0000");
    readTheRest();
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    QTest::keyClicks(grid.get(), "P0000");
    // Order 0 is the oldest, so it is the last view row.
    EXPECT_EQ(grid->currentIndex().row(), orderCount - 1);
    EXPECT_EQ(shown(grid->currentIndex().row(), 1), "P0000");
}

} // namespace
