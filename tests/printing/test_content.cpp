/*
 * Checks what the order layouts put on paper by printing orders to PDF and reading back each word
 * with its box in mm. Orders are stored with addOrder, printed with print() through one of
 * dbprint's reports, and parsed by readPdfText. wordsOfOrder cuts one order's band out of a page
 * by its top, and wordsAt counts words of one text at an exact corner. The tests cover amounts, X
 * marks, an IBAN too long for the receipt, Slovenian letters and date formatting, and font
 * embedding.
 */
#include "PrintFixture.h"

#include <QRegularExpression>

namespace {

// The words of the order whose band begins at top (mm below the paper's edge) in layout "3na1".
std::vector<PdfWord> wordsOfOrder(const PdfText& text, int page, qreal top)
{
    std::vector<PdfWord> out;
    // A band covers tops from 0.01 mm above top up to 83.5 mm below it; e.g. top 10 takes words
    // whose tops lie in [9.99, 93.5).
    for (const PdfWord& w : text.onPage(page))
        if (w.box.top() >= top - 0.01 && w.box.top() < top + 83.5)
            out.push_back(w);
    return out;
}

// Words of the order with their box's top left corner at a place of its band.
int wordsAt(const std::vector<PdfWord>& words, const QString& text, QPointF place)
{
    int n = 0;
    // Both coordinates must match within 0.01 mm; the result is a count, so a word printed twice
    // at the same place gives 2.
    for (const PdfWord& w : words)
        if (w.text == text && std::abs(w.box.left() - place.x()) < 0.01 &&
            std::abs(w.box.top() - place.y()) < 0.01)
            ++n;
    return n;
}

class Content : public PrintFixture
{
};

TEST_F(Content, NullAmountPrintsNothingAndZeroPrintsItsDecimals)
{
    const struct
    {
        const char* what;
        QVariant amount;
        const char* printed; // in both parts, or nothing
    } cases[] = {
        {"null", QVariant(), nullptr},
        {"zero", 0.0, "***0,00"},
        {"thousands and decimals after the locale", 1234567.8, "***1.234.567,80"},
        {"one cent", 0.01, "***0,01"},
    };
    QList<int> ids;
    // One order per case, in case order; four cases at three orders a page need two pages.
    for (const auto& c : cases)
        ids << addOrder({{"ZNESEK", c.amount}});
    const PdfText text = readPdfText(print(dbprint->frxObrazec3on1, ids));
    ASSERT_EQ(text.pages.size(), 2u);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        // Case i sits on page i / 3 in slot i % 3, e.g. the one-cent case (i = 3) is the first
        // band of page 1.
        const int page = i / 3;
        const qreal top = kOrderTop3on1[i % 3];
        const std::vector<PdfWord> words = wordsOfOrder(text, page, top);
        int stars = 0;
        // Every printed amount starts with "***", so two such words mean the amount reached both
        // the receipt and the order part, and zero words mean nothing was printed.
        for (const PdfWord& w : words)
            stars += w.text.startsWith(QLatin1String("***"));
        if (!c.printed) {
            EXPECT_EQ(stars, 0) << c.what;
            continue;
        }
        EXPECT_EQ(stars, 2) << c.what;
        // The receipt's amount starts 13 mm from the left and 31 mm below the band's top; the
        // order part's starts at 112 mm and 37 mm.
        EXPECT_EQ(wordsAt(words, QString::fromUtf8(c.printed), QPointF(13, top + 31)), 1)
            << c.what << ", receipt";
        EXPECT_EQ(wordsAt(words, QString::fromUtf8(c.printed), QPointF(112, top + 37)), 1)
            << c.what << ", order";
    }
}

TEST_F(Content, MarksPrintXOnlyForOne)
{
    const struct
    {
        QVariant value;
        bool marked;
    } cases[] = {{1, true}, {0, false}, {QVariant(), false}, {2, false}, {-1, false}, {1, true}};
    QList<int> ids;
    for (const auto& c : cases)
        ids << addOrder({{"POLOG", c.value}, {"DVIG", c.value}, {"NUJNO", c.value}});
    const PdfText text = readPdfText(print(dbprint->frxObrazec3on1, ids));
    ASSERT_EQ(text.pages.size(), 2u);
    // x is from the paper's left edge and y from the band's top; the top is added per order.
    const QPointF boxes[] = {{180.5, 2}, {191.5, 2}, {192, 36.5}}; // POLOG, DVIG, NUJNO
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const qreal top = kOrderTop3on1[i % 3];
        const std::vector<PdfWord> words = wordsOfOrder(text, i / 3, top);
        int marks = 0;
        for (const PdfWord& w : words)
            marks += w.text == QLatin1String("X");
        const std::string what = "flags " + cases[i].value.toString().toStdString();
        // All three flags carry the same value, so a marked order must show exactly three X and an
        // unmarked one none.
        EXPECT_EQ(marks, cases[i].marked ? 3 : 0) << what;
        if (cases[i].marked) {
            for (const QPointF& box : boxes)
                EXPECT_EQ(wordsAt(words, QStringLiteral("X"), box + QPointF(0, top)), 1) << what;
        }
        // the designed texts of the boxes never reach the paper
        for (const PdfWord& w : words)
            EXPECT_TRUE(w.text != QLatin1String("POLOG") && w.text != QLatin1String("DVIG") &&
                        w.text != QLatin1String("NUJNO"))
                << what;
    }
}

