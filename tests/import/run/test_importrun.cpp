// The import run over a fresh test database: progress, findings and corrections, the errors that
// end it at their line, the symbols rendered ahead on worker threads against those rendered row by
// row, and a bank's export file read back from the orders and their QR codes.

#include "LocaleScope.h"
#include "QrDecode.h"
#include "WindowTest.h"
#include "app/dbfrm.h"
#include "common/clock.h"
#include "common/ibanformat.h"
#include "import/importrun.h"
#include "platform/ui/Application.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <ostream>

// Texts in failure messages as text.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Records every callback of a run so that the tests can compare it. Started adds "0 / 0" ahead of
// the progress, so each later entry stands for one Progress call. For example, five rows give six
// entries.
class Recorder : public ImportObserver
{
public:
    void Started(int Last) override
    {
        // The count stays at -2 until Started is called. The empty-file cases expect 0 here, so
        // only a run that fails before starting leaves -2.
        started = Last;
        progress << QStringLiteral("0 / 0");
    }
    void Finding(const QString& Line) override { findings << Line; }
    void Progress(int Line, int Last) override { progress << ImportProgressText(Line, Last); }
    void ProcessEvents() override { ++events; }
    // Progress has one entry before any row, so size minus one is the number of rows reported.
    // With stopAfter 2, the answer is false after Started (0 ≥ 2) and after the first row (1 ≥ 2).
    // It turns true after the second row (2 ≥ 2), so the run posts exactly two rows.
    bool StopRequested() override { return stopAfter >= 0 && progress.size() - 1 >= stopAfter; }

    int stopAfter = -1; // the rows after which the run is asked to stop; -1 never
    // -2 tells "Started was never called" apart from a real last-line index, which the cases
    // expect to be 0 or more.
    int started = -2;
    QStringList findings;
    QStringList progress;
    // Counts ProcessEvents calls. ProgressOfEachLine expects one call per imported row.
    int events = 0;
};

// The columns of an order that the import writes, as text, and its QR code.
struct StoredOrder
{
    // The generated database ID. Tests that compare runs leave it out, because each run draws new
    // IDs.
    int id;
    // One "COLUMN=value" string per entry of kColumns, in that order. The order matters to
    // Comparable, which joins the strings into one row text.
    QStringList values;
    // The QRCODE_STR text. It is empty when the order got no QR code.
    QString payload;
    // The QRCODE_IMG bytes, compared as Base64 between runs and decoded back in the bank test.
    QByteArray symbol;
};

// The order here fixes the order of StoredOrder::values. ID and the two QR columns are read apart
// from these, so row texts do not depend on generated IDs.
const char* const kColumns[] = {
    "POLOG",
    "DVIG",
    "NUJNO",
    "IZJAVA",
    "ZNESEK",
    "NAMEN_KODA",
    "NAMEN",
    "DATUM_PLACILA",
    "PREJEMNIK_BIC",
    "PREJEMNIK_IBAN",
    "PREJEMNIK_NAZIV",
    "PREJEMNIK_NASLOV",
    "PREJEMNIK_POSTNA",
    "PREJEMNIK_KRAJ",
    "PREJEMNIK_DRZAVA",
    "PREJEMNIK_REFERENCA_MODEL",
    "PREJEMNIK_REFERENCA",
    "PLACNIK_IBAN",
    "PLACNIK_NAZIV",
    "PLACNIK_NASLOV",
    "PLACNIK_POSTNA",
    "PLACNIK_KRAJ",
    "PLACNIK_REFERENCA_MODEL",
    "PLACNIK_REFERENCA",
    "DATE_CREATE",
    "DATE_CHANGE",
    "IDDOPIS",
};

