// The table datasets of the data module against a fresh copy of the database.

#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "platform/db/DatabaseError.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <thread>

namespace {

class DataSetTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so every test gets its own fresh copy of the
    // database.
    TestDatabase database;

    // Rows of a table as the database has them now, through a statement of its own.
    int countInDatabase(const QString& where, const QString& table = QStringLiteral("DOBRAZCI"))
    {
        // table and where are pasted into the statement as text, so callers pass SQL; the count
        // sees rows posted in the current transaction, as the deletion test relies on.
        dbform->SQL->setSql(QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE %2").arg(table, where));
        dbform->SQL->open();
        const int n = dbform->SQL->fieldByName("N").asInteger();
        dbform->SQL->close();
        return n;
    }

    int appendOrder(const QString& payer)
    {
        db::Query* o = dbform->Obrazci;
        o->append();
        o->fieldByName("PLACNIK_NAZIV").setValue(payer);
        o->fieldByName("POLOG").setValue(0);
        o->post();
        // The key is read after post, from the row as stored.
        return o->fieldByName("ID").asInteger();
    }
};

TEST_F(DataSetTest, NameniStatementsAreBuiltFromTheColumns)
{
    db::Query* q = dbform->Nameni;
    q->open();
    // The statements are built from the opened columns; the update also writes ID and matches the
    // old key, which lets a row's key change.
    EXPECT_EQ(q->insertSql(), "INSERT INTO SNAMENI (ID, TEKST) VALUES (:ID, :TEKST)");
    EXPECT_EQ(q->updateSql(), "UPDATE SNAMENI SET ID = :ID, TEKST = :TEKST WHERE ID = :Old_ID");
    EXPECT_EQ(q->deleteSql(), "DELETE FROM SNAMENI WHERE ID = :Old_ID");
    EXPECT_EQ(q->refreshSql(), "SELECT ID, TEKST FROM SNAMENI WHERE ID = :ID");
    EXPECT_EQ(q->lockSql(), "SELECT NULL FROM SNAMENI WHERE ID = :Old_ID FOR UPDATE WITH LOCK");
    // The text is compared exactly, including its double space.
    EXPECT_EQ(q->recordCountSql(), "SELECT COUNT(*) FROM (SELECT 1 AS C  FROM SNAMENI) q");
}

TEST_F(DataSetTest, EveryTableDatasetOpensWithItsColumnsInSchemaOrder)
{
    struct Case
    {
        db::Query* dataset;
        QString table;
        QStringList firstColumns;
    };
    // Poste's statement has a Drzava parameter, set before the loop opens it.
    dbform->Poste->paramByName("Drzava").setValue("SI");
    const Case cases[] = {
        {dbform->Obrazci, "DOBRAZCI", {"ID", "IDDOPIS", "POLOG", "DVIG", "NUJNO", "IZJAVA", "ZNESEK"}},
        {dbform->Partnerji, "SPARTNERJI", {"ID", "NAZIV", "NASLOV", "POSTNA", "KRAJ", "DRZAVA", "RACUN"}},
        {dbform->Poste, "SPOSTE", {"ID", "POSTNA", "KRAJ", "DRZAVA"}},
        {dbform->Drzave, "SDRZAVE", {"ID", "NAZIV", "KODA2", "KODA3", "KODAST"}},
        {dbform->Nameni, "SNAMENI", {"ID", "TEKST"}},
        {dbform->Dopisi, "SDOPISI", {"ID", "NAZIV", "OBRAZEC_NA_VRHU", "ODMIK_ZGORAJ"}},
        {dbform->KodeNameni, "SKODE_NAMENA", {"ID", "KODA", "NAZIV", "OPIS"}},
    };
    for (const Case& c : cases) {
        c.dataset->open();
        EXPECT_EQ(c.dataset->updatingTable(), c.table);
        for (int i = 0; i < c.firstColumns.size(); ++i)
            EXPECT_EQ(c.dataset->field(i).fieldName(), c.firstColumns[i]) << c.table.toStdString();
        c.dataset->close();
    }
    dbform->Obrazci->open();
    // DOBRAZCI has 30 columns with QRCODE_IMG last and a blob, and PREJEMNIK_NAZIV holds 33
    // characters, which the truncation test exceeds by one.
    EXPECT_EQ(dbform->Obrazci->fieldCount(), 30);
    EXPECT_EQ(dbform->Obrazci->fields().back()->fieldName(), "QRCODE_IMG");
    EXPECT_TRUE(dbform->Obrazci->fieldByName("QRCODE_IMG").isBlob());
    EXPECT_EQ(dbform->Obrazci->fieldByName("PREJEMNIK_NAZIV").size(), 33);
}

TEST_F(DataSetTest, ShippedRegistersAreThere)
{
    dbform->Poste->paramByName("Drzava").setValue("SI");
    dbform->Poste->open();
    EXPECT_GT(dbform->Poste->recordCount(), 400);
    dbform->Poste->close();

    // with the parameter unset the post offices yield nothing
    dbform->Poste->paramByName("Drzava").clear();
    // In SQL, LIKE with a NULL parameter is unknown for every row, so no row matches.
    dbform->Poste->open();
    EXPECT_TRUE(dbform->Poste->isEmpty());

    dbform->getIBANFormat->paramByName("Oznaka").setValue("SI");
    dbform->getIBANFormat->open();
    EXPECT_EQ(dbform->getIBANFormat->fieldByName("REGEX").asString(), "^SI\\d{2}\\d{5}\\d{8}\\d{2}$");

    dbform->Drzave->open();
    ASSERT_TRUE(dbform->Drzave->locate("KODA2", "SI"));
    EXPECT_EQ(dbform->Drzave->fieldByName("NAZIV").asString(), "Slovenija");
}

TEST_F(DataSetTest, AppendTakesTheKeyAtOnceAndACancelledKeyIsNotReused)
{
    db::Query* o = dbform->Obrazci;
    o->open();
    o->append();
    EXPECT_EQ(o->state(), db::DataSet::State::Insert);
    // The key comes from the generator at append, before any post.
    const int first = o->fieldByName("ID").asInteger();
    EXPECT_GT(first, 0);
    // A fresh database has no orders, so after cancel the dataset is empty again.
    o->cancel();
    EXPECT_TRUE(o->isEmpty());
    o->append();
    // A cancelled key is not given back: the next append gets first + 1.
    EXPECT_EQ(o->fieldByName("ID").asInteger(), first + 1);
    o->cancel();
}

// A key nobody asked for before posting comes with the insert: each row still gets its own key from
// the generator, the dataset holds the key the database stored, and a key set by hand is kept.
TEST_F(DataSetTest, AKeyNotReadBeforePostComesWithTheInsert)
{
    db::Query* o = dbform->Obrazci;
    o->open();
    std::vector<int> ids;
    // Here the key is never read before post, so it is taken with the insert, and keys still come
    // one after another.
    for (const char* payer : {"Ana Novak", "Luka Kos", "Nuša Turk"}) {
        o->append();
        o->fieldByName("PLACNIK_NAZIV").setValue(QString::fromUtf8(payer));
        o->post();
        ids.push_back(o->fieldByName("ID").asInteger());
    }
    EXPECT_GT(ids[0], 0);
    EXPECT_EQ(ids[1], ids[0] + 1);
    EXPECT_EQ(ids[2], ids[1] + 1);
    o->append();
    // A key set by hand is stored as given and does not move the generator, so the next key read
    // is ids[2] + 1.
    o->fieldByName("ID").setValue(900000);
    o->fieldByName("PLACNIK_NAZIV").setValue(QStringLiteral("Žiga Hribar"));
    o->post();
    EXPECT_EQ(o->fieldByName("ID").asInteger(), 900000);
    o->append(); // read first: the next key, which the insert then keeps
    const int read = o->fieldByName("ID").asInteger();
    EXPECT_EQ(read, ids[2] + 1);
    o->post();
    // A key read before post is the one stored.
    EXPECT_EQ(o->fieldByName("ID").asInteger(), read);
    dbform->Server->commitRetaining();

    o->close();
    o->open();
    for (auto [id, payer] : std::vector<std::pair<int, QString>>{
             {ids[1], "Luka Kos"}, {900000, "Žiga Hribar"}, {read, QString()}}) {
        ASSERT_TRUE(o->locate("ID", id)) << id;
        // The row whose key was read has no payer, and asString gives the empty text for it.
        EXPECT_EQ(o->fieldByName("PLACNIK_NAZIV").asString(), payer) << id;
    }
}

TEST_F(DataSetTest, PostedRowsRoundTripTheirValues)
{
    db::Query* o = dbform->Obrazci;
    o->open();
    // The time has 250 ms, which DATE_CREATE must keep.
    const QDateTime created(QDate(2026, 12, 12), QTime(13, 45, 10, 250));
    o->append();
    const int id = o->fieldByName("ID").asInteger();
    o->fieldByName("PLACNIK_NAZIV").setValue(QStringLiteral("Čebelarstvo Šušteršič Žan"));
    o->fieldByName("ZNESEK").setValue(1234.56);
    o->fieldByName("DATUM_PLACILA").setValue(QDate(2027, 1, 31));
    o->fieldByName("DATE_CREATE").setValue(created);
    o->fieldByName("NUJNO").setValue(1);
    o->fieldByName("QRCODE_STR").setValue(QStringLiteral("UPNQR\nč\n"));
    o->post();
    dbform->Server->commitRetaining();

    o->close();
    o->open();
    ASSERT_TRUE(o->locate("ID", id));
    EXPECT_EQ(o->fieldByName("PLACNIK_NAZIV").asString(), QStringLiteral("Čebelarstvo Šušteršič Žan"));
    EXPECT_DOUBLE_EQ(o->fieldByName("ZNESEK").asFloat(), 1234.56);
    EXPECT_EQ(o->fieldByName("DATUM_PLACILA").value().toDate(), QDate(2027, 1, 31));
    EXPECT_EQ(o->fieldByName("DATE_CREATE").asDateTime(), created);
    EXPECT_EQ(o->fieldByName("NUJNO").asInteger(), 1);
    EXPECT_EQ(o->fieldByName("QRCODE_STR").asString(), QStringLiteral("UPNQR\nč\n"));
    EXPECT_TRUE(o->fieldByName("ZNESEK").isNull() == false);
    // Columns never set stay null.
    EXPECT_TRUE(o->fieldByName("IZJAVA").isNull());
    EXPECT_TRUE(o->fieldByName("QRCODE_IMG").isNull());
}

TEST_F(DataSetTest, BlobsAreReadOnDemandAndSurviveEditsOfOtherColumns)
{
    db::Query* o = dbform->Obrazci;
    o->open();
    QByteArray picture(200000, '\0');
    // Each byte is i × 7 cut to 8 bits, so the 200,000 bytes vary and a reread in the wrong order
    // would not match.
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 7);
    o->append();
    const int id = o->fieldByName("ID").asInteger();
    o->fieldByName("QRCODE_IMG").setValue(picture);
    o->post();
    // After post the blob is read back from the stored row.
    EXPECT_EQ(o->fieldByName("QRCODE_IMG").asBytes(), picture);

