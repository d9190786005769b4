// The search index behind incremental search answers as db::startsWithIgnoringMarks does, row by
// row, for texts with and without marks and case, texts longer than it keeps, enough distinct texts
// to sort them into several runs, and after rows are added, changed and removed.

#include "platform/db/Collation.h"
#include "platform/ui/PrefixIndex.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Answer = ui::PrefixIndex::Match::Answer;

const QString sameHead = QStringLiteral("Društvo upokojencev Šentvid pri "); // 32 characters

QStringList sampleTexts()
{
    QStringList texts;
    for (const char* t : {"Češka",    "ČEŠKA",    "ceska",  "Cesta", "Ćirić", "Čad",      "Cipér",
                          "Švica",    "Šrilanka", "Srbija", "Žaba",  "zebra", "Zimbabve", "Ålandski otoki",
                          "Avstrija", "đak",      "Dušan",  "",      "a",     "Ana",      "ana marija"})
        texts << QString::fromUtf8(t);
    texts << sameHead + "Stični" << sameHead + "Ljubljani" << sameHead << sameHead.chopped(1);
    // enough distinct texts to be sorted in runs that merge
    for (int i = 0; i < 2500; ++i)
        texts << QString::fromUtf8(i % 3 ? "Ime %1" : "Šime %1").arg(i);
    texts << QStringLiteral("Ana") << QStringLiteral("Cesta"); // rows share texts
    return texts;
}

const char* const typedTexts[] = {
    "c", "C",  "č",  "Č",      "ce",      "češ",    "ČEŠ",      "čE", "ces",     "ć",           "ci",    "s",
    "š", "šr", "sr", "z",      "ž",       "ŽAB",    "zab",      "å",  "al",      "a",           "ana ",  "d",
    "đ", "du", "dj", "ime 12", "šime 24", "sime 2", "ime 2499", "x",  "društvo", "ana marija!", "Ime 1 "};

// Every row's answer against the rule itself; typed texts longer than the index keeps may answer
// Maybe, which the caller settles with the whole text. A miss is known without asking the rows while
// every text the index holds is some row's (texts of changed or removed rows stay).
void expectAnswers(const ui::PrefixIndex& index, const QStringList& texts, bool everyTextInUse,
                   const QStringList& moreTyped = {})
{
    ASSERT_EQ(index.rows(), texts.size());
    QStringList typed = moreTyped;
    for (const char* t : typedTexts)
        typed << QString::fromUtf8(t);
    typed << sameHead + "St" << sameHead + "ST" << sameHead + "x" << (sameHead + "Ljubljani").toUpper();
    for (const QString& t : typed) {
        SCOPED_TRACE(t.toStdString());
        const ui::PrefixIndex::Match match = index.match(t);
        bool any = false;
        for (int row = 0; row < texts.size(); ++row) {
            const bool expected = db::startsWithIgnoringMarks(texts[row], t);
            any = any || expected;
            const Answer got = match.at(row);
            if (t.size() <= ui::PrefixIndex::maxChars) {
                EXPECT_EQ(got, expected ? Answer::Yes : Answer::No) << texts[row].toStdString();
            } else if (expected) {
                EXPECT_NE(got, Answer::No) << texts[row].toStdString();
            } else {
                EXPECT_NE(got, Answer::Yes) << texts[row].toStdString();
            }
        }
        if (any) {
            EXPECT_FALSE(match.none());
        } else if (t.size() <= ui::PrefixIndex::maxChars && everyTextInUse) {
            EXPECT_TRUE(match.none());
        }
    }
}

