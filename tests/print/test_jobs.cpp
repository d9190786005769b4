/*
 * Tests that PDF jobs reach the shared test print server as the printing code sends them. Each
 * JobsTest draws a fresh two-page A4 form with QPdfWriter into its own temporary folder, submits
 * it through print::submitPdf, then waits on the server for the job it received and checks its
 * queue, title, copies and options. readPdf runs pdftotext -bbox on the sent file and on the
 * received one so their pages can be compared word by word and by position. Further tests cover
 * how the printer name and bin position pick the queue and InputSlot, an unreadable file, and a
 * server without printers.
 */
#include "PrintServer.h"

#include "platform/print/PrintJob.h"
#include "platform/print/Printers.h"

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

// Lets gtest show a QString in a failed expectation as its text in quotes.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// 72 points to the inch and 25.4 mm to the inch, so about 2.835 points per mm; 595.28 points /
// 2.835 gives about 210 mm.
constexpr double pointsPerMm = 72.0 / 25.4;

// A page of a PDF as pdftotext -bbox reads it: its size and each word with its top left corner,
// in points from the page's top left corner.
struct Word
{
    QString text;
    double x;
    double y;
};
struct Page
{
    double width = 0;
    double height = 0;
    QList<Word> words;
};

// Throws with pdftotext's stderr if it has not finished within 30 s or exits with a non-zero code.
// A page element starts a new Page; each word element after it is added to the last page, and a
// word before any page is dropped.
QList<Page> readPdf(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        throw std::runtime_error("pdftotext -bbox failed (poppler-utils installed?): " +
                                 process.readAllStandardError().toStdString());
    QList<Page> pages;
    QXmlStreamReader xml(process.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Reads an attribute of the current element; a missing or non-numeric one gives 0.
        const auto number = [&](const char* name) {
            return xml.attributes().value(QLatin1String(name)).toDouble();
        };
        if (xml.name() == QLatin1String("page"))
            pages.append({number("width"), number("height"), {}});
        else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            // Read before readElementText, which moves the reader past the word's end tag, after
            // which the word's attributes can no longer be read.
            const double x = number("xMin"), y = number("yMin");
            pages.last().words.append({xml.readElementText(), x, y});
        }
    }
    return pages;
}

// Two A4 pages as the report engine writes them: QPdfWriter, no margins, texts at places in mm.
QString writeForm(const QString& file)
{
    // At 1200 units per inch a millimetre is 1200 / 25.4, about 47.24 units, so 12.3 mm is drawn
    // at about 581 units. drawText places the text's baseline at the point, but the test compares
    // sent and received files with each other, so both share that reference.
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setResolution(1200);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("Liberation Mono"), 10, QFont::Bold));
    const double unitsPerMm = writer.resolution() / 25.4;
    const auto text = [&](double xMm, double yMm, const QString& s) {
        painter.drawText(QPointF(xMm * unitsPerMm, yMm * unitsPerMm), s);
    };
    text(12.3, 20.7, QStringLiteral("Plačnik"));
    text(151.0, 98.5, QStringLiteral("***12,50"));
    text(20.0, 285.0, QStringLiteral("SI56"));
    writer.newPage();
    text(12.3, 218.7, QStringLiteral("Prejemnik"));
    // Finishes the PDF so the whole file is written before its path is returned and read.
    painter.end();
    return file;
}

// Each test gets a new temporary folder and its own form; the base SetUp runs first so a server
// that did not start fails the test.
class JobsTest : public PrintServerTest
{
protected:
    void SetUp() override
    {
        PrintServerTest::SetUp();
        m_pdf = writeForm(m_dir.filePath(QStringLiteral("obrazci.pdf")));
    }
    // The bin position indexes the printer's bins from 0; -1 chooses none.
    print::PdfJob job(const char* printer, int binPosition) const
    {
        return {QString::fromUtf8(printer), m_pdf, QStringLiteral("Plačilni nalogi UPN"), binPosition};
    }

    QTemporaryDir m_dir;
    QString m_pdf;
};