class ImportRun : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Every "today" in the expectations is 17 May 2024, such as the date an empty or unmapped
        // date column gets.
        SetNowForTesting(QDateTime(QDate(2024, 5, 17), QTime(10, 30)));
    }
    void TearDown() override
    {
        // An invalid QDateTime gives the clock back so that later tests are not tied to the fixed
        // time.
        SetNowForTesting(QDateTime());
        // Discards the orders the test posted, so the next test starts from an empty DObrazci
        // table.
        dbform->Server->rollbackRetaining();
        WindowTest::TearDown();
    }

    // Each call with the same name overwrites the same file. EXPECT is used rather than ASSERT so
    // that a path is still returned.
    QString file(const QByteArray& bytes, const QString& name = QStringLiteral("uvoz.csv"))
    {
        const QString path = data->folder() + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The QFile is destroyed as the function returns, which closes the file before the import
        // opens it.
        return path;
    }

    // Every test uses the semicolon as separator. The header is off unless asked for.
    ImportOptions options(const QString& path, const ImportTemplate& mapping, bool header = false)
    {
        ImportOptions o;
        o.FileName = path;
        o.Separator = u';';
        o.Header = header;
        o.Mapping = mapping;
        return o;
    }

    // The orders of the open transaction, by ID.
    std::vector<StoredOrder> orders()
    {
        // Reads through the test's own transaction, so it sees the rows the import posted but has
        // not committed.
        db::Query q(dbform->Server);
        q.setSql(QStringLiteral("Select * From DObrazci Order By ID"));
        q.open();
        std::vector<StoredOrder> result;
        for (q.first(); !q.eof(); q.next()) {
            StoredOrder o;
            o.id = q.fieldByName("ID").asInteger();
            for (const char* c : kColumns)
                o.values << QString::fromLatin1(c) + u'=' + q.fieldByName(QLatin1String(c)).asString();
            o.payload = q.fieldByName("QRCODE_STR").asString();
            o.symbol = q.fieldByName("QRCODE_IMG").asBytes();
            result.push_back(o);
        }
        return result;
    }

    // Counts the rows of the open transaction. The tests compare it before and after a run, or
    // against the rows that should stay pending.
    int pendingCount()
    {
        db::Query q(dbform->Server);
        q.setSql(QStringLiteral("Select Count(*) From DObrazci"));
        q.open();
        return q.field(0).asInteger();
    }

    // The expected dates built with QLocale() in the tests depend on this scope living as long as
    // the fixture.
    LocaleScope locale{ui::programLocale(QLocale::c())}; // Slovenian formats
};

// Maps column 0 to the payer's name and column 1 to the amount. That is enough for a row to be
// posted, but not for a QR code.
ImportTemplate NameAndAmount()
{
    ImportTemplate m;
    *m.Text("edtPlacnikIme") = QStringLiteral("[Stolpec-0]");
    *m.Text("edtZnesekPlain") = QStringLiteral("[Stolpec-1]");
    return m;
}

TEST_F(ImportRun, ProgressOfEachLine)
{
    // In each case, last is the index of the file's last line as passed to Started, and progress
    // is every entry the Recorder gathers.
    const struct
    {
        const char* name;
        QByteArray text;
        bool header;
        int last;
        QStringList progress;
    } cases[] = {
        {"five lines",
         "a;1\r\nb;2\r\nc;3\r\nd;4\r\ne;5\r\n",
         false,
         4,
         {"0 / 0", "0 / 4", "1 / 4", "2 / 4", "3 / 4", "4 / 4"}},
        {"six lines with the header",
         "Ime;Znesek\r\na;1\r\nb;2\r\nc;3\r\nd;4\r\ne;5",
         true,
         5,
         {"0 / 0", "1 / 5", "2 / 5", "3 / 5", "4 / 5", "5 / 5"}},
        {"the header only", "Ime;Znesek\r\n", true, 0, {"0 / 0"}},
        {"one line", "a;1", false, 0, {"0 / 0", "0 / 0"}},
        {"no line at all", "", false, 0, {"0 / 0"}},
        {"no line at all, header ticked", "", true, 0, {"0 / 0"}},
    };
    // All cases run in one transaction, so each checks the change of the row count rather than the
    // count itself.
    for (const auto& c : cases) {
        const int before = pendingCount();
        Recorder r;
        const int imported = RunCsvImport(options(file(c.text), NameAndAmount(), c.header), r);
        EXPECT_EQ(r.started, c.last) << c.name;
        EXPECT_EQ(r.progress, c.progress) << c.name;
        // One Progress call per posted row, after the initial "0 / 0".
        EXPECT_EQ(imported, c.progress.size() - 1) << c.name;
        EXPECT_EQ(r.events, imported) << c.name;
        EXPECT_EQ(pendingCount() - before, imported) << c.name;
        // The run must reset the global ImportCsv when it ends, on every path.
        EXPECT_EQ(ImportCsv, nullptr) << c.name;
    }
}

// A separator that is not set makes the run throw before anything happens.
TEST_F(ImportRun, NoSeparatorDoesNothing)
{
    ImportOptions o = options(file("a;1"), NameAndAmount());
    // An empty QChar.
    o.Separator = QChar();
    o.DeleteAll = true;
    exec("Insert Into DObrazci (ID, PLACNIK_NAZIV) Values (Gen_Id(DOBRAZCI_ID_GEN, 1), 'ostane')");
    Recorder r;
    EXPECT_THROW(RunCsvImport(o, r), std::invalid_argument);
    // The row inserted above survives, so the deletion asked for by DeleteAll did not run before
    // the check of the separator.
    EXPECT_EQ(pendingCount(), 1);
    // Started was never called.
    EXPECT_EQ(r.started, -2);
}

