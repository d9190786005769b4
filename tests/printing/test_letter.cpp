#include "PrintFixture.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

class Letter : public PrintFixture
{
protected:
    // Hands the letter layout a letter of the given paragraphs.
    static void handLetter(const QStringList& paragraphs)
    {
        auto document = std::make_shared<QTextDocument>();
        document->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        QTextCursor cursor(document.get());
        for (int i = 0; i < paragraphs.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(paragraphs[i]);
        }
        dbprint->frxObrazec1onDopis->find<report::RichObject>(QStringLiteral("Rich1"))->setDocument(document);
    }

    static QString lineAt(const std::vector<PdfWord>& words, qreal top, qreal bottom)
    {
        QStringList line;
        for (const PdfWord& w : words)
            if (w.box.top() >= top && w.box.top() < bottom)
                line << w.text;
        return line.join(u' ');
    }
};

TEST_F(Letter, EachOrderUnderTheLetterWithItsOwnMergeFields)
{
    handLetter({QString::fromUtf8("Spoštovani [OBRAZCI.\"PLACNIK_NAZIV\"],"),
                QStringLiteral("prosimo za plačilo [Obrazci.\"ZNESEK\"] EUR [brez oznake]."),
                QStringLiteral("Lep pozdrav")});
    const int a = addOrder({{"PLACNIK_NAZIV", QStringLiteral("Ana Kos")}, {"ZNESEK", 12.5}});
    const int b = addOrder({{"PLACNIK_NAZIV", QStringLiteral("Bor Lah")}});
    const int top = 5, left = 5;
    const PdfText text = readPdfText(print(dbprint->frxObrazec1onDopis, {a, b}, top, left));
    ASSERT_EQ(text.pages.size(), 2u);
    const char* const payers[] = {"Ana Kos", "Bor Lah"};
    const char* const amounts[] = {"12,5", "1.234,5"};
    for (int page = 0; page < 2; ++page) {
        const std::vector<PdfWord> words = text.onPage(page);
        const std::vector<PdfWord> letter = [&] {
            std::vector<PdfWord> l;
            for (const PdfWord& w : words)
                if (w.box.top() < top + kOrderTop1on1)
                    l.push_back(w);
            return l;
        }();
        ASSERT_FALSE(letter.empty()) << "page " << page;
        // the letter begins at the band's corner, inside its gaps of 2 and 1 pixels
        EXPECT_NEAR(letter.front().box.left(), left + 2 * 25.4 / 96, 0.2);
        EXPECT_NEAR(letter.front().box.top(), top + 25.4 / 96, 0.5);
        QStringList all;
        for (const PdfWord& w : letter)
            all << w.text;
        const QString joined = all.join(u' ');
        EXPECT_TRUE(joined.contains(QStringLiteral("Spoštovani %1,").arg(QLatin1String(payers[page]))))
            << joined.toStdString();
        // plain values without a display format; brackets that name nothing of the report stay
        EXPECT_TRUE(joined.contains(
            QStringLiteral("plačilo %1 EUR [brez oznake].").arg(QLatin1String(amounts[page]))))
            << joined.toStdString();
        // the order below it, 198 mm under the top margin
        EXPECT_EQ(lineAt(words, top + kOrderTop1on1 + 1.9, top + kOrderTop1on1 + 2.1).section(u' ', 0, 1),
                  QLatin1String(payers[page]));
    }
}

TEST_F(Letter, LongerThanItsBandIsCutAndTheOrderStaysInPlace)
{
    QStringList paragraphs;
    for (int i = 1; i <= 150; ++i)
        paragraphs << QStringLiteral("Vrstica%1 dolgega dopisa").arg(i);
    handLetter(paragraphs);
    const int top = 3;
    const PdfText text = readPdfText(print(dbprint->frxObrazec1onDopis, {addOrder()}, top, 0));
    ASSERT_EQ(text.pages.size(), 1u);
    int lines = 0;
    for (const PdfWord& w : text.words) {
        if (!w.text.startsWith(QLatin1String("Vrstica")))
            continue;
        ++lines;
        EXPECT_LE(w.box.bottom(), top + 198 - 25.4 / 96 + 0.01) << w.text.toStdString() << " inside the band";
    }
    EXPECT_GT(lines, 30);
    EXPECT_LT(lines, 150);
    EXPECT_EQ(text.find(0, QString::fromUtf8("Čedomir")).size(), 2u);
    for (const PdfWord& w : text.find(0, QString::fromUtf8("Čedomir")))
        EXPECT_NEAR(w.box.top(), top + kOrderTop1on1 + (w.box.left() < 50 ? 2 : 18.5), 0.01);
}

TEST_F(Letter, MergeFieldOfAColumnThatDoesNotExistFailsThePreparationWithOneMessage)
{
    handLetter({QStringLiteral("Spoštovani [OBRAZCI.\"NI_TAKEGA\"]")});
    report::Report* r = dbprint->frxObrazec1onDopis;
    r->findDataSet(QStringLiteral("Obrazci"))
        ->setSql(
            QStringLiteral("Select * From DObrazci Where ID in (%1,%2)").arg(addOrder()).arg(addOrder()));
    EXPECT_FALSE(r->prepare());
    ASSERT_EQ(m_db.errors().size(), 1) << "the error display shows the run's errors once";
    EXPECT_TRUE(m_db.errors().front().contains(QLatin1String("NI_TAKEGA")))
        << m_db.errors().front().toStdString();
    EXPECT_EQ(r->errors().size(), 1);
    EXPECT_LE(r->prepared().pageCount(), 1) << "the run stops at the first order";
}

} // namespace
