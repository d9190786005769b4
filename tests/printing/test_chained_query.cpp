// The query the reports read their orders through: the rows of its SQL, then those of the statements
// that follow it, with their blobs read on demand.

#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "printing/chainedquery.h"

#include <gtest/gtest.h>

// Lets googletest print a QString in failure messages as quoted text instead of as raw bytes.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Before each test, three orders are stored through dbform->Obrazci, and ids keeps their IDs in
// insert order: ids[0] is Prvi, ids[1] Drugi, ids[2] Tretji.
class ChainedQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* payer : {"Prvi", "Drugi", "Tretji"}) {
            db::Query* o = dbform->Obrazci;
            // The dataset is opened only when it is not already active, so later appends reuse the
            // open dataset.
            if (!o->active())
                o->open();
            o->append();
            o->fieldByName(QStringLiteral("PLACNIK_NAZIV")).setAsString(QLatin1String(payer));
            // Each picture is "slika " plus the payer, so rows() reports a row as "Prvi slika
            // Prvi" and a wrong blob shows up against its payer.
            o->fieldByName(QStringLiteral("QRCODE_IMG")).setValue(QByteArray("slika ") + payer);
            o->post();
            ids << o->fieldByName(QStringLiteral("ID")).asInteger();
        }
    }

    static QString select(const QString& where)
    {
        return QStringLiteral("Select ID, PLACNIK_NAZIV, QRCODE_IMG From DObrazci Where ") + where;
    }
    // Selects the single row of the index-th stored order, e.g. byId(2) gives "... Where ID =
    // <Tretji's ID>".
    QString byId(int index) const { return select(QStringLiteral("ID = %1").arg(ids[index])); }

    // Each row's payer and picture, in the order read.
    static QStringList rows(ChainedQuery& q)
    {
        QStringList out;
        // Walks the query from first() to eof(), so the list holds every row in the order the
        // query delivers them.
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(QStringLiteral("PLACNIK_NAZIV")).asString() + u' ' +
                       QString::fromLatin1(q.fieldByName(QStringLiteral("QRCODE_IMG")).value().toByteArray());
        return out;
    }

    TestDatabase data;
    QList<int> ids;
};

TEST_F(ChainedQueryTest, ReadsItsStatementsRowsOneAfterTheOtherWithTheirBlobs)
{
    ChainedQuery q(dbform->Server);
    q.setSql(byId(2));
    // Rows come from the query's own SQL first and then from each following statement in list
    // order; the "ID = -1" statement matches nothing and adds no row between Prvi and Drugi.
    q.setFollowing({byId(0), select(QStringLiteral("ID = -1")), byId(1)});
    q.open();
    EXPECT_EQ(rows(q), (QStringList{"Tretji slika Tretji", "Prvi slika Prvi", "Drugi slika Drugi"}));
    EXPECT_EQ(q.sql(), byId(2)) << "the query keeps its own SQL";

    // read again, as every run of a report does
    q.close();
    // Closing and opening again runs the chain anew, giving the same three rows.
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
}

TEST_F(ChainedQueryTest, AnotherSqlIsReadAlone)
{
    ChainedQuery q(dbform->Server);
    q.setSql(byId(0));
    q.setFollowing({byId(1)});
    // Setting new SQL drops the earlier following statements, so only Tretji's row is read.
    q.setSql(byId(2));
    EXPECT_TRUE(q.following().isEmpty());
    q.open();
    EXPECT_EQ(rows(q), (QStringList{"Tretji slika Tretji"}));
}

TEST_F(ChainedQueryTest, ParametersKeepTheirValuesAcrossTheStatements)
{
    ChainedQuery q(dbform->Server);
    q.setSql(select(QStringLiteral("ID = :A")));
    q.setFollowing({byId(1), select(QStringLiteral("ID = :A"))});
    // The parameter is set once on the chained query, and both statements that use :A read ids[0];
    // the statement without :A in between is unaffected.
    q.paramByName(QStringLiteral("A")).setAsInteger(ids[0]);
    q.open();
    EXPECT_EQ(rows(q), (QStringList{"Prvi slika Prvi", "Drugi slika Drugi", "Prvi slika Prvi"}));
    EXPECT_EQ(q.paramByName(QStringLiteral("A")).value().toInt(), ids[0]);
}

TEST_F(ChainedQueryTest, AFailingStatementLeavesTheQueryClosedWithItsOwnSql)
{
    ChainedQuery q(dbform->Server);
    q.setSql(byId(0));
    // The unknown table makes the following statement fail, so open() throws and the query stays
    // closed with its own SQL and following list unchanged.
    q.setFollowing({QStringLiteral("Select * From NI_TABELE")});
    EXPECT_ANY_THROW(q.open());
    EXPECT_FALSE(q.active());
    EXPECT_EQ(q.sql(), byId(0));
    EXPECT_EQ(q.following().size(), 1);
}

} // namespace
