#include "MegabyteTexts.h"
#include "PrintFixture.h"

#include "common/settings.h"
#include "printing/printcommands.h"

#include <QBuffer>
#include <QImage>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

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

    // Stores RTF as the letter's text.
    static void storeRtf(int letter, const QByteArray& rtf)
    {
        db::Query* letters = dbform->Dopisi;
        ASSERT_TRUE(letters->locate(QStringLiteral("ID"), letter));
        letters->edit();
        letters->fieldByName(QStringLiteral("VSEBINA")).setValue(rtf);
        letters->post();
    }

    struct PdfImage
    {
        int width = 0; // pixels
        int height = 0;
        double ppi = 0; // pixels to the inch across, as drawn
    };
    // The pictures of a PDF file (pdfimages -list).
    static std::vector<PdfImage> pdfImages(const QString& pdf)
    {
        std::vector<PdfImage> images;
        const QStringList lines =
            QString::fromLocal8Bit(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}))
                .split(u'\n');
        for (const QString& line : lines.mid(2)) {
            const QStringList f = line.simplified().split(u' ');
            if (f.size() >= 14 && f[2] == QLatin1String("image"))
                images.push_back({f[3].toInt(), f[4].toInt(), f[12].toDouble()});
        }
        return images;
    }

    static constexpr int kOffset = 5; // mm, top and left, when the layout's offsets are not set
    // the letter page's default margins: 1882 twips left and right, 1440 top
    static constexpr qreal kMarginLeft = 1882 * 25.4 / 1440;
    static constexpr qreal kMarginTop = 25.4;
    static constexpr qreal kTextWidth = 210 - 2 * kMarginLeft;
};