    o->edit();
    o->fieldByName("NAMEN").setValue("Najemnina");
    EXPECT_EQ(o->fieldByName("QRCODE_IMG").asBytes(), picture); // the unchanged blob, read while editing
    o->post();
    dbform->Server->commitRetaining();

    o->close();
    o->open();
    ASSERT_TRUE(o->locate("ID", id));
    EXPECT_EQ(o->fieldByName("QRCODE_IMG").asBytes(), picture);

    // a copy of the blob into a new row stands on its own
    o->append();
    const int copy = o->fieldByName("ID").asInteger();
    dbform->ObrazciDuplikat->paramByName("id").setValue(id);
    dbform->ObrazciDuplikat->open();
    // The duplicate query reads the first row by id, and its blob value goes into the new row.
    o->fieldByName("QRCODE_IMG").setValue(dbform->ObrazciDuplikat->fieldByName("QRCODE_IMG").value());
    o->post();
    ASSERT_TRUE(o->locate("ID", id));
    // Removing the source row must leave the copy's bytes, so the copy holds its own blob.
    o->remove();
    ASSERT_TRUE(o->locate("ID", copy));
    EXPECT_EQ(o->fieldByName("QRCODE_IMG").asBytes(), picture);

    // clearing a blob stores null
    o->edit();
    o->fieldByName("QRCODE_IMG").clear();
    o->post();
    // refreshRecord rereads the row from the database, so the null checked is what was stored, not
    // only the buffer.
    o->refreshRecord();
    EXPECT_TRUE(o->fieldByName("QRCODE_IMG").isNull());
}