// A file without any line deletes nothing even with the deletion asked for.
TEST_F(ImportRun, EmptyFileDeletesNothing)
{
    exec("Insert Into DObrazci (ID, PLACNIK_NAZIV) Values (Gen_Id(DOBRAZCI_ID_GEN, 1), 'ostane')");
    ImportOptions o = options(file(""), NameAndAmount());
    o.DeleteAll = true;
    Recorder r;
    EXPECT_EQ(RunCsvImport(o, r), 0);
    EXPECT_EQ(pendingCount(), 1);
}

TEST_F(ImportRun, FindingsAndCorrections)
{
    // Columns 0 to 5 go to the recipient IBAN, the payer IBAN, then model and number of the
    // recipient's reference, then model and number of the payer's reference.
    ImportTemplate m;
    *m.Text("edtPrejemnikIBAN") = QStringLiteral("[Stolpec-0]");
    *m.Text("edtPlacnikIBAN") = QStringLiteral("[Stolpec-1]");
    *m.Text("edtPrejemnikReferenca1Plain") = QStringLiteral("[Stolpec-2]");
    *m.Text("edtPrejemnikReferenca2Plain") = QStringLiteral("[Stolpec-3]");
    *m.Text("edtPlacnikReferenca1Plain") = QStringLiteral("[Stolpec-4]");
    *m.Text("edtPlacnikReferenca2Plain") = QStringLiteral("[Stolpec-5]");
    const QByteArray text = "SI56 1910 0000 0123 438;;;;;\r\n"       // all valid
                            "SI56 1910 0000 0123 439;;;;;\r\n"       // recipient IBAN fails its check
                            "SI56 1910 0000 012;;;;;\r\n"            // 15 characters: emptied, no line
                            ";SI56-1910-0000-0123-439;;;;\r\n"       // payer IBAN fails
                            ";;SI12;123455;SI12;123455\r\n"          // both already valid
                            ";;SI12;12346;RF;539007547034\r\n"       // both corrected
                            ";;si12;12346;rf;539007547034\r\n"       // small letters: left alone
                            ";;RF;ABCDEFGHIJ12345678901;RF19;12\r\n" // too long; RF19 is no RF
                            "XX00 0000 0000 0000 000;;SI12;1234567890124;;\r\n"; // unknown country; 13 digits
    Recorder r;
    // All nine lines are posted, even those with findings. Findings never stop a row.
    EXPECT_EQ(RunCsvImport(options(file(text), m), r), 9);
    const std::vector<StoredOrder> stored = orders();
    ASSERT_EQ(stored.size(), 9u);
    // Findings name the database ID, which the generator assigns, so the expected texts are built
    // from the IDs read back.
    const auto id = [&](int row) { return QString::number(stored[row].id); };
    // There is one finding per faulty value, listed in row order. Row 5 gives two findings, and
    // rows 2, 4 and 6 give none.
    const QStringList expected = {
        "Obrazec ID:" + id(1) + " nima pravilnega IBAN prejemnika.",
        "Obrazec ID:" + id(3) + " nima pravilnega IBAN plačnika.",
        "Obrazec ID:" + id(5) + " nima pravilne reference prejemnika. Referenca je popravljena v pravilno.",
        "Obrazec ID:" + id(5) + " nima pravilne RF reference plačnika. Referenca je popravljena v pravilno.",
        "Obrazec ID:" + id(7) +
            " nima pravilne RF reference prejemnika. Referenca je predolga, da bi jo popravili.",
        "Obrazec ID:" + id(8) + " nima pravilnega IBAN prejemnika.",
    };
    EXPECT_EQ(r.findings, expected);
    const auto value = [&](int row, const char* column) {
        for (const QString& v : stored[row].values)
            if (v.startsWith(QLatin1String(column) + u'='))
                return v.mid(qstrlen(column) + 1);
        return QStringLiteral("<none>");
    };
    // A failed IBAN check keeps the value as written.
    EXPECT_EQ(value(1, "PREJEMNIK_IBAN"), "SI56 1910 0000 0123 439");
    // The 15-character IBAN is emptied without a finding.
    EXPECT_EQ(value(2, "PREJEMNIK_IBAN"), "");
    EXPECT_EQ(value(3, "PLACNIK_IBAN"), "SI56 1910 0000 0123 439");
    // The recipient's SI12 number 12346 gets a digit appended, giving 123463.
    EXPECT_EQ(value(5, "PREJEMNIK_REFERENCA"), "123463");
    // The RF number 539007547034 gets check digits 18 in front, while the model stays RF.
    EXPECT_EQ(value(5, "PLACNIK_REFERENCA"), "18539007547034");
    EXPECT_EQ(value(5, "PLACNIK_REFERENCA_MODEL"), "RF");
    // The lowercase row keeps its number unchanged.
    EXPECT_EQ(value(6, "PREJEMNIK_REFERENCA"), "12346");
    EXPECT_EQ(value(7, "PREJEMNIK_REFERENCA"), "ABCDEFGHIJ12345678901");
    EXPECT_EQ(value(8, "PREJEMNIK_REFERENCA"), "1234567890124");
    // Every order gets the flags as 0, today's date, no amount and the fixed time.
    for (size_t row = 0; row < stored.size(); ++row) {
        EXPECT_EQ(value(row, "POLOG"), "0");
        EXPECT_EQ(value(row, "ZNESEK"), "0");
        // The expected date is built with the default locale, which is the program's locale set up
        // by the fixture.
        EXPECT_EQ(value(row, "DATUM_PLACILA"), QLocale().toString(QDate(2024, 5, 17), QLocale::ShortFormat));
        // Both timestamps come from the fixed clock, so they are equal.
        EXPECT_EQ(value(row, "DATE_CREATE"), value(row, "DATE_CHANGE"));
        EXPECT_EQ(value(row, "IDDOPIS"), "");
        // None of these orders carries a QR payload.
        EXPECT_EQ(stored[row].payload, "");
    }
}

