/*
 * Checks that parseSqlParams replaces each :name outside quoted text and comments with a ?
 * placeholder and keeps the names in order, repeats included. It also checks that Params finds a
 * parameter whatever the case of its name, and adds no second one for the same name in another
 * case.
 */
#include "platform/db/Params.h"

#include <gtest/gtest.h>

using db::parseSqlParams;

TEST(SqlParams, NamesBecomePlaceholdersOutsideQuotesAndComments)
{
    struct Case
    {
        const char* sql;
        const char* text;
        std::vector<QString> names;
    };
    // A colon followed by a digit stays as written. After an unclosed quote the rest of the text
    // is left as it is and gives no names.
    const Case cases[] = {
        {"Select Niz From XSERVICE Where Naziv=:Naziv", "Select Niz From XSERVICE Where Naziv=?", {"Naziv"}},
        {"UPDATE T SET ID = :ID, A = :A WHERE ID = :Old_ID",
         "UPDATE T SET ID = ?, A = ? WHERE ID = ?",
         {"ID", "A", "Old_ID"}},
        {"select ':x' from t where a = :a", "select ':x' from t where a = ?", {"a"}},
        {"select 'it''s :x' from t", "select 'it''s :x' from t", {}},
        {"select \"A:B\" from t where c=:c", "select \"A:B\" from t where c=?", {"c"}},
        {"select 1 -- :skip\nfrom t where a=:a", "select 1 -- :skip\nfrom t where a=?", {"a"}},
        {"select /* :skip */ 1 from t where a=:a and b=:a",
         "select /* :skip */ 1 from t where a=? and b=?",
         {"a", "a"}},
        {"select 1 from t where a = :1", "select 1 from t where a = :1", {}},
        {"select 'unterminated :x", "select 'unterminated :x", {}},
    };
    for (const Case& c : cases) {
        const auto parsed = parseSqlParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(parsed.text.toStdString(), c.text) << c.sql;
        EXPECT_EQ(parsed.names, c.names) << c.sql;
    }
}

TEST(SqlParams, ParamsAreFoundWithoutRegardToCase)
{
    db::Params params;
    params.add("Naziv").setValue(QStringLiteral("x"));
    // Adding NAZIV finds the existing Naziv, so the count stays one and the value set before is
    // kept.
    params.add("NAZIV");
    EXPECT_EQ(params.count(), 1);
    EXPECT_EQ(params.byName("naziv").value().toString(), "x");
    EXPECT_THROW(params.byName("Niz"), std::exception);
}