TEST_F(Letter, EachOrderUnderTheLetterWithItsOwnMergeFields)
{
    const int letter = addLetter(
        {QString::fromUtf8("Spoštovani «[OBRAZCI.\"PLACNIK_NAZIV\"]»,"),
         QStringLiteral(
             "prosimo za plačilo [Obrazci.\"ZNESEK\"] EUR [brez oznake] do «[OBRAZCI.\"DATUM_PLACILA\"]»."),
         QStringLiteral("Namen: «[OBRAZCI.\"NAMEN\"]» «[Drugi.\"X\"]»"), QStringLiteral("Lep pozdrav")});
    const int a = addOrder({{"PLACNIK_NAZIV", QStringLiteral("Ana Kos")},
                            {"ZNESEK", 12.5},
                            {"DATUM_PLACILA", QDate(2026, 12, 20)}});
    // a value is printed as it is, not read again for expressions
    const int b = addOrder({{"PLACNIK_NAZIV", QStringLiteral("Bor Lah")},
                            {"NAMEN", QStringLiteral("[Obrazci.\"ZNESEK\"]")},
                            {"DATUM_PLACILA", QDate(2027, 1, 5)}});
    const PdfText text = readPdfText(printLetter(letter, {a, b}));
    ASSERT_EQ(text.pages.size(), 2u);
    const char* const payers[] = {"Ana Kos", "Bor Lah"};
    // plain text: no thousands mark, the year with its four digits as the date editors show it
    const char* const amounts[] = {"12,5 EUR [brez oznake] do 20. 12. 2026.",
                                   "1234,5 EUR [brez oznake] do 5. 01. 2027."};
    const char* const purposes[] = {"Plačilo za čevlje, šal in žlico", "[Obrazci.\"ZNESEK\"]"};
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        const std::vector<PdfWord> words = text.onPage(page);
        std::vector<PdfWord> letterWords;
        for (const PdfWord& w : words)
            if (w.box.top() < kOffset + kOrderTop1on1)
                letterWords.push_back(w);
        ASSERT_FALSE(letterWords.empty());
        // the letter stands within its page's margins, as the editor shows it
        EXPECT_NEAR(letterWords.front().box.left(), kMarginLeft, 0.2);
        EXPECT_NEAR(letterWords.front().box.top(), kMarginTop, 0.5);
        QStringList all;
        for (const PdfWord& w : letterWords)
            all << w.text;
        const QString joined = all.join(u' ');
        // the merge field and the bracket text alike take the order's plain value, without a display
        // format; what names nothing of the report stays as its text
        for (const QString& expected :
             {QStringLiteral("Spoštovani %1,").arg(QLatin1String(payers[page])),
              QStringLiteral("plačilo %1").arg(QLatin1String(amounts[page])),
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

// The letter prints within the margins its page carries, where the editor shows it; offsets other
// than the designed 5 mm move it with the order.
TEST_F(Letter, PrintsWithinItsPageMargins)
{
    struct Case
    {
        const char* margins; // RTF
        int offset;          // mm, top and left
        qreal left, top;     // where its first word stands on the sheet, mm
    } const cases[] = {
        {"", 5, kMarginLeft, kMarginTop},
        {"\\margl1871\\margr1417\\margt1417", 5, 33.0, 25.0},
        {"\\margl1871\\margr1417\\margt1417", 8, 36.0, 28.0},
        // margins inside the band's gaps: the text keeps to the band
        {"\\margl0\\margr0\\margt0", 5, 5 + 2 * 25.4 / 96, 5 + 25.4 / 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margins);
        SCOPED_TRACE(c.offset);
        const int letter = addLetter({});
        storeRtf(letter, QByteArray(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}})") + c.margins +
                             R"(\f0\fs20 Prva vrstica besedila\par Druga})");
        for (const char* key : {"zamik_zgoraj_1nadopis", "zamik_levo_1nadopis"})
            WriteSetting(QStringLiteral("tiskanje"), QLatin1String(key), QString::number(c.offset));
        const PdfText text = readPdfText(printLetter(letter, {addOrder()}));
        const std::vector<PdfWord> first = text.find(0, QStringLiteral("Prva"));
        ASSERT_EQ(first.size(), 1u);
        EXPECT_NEAR(first.front().box.left(), c.left, 0.2);
        EXPECT_NEAR(first.front().box.top(), c.top, 0.6);
    }
}

// A picture prints at the size the editor shows it, no wider than the text between the margins,
// kept at no more than 300 dots per inch; one taller than the room left in the band is cut at the
// band's bottom with the text before it printed.
TEST_F(Letter, PicturesPrintAsTheEditorShowsThem)
{
    struct Case
    {
        QSize pixels;
        bool textAfterFits;
        int storedWidth; // pixels of the picture in the PDF
    } const cases[] = {
        {{600, 800}, false, 600},
        // stored at its natural size of 111 cm, shown at the text's width of 14.4 cm at 300 dpi
        {{4200, 4200}, true, int(std::ceil(kTextWidth / 25.4 * 300))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels.width());
        QImage picture(c.pixels, QImage::Format_RGB32);
        picture.fill(QColor(40, 90, 160));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        const QByteArray size = "\\picw" + QByteArray::number(c.pixels.width()) + "\\pich" +
                                QByteArray::number(c.pixels.height()) + "\\picwgoal" +
                                QByteArray::number(c.pixels.width() * 15) + "\\pichgoal" +
                                QByteArray::number(c.pixels.height() * 15);
        const int letter = addLetter({});
        storeRtf(letter, R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 Pred sliko\par {\pict\pngblip)" +
                             size + ' ' + png.toHex() + R"(}\par Po sliki\par})");
        const QString pdf = printLetter(letter, {addOrder()});
        const PdfText text = readPdfText(pdf);
        ASSERT_EQ(text.pages.size(), 1u);
        EXPECT_EQ(text.find(0, QStringLiteral("Pred")).size(), 1u);
        EXPECT_EQ(text.find(0, QStringLiteral("Po")).size(), c.textAfterFits ? 1u : 0u);
        const std::vector<PdfImage> images = pdfImages(pdf);
        ASSERT_EQ(images.size(), 1u) << "the picture is printed";
        EXPECT_NEAR(images.front().width, c.storedWidth, 2);
        // as wide as the text: the picture's pixels over the text's width in inches
        EXPECT_NEAR(images.front().ppi, images.front().width / (kTextWidth / 25.4), 2);
        EXPECT_EQ(text.find(0, QStringLiteral("Čedomir")).size(), 2u) << "the order below it";
    }
}

// A letter of a megabyte of any text, a single word included, is laid out for the print within
// two seconds and cut at the bottom of its band.
TEST_F(Letter, AMegabyteLetterIsPrintedInTime)
{
    const int order = addOrder();
    for (const MegabyteText& c : megabyteTexts()) {
        SCOPED_TRACE(c.Name);
        const int letter = addLetter({c.Text});
        report::Report* r = dbprint->frxObrazec1onDopis;
        ApplyPrintSettings(*r, QStringLiteral("1nadopis"), 5);
        r->setVariable(QStringLiteral("IDDopis"), letter);
        r->findDataSet(QStringLiteral("Obrazci"))
            ->setSql(selectOrdersStatements({QString::number(order)}).first());
        const LayoutTiming timing;
        EXPECT_TRUE(r->prepare());
        EXPECT_LE(timing.report(c.Name), LayoutAllowedMs);
        const QString file = m_dir.filePath(QStringLiteral("megabyte-%1.pdf").arg(++m_printed));
        r->prepared().exportPdf(file);
        const PdfText text = readPdfText(file);
        ASSERT_EQ(text.pages.size(), 1u);
        qreal lowest = 0;
        for (const PdfWord& w : text.words)
            if (w.box.top() < kOffset + kOrderTop1on1)
                lowest = std::max(lowest, w.box.bottom());
        EXPECT_GT(lowest, kOffset + kOrderTop1on1 - 10) << "the band is filled";
        EXPECT_LE(lowest, kOffset + kOrderTop1on1) << "and the letter cut at its bottom";
    }
}

} // namespace