TEST_F(ImportRun, ErrorsEndTheRunAtTheirLine)
{
    // In each case, posted is the number of rows that stay pending when the error ends the run.
    const struct
    {
        const char* name;
        QByteArray text;
        const char* mapping;
        int posted;   // rows posted before the error
        int fileLine; // where the error is, as an editor counts lines
        const char* message;
    } cases[] = {
        {"a column the line lacks", "a;1\r\nb;2\r\nc\r\nd;4\r\n", "[Stolpec-1]", 2, 3,
         "Oznaka \"[Stolpec-1]\" v polju \"Namen\" zahteva stolpec 1, ki ga vrstica nima: stolpcev v vrstici "
         "je "
         "1 (od Stolpec-0 do Stolpec-0)."},
        {"after an enclosed value with line breaks", "a;\"1\r\n2\n3\"\r\nb;2\r\nc\r\n", "[Stolpec-1]", 2, 5,
         "v polju \"Namen\" zahteva stolpec 1"},
        {"a column text that is no number", "a;1\r\nb;2\r\n", "[Stolpec-x]", 0, 1,
         "ni veljavno celo število"},
        {"a character the QR code cannot hold", "a;1\r\nb;\x80\r\n", "[Stolpec-1]", 1, 2, "€"},
    };
    for (const auto& c : cases) {
        // Each case runs once row by row and once with three render threads. Both must end the
        // same way at the same line.
        for (const int threads : {0, 3}) {
            const std::string name = std::string(c.name) + (threads ? " (threads)" : "");
            // Each pass starts from an empty table, so pendingCount equals the rows this pass
            // posted.
            dbform->Server->rollbackRetaining();
            ImportTemplate m;
            *m.Text("edtNamen") = QString::fromUtf8(c.mapping);
            // complete for the QR code, so that its characters are checked
            *m.Text("edtPlacnikIme") = "Ana";
            *m.Text("edtPlacnikNaslov") = "Ulica 1";
            *m.Text("edtPlacnikPostna") = "1000";
            *m.Text("edtPlacnikKraj") = "Ljubljana";
            *m.Text("edtKodaNamena") = "OTHR";
            *m.Text("edtZnesekPlain") = "1";
            *m.Text("edtPrejemnikIBAN") = "SI56191000000123438";
            *m.Text("edtPrejemnikReferenca1Plain") = "SI99";
            *m.Text("edtPrejemnikIme") = "Bor";
            *m.Text("edtPrejemnikNaslov") = "Cesta 2";
            *m.Text("edtPrejemnikPostna") = "2000";
            *m.Text("edtPrejemnikKraj") = "Maribor";
            *m.Text("edtPrejemnikDrzava") = "Slovenija";
            ImportOptions o = options(file(c.text), m);
            o.RenderThreads = threads;
            o.DeleteAll = true;
            Recorder r;
            try {
                RunCsvImport(o, r);
                // The run is expected to throw, so returning at all counts as a failure.
                ADD_FAILURE() << name << ": no error";
            } catch (const EImportError& e) {
                EXPECT_EQ(e.FileLine(), c.fileLine) << name;
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message)))
                    << name << e.what();
                // Besides the FileLine value, the message itself names the line.
                EXPECT_TRUE(
                    QString::fromUtf8(e.what()).contains(QStringLiteral("vrstici %1").arg(c.fileLine)))
                    << name;
                // what became of the orders read before it
                const QString before =
                    c.posted
                        ? QStringLiteral("Pred tem je bilo uvoženih obrazcev: %1. \"Potrdi\" jih shrani, "
                                         "\"Prekliči\" jih zavrže.")
                              .arg(c.posted)
                        : QStringLiteral("Pred tem ni bil uvožen noben obrazec.");
                // The message closes with what happens to the rows posted before the error, or
                // says that none was posted.
                EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(before)) << name << e.what();
            }
            // An error does not roll back the rows before it. They stay pending for the user to
            // confirm or discard.
            EXPECT_EQ(pendingCount(), c.posted) << name;
            // The failing row reports no progress.
            EXPECT_EQ(r.progress.size(), c.posted + 1) << name;
            // The run let go of everything it held.
            EXPECT_EQ(ImportCsv, nullptr) << name;
            // Neither the form dataset's edit state nor its blocked signals may outlive a failed
            // run.
            EXPECT_FALSE(dbform->Obrazci->editing()) << name;
            EXPECT_FALSE(dbform->Obrazci->signalsBlocked()) << name;
        }
    }
}

