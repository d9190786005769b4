// What a post of the orders dataset writes to the database, and that the row the dataset keeps after
// it is the row the database holds; values the columns cannot hold are refused, never stored cut
// down or rounded another way.

#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/MemTable.h"

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

class WritesTest : public ::testing::Test
{
protected:
    TestDatabase database;
    db::Query* o = nullptr;

    void SetUp() override
    {
        o = dbform->Obrazci;
        o->open();
    }

    // The stored order read through a statement of its own.
    std::vector<QVariant> storedRow(int id)
    {
        db::Query fresh(dbform->Server);
        fresh.setSql(QStringLiteral("SELECT * FROM DOBRAZCI WHERE ID = :ID"));
        fresh.paramByName("ID").setValue(id);
        fresh.open();
        std::vector<QVariant> row;
        if (!fresh.isEmpty())
            for (int c = 0; c < fresh.fieldCount(); ++c)
                row.push_back(fresh.field(c).value());
        return row;
    }

    // The amount of a stored order in cents, as the database writes it out ("-1.01").
    std::optional<qint64> storedCents(int id)
    {
        db::Query fresh(dbform->Server);
        fresh.setSql(
            QStringLiteral("SELECT CAST(ZNESEK AS VARCHAR(32)) AS TEXT FROM DOBRAZCI WHERE ID = :ID"));
        fresh.paramByName("ID").setValue(id);
        fresh.open();
        if (fresh.isEmpty() || fresh.field(0).isNull())
            return std::nullopt;
        bool ok = false;
        const qint64 cents = fresh.field(0).asString().remove(u'.').toLongLong(&ok);
        EXPECT_TRUE(ok) << fresh.field(0).asString().toStdString();
        return cents;
    }

    std::vector<QVariant> keptRow() const
    {
        std::vector<QVariant> row;
        for (int c = 0; c < o->fieldCount(); ++c)
            row.push_back(o->valueAt(o->recNo(), c));
        return row;
    }

    int countPayer(const QString& payer)
    {
        db::Query fresh(dbform->Server);
        fresh.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM DOBRAZCI WHERE PLACNIK_NAZIV = :P"));
        fresh.paramByName("P").setValue(payer);
        fresh.open();
        return fresh.field(0).asInteger();
    }

    // Sets one column and posts; false when the dataset refused the value (at once or at the post),
    // and the record is then cancelled.
    bool setAndPost(const char* column, const QVariant& value)
    {
        const auto state = o->state();
        try {
            o->fieldByName(column).setValue(value);
            o->post();
            return true;
        } catch (const db::DatabaseError&) {
            EXPECT_EQ(o->state(), state) << "a refused post leaves the record as it was being edited";
            o->cancel();
            return false;
        }
    }
};

// The amount is rounded once, half away from zero on the number as it was typed, and the database
// gets the very cents the dataset keeps, on insert and on edit alike.
TEST_F(WritesTest, AmountsAreStoredAsTheDatasetKeepsThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        QVariant amount;
        std::optional<qint64> cents; // none: refused
    };
    const Case cases[] = {
        {1.005, 101},
        {-1.005, -101},
        {2.675, 268},
        {0.125, 13},
        {-0.004, 0},
        {1234.56, 123456},
        {QVariant(7), 700},
        {QVariant(qlonglong(-250)), -25000},
        {9e16, 9000000000000000000LL},
        {9.2e16, std::nullopt}, // past what 64 bits of cents hold with room to round
        {1e17, std::nullopt},
        {-1e19, std::nullopt},
        {nan, std::nullopt},
        {infinity, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount.toString().toStdString());
        const QString payer = QStringLiteral("Znesek %1").arg(c.amount.toString());
        // inserted with the amount
        o->append();
        o->fieldByName("PLACNIK_NAZIV").setValue(payer);
        const bool inserted = setAndPost("ZNESEK", c.amount);
        EXPECT_EQ(inserted, c.cents.has_value());
        if (!inserted) {
            EXPECT_EQ(countPayer(payer), 0);
        } else {
            const int id = o->fieldByName("ID").asInteger();
            EXPECT_EQ(o->fieldByName("ZNESEK").asFloat(), static_cast<double>(*c.cents) / 100);
            EXPECT_EQ(storedCents(id), c.cents);
        }

        // and an order of nought that is edited to it
        o->append();
        o->fieldByName("PLACNIK_NAZIV").setValue(payer + QStringLiteral(" popravljen"));
        o->fieldByName("ZNESEK").setValue(0);
        o->post();
        const int id = o->fieldByName("ID").asInteger();
        o->edit();
        const bool edited = setAndPost("ZNESEK", c.amount);
        EXPECT_EQ(edited, c.cents.has_value());
        const qint64 cents = edited ? *c.cents : 0;
        EXPECT_EQ(o->fieldByName("ZNESEK").asFloat(), static_cast<double>(cents) / 100);
        EXPECT_EQ(storedCents(id), cents);
    }
}

