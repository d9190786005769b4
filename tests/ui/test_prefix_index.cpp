// The search index behind incremental search answers as db::startsWithIgnoringMarks does, row by
// row, for texts with and without marks and case, texts longer than it keeps, enough distinct texts
// to sort them into several runs, and after rows are added, changed and removed.

#include "platform/db/Collation.h"
#include "platform/ui/PrefixIndex.h"

#include <QStringList>
#include <gtest/gtest.h>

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
void expectAnswers(const ui::PrefixIndex& index, const QStringList& texts, bool everyTextInUse)
{
    ASSERT_EQ(index.rows(), texts.size());
    QStringList typed;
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

} // namespace