// A mapping that makes most orders complete and some faulty, so that every path of a row runs.
ImportTemplate FullMapping()
{
    // The payer IBAN, amount, date, reference model and number come from the file. The recipient's
    // name, address and BIC are fixed, and the order is flagged as urgent.
    ImportTemplate m;
    *m.Text("edtPlacnikIme") = QStringLiteral("[Stolpec-0]");
    *m.Text("edtPlacnikNaslov") = QStringLiteral("[Stolpec-1]");
    *m.Text("edtPlacnikPostna") = QStringLiteral("[Stolpec-2]");
    *m.Text("edtPlacnikKraj") = QStringLiteral("[Stolpec-3]");
    *m.Text("edtPlacnikIBAN") = QStringLiteral("[Stolpec-4]");
    *m.Text("edtZnesekPlain") = QStringLiteral("[Stolpec-5]");
    *m.Text("edtDatum") = QStringLiteral("[Stolpec-6]");
    *m.Text("edtKodaNamena") = QStringLiteral("OTHR");
    *m.Text("edtNamen") = QStringLiteral("Račun [Stolpec-7] za [Stolpec-0]");
    *m.Text("edtPrejemnikIBAN") = QStringLiteral("[Stolpec-8]");
    *m.Text("edtPrejemnikReferenca1Plain") = QStringLiteral("[Stolpec-9]");
    *m.Text("edtPrejemnikReferenca2Plain") = QStringLiteral("[Stolpec-10]");
    *m.Text("edtPrejemnikIme") = QStringLiteral("Komunala Šoštanj d.o.o.");
    *m.Text("edtPrejemnikNaslov") = QStringLiteral("Trg svobode 12");
    *m.Text("edtPrejemnikPostna") = QStringLiteral("3325");
    *m.Text("edtPrejemnikKraj") = QStringLiteral("Šoštanj");
    *m.Text("edtPrejemnikDrzava") = QStringLiteral("Slovenija");
    *m.Text("edtPrejemnikBIC") = QStringLiteral("HDELSI22");
    *m.Flag("edtNujno") = true;
    return m;
}

// Writes a header and then the given number of lines. For i = 5, the line has the payer "Špela
// Čuk" at "Ulica 5, stan. 5" with a payer IBAN (5 % 5 == 0). It has the amount "15,05", the date
// "6. 6. 2024", invoice 1005, the valid recipient IBAN and model RF with number 105.
QByteArray GeneratedFile(int lines)
{
    const char* const names[] = {"Čedomir Žnidaršič", "Špela Čuk", "Žan Šuštar", "Ana Novak"};
    const char* const references[][2] = {{"SI12", "%1"}, {"RF", "%1"}, {"SI00", "%1-2024"}, {"SI12", "%15"}};
    QByteArray out = "Ime;Naslov;Pošta;Kraj;IBAN;Znesek;Datum;Račun;IBAN prejemnika;Model;Sklic\r\n";
    for (int i = 0; i < lines; ++i) {
        // The four name and reference patterns repeat every four lines.
        const auto& ref = references[i % 4];
        // Each chained arg fills the lowest placeholder left. The values hold no "%", so %10 to
        // %12 are filled last.
        QString line =
            QStringLiteral(
                "\"%1\";\"Ulica %2, stan. %3\";1000;Ljubljana;%4;%5,%6;%7. %8. 2024;%9;%10;%11;%12")
                .arg(QString::fromUtf8(names[i % 4]))
                .arg(i)
                .arg(i % 7)
                .arg(i % 5 == 0 ? "SI56 0201 1000 0000 123" : "")
                .arg(i * 3)
                .arg(i % 100, 2, 10, QLatin1Char('0'))
                .arg(1 + i % 28)
                .arg(1 + i % 12)
                .arg(1000 + i)
                .arg(i % 9 == 0 ? "SI56 1910 0000 0123 439" : "SI56 1910 0000 0123 438")
                .arg(QString::fromLatin1(ref[0]))
                .arg(QString::fromLatin1(ref[1]).arg(100 + i));
        out += line.toUtf8() + "\r\n";
    }
    return out;
}