TEST_F(DataSetTest, UpdateWritesTheKeyAndFindsTheRowByItsOldKey)
{
    db::Query* o = dbform->Obrazci;
    o->open();
    const int id = appendOrder("Prvi");
    o->edit();
    // Changing the key: the update finds the row by its old ID and writes the new one.
    o->fieldByName("ID").setValue(id + 1000);
    o->post();
    EXPECT_EQ(countInDatabase(QStringLiteral("ID = %1").arg(id)), 0);
    EXPECT_EQ(countInDatabase(QStringLiteral("ID = %1 AND PLACNIK_NAZIV = 'Prvi'").arg(id + 1000)), 1);
}

TEST_F(DataSetTest, CommitAndRollbackCoverEveryDataset)
{
    db::Query* o = dbform->Obrazci;
    db::Query* n = dbform->Nameni;
    o->open();
    n->open();
    appendOrder("Zavrženi");
    n->append();
    n->fieldByName("TEKST").setValue("Zavrženi namen");
    n->post();
    // One transaction covers both datasets, so one rollback undoes both posts.
    dbform->Server->rollbackRetaining();
    EXPECT_EQ(countInDatabase("1 = 1"), 0);
    EXPECT_EQ(countInDatabase("1 = 1", "SNAMENI"), 0);
    EXPECT_TRUE(n->active()); // the datasets stay open

    appendOrder("Shranjeni");
    n->append();
    n->fieldByName("TEKST").setValue("Shranjeni namen");
    n->post();
    // What was committed stays after a later rollback.
    dbform->Server->commitRetaining();
    dbform->Server->rollbackRetaining();
    EXPECT_EQ(countInDatabase("1 = 1"), 1);
    EXPECT_EQ(countInDatabase("1 = 1", "SNAMENI"), 1);
}

