#include "PrintFixture.h"

#include "common/settings.h"
#include "printing/printcommands.h"

namespace {

class Letter : public PrintFixture
{
protected:
    // Prints the orders under the stored letter as "Potrdi" of the print with a letter sets the
    // report up (nothing stored for layout "1nadopis": 5 mm offsets), to a new PDF file.
    QString printLetter(int letter, const QList<int>& ids)
    {
        report::Report* r = dbprint->frxObrazec1onDopis;
        ApplyPrintSettings(*r, QStringLiteral("1nadopis"), 5);
        r->setVariable(QStringLiteral("IDDopis"), letter);
        QStringList list;
        for (int id : ids)
            list << QString::number(id);
        r->findDataSet(QStringLiteral("Obrazci"))->setSql(selectOrdersStatements(list).first());
        EXPECT_TRUE(r->prepare()) << r->errors().join(u'\n').toStdString();
        const QString file = m_dir.filePath(QStringLiteral("dopis-%1.pdf").arg(++m_printed));
        r->prepared().exportPdf(file);
        return file;
    }

    static QString lineAt(const std::vector<PdfWord>& words, qreal top, qreal bottom)
    {
        QStringList line;
        for (const PdfWord& w : words)
            if (w.box.top() >= top && w.box.top() < bottom)
                line << w.text;
        return line.join(u' ');
    }

    static constexpr int kOffset = 5; // mm, top and left, when the layout's offsets are not set
};

TEST_F(Letter, EachOrderUnderTheLetterWithItsOwnMergeFields)
{
    const int letter = addLetter(
        {QString::fromUtf8("Spoštovani «[OBRAZCI.\"PLACNIK_NAZIV\"]»,"),
         QStringLiteral("prosimo za plačilo [Obrazci.\"ZNESEK\"] EUR [brez oznake]."),
         QStringLiteral("Namen: «[OBRAZCI.\"NAMEN\"]» «[Drugi.\"X\"]»"), QStringLiteral("Lep pozdrav")});
    const int a = addOrder({{"PLACNIK_NAZIV", QStringLiteral("Ana Kos")}, {"ZNESEK", 12.5}});
    // a value is printed as it is, not read again for expressions
    const int b = addOrder(
        {{"PLACNIK_NAZIV", QStringLiteral("Bor Lah")}, {"NAMEN", QStringLiteral("[Obrazci.\"ZNESEK\"]")}});
    const PdfText text = readPdfText(printLetter(letter, {a, b}));
    ASSERT_EQ(text.pages.size(), 2u);
    const char* const payers[] = {"Ana Kos", "Bor Lah"};
    const char* const amounts[] = {"12,5", "1.234,5"};
    const char* const purposes[] = {"Plačilo za čevlje, šal in žlico", "[Obrazci.\"ZNESEK\"]"};
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        const std::vector<PdfWord> words = text.onPage(page);
        std::vector<PdfWord> letterWords;
        for (const PdfWord& w : words)
            if (w.box.top() < kOffset + kOrderTop1on1)
                letterWords.push_back(w);
        ASSERT_FALSE(letterWords.empty());
        // the letter begins at the band's corner, inside its gaps of 2 and 1 pixels
        EXPECT_NEAR(letterWords.front().box.left(), kOffset + 2 * 25.4 / 96, 0.2);
        EXPECT_NEAR(letterWords.front().box.top(), kOffset + 25.4 / 96, 0.5);
        QStringList all;
        for (const PdfWord& w : letterWords)
            all << w.text;
        const QString joined = all.join(u' ');
        // the merge field and the bracket text alike take the order's plain value, without a display
        // format; what names nothing of the report stays as its text
        for (const QString& expected :
             {QStringLiteral("Spoštovani %1,").arg(QLatin1String(payers[page])),
              QStringLiteral("plačilo %1 EUR [brez oznake].").arg(QLatin1String(amounts[page])),
              QStringLiteral("Namen: %1 [Drugi.\"X\"]").arg(QString::fromUtf8(purposes[page]))})
            EXPECT_TRUE(joined.contains(expected))
                << joined.toStdString() << "\n  lacks " << expected.toStdString();
        // the order below it, 198 mm under the top margin
        EXPECT_EQ(
            lineAt(words, kOffset + kOrderTop1on1 + 1.9, kOffset + kOrderTop1on1 + 2.1).section(u' ', 0, 1),
            QLatin1String(payers[page]));
    }
}