// The orders without their IDs, and the findings with each ID replaced by the order's place.
std::pair<QStringList, QStringList> Comparable(const std::vector<StoredOrder>& stored, QStringList findings)
{
    QStringList rows;
    for (size_t i = 0; i < stored.size(); ++i) {
        rows << stored[i].values.join(u'|') + u'|' + stored[i].payload + u'|' +
                    QString::fromLatin1(stored[i].symbol.toBase64());
        // The trailing space keeps "ID:1 " from matching inside "ID:12 ". The "#" keeps a replaced
        // place from being matched again by a later ID.
        for (QString& f : findings)
            f.replace(QStringLiteral("ID:%1 ").arg(stored[i].id), QStringLiteral("ID:#%1 ").arg(i));
    }
    return {rows, findings};
}

TEST_F(ImportRun, SymbolsRenderedAheadEqualThoseRenderedRowByRow)
{
    // The file is written once and read by all three passes.
    const QString path = file(GeneratedFile(150));
    std::pair<QStringList, QStringList> serial;
    // The serial pass runs first and becomes the baseline for one and four threads.
    for (const int threads : {0, 1, 4}) {
        dbform->Server->rollbackRetaining();
        ImportOptions o = options(path, FullMapping(), true);
        // The generated file is UTF-8, unlike the bank export.
        o.Utf8 = true;
        o.RenderThreads = threads;
        o.DeleteAll = true;
        Recorder r;
        EXPECT_EQ(RunCsvImport(o, r), 150);
        const auto result = Comparable(orders(), r.findings);
        ASSERT_EQ(result.first.size(), 150);
        if (threads == 0) {
            serial = result;
            // The failing recipient IBANs of every ninth line must show up as findings, or the
            // comparison below would miss them.
            EXPECT_FALSE(serial.second.isEmpty());
            // Every one of the 150 orders gets a QR payload, as each row's text contains its
            // marker.
            EXPECT_EQ(std::count_if(result.first.begin(), result.first.end(),
                                    [](const QString& row) { return row.contains("UPNQR"); }),
                      150);
        } else {
            // Values, payloads and symbol bytes must be identical, and the findings must be equal
            // and in the same order.
            EXPECT_EQ(result.first, serial.first) << threads << " threads";
            EXPECT_EQ(result.second, serial.second) << threads << " threads";
        }
    }
}

// The value of a column of a stored order.
QString ValueOf(const StoredOrder& order, const char* column)
{
    for (const QString& v : order.values)
        if (v.startsWith(QLatin1String(column) + u'='))
            return v.mid(qstrlen(column) + 1);
    return QStringLiteral("<none>");
}

// Amounts and dates as spreadsheets and banks write them; what cannot be read is a finding naming
// the line and the text, and the order keeps no value and gets no QR code. A reference that
// carries its model is paid as written.
TEST_F(ImportRun, ValuesReadOrReported)
{
    ImportTemplate m = FullMapping();
    const QByteArray text =
        "Ana;Pot 1;1000;Ljubljana;;1234.56;2024-03-01;1;SI56 1910 0000 0123 438;RF;"
        "RF18539007547034\r\n"
        "Bor;Pot 2;1000;Ljubljana;;abc;1. 3. 2024;2;SI56 1910 0000 0123 438;SI99;\r\n"
        "\"Cene\";\"Pot\r\n3\";1000;Ljubljana;;12.5;31.2.2024;3;SI56 1910 0000 0123 438;SI99;\r\n"
        "Dana;Pot 4;1000;Ljubljana;;1\xC2\xA0"
        "234,00;;4;SI56 1910 0000 0123 438;SI99;\r\n";
    // The options and the file are made once. Each pass only changes the thread count and clears
    // the table.
    ImportOptions o = options(file(text), m);
    o.Utf8 = true;
    for (const int threads : {0, 2}) {
        dbform->Server->rollbackRetaining();
        o.RenderThreads = threads;
        o.DeleteAll = true;
        Recorder r;
        EXPECT_EQ(RunCsvImport(o, r), 4);
        const std::vector<StoredOrder> stored = orders();
        ASSERT_EQ(stored.size(), 4u);
        const auto id = [&](int row) { return QString::number(stored[row].id); };
        const QStringList expected = {
            "Obrazec ID:" + id(1) +
                " (vrstica 2 datoteke): zneska \"abc\" ni mogoče prebrati, zato obrazec nima zneska in ne "
                "kode QR.",
            "Obrazec ID:" + id(2) +
                " (vrstica 3 datoteke): datuma \"31.2.2024\" ni mogoče prebrati ali ne obstaja, zato obrazec "
                "nima datuma in ne kode QR.",
        };
        EXPECT_EQ(r.findings, expected) << threads;
        // 1234.56 with a dot is read and stored in the program's format as 1.234,56.
        EXPECT_EQ(ValueOf(stored[0], "ZNESEK"), "1.234,56");
        EXPECT_EQ(ValueOf(stored[0], "DATUM_PLACILA"),
                  QLocale().toString(QDate(2024, 3, 1), QLocale::ShortFormat));
        // A reference column that starts with its model is split: "RF18539007547034" becomes model
        // RF18 and number 539007547034.
        EXPECT_EQ(ValueOf(stored[0], "PREJEMNIK_REFERENCA_MODEL"), "RF18");
        EXPECT_EQ(ValueOf(stored[0], "PREJEMNIK_REFERENCA"), "539007547034");
        EXPECT_EQ(stored[0].payload.section(u'\n', 15, 15), "RF18539007547034");
        // The unreadable amount is left empty, and the order gets neither payload nor symbol.
        EXPECT_EQ(ValueOf(stored[1], "ZNESEK"), "");
        EXPECT_EQ(stored[1].payload, "");
        EXPECT_TRUE(stored[1].symbol.isEmpty());
        // 12.5 is stored as 12,5. The date 31.2.2024 does not exist, so it is emptied and there is
        // no QR code.
        EXPECT_EQ(ValueOf(stored[2], "ZNESEK"), "12,5");
        EXPECT_EQ(ValueOf(stored[2], "DATUM_PLACILA"), "");
        EXPECT_EQ(stored[2].payload, "");
        // a no-break space groups thousands; an empty date is today's
        EXPECT_EQ(ValueOf(stored[3], "ZNESEK"), "1.234");
        EXPECT_EQ(ValueOf(stored[3], "DATUM_PLACILA"),
                  QLocale().toString(QDate(2024, 5, 17), QLocale::ShortFormat));
        EXPECT_TRUE(stored[3].payload.startsWith("UPNQR\n"));
    }
}