TEST_F(DataSetTest, ADeletionWithoutCommitIsUndoneByRollbackAndByTheEnd)
{
    db::Query* o = dbform->Obrazci;
    o->open();
    appendOrder("Ostane");
    dbform->Server->commitRetaining();

    o->remove();
    EXPECT_TRUE(o->isEmpty());
    EXPECT_EQ(countInDatabase("1 = 1"), 0); // gone within the transaction
    dbform->Server->rollbackRetaining();
    // After the rollback the row is back in the database, and refresh brings it back into the
    // dataset.
    o->refresh();
    EXPECT_EQ(o->recordCount(), 1);

    // deleted, and the program ends without a commit
    o->remove();
    // Disconnecting without a commit undoes the uncommitted delete.
    dbform->Server->disconnect();
    dbform->Server->connect();
    o->close();
    o->open();
    EXPECT_EQ(o->recordCount(), 1);
}

// The same whether the insert runs here or is handed to a runner that runs it on another thread: the
// engine's refusal reaches the caller, the row stays to be corrected, and the row posted keeps the key
// it was stored with, also when a window read the record meanwhile.
TEST_F(DataSetTest, ATextTooLongIsRefusedByTheDatabaseAndTheRowStaysInInsert)
{
    int handed = 0;
    db::Query* o = dbform->Obrazci;
    // meanwhile a window reads the record, and so takes a key for it
    const db::Query::WriteRunner onAnotherThread = [&handed, o](const std::function<void()>& run) {
        // Counts the posts handed to this runner.
        ++handed;
        std::exception_ptr error;
        // The post's own work runs on a worker; any exception is caught and carried over, because
        // an exception leaving a std::thread's function ends the program.
        std::thread worker([&] {
            try {
                run();
            } catch (...) {
                error = std::current_exception();
            }
        });
        // Meanwhile the calling thread reads the key, as a window would while the insert runs.
        o->fieldByName("ID").asInteger();
        worker.join();
        // The worker's error is raised again on the calling thread, so post throws just as it does
        // without a runner.
        if (error)
            std::rethrow_exception(error);
    };
    o->open();
    std::vector<int> ids;
    // An empty runner means the post runs on this thread.
    for (const db::Query::WriteRunner& runner : {db::Query::WriteRunner(), onAnotherThread}) {
        SCOPED_TRACE(runner ? "on another thread" : "here");
        o->setWriteRunner(runner);
        o->append();
        // 34 characters, one more than the column's 33.
        o->fieldByName("PLACNIK_NAZIV").setValue(QString(34, QChar(u'ž')));
        try {
            o->post();
            FAIL() << "the post went through";
        } catch (const db::DatabaseError& e) {
            // The engine's refusal speaks of truncation.
            EXPECT_NE(std::string(e.what()).find("truncation"), std::string::npos) << e.what();
        }
        // The failed post leaves the row in Insert with its values, ready to be corrected.
        EXPECT_EQ(o->state(), db::DataSet::State::Insert);
        o->fieldByName("PLACNIK_NAZIV").setValue(QString(33, QChar(u'ž')));
        o->fieldByName("QRCODE_IMG").setValue(QByteArray("\x89PNG", 4)); // the row is read back by its key
        o->post();
        EXPECT_EQ(o->state(), db::DataSet::State::Browse);
        ids.push_back(o->fieldByName("ID").asInteger());
    }
    o->setWriteRunner({});
    // Only the second pass uses the runner, once for the failing post and once for the successful
    // one: 2.
    EXPECT_EQ(handed, 2);
    o->close();
    o->open();
    for (int id : ids) {
        ASSERT_TRUE(o->locate("ID", id)) << id;
        // Both rows are found again by the keys the dataset held after post.
        EXPECT_EQ(o->fieldByName("PLACNIK_NAZIV").asString(), QString(33, QChar(u'ž')));
    }
}