TEST_F(Content, RecipientIbanTooLongForTheReceiptIsCutNotWrapped)
{
    // 41 characters: the receipt's 51 mm hold 35 of them, the order part's 129 mm all
    const QString iban = QStringLiteral("RU02 0445 2560 0407 0281 0412 3456 7890 1");
    const int plain = addOrder();
    const int longer = addOrder({{"PREJEMNIK_IBAN", iban}});
    const PdfText text = readPdfText(print(dbprint->frxObrazec3on1, {plain, longer}));
    ASSERT_EQ(text.pages.size(), 1u);

    // Joins with spaces the receipt-side words, those ending left of 55 mm, whose top is at y.
    auto receiptLine = [](const std::vector<PdfWord>& words, qreal y) {
        QStringList line;
        for (const PdfWord& w : words)
            if (w.box.right() < 55 && std::abs(w.box.top() - y) < 0.01)
                line << w.text;
        return line.join(u' ');
    };
    const std::vector<PdfWord> a = wordsOfOrder(text, 0, kOrderTop3on1[0]);
    const std::vector<PdfWord> b = wordsOfOrder(text, 0, kOrderTop3on1[1]);
    // iban.left(35) is seven groups of four with their spaces and ends in a space, which trimmed()
    // removes.
    EXPECT_EQ(receiptLine(b, kOrderTop3on1[1] + 39), iban.left(35).trimmed());
    for (const PdfWord& w : b) {
        if (w.box.left() >= 51) // the order part
            continue;
        EXPECT_LE(w.box.right(), 51.01) << w.text.toStdString() << " stays inside the receipt's strip";
        EXPECT_NE(w.text, QLatin1String("7890")) << "nothing of the IBAN wraps to another line";
        EXPECT_NE(w.text, QLatin1String("1"));
    }
    // model and reference stay on their line, two lines below the IBAN as with a short one
    qreal referenceA = 0, referenceB = 0;
    // The reference line is found by SI12 at the left edge, and its offset from each band's top is
    // compared, so the cut IBAN must not push the line down.
    for (const PdfWord& w : a)
        if (w.text == QLatin1String("SI12") && w.box.left() < 1)
            referenceA = w.box.top() - kOrderTop3on1[0];
    for (const PdfWord& w : b)
        if (w.text == QLatin1String("SI12") && w.box.left() < 1)
            referenceB = w.box.top() - kOrderTop3on1[1];
    EXPECT_GT(referenceA, 39);
    EXPECT_NEAR(referenceB, referenceA, 0.01);

    // the order part shows the whole IBAN on one line
    QStringList whole;
    // The order part's IBAN line begins at 59 mm or more, 54 mm below the band's top.
    for (const PdfWord& w : b)
        if (w.box.left() >= 59 && std::abs(w.box.top() - (kOrderTop3on1[1] + 54)) < 0.01)
            whole << w.text;
    EXPECT_EQ(whole.join(u' '), iban);
}

TEST_F(Content, TextsInSlovenianLettersAndFormatsReadBack)
{
    const int id = addOrder({{"DATUM_PLACILA", QDate(2025, 12, 31)}});
    const PdfText text = readPdfText(print(dbprint->frxObrazec1on1, {id}));
    ASSERT_EQ(text.pages.size(), 1u);
    QStringList all;
    for (const PdfWord& w : text.words)
        all << w.text;
    // Words are joined with single spaces, so a multi-word text such as an address is matched as a
    // phrase; only the date is set here.
    const QString joined = all.join(u' ');
    for (const char* expected : {"Čedomir Šuštar Žnidaršič", "Ulica škofa Žiže 5", "1000 Ljubljana",
                                 "Plačilo za čevlje, šal in žlico", "31.12.2025", "3325 Šoštanj"})
        EXPECT_TRUE(joined.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(Content, TheFontUsedIsEmbedded)
{
    const QString fonts = pdfFonts(print(dbprint->frxObrazec3on1, {addOrder()}));
    // name, type, encoding, emb, sub, uni, object ID: the template's bold Courier New, or the metric
    // twin that stands in for it
    static const QRegularExpression embedded(
        QStringLiteral(
            "^\\S*(LiberationMono-Bold|CourierNewPS-BoldMT|CourierNew-Bold)\\s.*\\s+yes\\s+(yes|no)\\s+"
            "(yes|no)\\s+\\d+\\s+\\d+$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(embedded.match(fonts).hasMatch()) << fonts.toStdString();
    // Any line whose emb column reads "no" fails this, whatever the font.
    EXPECT_FALSE(
        fonts.contains(QRegularExpression(QStringLiteral("\\bno\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"),
                                          QRegularExpression::MultilineOption)))
        << "every font is embedded\n"
        << fonts.toStdString();
}

} // namespace