TEST_F(Letter, LongerThanItsBandIsCutAndTheOrderStaysInPlace)
{
    QStringList paragraphs;
    for (int i = 1; i <= 150; ++i)
        paragraphs << QStringLiteral("Vrstica%1 dolgega dopisa").arg(i);
    const int letter = addLetter(paragraphs);
    const int top = 3;
    WriteSetting(QStringLiteral("tiskanje"), QStringLiteral("zamik_zgoraj_1nadopis"), QString::number(top));
    const PdfText text = readPdfText(printLetter(letter, {addOrder()}));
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

// RTF's indents are twips of the paper: an inch of them is an inch on the printed letter.
TEST_F(Letter, ParagraphIndentsAreTheirLengthOnPaper)
{
    const int letter = addLetter({QStringLiteral("Vsebina")});
    db::Query* letters = dbform->Dopisi;
    ASSERT_TRUE(letters->locate(QStringLiteral("ID"), letter));
    letters->edit();
    letters->fieldByName(QStringLiteral("VSEBINA"))
        .setValue(QByteArray(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 )"
                             R"(\pard Rob\par\pard\li1440 Palec\par\pard\li1440\fi-720 Pol})"));
    letters->post();
    const PdfText text = readPdfText(printLetter(letter, {addOrder()}));
    ASSERT_EQ(text.pages.size(), 1u);
    const std::vector<PdfWord> margin = text.find(0, QStringLiteral("Rob"));
    const std::vector<PdfWord> inch = text.find(0, QStringLiteral("Palec"));
    const std::vector<PdfWord> firstLine = text.find(0, QStringLiteral("Pol"));
    ASSERT_EQ(margin.size(), 1u);
    ASSERT_EQ(inch.size(), 1u);
    ASSERT_EQ(firstLine.size(), 1u);
    EXPECT_NEAR(inch.front().box.left() - margin.front().box.left(), 25.4, 0.2) << "\\li1440";
    EXPECT_NEAR(firstLine.front().box.left() - margin.front().box.left(), 12.7, 0.2) << "\\li1440\\fi-720";
}

TEST_F(Letter, AColumnThatDoesNotExistFailsThePreparationWithOneMessage)
{
    for (const char* paragraph :
         {"Spoštovani «[OBRAZCI.\"NI_TAKEGA\"]»", "Spoštovani [OBRAZCI.\"NI_TAKEGA\"]"}) {
        SCOPED_TRACE(paragraph);
        m_db.errors().clear();
        const int letter = addLetter({QString::fromUtf8(paragraph)});
        report::Report* r = dbprint->frxObrazec1onDopis;
        r->setVariable(QStringLiteral("IDDopis"), letter);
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
}

TEST_F(Letter, WithoutAStoredLetterTheOrdersPrintAlone)
{
    // a letter that is gone, or one stored without content
    const QVariant letters[] = {12345, addLetter({}, QStringLiteral("Prazen"))};
    for (const QVariant& letter : letters) {
        SCOPED_TRACE(letter.toString().toStdString());
        const int id = addOrder({{"PLACNIK_NAZIV", QStringLiteral("Ana Kos")}});
        const PdfText text = readPdfText(printLetter(letter.toInt(), {id}));
        ASSERT_EQ(text.pages.size(), 1u);
        EXPECT_EQ(text.find(0, QStringLiteral("Ana")).size(), 2u) << "the order's two parts";
        for (const PdfWord& w : text.words)
            EXPECT_GE(w.box.top(), kOffset + kOrderTop1on1) << w.text.toStdString();
    }
}

} // namespace