TEST_F(DataSetTest, MisuseRaisesClearErrors)
{
    db::Query* o = dbform->Obrazci;
    // Each misuse raises DatabaseError and is not silently ignored.
    EXPECT_THROW(o->append(), db::DatabaseError); // closed
    o->open();
    EXPECT_THROW(o->fieldByName("NI_TAKEGA").asString(), db::DatabaseError);
    EXPECT_THROW(o->fieldByName("NAMEN").setValue("x"), db::DatabaseError); // not editing
    // edit on an empty dataset.
    EXPECT_THROW(o->edit(), db::DatabaseError);                             // empty
    EXPECT_THROW(o->remove(), db::DatabaseError);
    o->append();
    // Text that is not a number cannot go into a numeric column.
    EXPECT_THROW(o->fieldByName("ZNESEK").setValue("ni število"), db::DatabaseError);
    o->cancel();
}

TEST_F(DataSetTest, NavigationRefreshAndSignals)
{
    db::Query* o = dbform->Obrazci;
    o->open();
    const int a = appendOrder("A");
    const int b = appendOrder("B");
    const int c = appendOrder("C");
    dbform->Server->commitRetaining();

    o->first();
    EXPECT_EQ(o->fieldByName("ID").asInteger(), a);
    EXPECT_TRUE(o->bof());
    o->next();
    o->next();
    EXPECT_EQ(o->fieldByName("ID").asInteger(), c);
    EXPECT_FALSE(o->eof());
    // Moving past the last row sets eof and keeps the cursor on that row.
    o->next();
    EXPECT_TRUE(o->eof());
    EXPECT_EQ(o->fieldByName("ID").asInteger(), c);

    // moving while editing posts the change
    o->setRecNo(1);
    // Record numbers count from 0, so record 1 is b.
    o->edit();
    o->fieldByName("NAMEN").setValue("Premik");
    // The move posts the edit before it leaves the row.
    o->first();
    EXPECT_EQ(o->state(), db::DataSet::State::Browse);
    EXPECT_EQ(countInDatabase(QStringLiteral("ID = %1 AND NAMEN = 'Premik'").arg(b)), 1);

    // a refresh keeps the cursor on the same order and sees rows added elsewhere
    o->setRecNo(1);
    // The row is inserted through another statement, not through the dataset.
    dbform->SQL->setSql(QStringLiteral("INSERT INTO DOBRAZCI (ID, PLACNIK_NAZIV) VALUES (-5, 'Od drugod')"));
    dbform->SQL->execute();
    EXPECT_EQ(dbform->SQL->rowsAffected(), 1);
    QSignalSpy reset(o, &db::DataSet::dataReset);
    // refresh rereads the rows: one dataReset, four rows, and the cursor still on b.
    o->refresh();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(o->recordCount(), 4);
    EXPECT_EQ(o->fieldByName("ID").asInteger(), b);
    // countRecords agrees with recordCount: 4.
    EXPECT_EQ(o->countRecords(), 4);

    QSignalSpy removed(o, &db::DataSet::rowRemoved);
    o->remove();
    ASSERT_EQ(removed.count(), 1);
    // rowRemoved's first argument is the removed row's index, here 1.
    EXPECT_EQ(removed.first().first().toInt(), 1);
}