// A row that fails (here at its QR code, which cannot hold the €) is never saved: its findings are
// not listed either.
TEST_F(ImportRun, FindingsOnlyForOrdersThatStay)
{
    // Column 7 alone becomes the purpose, so the second row's € sign reaches the QR code.
    ImportTemplate m = FullMapping();
    *m.Text("edtNamen") = QStringLiteral("[Stolpec-7]");
    const QByteArray text =
        "Ana;Pot 1;1000;Ljubljana;;x;;Prvi;SI56 1910 0000 0123 439;SI99;\r\n"
        "Bor;Pot 2;1000;Ljubljana;;5;;Drugi \xE2\x82\xAC;SI56 1910 0000 0123 439;SI99;\r\n";
    for (const int threads : {0, 2}) {
        dbform->Server->rollbackRetaining();
        ImportOptions o = options(file(text), m);
        o.Utf8 = true;
        o.RenderThreads = threads;
        Recorder r;
        // The table is not cleared here. The rollback before each pass is what makes it empty.
        EXPECT_THROW(RunCsvImport(o, r), EImportError);
        // Only the first row is saved. The second fails before it is posted.
        ASSERT_EQ(pendingCount(), 1) << threads;
        const std::vector<StoredOrder> stored = orders();
        // Every finding names the first order, so the second row's failing IBAN check is never
        // reported.
        for (const QString& f : r.findings)
            EXPECT_TRUE(f.startsWith("Obrazec ID:" + QString::number(stored[0].id) + " ")) << f.toStdString();
        EXPECT_EQ(r.findings.size(), 2) << threads; // the amount and the IBAN of the first order
    }
}

// Asked to stop, the run ends before the next row and leaves the rows posted so far pending.
TEST_F(ImportRun, StopsBeforeTheNextRow)
{
    for (const int threads : {0, 2}) {
        dbform->Server->rollbackRetaining();
        ImportOptions o = options(file("a;1\r\nb;2\r\nc;3\r\nd;4\r\n"), NameAndAmount());
        o.RenderThreads = threads;
        Recorder r;
        // The run posts two rows and then ends without error.
        r.stopAfter = 2;
        // It returns the number of rows posted before the stop.
        EXPECT_EQ(RunCsvImport(o, r), 2) << threads;
        EXPECT_EQ(pendingCount(), 2) << threads;
        // A stopped run releases the global and the dataset just as a finished one does.
        EXPECT_EQ(ImportCsv, nullptr);
        EXPECT_FALSE(dbform->Obrazci->editing());
    }
}

