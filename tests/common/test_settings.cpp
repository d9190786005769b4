/*
 * Tests the reversible scrambling of settings and the settings store in the XSERVICE table. The
 * scrambler is checked against fixed hex texts, round trips and malformed input. The store is
 * checked through ReadSetting and WriteSetting on each test's own TestDatabase. A row's Naziv is
 * the scrambled "Nastavitve_<section>_<key>" and its Niz is the scrambled value. The tests read
 * and write rows directly through dbform->Server, and they expect dbform->ViewSetting to be closed
 * after each call.
 */
#include "common/settings.h"

#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

// Texts in failure messages as text, not as arrays of characters.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Scrambled with the store's seed, multiplier and addend, worked out by hand from the algorithm.
// Rows already in users' databases depend on these digits: they must never change.
const struct
{
    const char* clear;
    // Uppercase hex, two digits per UTF-8 byte of clear. "1" is one byte and gives "4B"; "čšž" is
    // six bytes and gives twelve digits.
    const char* scrambled;
} Known[] = {
    {"", ""},
    {"1", "4B"},
    {"Trivelnik d.o.o.", "2E650475D7F3CEE7878AF62A3B6A8832"},
    {"čšž", "BE9B777CAB9A"},
    {"Nastavitve_podjetje_naziv", "34AC9EBE7D2517CFF875040E54D36ED49BC7B13DA2764C9F36"},
};

TEST(SettingsScrambler, KnownTextsBothWays)
{
    for (const auto& k : Known) {
        SCOPED_TRACE(k.clear);
        const QString clear = QString::fromUtf8(k.clear);
        // The hex is plain ASCII, so fromLatin1 reads it exactly.
        EXPECT_EQ(ScrambleSetting(clear, SettingsSeed), QString::fromLatin1(k.scrambled));
        EXPECT_EQ(UnscrambleSetting(QString::fromLatin1(k.scrambled), SettingsSeed), clear);
    }
}

TEST(SettingsScrambler, RoundTripsAnyText)
{
    const QString texts[] = {
        QStringLiteral("Ulica 1, 1000 Ljubljana"),
        QStringLiteral("SI56 0201 0001 2345 678"),
        QStringLiteral("ČŠŽčšžĐđ €"),
        QString(500, QLatin1Char('x')),
    };
    for (const QString& text : texts) {
        const QString scrambled = ScrambleSetting(text, SettingsSeed);
        // For example, "ČŠŽčšžĐđ €" is eight two-byte letters, a blank and a three-byte euro sign.
        // That makes 20 UTF-8 bytes and 40 hex digits.
        EXPECT_EQ(scrambled.size(), 2 * text.toUtf8().size());
        EXPECT_EQ(UnscrambleSetting(scrambled, SettingsSeed), text);
        // Only the seed's high byte differs here, so the output must depend on it.
        EXPECT_NE(scrambled, ScrambleSetting(text, static_cast<quint16>(SettingsSeed + 0x100)));
    }
}

