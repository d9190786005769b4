// New and edited orders through the main window: what "Potrdi" stores (the UPN QR code decoded back
// from its picture, the times), what "Prekliči" leaves, the company data of a new order, and
// "Potrdi" failing with the form still open.

#include "EntryFixture.h"
#include "QrDecode.h"
#include "common/settings.h"
#include "platform/ui/DBCurrencyEdit.h"
#include "platform/ui/DBDateEdit.h"

namespace entry {
namespace {

using SaveTest = EntryFormTest;

// The payload lines 1 to 19 with their control sum.
QString payload(const QStringList& lines)
{
    // The control sum is the length of the joined text, trailing newline included, counted in
    // UTF-16 units by QString::size. For example, lines {"A", "B"} give "A\nB\n" of size 4, so the
    // result is "A\nB\n4\n".
    const QString text = lines.join('\n') + '\n';
    return text + QString::number(text.size()) + '\n';
}

// Types a complete order into the form, in the order of the tab chain.
void typeCompleteOrder(TDObrazci_vpis* form)
{
    // The IBAN is typed in small letters and without groups; the first test expects it stored as
    // "SI56 1910 0000 0123 438", upper-cased and grouped in fours.
    typeInto(form->cxDBMaskEdit2, "si56191000000123438");
    // This is the only box ticked. The first test expects the flags POLOG, DVIG, NUJNO and IZJAVA
    // stored together as "0010".
    click(form->cxDBCheckBox3);
    typeInto(form->cxDBButtonEdit1, "Ana Žagar");
    typeInto(form->cxDBTextEdit4, "Cesta 5");
    typeInto(form->cxDBButtonEdit2, "1000");
    typeInto(form->cxDBButtonEdit3, "Ljubljana");
    // The purpose code is typed in small letters; the expected payload holds it as "GDSV".
    typeInto(form->cxDBButtonEdit4, "gdsv");
    typeInto(form->cxDBButtonEdit5, "Račun 12/2024");
    // 1234,5 is shown as "1.234,50 €". In the payload it becomes the cents 123450, padded with
    // zeros to eleven digits: "00000123450".
    typeInto(form->cxDBCurrencyEdit1, "1234,5");
    // The date typed without leading zeros appears in the payload as "01.03.2024".
    typeInto(form->cxDBDateEdit1, "1.3.2024");
    typeInto(form->cxDBTextEdit5, "ljbasi2x");
    typeInto(form->cxDBMaskEdit1, "si56191000000123438");
    // Model "si12" and reference "12345" appear in the payload as "SI12123455": the model is
    // upper-cased and the check digit 5 is appended to the reference.
    typeInto(form->cxDBMaskEdit5, "si12");
    typeInto(form->cxDBMaskEdit6, "12345"); // its check digit is added on leaving
    typeInto(form->cxDBButtonEdit6, "Kovač d.o.o.");
    typeInto(form->cxDBTextEdit9, "Glavna 1");
    // The country is not one of the payload lines. Even so, the second test shows that leaving it
    // empty gives an order without a code.
    typeInto(form->cxDBButtonEdit7, "Slovenija");
    typeInto(form->cxDBButtonEdit8, "2000");
    typeInto(form->cxDBButtonEdit9, "Maribor");
}

// The full path of "Potrdi" on a new order, checked in the stored row, the grid and the decoded
// picture.
TEST_F(SaveTest, ATypedOrderGetsAQrCodeThatDecodesToWhatWasTyped)
{
    newOrder([this](TDObrazci_vpis* form) {
        typeCompleteOrder(form);
        // This checks how the amount editor formats the typed "1234,5" before the save.
        EXPECT_EQ(form->cxDBCurrencyEdit1->text(), "1.234,50 €");
        // the reference is checked and completed as "Potrdi" takes the focus, before the save
        typeInto(form->cxDBMaskEdit6, "12345");
        // The clock is moved only after the row was begun. DATE_CREATE must then equal the
        // fixture's created time and DATE_CHANGE this confirmed time.
        SetNowForTesting(confirmed);
        click(form->cxButton2);
    });
    // Any dialog text raised during the save would fail the test and be printed with the failure.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The postal code and the city share one payload line, e.g. "1000" and "Ljubljana" become
    // "1000 Ljubljana".
    const QString expected =
        payload({"UPNQR", "", "", "", "", "Ana Žagar", "Cesta 5", "1000 Ljubljana", "00000123450", "", "",
                 "GDSV", "Račun 12/2024", "01.03.2024", "SI56191000000123438", "SI12123455", "Kovač d.o.o.",
                 "Glavna 1", "2000 Maribor"});
    // The row just saved is taken to be the one with the highest ID.
    const QString id = committedText("select max(ID) from DOBRAZCI");
    // This reads one column or SQL expression of the saved row as committed text, so each check
    // sees what reached the database.
    auto stored = [&](const char* col) {
        return committedText(QString("select %1 from DOBRAZCI where ID = %2").arg(col, id));
    };
    EXPECT_EQ(stored("QRCODE_STR"), expected);
    EXPECT_EQ(stored("PLACNIK_IBAN"), "SI56 1910 0000 0123 438");
    EXPECT_EQ(stored("PREJEMNIK_IBAN"), "SI56 1910 0000 0123 438");
    EXPECT_EQ(stored("PREJEMNIK_BIC"), "LJBASI2X");
    // The four flags are joined in SQL so that one comparison covers all of them.
    EXPECT_EQ(stored("POLOG || DVIG || NUJNO || IZJAVA"), "0010");
    // Times are compared as the locale's short-format text, not as QDateTime values.
    EXPECT_EQ(stored("DATE_CREATE"), QLocale().toString(created, QLocale::ShortFormat));
    EXPECT_EQ(stored("DATE_CHANGE"), QLocale().toString(confirmed, QLocale::ShortFormat));

    // the refreshed grid shows the new order, and its picture decodes to the payload
    ASSERT_TRUE(dbform->Obrazci->locate("ID", id.toInt()));
    EXPECT_EQ(dbform->Obrazci->state(), db::DataSet::State::Browse);
    // The bytes in QRCODE_IMG are decoded through the zbarimg tool with raw binary output. They
    // must equal the UTF-8 payload, so the picture and QRCODE_STR agree.
    EXPECT_EQ(decodeQrSymbol(dbform->Obrazci->fieldByName("QRCODE_IMG").asBytes(), "zbarimg",
                             {"--raw", "-q", "-Sbinary"}),
              expected.toUtf8());
}

TEST_F(SaveTest, AnOrderLackingAQrColumnIsSavedWithoutACode)
{
    newOrder([this](TDObrazci_vpis* form) {
        typeCompleteOrder(form);
        // Clearing the country leaves the order without a column the code needs.
        typeInto(form->cxDBButtonEdit7, ""); // no country
        click(form->cxButton2);
    });
    const QString id = committedText("select max(ID) from DOBRAZCI");
    // In SQL, a NULL inside || makes the whole result NULL. A result of "[]" therefore shows that
    // QRCODE_STR is an empty string, not NULL.
    EXPECT_EQ(committedText("select '[' || QRCODE_STR || ']' from DOBRAZCI where ID = " + id), "[]");
    EXPECT_EQ(committedText("select count(*) from DOBRAZCI where QRCODE_IMG is null and ID = " + id), "1");
    // The payer name is stored, so the row was saved even though it has no code.
    EXPECT_EQ(committedText("select PLACNIK_NAZIV from DOBRAZCI where ID = " + id), "Ana Žagar");
}

TEST_F(SaveTest, CancellingANewOrderLeavesNoRow)
{
    const QString before = committedText("select count(*) from DOBRAZCI");
    // This is the dataset's row count, checked alongside the committed count so that no
    // uncommitted row is left in the grid either.
    const int rows = dbform->Obrazci->recordCount();
    newOrder([](TDObrazci_vpis* form) {
        typeCompleteOrder(form);
        // A lookup pick is made as well, so the cancel must also undo a value set through the
        // picker.
        pickFrom(form->cxDBButtonEdit1->button(), "NAZIV", "Kovač d.o.o.");
        // cxButton1 is "Prekliči".
        click(form->cxButton1);
    });
    EXPECT_EQ(committedText("select count(*) from DOBRAZCI"), before);
    EXPECT_EQ(dbform->Obrazci->recordCount(), rows);
    EXPECT_EQ(dbform->Obrazci->state(), db::DataSet::State::Browse);
}

TEST_F(SaveTest, CancellingAnEditLeavesTheStoredOrderUnchangedPickedValuesIncluded)
{
    // gen_id advances the same generator the form uses, so the inserted row gets a regular ID.
    exec("insert into DOBRAZCI (ID, DATE_CREATE, DATE_CHANGE, PLACNIK_NAZIV, PLACNIK_IBAN, NAMEN, ZNESEK,"
         " DATUM_PLACILA, PREJEMNIK_DRZAVA, QRCODE_STR) values (gen_id(DOBRAZCI_ID_GEN, 1),"
         " '2023-05-01 10:00:00', '2023-05-02 11:00:00', 'Stari plačnik', 'SI56 1910 0000 0123 438',"
         " 'Stari namen', 12.5, '2023-06-01', 'Slovenija', 'stara koda')");
    // Without the refresh, the grid would not yet hold the row inserted directly through SQL.
    dbform->Obrazci->refresh();
    // PLACNIK_KRAJ was never set and is NULL. coalesce keeps it from turning the whole
    // concatenation into NULL, which would hide changes to the other columns.
    auto snapshot = [this] {
        return committedText("select PLACNIK_NAZIV || '|' || PLACNIK_IBAN || '|' || NAMEN || '|' || ZNESEK"
                             " || '|' || DATUM_PLACILA || '|' || PREJEMNIK_DRZAVA || '|' || QRCODE_STR || '|'"
                             " || DATE_CHANGE || '|' || coalesce(PLACNIK_KRAJ, '-') from DOBRAZCI");
    };
    const QString before = snapshot();
    editOrder([](TDObrazci_vpis* form) {
        EXPECT_EQ(form->cxDBButtonEdit1->text(), "Stari plačnik");
        EXPECT_EQ(form->cxDBCurrencyEdit1->text(), "12,50 €");
        // The stored date 2023-06-01 is shown by the date editor as "1. 06. 2023".
        EXPECT_EQ(form->cxDBDateEdit1->text(), "1. 06. 2023");
        pickFrom(form->cxDBButtonEdit1->button(), "NAZIV", "Kovač d.o.o.");
        pickFrom(form->cxDBButtonEdit7->button(), "NAZIV", "Hrvaška");
        typeInto(form->cxDBButtonEdit5, "Novi namen");
        typeInto(form->cxDBCurrencyEdit1, "99");
        // The pick has already changed the field before the cancel, so the cancel has something to
        // undo.
        EXPECT_EQ(form->cxDBButtonEdit1->text(), "Kovač d.o.o.");
        click(form->cxButton1);
    });
    EXPECT_EQ(snapshot(), before);
    // Besides the committed row, column() also has to report the old name and country after the
    // cancel.
    EXPECT_EQ(column("PLACNIK_NAZIV"), "Stari plačnik");
    EXPECT_EQ(column("PREJEMNIK_DRZAVA"), "Slovenija");
    EXPECT_EQ(dbform->Obrazci->state(), db::DataSet::State::Browse);
}

TEST_F(SaveTest, ConfirmingAnEditStoresTheChangeAndANewCode)
{
    exec("insert into DOBRAZCI (ID, DATE_CREATE, PLACNIK_NAZIV, QRCODE_STR) values"
         " (gen_id(DOBRAZCI_ID_GEN, 1), '2023-05-01 10:00:00', 'Stari plačnik', 'stara koda')");
    dbform->Obrazci->refresh();
    // The clock is set before the form opens, so DATE_CHANGE must equal confirmed after "Potrdi".
    SetNowForTesting(confirmed);
    // a double-click on the order opens it too
    ui::DataGrid* grid = mainform->cxGrid1DBTableView1;
    // The handler is registered before the double-click, because the modal form blocks inside
    // doubleClickRow until it closes. ASSERT_NE returns only from this lambda.
    whenModalShown([](QWidget* modal) {
        auto* form = qobject_cast<TDObrazci_vpis*>(modal);
        ASSERT_NE(form, nullptr);
        typeInto(form->cxDBTextEdit4, "Nova 2");
        click(form->cxButton2);
    });
    doubleClickRow(grid, 0);
    // This processes pending deferred deletions, so a form released with deleteLater is gone
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The queries have no WHERE clause, so the table is expected to hold only this row. The
    // address is changed, and the old 'stara koda' is replaced by an empty code, because the order
    // still lacks columns the code needs.
    EXPECT_EQ(committedText("select PLACNIK_NAZIV || '|' || PLACNIK_NASLOV || '|' || '[' || QRCODE_STR || ']'"
                            " from DOBRAZCI"),
              "Stari plačnik|Nova 2|[]");
    EXPECT_EQ(committedText("select DATE_CHANGE from DOBRAZCI"),
              QLocale().toString(confirmed, QLocale::ShortFormat));
}

TEST_F(SaveTest, ANewOrderBringsTheCompanyDataWhenTheSettingSaysSo)
{
    // Each entry is a settings key under "podjetje", the recipient column it should fill, and the
    // value written.
    const char* company[][3] = {{"naziv", "PREJEMNIK_NAZIV", "Moje podjetje d.o.o."},
                                {"naslov", "PREJEMNIK_NASLOV", "Trg 1"},
                                {"postna", "PREJEMNIK_POSTNA", "1000"},
                                {"kraj", "PREJEMNIK_KRAJ", "Ljubljana"},
                                {"drzava", "PREJEMNIK_DRZAVA", "Slovenija"},
                                {"iban", "PREJEMNIK_IBAN", "SI56 1910 0000 0123 438"},
                                {"bic", "PREJEMNIK_BIC", "LJBASI2X"}};
    // The company data is written once. Only vnos_podatkov changes between the two runs below.
    for (auto [key, field, value] : company)
        WriteSetting("podjetje", key, value);
    // "1" must fill every recipient column, and "0" must leave them all empty.
    for (const char* setting : {"1", "0"}) {
        SCOPED_TRACE(setting);
        WriteSetting("podjetje", "vnos_podatkov", setting);
        newOrder([&](TDObrazci_vpis* form) {
            const bool filled = QString(setting) == "1";
            for (auto [key, field, value] : company)
                EXPECT_EQ(column(field), filled ? value : "") << field;
            EXPECT_EQ(form->cxDBButtonEdit6->text(), filled ? "Moje podjetje d.o.o." : "");
            // valueText gives the stored IBAN in its grouped form.
            EXPECT_EQ(form->cxDBMaskEdit1->valueText(), filled ? "SI56 1910 0000 0123 438" : "");
            // Neither value of the setting touches the first checkbox or POLOG.
            EXPECT_FALSE(form->cxDBCheckBox1->isChecked());
            EXPECT_EQ(column("POLOG"), "0");
            // The new order is cancelled so that the second run starts without a row left from the
            // first.
            click(form->cxButton1);
        });
    }
}

// "Potrdi" refused, by Zint or by the database: the error is shown, the form stays open on the row
// still being inserted, and the user can correct the order or cancel it.
TEST_F(SaveTest, AFailedConfirmKeepsTheFormOpenForACorrection)
{
    struct Case
    {
        const char* what;
        std::function<void(TDObrazci_vpis*)> spoil;
        std::function<void(TDObrazci_vpis*)> correct; // none: the user cancels
        const char* error;                            // shown by the default error display, or
        const char* message;                          // by the message dialog
    };
    // The first case fails in the QR encoder and is then corrected. The second fails in the
    // database on a 25-character purpose code and is cancelled.
    const Case cases[] = {
        {"a character the QR code cannot hold",
         [](TDObrazci_vpis* form) { typeInto(form->cxDBButtonEdit5, "Račun €"); },
         [](TDObrazci_vpis* form) { typeInto(form->cxDBButtonEdit5, "Račun EUR"); },
         "Znaka \"€\" v polju \"Namen\" ni mogoče zapisati v kodo UPN QR.", nullptr},
        {"a purpose code longer than its column",
         [](TDObrazci_vpis* form) { typeInto(form->cxDBButtonEdit4, QString(25, 'x')); }, nullptr, nullptr,
         "Besedilo v polju \"Koda namena\" je predolgo: polje sprejme največ 20 znakov, vpisanih je 25."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = committedText("select count(*) from DOBRAZCI");
        newOrder([&](TDObrazci_vpis* form) {
            typeCompleteOrder(form);
            c.spoil(form);
            // Earlier dialog texts are dropped, so the comparison sees only the failed "Potrdi".
            messages.clear();
            click(form->cxButton2);
            if (c.error) {
                ASSERT_EQ(data->errors().size(), 1);
                EXPECT_EQ(data->errors().first(), c.error);
            } else {
                EXPECT_TRUE(data->errors().isEmpty());
                EXPECT_EQ(messages, QStringList{c.message});
            }
            // Recorded errors are cleared, so the correction or the next case starts with none.
            data->errors().clear();
            EXPECT_TRUE(form->isVisible());
            // After the failure the dataset is still in Insert, on the row that was being entered,
            // and nothing has been committed.
            EXPECT_EQ(dbform->Obrazci->state(), db::DataSet::State::Insert);
            EXPECT_EQ(committedText("select count(*) from DOBRAZCI"), before);
            if (c.correct) {
                c.correct(form);
                click(form->cxButton2);
            } else {
                click(form->cxButton1);
            }
        });
        // The count grows by one only in the corrected case; a cancel leaves it as it was.
        EXPECT_EQ(committedText("select count(*) from DOBRAZCI").toInt(),
                  before.toInt() + (c.correct ? 1 : 0));
    }
    EXPECT_EQ(committedText("select NAMEN from DOBRAZCI"), "Račun EUR");
    EXPECT_TRUE(committedText("select QRCODE_STR from DOBRAZCI").contains("Račun EUR"));
}

} // namespace
} // namespace entry