TEST_F(DataSetTest, SettingsStatementsTakeUntypedParameters)
{
    dbform->AddSetting->paramByName("Naziv").setValue("AB12");
    dbform->AddSetting->paramByName("Niz").setValue("CD34");
    dbform->AddSetting->execute(); // ID stays unset: a null key
    dbform->EditSetting->paramByName("Naziv").setValue("AB12");
    dbform->EditSetting->paramByName("Niz").setValue("EF56");
    dbform->EditSetting->execute();
    // The update found the row the insert made.
    EXPECT_EQ(dbform->EditSetting->rowsAffected(), 1);
    dbform->ViewSetting->paramByName("Naziv").setValue("AB12");
    dbform->ViewSetting->open();
    // The unquoted Niz of the statement comes back as the column NIZ.
    EXPECT_EQ(dbform->ViewSetting->fieldByName("NIZ").asString(), "EF56");
    dbform->ViewSetting->close();
}

TEST_F(DataSetTest, LockAndRefreshOneRow)
{
    db::Query* o = dbform->Obrazci;
    o->open();
    const int id = appendOrder("Zaklenjen");
    // lockRecord runs lockSql on the current row.
    o->lockRecord();
    dbform->SQL->setSql(QStringLiteral("UPDATE DOBRAZCI SET NAMEN = 'Drugače' WHERE ID = %1").arg(id));
    dbform->SQL->execute();
    // The dataset keeps the values it read until refreshRecord; NAMEN is null there, and asString
    // gives "".
    EXPECT_EQ(o->fieldByName("NAMEN").asString(), "");
    o->refreshRecord();
    EXPECT_EQ(o->fieldByName("NAMEN").asString(), "Drugače");
}

// Whole numbers are packed in as few bytes as hold them, and a row past 64 KB keeps its values.
TEST(PackedRow, KeepsWholeNumbersAtEveryWidthAndLongRows)
{
    db::RowLayout layout;
    // kinds, scales and types are parallel lists, one entry per column.
    layout.kinds = {db::ColumnKind::Int64, db::ColumnKind::Text, db::ColumnKind::Scaled};
    layout.scales = {0, 0, 2};
    layout.types = {QMetaType::LongLong, QMetaType::QString, QMetaType::Double};
    // The numbers sit in pairs on both sides of the limits of 1-, 2-, 4- and 8-byte signed
    // integers, such as 127 and 128 or -128 and -129.
    const qint64 numbers[] = {0,     -1,     127,        128,          -128,          -129,      32767,
                              32768, -32769, 2147483647, 2147483648LL, -2147483649LL, INT64_MAX, INT64_MIN};
    const QString longText(40000, QChar(0x17E)); // ž: 80,000 bytes of UTF-8
    // Every number is packed with both a short text and one of 80,000 bytes, so a row past 64 KB
    // must keep the values around its text.
    for (const QString& text : {QStringLiteral("Čopova"), longText})
        for (qint64 n : numbers) {
            const db::PackedRow row =
                db::PackedRow::pack(layout, {QVariant(n), QVariant(text), QVariant(-12.34)});
            EXPECT_EQ(row.value(layout, 0).toLongLong(), n);
            EXPECT_EQ(row.value(layout, 1).toString(), text);
            EXPECT_DOUBLE_EQ(row.value(layout, 2).toDouble(), -12.34);
            EXPECT_FALSE(row.isNull(2));
        }
    // Nulls are flagged per column, and a clone keeps both the flags and the long text.
    const db::PackedRow nulls = db::PackedRow::pack(layout, {QVariant(), QVariant(longText), QVariant()});
    EXPECT_TRUE(nulls.isNull(0));
    EXPECT_FALSE(nulls.isNull(1));
    EXPECT_TRUE(nulls.isNull(2));
    EXPECT_TRUE(nulls.clone().value(layout, 2).isNull());
    EXPECT_EQ(nulls.clone().value(layout, 1).toString(), longText);
}

TEST(MemTable, HoldsRowsInMemoryOnly)
{
    db::MemTable t;
    t.addFieldDef("A", db::FieldType::String, 20);
    t.addFieldDef("B", db::FieldType::Integer);
    t.addFieldDef("C", db::FieldType::Float);
    t.open();
    EXPECT_TRUE(t.isEmpty());
    for (int i = 0; i < 3; ++i) {
        t.append();
        t.fieldByName("A").setValue(QStringLiteral("vrstica %1 č").arg(i));
        t.fieldByName("B").setValue(i);
        t.fieldByName("C").setValue(i + 0.5);
        t.post();
    }
    EXPECT_EQ(t.recordCount(), 3);
    // Record 1 is the second row, whose B becomes 42.
    t.setRecNo(1);
    t.edit();
    t.fieldByName("B").setValue(42);
    t.post();
    t.first();
    // Removing the first row leaves the cursor on the edited row, and record 1 is now the third
    // row appended, whose C is 2 + 0.5.
    t.remove();
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.fieldByName("B").asInteger(), 42);
    EXPECT_EQ(t.fieldByName("A").asString(), QStringLiteral("vrstica 1 č"));
    EXPECT_DOUBLE_EQ(t.valueAt(1, 2).toDouble(), 2.5);
    t.refresh(); // nothing to read again: the rows stay
    EXPECT_EQ(t.recordCount(), 2);
    t.edit();
    t.fieldByName("B").setValue(QString()); // an empty text clears a number
    t.post();
    EXPECT_TRUE(t.fieldByName("B").isNull());
    // emptyTable drops the rows, but the table stays open.
    t.emptyTable();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.active());
}