TEST(PrefixIndex, AnswersAsTheRuleDoesWhileRowsChange)
{
    QStringList texts = sampleTexts();
    ui::PrefixIndex index;
    for (const QString& t : texts)
        index.append(t);
    EXPECT_LT(index.distinctTexts(), static_cast<size_t>(texts.size()));
    expectAnswers(index, texts, true);

    // changed, added in the middle and at the end, removed: the rows after them keep their texts
    enum Step
    {
        Replace,
        Insert,
        Remove,
        Append
    };
    const struct
    {
        Step what;
        int row;
        const char* text;
    } steps[] = {
        {Replace, 0, "Zagorje"}, {Replace, 5, "čad"},      {Insert, 3, "Čebelar"},
        {Insert, 0, "Ana"},      {Remove, 1, nullptr},     {Remove, 10, nullptr},
        {Append, 0, "Dora"},     {Insert, 2500, "Šime 1"}, {Replace, 20, "Ime 77 nov"},
        {Remove, 2400, nullptr},
    };
    for (const auto& s : steps) {
        const QString text = QString::fromUtf8(s.text);
        switch (s.what) {
        case Replace:
            texts[s.row] = text;
            index.replace(s.row, text);
            break;
        case Insert:
            texts.insert(s.row, text);
            index.insert(s.row, text);
            break;
        case Remove:
            texts.removeAt(s.row);
            index.remove(s.row);
            break;
        case Append:
            texts << text;
            index.append(text);
            break;
        }
    }
    expectAnswers(index, texts, false);

    index.clear();
    EXPECT_EQ(index.rows(), 0);
    EXPECT_TRUE(index.match(QStringLiteral("a")).none());
    EXPECT_TRUE(index.match(QString()).none());
}