// An export of a bank's e-banking in Windows-1250: a header, quoted values with separators, quotes
// and Slovenian letters, CRLF line ends, amounts with thousands marks, two date forms.
const QByteArray kBankExport =
    "\"Naziv pla\xE8nika\";\"Naslov\";\"Po\x9Ata\";\"Kraj\";\"Znesek\";\"Datum\";\"Namen\";\"Sklic\"\r\n"
    "\"\xC8"
    "ebelarstvo \x8Aumi, d.o.o.\";\"\x8Akofjelo\x9Aka c. 5\";\"4220\";\"\x8Akofja Loka\";"
    "\"1.234,56\";\"1. 3. 2024\";\"Ra\xE8un \"\"\x9At\"\", 1/2024\";\"2024-001\"\r\n"
    "\"\x8Emavc; Jo\x9E"
    "e\";\"Pot na \xE8"
    "elo 1\";\"1000\";\"Ljubljana\";\"12,00\";\"05.04.2024\";"
    "\"Naro\xE8nina\";\"2024-002\"\r\n"
    "\"Zadruga \xC8\xE8\";\"Glavni trg 3\";\"2000\";\"Maribor\";\"0,5\";\"\";\"\xC8"
    "lanarina\";\"2024-003\"\r\n";

TEST_F(ImportRun, BankExportInWindows1250)
{
    ImportTemplate m;
    *m.Text("edtPlacnikIme") = "[Stolpec-0]";
    *m.Text("edtPlacnikNaslov") = "[Stolpec-1]";
    *m.Text("edtPlacnikPostna") = "[Stolpec-2]";
    *m.Text("edtPlacnikKraj") = "[Stolpec-3]";
    *m.Text("edtZnesekPlain") = "[Stolpec-4]";
    *m.Text("edtDatum") = "[Stolpec-5]";
    *m.Text("edtNamen") = "[Stolpec-6]";
    *m.Text("edtKodaNamena") = "GDSV";
    *m.Text("edtPrejemnikIBAN") = "SI56 1910 0000 0123 438";
    *m.Text("edtPrejemnikReferenca1Plain") = "SI00";
    *m.Text("edtPrejemnikReferenca2Plain") = "[Stolpec-7]";
    *m.Text("edtPrejemnikIme") = QStringLiteral("Društvo Čuk");
    *m.Text("edtPrejemnikNaslov") = QStringLiteral("Žalska 3");
    *m.Text("edtPrejemnikPostna") = "3310";
    *m.Text("edtPrejemnikKraj") = QStringLiteral("Žalec");
    *m.Text("edtPrejemnikDrzava") = "Slovenija";
    Recorder r;
    // Utf8 is left unset here, and the first line is taken as the header.
    EXPECT_EQ(RunCsvImport(options(file(kBankExport), m, true), r), 3);
    // Every value in the export is readable and every order is complete, so there is nothing to
    // report.
    EXPECT_TRUE(r.findings.isEmpty()) << r.findings.join('\n').toStdString();
    const std::vector<StoredOrder> stored = orders();
    ASSERT_EQ(stored.size(), 3u);
    // Only the listed columns of each order are checked, by containment in its values.
    const QStringList expected[] = {
        {QStringLiteral("ZNESEK=1.234,56"), QStringLiteral("NAMEN=Račun \"št\", 1/2024"),
         QStringLiteral("DATUM_PLACILA=1. 03. 24"), QStringLiteral("PLACNIK_NAZIV=Čebelarstvo Šumi, d.o.o."),
         QStringLiteral("PLACNIK_NASLOV=Škofjeloška c. 5"), QStringLiteral("PLACNIK_KRAJ=Škofja Loka"),
         QStringLiteral("PREJEMNIK_REFERENCA=2024-001")},
        {QStringLiteral("ZNESEK=12"), QStringLiteral("DATUM_PLACILA=5. 04. 24"),
         QStringLiteral("PLACNIK_NAZIV=Žmavc; Jože"), QStringLiteral("PLACNIK_NASLOV=Pot na čelo 1")},
        {QStringLiteral("ZNESEK=0,5"), QStringLiteral("DATUM_PLACILA=17. 05. 24"),
         QStringLiteral("NAMEN=Članarina"), QStringLiteral("PLACNIK_NAZIV=Zadruga Čč")},
    };
    for (int row = 0; row < 3; ++row) {
        for (const QString& v : expected[row])
            EXPECT_TRUE(stored[row].values.contains(v)) << row << ": " << v.toStdString() << " in\n"
                                                        << stored[row].values.join('\n').toStdString();
        // Every order is complete: its symbol reads back as its payload.
        ASSERT_TRUE(stored[row].payload.startsWith("UPNQR\n")) << row;
        // The symbol is decoded with the external zbarimg tool as raw binary and must give back
        // the payload's UTF-8 bytes.
        EXPECT_EQ(decodeQrSymbol(stored[row].symbol, "zbarimg", {"--raw", "-q", "-Sbinary"}),
                  stored[row].payload.toUtf8())
            << row;
    }
}

} // namespace
