// A dataset that shows its first rows at once and reads the rest while the program waits for input:
// the rows come whole and in order, and what the program does meanwhile works on them.

#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "platform/db/DatabaseError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// Orders dated one minute apart, the first one the oldest, so that newest first is a known order;
// more than the first batch, so that some are read later.
constexpr int orderCount = 2600;

class ReadingTest : public ::testing::Test
{
protected:
    TestDatabase database;
    std::unique_ptr<db::Query> q;

    static QDateTime dated(int i) { return QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(60LL * i); }

    void SetUp() override
    {
        // written through a prepared statement of their own: the dataset under test reads them
        db::Query insert(dbform->Server);
        insert.setSql(QStringLiteral("INSERT INTO DOBRAZCI (ID, PLACNIK_NAZIV, POLOG, DATE_CREATE) "
                                     "VALUES (NEXT VALUE FOR DOBRAZCI_ID_GEN, :NAZIV, 0, :DATUM)"));
        for (int i = 0; i < orderCount; ++i) {
            insert.paramByName("NAZIV").setValue(QStringLiteral("Plačnik %1").arg(i + 1));
            insert.paramByName("DATUM").setValue(dated(i));
            insert.execute();
        }
        dbform->Server->commitRetaining();
        q = std::make_unique<db::Query>(dbform->Server);
        q->setObjectName(QStringLiteral("Obrazci"));
        q->setSql(QStringLiteral("Select * From DObrazci"));
        q->setKeyFields(QStringLiteral("ID"));
        q->setKeyGenerator(QStringLiteral("DOBRAZCI_ID_GEN"));
        q->setReadOrder(QStringLiteral("DATE_CREATE DESC"));
        q->setReadInSlices(true);
        q->setSliceRows(sliceRows);
    }

    static constexpr int sliceRows = 400;

    int id(int row) const { return q->valueAt(row, q->fieldByName("ID").index()).toInt(); }
    // The number of the order in the row: 1 for the oldest.
    int number(int row) const
    {
        return q->valueAt(row, q->fieldByName("PLACNIK_NAZIV").index()).toString().section(u' ', 1).toInt();
    }

    // Lets the program run until the dataset has read every row.
    void readTheRest()
    {
        QElapsedTimer t;
        t.start();
        while (q->reading() && t.elapsed() < 30000)
            QCoreApplication::processEvents();
        ASSERT_FALSE(q->reading());
    }

    // One turn of the program: at most one slice is read.
    void oneTurn() { QCoreApplication::processEvents(); }

    // Every order once, newest first, apart from those left out; extraFirst rows of other orders
    // come before them.
    void expectEveryOrder(const std::set<int>& without = {}, int extraFirst = 0)
    {
        ASSERT_EQ(q->recordCount(), orderCount - static_cast<int>(without.size()) + extraFirst);
        int want = orderCount;
        for (int row = extraFirst; row < q->recordCount(); ++row, --want) {
            while (without.count(want))
                --want;
            ASSERT_EQ(number(row), want) << "row " << row;
        }
    }
};

TEST_F(ReadingTest, OpenGivesTheFirstRowsAndTheRestArriveInOrderWhileIdle)
{
    QSignalSpy fetched(q.get(), &db::DataSet::rowsFetched);
    q->open();
    EXPECT_EQ(q->recordCount(), 1000);
    EXPECT_TRUE(q->reading());
    EXPECT_EQ(q->recNo(), 0);
    EXPECT_EQ(number(0), orderCount); // the newest
    EXPECT_EQ(fetched.count(), 0);

    readTheRest();
    expectEveryOrder();
    // the rows read are announced once each, right after those announced before
    int next = 1000;
    for (const QList<QVariant>& slice : fetched) {
        EXPECT_EQ(slice.at(0).toInt(), next);
        next = slice.at(1).toInt() + 1;
    }
    EXPECT_EQ(next, orderCount);
    EXPECT_GE(fetched.count(), 1);
    EXPECT_EQ(q->recNo(), 0);
    EXPECT_TRUE(q->inOrder(q->fieldByName("DATE_CREATE").index(), Qt::DescendingOrder, 0, orderCount - 1));
    EXPECT_FALSE(q->inOrder(q->fieldByName("DATE_CREATE").index(), Qt::AscendingOrder, 0, orderCount - 1));

    // without slices the dataset reads every row when it opens, as before
    q->close();
    q->setReadInSlices(false);
    q->open();
    EXPECT_FALSE(q->reading());
    expectEveryOrder();
}