// Texts given as UTF-8 bytes answer as the texts QString::fromUtf8 makes of them, whether a text's
// bytes come whole or cut where its first maxChars characters end, and whether a text comes once as
// bytes and once decoded: the index keeps each text once either way.
TEST(PrefixIndex, TextsGivenAsUtf8AnswerAsTheirDecodedTexts)
{
    const std::string x31(31, 'x');
    const auto times = [](const char* text, int n) {
        std::string t;
        for (int i = 0; i < n; ++i)
            t += text;
        return t;
    };
    const std::string head = sameHead.toStdString();
    const std::string utf8Cases[] = {
        "Češka",
        "ČEŠKA",
        "ceska",
        "Žaba",
        "žaba",
        "Šrilanka",
        "đak",
        "Ålandski otoki",
        "A\u030Alandski", // the mark as a character of its own
        "",
        "a",
        "Ana",
        head + "Stični",
        head + "Stična",
        head + "Ljubljani",
        head,                    // alike in their first 32 characters
        x31 + "\U0001F600 smeh", // a character of two units across the 32nd
        x31 + "yž",              // the 32nd character ends before a marked letter
        std::string(40, 'a'),    // longer than kept, every byte a character
        times("č", 40),
        times("\u20AC", 40), // three bytes each
        // not UTF-8: replaced as QString::fromUtf8 replaces it, whole text or cut
        "Ana\xC3(",
        std::string("\xEF\xBB\xBF") + "Ana", // a byte order mark, which decoding drops
        "\xEF\xBB\xBF" + std::string(40, 'b'),
        std::string(20, 'c') + "\xE2\x82" + std::string(20, 'c'),         // cut short in the first 32
        std::string(20, 'c') + "\xC0\xAF" + std::string(20, 'c'),         // an overlong form
        std::string(20, 'c') + "\xED\xA0\x80" + std::string(20, 'c'),     // a surrogate
        std::string(20, 'c') + "\xF4\x90\x80\x80" + std::string(20, 'c'), // past U+10FFFF
        std::string(40, 'c') + "\xFF", // after the first 32 characters: no matter
        "\xFF\xFE",
    };
    QStringList texts;
    std::vector<std::string> bytes;
    for (const std::string& t : utf8Cases) {
        bytes.push_back(t);
        texts << QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    // every text once more, so that texts seen before are found by their bytes
    for (const std::string& t : utf8Cases) {
        bytes.push_back(t);
        texts << QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    ui::PrefixIndex decoded;
    for (const QString& t : texts)
        decoded.append(t);
    // typed texts as long as the index keeps, one character shorter and one longer, from each text
    QStringList typed;
    for (const QString& t : texts) {
        for (const qsizetype n : {31, 32, 33})
            if (t.size() >= n)
                typed << t.first(n);
    }

    // rows given as bytes, as decoded texts, both by turns, or gathered in ranges apart from the index
    // (some of them given later as decoded texts)
    enum Given
    {
        Utf8,
        Decoded,
        ByTurns,
        Gathered
    };
    for (const Given given : {Utf8, Decoded, ByTurns, Gathered}) {
        SCOPED_TRACE(given);
        const auto asBytes = [given](int row) {
            return given == Utf8 || given == Gathered || (given == ByTurns && row % 2 == 0);
        };
        ui::PrefixIndex index;
        QStringList rows = texts;
        const int count = static_cast<int>(bytes.size());
        if (given == Gathered) {
            const auto later = [](int row) { return row % 7 == 3; };
            // in two calls, the second with parts of one row and of many
            int row = 0;
            for (const std::vector<int>& ends : {std::vector<int>{count / 3}, {count / 3 + 1, count}}) {
                std::vector<ui::PrefixIndex::Utf8Rows> parts(ends.size());
                for (size_t p = 0; p < ends.size(); ++p)
                    for (; row < ends[p]; ++row)
                        later(row) ? parts[p].addLater() : parts[p].add(bytes[row]);
                index.appendRows(parts);
            }
            for (int row = 0; row < count; ++row)
                if (later(row))
                    index.replace(row, texts[row]);
        } else {
            for (int row = 0; row < count; ++row) {
                if (asBytes(row))
                    index.appendUtf8(bytes[row]);
                else
                    index.append(texts[row]);
            }
        }
        EXPECT_EQ(index.distinctTexts(), decoded.distinctTexts());
        expectAnswers(index, rows, true, typed);
        for (const char* alsoTyped :
             {"😀", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx😀", "ccc\uFFFD", "\u00E5", "A\u030A", "ččč"}) {
            SCOPED_TRACE(alsoTyped);
            const QString t = QString::fromUtf8(alsoTyped);
            const ui::PrefixIndex::Match got = index.match(t);
            const ui::PrefixIndex::Match want = decoded.match(t);
            for (int row = 0; row < rows.size(); ++row)
                EXPECT_EQ(got.at(row), want.at(row)) << rows[row].toStdString();
        }

        // rows changed, added and removed after they were read
        const struct
        {
            char what; // r: replace, i: insert, d: remove, a: append
            int row;
            std::string text;
        } steps[] = {
            {'r', 0, "Zagorje"},
            {'r', 3, head + "Brežicah"},
            {'i', 2, "Čebelar"},
            {'i', 0, ""},
            {'d', 5, ""},
            {'a', 0, x31 + "\U0001F600"},
            {'r', 10, std::string("\xEF\xBB\xBF") + "Ana"},
            {'d', 0, ""},
        };
        for (size_t i = 0; i < std::size(steps); ++i) {
            const auto& s = steps[i];
            const QString text = QString::fromUtf8(s.text.data(), static_cast<qsizetype>(s.text.size()));
            const bool utf8 = asBytes(static_cast<int>(i));
            switch (s.what) {
            case 'r':
                rows[s.row] = text;
                utf8 ? index.replaceUtf8(s.row, s.text) : index.replace(s.row, text);
                break;
            case 'i':
                rows.insert(s.row, text);
                utf8 ? index.insertUtf8(s.row, s.text) : index.insert(s.row, text);
                break;
            case 'd':
                rows.removeAt(s.row);
                index.remove(s.row);
                break;
            case 'a':
                rows << text;
                utf8 ? index.appendUtf8(s.text) : index.append(text);
                break;
            }
        }
        expectAnswers(index, rows, false, typed);
    }
}

// Many texts given as UTF-8 stay apart, however many the index holds and whatever their bytes hash to,
// given one by one or gathered in parts.
TEST(PrefixIndex, ManyTextsGivenAsUtf8StayApart)
{
    constexpr int count = 100000;
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back("Ime " + std::to_string(i));
    for (int i = 0; i < count; i += 97) // seen before
        texts.push_back("Ime " + std::to_string(i));
    for (const bool gathered : {false, true}) {
        SCOPED_TRACE(gathered ? "gathered" : "one by one");
        ui::PrefixIndex index;
        if (gathered) {
            std::vector<ui::PrefixIndex::Utf8Rows> parts(4);
            for (size_t row = 0; row < texts.size(); ++row)
                parts[row * parts.size() / texts.size()].add(texts[row]);
            index.appendRows(parts);
        } else {
            for (const std::string& t : texts)
                index.appendUtf8(t);
        }
        EXPECT_EQ(index.distinctTexts(), static_cast<size_t>(count));
        const ui::PrefixIndex::Match match = index.match(QStringLiteral("ime 4242"));
        ASSERT_EQ(index.rows(), static_cast<int>(texts.size()));
        for (int row = 0; row < index.rows(); ++row) {
            const int i = row < count ? row : (row - count) * 97;
            const bool expected = i == 4242 || (i >= 42420 && i <= 42429);
            ASSERT_EQ(match.at(row), expected ? Answer::Yes : Answer::No) << row;
        }
    }
}

// A text given as UTF-8 begins with a typed text exactly when the text QString::fromUtf8 makes of
// it does; bytes that are not plain UTF-8, and a byte order mark that the decoding drops, are left to
// that text.
TEST(PrefixIndex, TextsReadAsUtf8BeginAsTheirDecodedTexts)
{
    std::vector<std::string> texts;
    for (const QString& t : sampleTexts().mid(0, 40))
        texts.push_back(t.toStdString());
    for (const char* t :
         {"\xF0\x9F\x98\x80 smeh", "a\xF0\x9F\x98\x80",
          "\xEF\xBB\xBF"
          "Ana", // a 4-byte
          "\xC3", "\xC3\x28", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "Ana\xFF",
          "\xFF"
          "Ana",
          "\x80", "a\xE0\x80\xAF"})
        texts.emplace_back(t);
    QStringList typed;
    for (const char* t : typedTexts)
        typed << QString::fromUtf8(t);
    typed << QString::fromUtf8("\xF0\x9F\x98\x80") << QString::fromUtf8("\xF0\x9F\x98\x80 S")
          << QString(QChar(0xD83D)) << QString(QChar(0xFFFD)) << QString::fromUtf8("a\xEF\xBF\xBD")
          << QString::fromUtf8("\xEF\xBB\xBF") << sameHead + "st" << QString(65, u'a');
    for (const std::string& bytes : texts) {
        const QString decoded = QString::fromUtf8(bytes);
        for (const QString& t : typed) {
            SCOPED_TRACE(QByteArray::fromStdString(bytes).toHex().toStdString() + " typed " +
                         t.toStdString());
            const int got = db::startsWithIgnoringMarksUtf8(bytes, t);
            if (got >= 0) {
                EXPECT_EQ(got == 1, db::startsWithIgnoringMarks(decoded, t));
            } else {
                EXPECT_TRUE(decoded.contains(QChar(0xFFFD)) || bytes.starts_with("\xEF\xBB\xBF") ||
                            t.size() > 64);
            }
        }
    }
    EXPECT_EQ(db::startsWithIgnoringMarksUtf8("\xC4\x8C"
                                              "ebelar",
                                              QStringLiteral("ceb")),
              1);
    EXPECT_EQ(db::startsWithIgnoringMarksUtf8("Cipér", QString::fromUtf8("č")), 0);
}

} // namespace