// A whole number out of a column's range is refused, by the field or by the database, and nothing
// of it is stored; one within the range is stored as it is.
TEST_F(WritesTest, WholeNumbersOutOfTheColumnsRangeAreRefused)
{
    struct Case
    {
        const char* column; // POLOG: SMALLINT, IDDOPIS: INTEGER
        QVariant value;
        bool stored;
    };
    const Case cases[] = {
        {"POLOG", 32767, true},
        {"POLOG", -32768, true},
        {"POLOG", 32768, false},
        {"POLOG", -32769, false},
        {"POLOG", qlonglong(4294967297LL), false}, // would be 1 cut down to 32 bits
        {"POLOG", 40000.0, false},
        {"IDDOPIS", 2147483647, true},
        {"IDDOPIS", qlonglong(-2147483648LL), true},
        {"IDDOPIS", qlonglong(2147483648LL), false},
        {"IDDOPIS", qlonglong(-2147483649LL), false},
        {"IDDOPIS", QStringLiteral("8589934593"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value.toString().toStdString());
        const QString payer = QStringLiteral("%1 %2").arg(QLatin1String(c.column), c.value.toString());
        o->append();
        o->fieldByName("PLACNIK_NAZIV").setValue(payer);
        EXPECT_EQ(setAndPost(c.column, c.value), c.stored);
        if (!c.stored) {
            EXPECT_EQ(countPayer(payer), 0);
            continue;
        }
        const int id = o->fieldByName("ID").asInteger();
        EXPECT_EQ(o->fieldByName(c.column).asLargeInt(), c.value.toLongLong());
        const int column = o->fieldByName(c.column).index();
        EXPECT_EQ(storedRow(id).at(column).toLongLong(), c.value.toLongLong());
    }
}

// After a post the dataset holds, column by column, what a fresh read of the row gives: texts in
// any script and length the column takes, empty texts, nulls, dates, times of day to the
// millisecond and numbers; after an insert with a key from the generator and after an edit.
TEST_F(WritesTest, APostedRowHoldsWhatTheDatabaseStored)
{
    using Values = std::vector<std::pair<const char*, QVariant>>;
    const QDateTime created(QDate(2026, 12, 12), QTime(23, 59, 59, 999));
    const Values rows[] = {
        {{"PLACNIK_NAZIV", QStringLiteral("Čebelarstvo Šušteršič Žan")},
         {"NAMEN", QStringLiteral("Plačilo računa št. 2026-17")},
         {"ZNESEK", 1234.56},
         {"POLOG", 1},
         {"IDDOPIS", 77},
         {"DATUM_PLACILA", QDate(2027, 1, 31)},
         {"DATE_CREATE", created},
         {"DATE_CHANGE", QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
         {"PREJEMNIK_REFERENCA_MODEL", QStringLiteral("SI12")}},
        {{"PLACNIK_NAZIV", QString(33, QChar(u'ž'))},          // the column's full width
         {"PREJEMNIK_REFERENCA_MODEL", QStringLiteral("😀😀😀")}, // more UTF-16 than the width
         {"PREJEMNIK_DRZAVA", QString(100, QChar(u'đ'))},
         {"NAMEN", QString()},
         {"ZNESEK", -0.01},
         {"NUJNO", -32768}},
        {{"PLACNIK_NAZIV", QStringLiteral("Brez ostalega")}, {"QRCODE_STR", QStringLiteral("UPNQR\nč\n")}},
        {},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(r);
        o->append();
        for (const auto& [column, value] : rows[r])
            o->fieldByName(column).setValue(value);
        o->post();
        const int id = o->fieldByName("ID").asInteger();
        EXPECT_EQ(keptRow(), storedRow(id));
        for (const auto& [column, value] : rows[r])
            EXPECT_EQ(o->fieldByName(column).value(), o->fieldByName(column).convert(value)) << column;

        // every value changed, or cleared
        o->edit();
        for (const auto& [column, value] : rows[r])
            o->fieldByName(column).clear();
        o->fieldByName("PLACNIK_NAZIV").setValue(QStringLiteral("Popravljeno %1").arg(r));
        o->fieldByName("ZNESEK").setValue(2.675);
        o->fieldByName("DATE_CHANGE").setValue(created.addDays(1));
        o->post();
        EXPECT_EQ(keptRow(), storedRow(id));
        EXPECT_EQ(o->fieldByName("ZNESEK").asFloat(), 2.68);
        for (const auto& [column, value] : rows[r]) {
            const QByteArray name(column);
            if (name != "PLACNIK_NAZIV" && name != "ZNESEK" && name != "DATE_CHANGE") {
                EXPECT_TRUE(o->fieldByName(column).isNull()) << column;
            }
        }
    }
}

// An insert may leave out a null column only where the database would store a null for it
// anyway: a column with a default of its own or of its domain still gets the null the record holds.
// Every pattern of nulls is stored whole, more patterns than there are inserts kept for them.
TEST_F(WritesTest, NullColumnsAreStoredAsNullsWithOrWithoutADefault)
{
    for (const char* ddl :
         {"CREATE DOMAIN D_PRIVZETO AS VARCHAR(10) DEFAULT 'domena'",
          "CREATE TABLE T_NULLS (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10), "
          "B VARCHAR(10) DEFAULT 'privzeto', C D_PRIVZETO, D INTEGER, E BLOB SUB_TYPE TEXT)",
          "CREATE SEQUENCE T_NULLS_GEN"}) {
        dbform->SQL->setSql(QString::fromUtf8(ddl));
        dbform->SQL->execute();
    }
    dbform->Server->commitRetaining();

    db::Query t(dbform->Server);
    t.setTableName(QStringLiteral("T_NULLS"));
    t.setKeyFields(QStringLiteral("ID"));
    t.setKeyGenerator(QStringLiteral("T_NULLS_GEN"));
    t.open();
    const char* columns[] = {"A", "B", "C", "D", "E"};
    for (int set = 0; set < 32; ++set) {
        SCOPED_TRACE(set);
        const QVariant values[] = {QStringLiteral("a%1").arg(set), QStringLiteral("b"), QStringLiteral("č"),
                                   set, QStringLiteral("besedilo %1").arg(set)};
        t.append();
        for (int c = 0; c < 5; ++c)
            if (set >> c & 1)
                t.fieldByName(columns[c]).setValue(values[c]);
        t.post();
        db::Query fresh(dbform->Server);
        fresh.setSql(QStringLiteral("SELECT * FROM T_NULLS WHERE ID = :ID"));
        fresh.paramByName("ID").setValue(t.fieldByName("ID").value());
        fresh.open();
        ASSERT_FALSE(fresh.isEmpty());
        for (int c = 0; c < 5; ++c) {
            const QVariant expected = set >> c & 1 ? values[c] : QVariant();
            EXPECT_EQ(fresh.fieldByName(columns[c]).value().toString(), expected.toString()) << columns[c];
            EXPECT_EQ(fresh.fieldByName(columns[c]).isNull(), expected.isNull()) << columns[c];
            EXPECT_EQ(t.fieldByName(columns[c]).value(), fresh.fieldByName(columns[c]).value()) << columns[c];
        }
    }
}

} // namespace

namespace {
// A value a row cannot hold is refused at the post, and the next rows are packed whole.
TEST(MemTableWrites, ARefusedValueLeavesTheNextRowsWhole)
{
    db::MemTable t;
    t.addFieldDef("NAME", db::FieldType::String, 20);
    t.addFieldDef("AMOUNT", db::FieldType::Numeric, 18, 2);
    t.addFieldDef("N", db::FieldType::Integer);
    t.open();
    for (const double refused : {1e30, std::numeric_limits<double>::infinity()}) {
        t.append();
        t.fieldByName("NAME").setValue(QStringLiteral("Čuk"));
        t.fieldByName("AMOUNT").setValue(refused);
        t.fieldByName("N").setValue(3);
        EXPECT_THROW(t.post(), db::DatabaseError);
        EXPECT_EQ(t.state(), db::DataSet::State::Insert);
        t.fieldByName("AMOUNT").setValue(-2.675);
        t.post();
        EXPECT_EQ(t.fieldByName("NAME").asString(), QStringLiteral("Čuk"));
        EXPECT_EQ(t.fieldByName("AMOUNT").asFloat(), -2.68);
        EXPECT_EQ(t.fieldByName("N").asInteger(), 3);
    }
    EXPECT_EQ(t.recordCount(), 2);
}
} // namespace