// The rows are read while the program is busy with something else: the next turn finds them all.
TEST_F(ReadingTest, TheRestAreReadWhileTheProgramIsBusy)
{
    q->setSliceRows(0);
    QSignalSpy fetched(q.get(), &db::DataSet::rowsFetched);
    q->open();
    ASSERT_EQ(q->recordCount(), 1000);
    QThread::msleep(1500); // busy, without a turn
    QElapsedTimer t;
    t.start();
    while (fetched.isEmpty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // every row in the first slice after the wait
    ASSERT_EQ(fetched.count(), 1);
    EXPECT_EQ(fetched.at(0).at(0).toInt(), 1000);
    EXPECT_EQ(fetched.at(0).at(1).toInt(), orderCount - 1);
    EXPECT_FALSE(q->reading());
    expectEveryOrder();

    // a statement of the program meanwhile runs between two fetches of the reader
    q->close();
    q->open();
    db::Query count(dbform->Server);
    count.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM DOBRAZCI"));
    count.open();
    EXPECT_EQ(count.fieldByName("N").asInteger(), orderCount);
    readTheRest();
    expectEveryOrder();
}

// Commands that need rows not read yet read them first, at once.
TEST_F(ReadingTest, CommandsThatNeedLaterRowsReadThemFirst)
{
    struct Case
    {
        const char* name;
        std::function<void(db::Query&)> command;
        int recNo;     // where the cursor is after the command
        bool readsAll; // every row is read after it
    };
    const Case cases[] = {
        {"locate", [](db::Query& d) { EXPECT_TRUE(d.locate("PLACNIK_NAZIV", "Plačnik 3")); }, orderCount - 3,
         true},
        {"locate a missing row", [](db::Query& d) { EXPECT_FALSE(d.locate("ID", -7)); }, 0, true},
        {"last", [](db::Query& d) { d.last(); }, orderCount - 1, true},
        {"fetchAll", [](db::Query& d) { d.fetchAll(); }, 0, true},
        {"a row not read yet", [](db::Query& d) { d.setRecNo(1500); }, 1500, false},
        {"past the first rows",
         [](db::Query& d) {
             d.setRecNo(999);
             d.next();
             EXPECT_FALSE(d.eof());
         },
         1000, false},
        {"execute", [](db::Query& d) { d.execute(); }, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q->close();
        q->open();
        ASSERT_TRUE(q->reading());
        c.command(*q);
        if (c.recNo >= 0) {
            EXPECT_EQ(q->recNo(), c.recNo);
        }
        if (c.readsAll) {
            EXPECT_FALSE(q->reading());
            EXPECT_EQ(q->recordCount(), orderCount);
        }
        readTheRest();
        expectEveryOrder();
    }
}

TEST_F(ReadingTest, RefreshKeepsTheCurrentOrderAlsoOneReadLater)
{
    for (const int row : {5, 2000}) {
        SCOPED_TRACE(row);
        q->close();
        q->open();
        q->setRecNo(row);
        const int current = id(row);
        QSignalSpy reset(q.get(), &db::DataSet::dataReset);
        q->refresh();
        EXPECT_EQ(reset.count(), 1);
        EXPECT_EQ(id(q->recNo()), current);
        EXPECT_EQ(q->recNo(), row);
        if (row < 1000) {
            EXPECT_TRUE(q->reading()); // the rest are read as after opening
        }
        readTheRest();
        expectEveryOrder();
        EXPECT_EQ(q->recNo(), row);
    }
}

TEST_F(ReadingTest, ClosingOrDestroyingWhileReadingStopsIt)
{
    q->open();
    oneTurn();
    ASSERT_TRUE(q->reading());
    QSignalSpy fetched(q.get(), &db::DataSet::rowsFetched);
    q->close();
    EXPECT_FALSE(q->reading());
    EXPECT_EQ(q->recordCount(), 0);
    for (int i = 0; i < 20; ++i)
        oneTurn();
    EXPECT_EQ(fetched.count(), 0);

    // open again: from the first rows
    q->open();
    EXPECT_EQ(q->recordCount(), 1000);
    readTheRest();
    expectEveryOrder();

    // the statement that reads goes with the dataset
    q->close();
    q->open();
    q.reset();
    for (int i = 0; i < 20; ++i)
        oneTurn();
    // the connection still works for others
    dbform->Obrazci->open();
    EXPECT_EQ(dbform->Obrazci->recordCount(), orderCount);
}

// Posting, deleting and cancelling meanwhile change only their own rows; later rows still come
// once each, and the cursor stays on its record.
TEST_F(ReadingTest, EditsWhileReadingKeepTheRowsAndTheCursor)
{
    q->open();
    oneTurn();

    // an edit of a row read
    q->setRecNo(3);
    q->edit();
    q->fieldByName("NAMEN").setValue("Spremenjen");
    oneTurn();
    q->post();
    EXPECT_EQ(q->recNo(), 3);

    // a deletion
    q->setRecNo(1);
    const int deleted = number(1);
    q->remove();
    EXPECT_EQ(number(1), orderCount - 2);

    // an insert cancelled while rows arrive
    q->append();
    const int inserting = q->recNo();
    oneTurn();
    EXPECT_EQ(q->recNo(), inserting);
    EXPECT_EQ(q->state(), db::DataSet::State::Insert);
    q->cancel();
    EXPECT_EQ(q->state(), db::DataSet::State::Browse);

    // a posted insert, committed; the cursor does not give it a second time
    q->setRecNo(0);
    q->insert();
    q->fieldByName("PLACNIK_NAZIV").setValue("Nov");
    q->fieldByName("POLOG").setValue(0);
    q->fieldByName("DATE_CREATE").setValue(dated(orderCount + 5));
    q->post();
    const int added = q->fieldByName("ID").asInteger();
    dbform->Server->commitRetaining();
    oneTurn();
    EXPECT_EQ(q->fieldByName("ID").asInteger(), added);

    readTheRest();
    ASSERT_EQ(id(0), added);
    expectEveryOrder({deleted}, 1);
    q->setRecNo(3);
    EXPECT_EQ(q->fieldByName("NAMEN").asString(), "Spremenjen");
    EXPECT_EQ(number(3), orderCount - 3);
}

// The rows stand in the order the statement reads them in, which the dataset knows without comparing
// them; an edit or an insert that breaks that order is seen, and other orders are compared.
TEST_F(ReadingTest, TheReadOrderHoldsUntilAnEditOrInsertBreaksIt)
{
    q->open();
    readTheRest();
    const int date = q->fieldByName("DATE_CREATE").index();
    const int last = q->recordCount() - 1;
    EXPECT_TRUE(q->inOrder(date, Qt::DescendingOrder, 0, last));
    EXPECT_FALSE(q->inOrder(date, Qt::AscendingOrder, 0, last));
    EXPECT_TRUE(q->inOrder(q->fieldByName("ID").index(), Qt::DescendingOrder, 0, last));
    EXPECT_FALSE(q->inOrder(q->fieldByName("PLACNIK_NAZIV").index(), Qt::DescendingOrder, 0, last));

    struct Case
    {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"an edit being made",
         [&] {
             q->setRecNo(5);
             q->edit();
             q->fieldByName("DATE_CREATE").setValue(dated(orderCount + 10));
         }},
        {"an edit posted", [&] { q->post(); }},
        {"an insert",
         [&] {
             q->refresh();
             ASSERT_TRUE(q->inOrder(date, Qt::DescendingOrder, 0, last));
             q->setRecNo(last);
             q->insert();
             q->fieldByName("DATE_CREATE").setValue(dated(orderCount + 10));
         }},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_FALSE(q->inOrder(date, Qt::DescendingOrder, 0, q->recordCount() - 1)) << c.what;
    }
    q->cancel();
}

// A row the engine cannot give ends the reading: the rows before it are kept, in order, and the
// error reaches whoever asked for the rows, whether they are read at once or later.
TEST_F(ReadingTest, ARowThatCannotBeReadEndsTheReadingWithItsError)
{
    db::Query first(dbform->Server);
    first.setSql(QStringLiteral("SELECT MIN(ID) FROM DOBRAZCI"));
    first.open();
    const int failingRow = 2000; // beyond the first rows, read by the reader
    const qint64 failingId = first.fields().at(0)->value().toLongLong() + failingRow;
    first.close();

    for (bool inSlices : {false, true}) {
        SCOPED_TRACE(inSlices ? "in slices" : "at once");
        db::Query r(dbform->Server);
        r.setSql(QStringLiteral("SELECT ID, 1 / (ID - %1) AS X FROM DOBRAZCI ORDER BY ID").arg(failingId));
        r.setReadInSlices(inSlices);
        if (!inSlices) {
            EXPECT_THROW(r.open(), db::DatabaseError);
            EXPECT_FALSE(r.active());
        } else {
            r.open();
            EXPECT_EQ(r.recordCount(), 1000);
            EXPECT_THROW(r.fetchAll(), db::DatabaseError);
            EXPECT_FALSE(r.reading());
            ASSERT_EQ(r.recordCount(), failingRow);
            for (int row = 0; row < failingRow; ++row)
                ASSERT_EQ(r.valueAt(row, 0).toLongLong(), failingId - failingRow + row) << "row " << row;
        }
    }
    // the connection goes on
    q->open();
    readTheRest();
    expectEveryOrder();
}

// The transaction ends its changes and keeps going; a connection that goes away ends the reading
// without harm.
TEST_F(ReadingTest, CommitRollbackAndDisconnectWhileReading)
{
    q->open();
    dbform->Server->commitRetaining();
    readTheRest();
    expectEveryOrder();

    q->close();
    q->open();
    dbform->Server->rollbackRetaining();
    readTheRest();
    expectEveryOrder();

    q->close();
    q->open();
    dbform->Server->disconnect();
    readTheRest();
    EXPECT_EQ(q->recordCount(), 1000);
    EXPECT_EQ(number(0), orderCount);
    q->close();
    dbform->Server->connect();
    q->open();
    readTheRest();
    expectEveryOrder();
}

} // namespace