// With controls disabled, rows appended one after another move no grid or editor over the dataset:
// the rows are told of, the cursor only once when the last (nested) enable comes, and not at all if
// it did not move.
TEST(MemTable, DisabledControlsHearOfTheCursorOnceAtTheEnd)
{
    db::MemTable t;
    t.addFieldDef("A", db::FieldType::Integer);
    t.open();
    QSignalSpy moves(&t, &db::DataSet::currentChanged);
    QSignalSpy inserts(&t, &db::DataSet::rowInserted);
    // Disabling twice means two enables are needed.
    t.disableControls();
    t.disableControls();
    for (int i = 0; i < 3; ++i) {
        t.append();
        t.fieldByName("A").setValue(i);
        t.post();
    }
    t.enableControls();
    // After one enable the controls are still disabled, so no move is told yet, but each insert
    // was told as it happened.
    EXPECT_EQ(moves.count(), 0);
    EXPECT_EQ(inserts.count(), 3);
    t.enableControls();
    ASSERT_EQ(moves.count(), 1);
    // One move, to row 2, the last row appended.
    EXPECT_EQ(moves.at(0).at(0).toInt(), 2);
    t.enableControls(); // one too many changes nothing
    t.disableControls();
    // A disable and enable with no move between them tells nothing.
    t.enableControls();
    EXPECT_EQ(moves.count(), 1);
    t.first();
    // With controls enabled, each move is told at once.
    EXPECT_EQ(moves.count(), 2);
}