// Bin 1 on Testni, whose bins are Upper, Lower and Manual, is Lower. An option the job lacks reads
// as an empty string, so the failure also shows the job's whole option text.
TEST_F(JobsTest, AJobReachesThePrinterWithTheChosenBinOnA4OneCopyUnscaled)
{
    const print::SubmittedJob submitted = print::submitPdf(job("Testni", 1));
    EXPECT_EQ(submitted.printer, QStringLiteral("Testni"));
    EXPECT_EQ(submitted.inputSlot, QByteArray("Lower"));
    ASSERT_GT(submitted.id, 0);

    const TestCups::Job received = server().waitForJob(submitted.id);
    EXPECT_EQ(received.queue, QStringLiteral("Testni"));
    EXPECT_EQ(received.title, QStringLiteral("Plačilni nalogi UPN"));
    EXPECT_EQ(received.copies, 1);
    const QMap<QString, QString> expected = {
        {"InputSlot", "Lower"},   {"media", "iso_a4_210x297mm"}, {"PageSize", "A4"},
        {"fit-to-page", "false"}, {"print-scaling", "none"},     {"position", "top-left"},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(received.options.value(it.key()), it.value())
            << it.key().toStdString() << " in " << received.optionText.toStdString();
}

TEST_F(JobsTest, ThePrinterGetsTheSamePagesWithEveryTextAtItsPlace)
{
    const print::SubmittedJob submitted = print::submitPdf(job("Testni", 0));
    const TestCups::Job received = server().waitForJob(submitted.id);

    // The filters rewrite the file (the printer's A4 is 595.28 x 841.89 points, Qt's 595 x 842), so
    // the pages are compared by what they show: every word, and where it stands from the top left
    // corner to a hundredth of a millimetre. Scaling to the printable area would move the words by
    // millimetres, centring on the printer's A4 by 0.05 mm.
    const QList<Page> sent = readPdf(m_pdf), got = readPdf(received.document);
    // The form has two pages; the received file must have as many.
    ASSERT_EQ(sent.size(), 2);
    ASSERT_EQ(got.size(), sent.size());
    for (qsizetype p = 0; p < sent.size(); ++p) {
        SCOPED_TRACE(p + 1);
        // Half a millimetre of leeway takes in the printer's 595.28 x 841.89 points against Qt's
        // 595 x 842.
        EXPECT_NEAR(got[p].width / pointsPerMm, 210.0, 0.5);
        EXPECT_NEAR(got[p].height / pointsPerMm, 297.0, 0.5);
        ASSERT_EQ(got[p].words.size(), sent[p].words.size());
        for (qsizetype w = 0; w < sent[p].words.size(); ++w) {
            SCOPED_TRACE(sent[p].words[w].text.toStdString());
            EXPECT_EQ(got[p].words[w].text, sent[p].words[w].text);
            // 0.01 mm is the hundredth of a millimetre from the comment above.
            EXPECT_NEAR(got[p].words[w].x / pointsPerMm, sent[p].words[w].x / pointsPerMm, 0.01);
            EXPECT_NEAR(got[p].words[w].y / pointsPerMm, sent[p].words[w].y / pointsPerMm, 0.01);
        }
    }
    // Page 1 has three texts, so the word comparison above did cover words and did not pass on two
    // empty pages.
    EXPECT_EQ(sent[0].words.size(), 3);
}

TEST_F(JobsTest, TheQueueAndBinAJobGoesTo)
{
    const struct
    {
        const char* printer;
        int binPosition;
        const char* queue;
        const char* inputSlot; // nullptr: the job names none
    } cases[] = {
        {"", 1, "Testni", "Lower"},        // no printer: the default
        {"Ni ga", 2, "Testni", "Manual"},  // not installed: the default
        {"testni", 0, "Testni", "Upper"},  // letter case counts: the default too
        {"Brez", 1, "Brez", nullptr},      // a printer without bins
        {"Testni", -1, "Testni", nullptr}, // no bin chosen
        {"Testni", 3, "Testni", nullptr},  // a position past the printer's bins
    };
    // Each case's job is waited for before the next is sent, so the received job checked is that
    // case's.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.printer << "\" bin " << c.binPosition);
        const print::SubmittedJob submitted = print::submitPdf(job(c.printer, c.binPosition));
        EXPECT_EQ(submitted.printer, QString::fromUtf8(c.queue));
        // QByteArray from nullptr is empty, so a case without a bin expects an empty keyword.
        EXPECT_EQ(submitted.inputSlot, QByteArray(c.inputSlot));
        const TestCups::Job received = server().waitForJob(submitted.id);
        EXPECT_EQ(received.queue, QString::fromUtf8(c.queue));
        if (c.inputSlot)
            EXPECT_EQ(received.options.value(QStringLiteral("InputSlot")), QString::fromUtf8(c.inputSlot));
        else
            EXPECT_FALSE(received.options.contains(QStringLiteral("InputSlot")));
    }
}

TEST_F(JobsTest, AFileThatCannotBeReadIsNotSent)
{
    // Never created in the test's folder.
    const QString missing = m_dir.filePath(QStringLiteral("ni.pdf"));
    try {
        print::submitPdf({QStringLiteral("Testni"), missing, QStringLiteral("Obrazci"), 0});
        FAIL() << "no error";
    } catch (const print::PrintError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Datoteke \"%1\" ni mogoče odpreti za tiskanje.").arg(missing));
        // The detail carries the reason the file could not be opened.
        EXPECT_FALSE(e.detail().isEmpty());
    }
}

// A server with no printer at all, so with no default either.
TEST(JobsWithoutPrinters, NeitherTheNamedNorADefaultPrinterIsAnError)
{
    QTemporaryDir dir;
    const QString pdf = writeForm(dir.filePath(QStringLiteral("obrazci.pdf")));
    // A server of its own, with no queue added.
    const TestCups server;
    EXPECT_TRUE(print::installedPrinters().isEmpty());
    EXPECT_TRUE(print::defaultPrinter().isEmpty());

    const struct
    {
        const char* printer;
        // An empty printer name gives only the missing default; a named one not installed names
        // both.
        const char* message;
    } cases[] = {
        {"", "Privzeti tiskalnik ni nastavljen, zato ni mogoče tiskati."},
        {"Testni",
         "Tiskalnik \"Testni\" ni nameščen, privzeti tiskalnik pa ni nastavljen, zato ni mogoče tiskati."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        try {
            print::submitPdf({QString::fromUtf8(c.printer), pdf, QStringLiteral("Obrazci"), 0});
            ADD_FAILURE() << "no error";
        } catch (const print::PrintError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

} // namespace