// Lowercase hex is accepted, and a trailing odd digit is dropped ("4B7" gives "1"). A lone digit
// gives empty text, as does any non-hex character, including a blank or an "0x" prefix. Bytes that
// are not valid UTF-8 decode to the replacement character.
TEST(SettingsScrambler, UnscrambleToleratesWhatItCanAndRejectsTheRest)
{
    // "85" is the byte 0xFF once unscrambled, which is not UTF-8.
    const struct
    {
        const char* stored;
        QString clear;
    } cases[] = {
        {"2e650475d7f3cee7878af62a3b6a8832", QStringLiteral("Trivelnik d.o.o.")},
        {"4B7", QStringLiteral("1")},
        {"4", QString()},
        {"4BZZ", QString()},
        {"4B 0", QString()},
        {"0x4B", QString()},
        {"85", QString(QChar::ReplacementCharacter)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnscrambleSetting(QString::fromLatin1(c.stored), SettingsSeed), c.clear) << c.stored;
}

class SettingsStore : public ::testing::Test
{
protected:
    struct Row
    {
        QVariant naziv;
        QVariant niz;
    };

    // Returns the raw QVariants, so a NULL Niz can be told apart from an empty one.
    std::vector<Row> rows()
    {
        db::Query query(dbform->Server);
        query.setSql(QStringLiteral("Select Naziv, Niz From XSERVICE Order By Naziv"));
        query.open();
        std::vector<Row> result;
        for (; !query.eof(); query.next())
            result.push_back({query.fieldByName(QStringLiteral("NAZIV")).value(),
                              query.fieldByName(QStringLiteral("NIZ")).value()});
        return result;
    }

    // Runs the statement on the program's own connection without committing. OnlyWritesCommit
    // relies on this.
    void run(const QString& sql)
    {
        db::Query query(dbform->Server);
        query.setSql(sql);
        query.execute();
    }

    // Gives the Naziv stored for a section and key. For example, name("podjetje_bic") scrambles
    // "Nastavitve_podjetje_bic".
    static QString name(const char* sectionAndKey)
    {
        return ScrambleSetting(QStringLiteral("Nastavitve_") + QString::fromLatin1(sectionAndKey),
                               SettingsSeed);
    }

    TestDatabase database;
};

// A read of a key that was never written must not create a row as a side effect.
TEST_F(SettingsStore, MissingSettingReadsEmptyAndAddsNoRow)
{
    const size_t before = rows().size();
    EXPECT_EQ(ReadSetting(QStringLiteral("podjetje"), QStringLiteral("naziv")), QString());
    EXPECT_EQ(rows().size(), before);
    EXPECT_FALSE(dbform->ViewSetting->active());
}

// A second write to the same key replaces the row instead of adding one. The Naziv and Niz checked
// below are the Known scrambles of "Nastavitve_podjetje_naziv" and "Trivelnik d.o.o.".
TEST_F(SettingsStore, WriteAddsOneScrambledRowAndRewritesIt)
{
    const size_t before = rows().size();
    WriteSetting(QStringLiteral("podjetje"), QStringLiteral("naziv"), QStringLiteral("Prvo d.o.o."));
    WriteSetting(QStringLiteral("podjetje"), QStringLiteral("naziv"), QStringLiteral("Trivelnik d.o.o."));
    EXPECT_FALSE(dbform->ViewSetting->active());

    const std::vector<Row> all = rows();
    ASSERT_EQ(all.size(), before + 1);
    int matching = 0;
    for (const Row& row : all) {
        if (row.naziv.toString() != QLatin1String("34AC9EBE7D2517CFF875040E54D36ED49BC7B13DA2764C9F36"))
            continue;
        ++matching;
        EXPECT_EQ(row.niz.toString(), QStringLiteral("2E650475D7F3CEE7878AF62A3B6A8832"));
    }
    EXPECT_EQ(matching, 1);
    EXPECT_EQ(ReadSetting(QStringLiteral("podjetje"), QStringLiteral("naziv")),
              QStringLiteral("Trivelnik d.o.o."));
}

TEST_F(SettingsStore, ValuesReadBackUnchanged)
{
    // Covers the empty value, letters outside ASCII and a 600-character value.
    const QString values[] = {QString(), QStringLiteral("Kranj"), QStringLiteral("Šempeter pri Gorici, čšž"),
                              QStringLiteral("-1"), QString(600, QLatin1Char('9'))};
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        WriteSetting(QStringLiteral("podjetje"), QStringLiteral("kraj"), value);
        EXPECT_EQ(ReadSetting(QStringLiteral("podjetje"), QStringLiteral("kraj")), value);
    }
    // The empty value is an empty NIZ, not a missing row.
    WriteSetting(QStringLiteral("podjetje"), QStringLiteral("bic"), QString());
    bool found = false;
    for (const Row& row : rows()) {
        if (row.naziv.toString() == name("podjetje_bic")) {
            found = true;
            // An empty value is stored as an empty Niz, not as NULL.
            EXPECT_FALSE(row.niz.isNull());
            EXPECT_EQ(row.niz.toString(), QString());
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(SettingsStore, SectionsAndKeysAreSeparateSettings)
{
    WriteSetting(QStringLiteral("tiskanje"), QStringLiteral("zamik_levo_3na1"), QStringLiteral("7"));
    WriteSetting(QStringLiteral("tiskanje"), QStringLiteral("zamik_levo_1na1"), QStringLiteral("3"));
    EXPECT_EQ(ReadSetting(QStringLiteral("tiskanje"), QStringLiteral("zamik_levo_3na1")),
              QStringLiteral("7"));
    EXPECT_EQ(ReadSetting(QStringLiteral("tiskanje"), QStringLiteral("zamik_levo_1na1")),
              QStringLiteral("3"));
    // A key that differs only in its suffix, or the same key in another section, is a different
    // setting and reads empty.
    EXPECT_EQ(ReadSetting(QStringLiteral("tiskanje"), QStringLiteral("zamik_levo_1nadopis")), QString());
    EXPECT_EQ(ReadSetting(QStringLiteral("podjetje"), QStringLiteral("zamik_levo_3na1")), QString());
}

// Rows as another writer may have left them.
TEST_F(SettingsStore, StoredValuesThatAreNotCleanHex)
{
    const struct
    {
        const char* key;
        const char* niz; // SQL literal
        QString value;
    } cases[] = {
        {"podjetje_naslov", "'2e650475d7f3cee7878af62a3b6a8832'", QStringLiteral("Trivelnik d.o.o.")},
        {"podjetje_postna", "'4B7'", QStringLiteral("1")},
        {"podjetje_drzava", "'4BQ1'", QString()},
        {"podjetje_iban", "NULL", QString()},
        {"podjetje_bic", "''", QString()},
    };
    for (const auto& c : cases)
        run(QStringLiteral("Insert into XService (Naziv, Niz) Values ('%1', %2)")
                .arg(name(c.key), QString::fromLatin1(c.niz)));
    for (const auto& c : cases) {
        // Takes everything after the first underscore, so "podjetje_postna" is read as section
        // "podjetje", key "postna".
        const QString key = QString::fromLatin1(c.key).section(QLatin1Char('_'), 1);
        EXPECT_EQ(ReadSetting(QStringLiteral("podjetje"), key), c.value) << c.key;
    }
}

// Reading commits nothing; writing commits the setting and whatever else was pending.
TEST_F(SettingsStore, OnlyWritesCommit)
{
    // This insert is still uncommitted. ReadSetting sees it in the same transaction, and the
    // rollback then removes it, which shows the read committed nothing.
    run(QStringLiteral("Insert into XService (Naziv, Niz) Values ('%1', '4B')")
            .arg(name("podjetje_vnos_podatkov")));
    EXPECT_EQ(ReadSetting(QStringLiteral("podjetje"), QStringLiteral("vnos_podatkov")), QStringLiteral("1"));
    dbform->Server->rollbackRetaining();
    EXPECT_EQ(ReadSetting(QStringLiteral("podjetje"), QStringLiteral("vnos_podatkov")), QString());

    run(QStringLiteral("Insert into XService (Naziv, Niz) Values ('%1', '4B')")
            .arg(name("podjetje_vnos_podatkov")));
    // The write commits both its own row and the pending vnos_podatkov insert, so both survive the
    // rollback that follows.
    WriteSetting(QStringLiteral("podjetje"), QStringLiteral("naziv"), QStringLiteral("Trivelnik d.o.o."));
    dbform->Server->rollbackRetaining();
    EXPECT_EQ(ReadSetting(QStringLiteral("podjetje"), QStringLiteral("naziv")),
              QStringLiteral("Trivelnik d.o.o."));
    EXPECT_EQ(ReadSetting(QStringLiteral("podjetje"), QStringLiteral("vnos_podatkov")), QStringLiteral("1"));
}

} // namespace