// A change of a field's value reaches whoever listens from the moment they do, also after values
// were set with no one listening, and stops when they leave.
TEST(MemTable, FieldChangesReachListenersFromTheMomentTheyConnect)
{
    db::MemTable t;
    t.addFieldDef("A", db::FieldType::String, 20);
    t.open();
    t.append();
    // This value is set while no one listens.
    t.fieldByName("A").setValue(QStringLiteral("prej"));
    int fields = 0, rows = 0;
    QObject listener;
    // Counting starts here, with the next change.
    QObject::connect(&t, &db::DataSet::fieldChanged, &listener, [&] { ++fields; });
    t.fieldByName("A").setValue(QStringLiteral("med"));
    EXPECT_EQ(fields, 1);
    {
        QObject other;
        // other is destroyed at the end of the block, and Qt drops a connection when its receiver
        // is destroyed, so later changes are not counted in rows.
        QObject::connect(&t, &db::DataSet::rowChanged, &other, [&] { ++rows; });
        t.fieldByName("A").setValue(QStringLiteral("še"));
        EXPECT_EQ(rows, 1);
    }
    QObject::disconnect(&t, nullptr, &listener, nullptr);
    t.fieldByName("A").setValue(QStringLiteral("potem"));
    t.post();
    // The disconnect stopped the count at the change before "potem", and the block's end stopped
    // rows.
    EXPECT_EQ(fields, 2);
    EXPECT_EQ(rows, 1);
    QSignalSpy spy(&t, &db::DataSet::fieldChanged);
    t.edit();
    t.fieldByName("A").setValue(QStringLiteral("zadnjič"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(t.fieldByName("A").asString(), QStringLiteral("zadnjič"));
}

TEST(Connection, AMissingOrBrokenFileIsAnErrorAndIsNotTouched)
{
    QTemporaryDir dir;
    db::Connection missing;
    missing.setDatabase(dir.filePath("Database.GDB"));
    try {
        missing.connect();
        FAIL() << "connected to a missing file";
    } catch (const db::DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
    }
    // The failed attempt must not create the file.
    EXPECT_FALSE(QFile::exists(dir.filePath("Database.GDB")));

    QByteArray junk(64 * 1024, '\0');
    // The bytes come from a fixed formula and are the same on every run, so the file is neither
    // empty nor a database.
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 2654435761u) >> 13);
    QFile file(dir.filePath("junk.GDB"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(junk);
    file.close();
    db::Connection broken;
    broken.setDatabase(file.fileName());
    EXPECT_THROW(broken.connect(), db::DatabaseError);
    EXPECT_FALSE(broken.connected());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The failed connect left the bytes as they were written.
    EXPECT_EQ(file.readAll(), junk);
}

} // namespace

namespace {
TEST(DataSetOrder, SortsByAColumnWithNullsFirstAndStably)
{
    db::MemTable t;
    t.addFieldDef("WHEN", db::FieldType::DateTime);
    t.addFieldDef("NAME", db::FieldType::String, 20);
    t.addFieldDef("AMOUNT", db::FieldType::Float);
    t.open();
    struct Row
    {
        QVariant when;
        const char* name;
        QVariant amount;
    };
    const QDateTime base(QDate(2026, 12, 1), QTime(8, 0));
    // Rows 0 and 3 share a time, so ties show the order of appending.
    const Row rows[] = {{base.addSecs(60), "čebula", 2.5},
                        {QVariant(), "Ana", QVariant()},
                        {base.addDays(-1), "zebra", -1.0},
                        {base.addSecs(60), "Cvetka", 10.0}};
    for (const Row& r : rows) {
        t.append();
        t.fieldByName("WHEN").setValue(r.when);
        t.fieldByName("NAME").setValue(QString::fromUtf8(r.name));
        t.fieldByName("AMOUNT").setValue(r.amount);
        t.post();
    }
    using V = std::vector<int>;
    // Nulls come first, then times in order; 0 stays before 3 in both directions, because ties are
    // not reversed.
    EXPECT_EQ(t.sortedOrder(0, Qt::AscendingOrder), (V{1, 2, 0, 3}));
    EXPECT_EQ(t.sortedOrder(0, Qt::DescendingOrder), (V{0, 3, 2, 1}));
    // Amounts: null, -1, 2.5, 10.
    EXPECT_EQ(t.sortedOrder(2, Qt::AscendingOrder), (V{1, 2, 0, 3}));
    // Slovenian collation puts c before č regardless of case: Ana, Cvetka, čebula, zebra; the C
    // locale is set back afterwards.
    QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia));
    EXPECT_EQ(t.sortedOrder(1, Qt::AscendingOrder), (V{1, 3, 0, 2})); // c before č, case aside
    QLocale::setDefault(QLocale::c());
}

// Numbers of the record being inserted or edited compare as numbers, from its edit buffer.
TEST(DataSetOrder, TheRecordBeingEditedSortsByItsEditedNumbers)
{
    db::MemTable t;
    t.addFieldDef("N", db::FieldType::Integer);
    t.addFieldDef("AMOUNT", db::FieldType::Numeric, 18, 2);
    t.open();
    for (const auto& [n, amount] : {std::pair{9, 9.5}, {100, 100.25}, {-5, -5.0}}) {
        t.append();
        t.fieldByName("N").setValue(n);
        t.fieldByName("AMOUNT").setValue(amount);
        t.post();
    }
    using V = std::vector<int>;
    t.append(); // row 3, not posted
    t.fieldByName("N").setValue(10);
    t.fieldByName("AMOUNT").setValue(10.75);
    // Both columns give the order -5, 9, 10, 100, with the unposted row 3 compared by the 10 and
    // 10.75 in its edit buffer.
    for (int column : {0, 1}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(t.sortedOrder(column, Qt::AscendingOrder), (V{2, 0, 3, 1}));
        EXPECT_EQ(t.sortedOrder(column, Qt::DescendingOrder), (V{1, 3, 0, 2}));
    }
    t.post();
    t.setRecNo(1);
    t.edit();
    t.fieldByName("N").setValue(1);
    // Row 1, edited to 1, now sorts second.
    EXPECT_EQ(t.sortedOrder(0, Qt::AscendingOrder), (V{2, 1, 0, 3}));
    t.fieldByName("N").clear();
    // Cleared, it is null and sorts first.
    EXPECT_EQ(t.sortedOrder(0, Qt::AscendingOrder), (V{1, 2, 0, 3}));
    t.cancel();
    // Cancel brings back 100, and the first order returns.
    EXPECT_EQ(t.sortedOrder(0, Qt::AscendingOrder), (V{2, 0, 3, 1}));
}
} // namespace
