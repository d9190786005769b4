// The settings form driven as a user drives it, over a fresh test database and a print server of the
// test's own: what it shows when nothing is stored, what it writes (which settings, in which order,
// each committed on its own) and reads back, the printers' bin lists, the pickers, "Prekliči", and
// the main window's command that opens it.

#include "ModalHelper.h"
#include "TestCups.h"
#include "WindowTest.h"
#include "app/dbfrm.h"
#include "common/picklists.h"
#include "common/printerbins.h"
#include "common/settings.h"
#include "orders/mainfrm.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Editors.h"
#include "platform/ui/SpinEdit.h"
#include "registers/drzave.h"
#include "registers/poste.h"
#include "settings/nastavitve.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <array>

// Lets failure messages print a QString as quoted UTF-8 instead of raw bytes.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The start of the error the form must report for a queue whose bin names and bins differ in
// number.
const QString partMismatch =
    QStringLiteral("DeviceCapabilities reports different number of bins and bin names!");
// Testni's bins in order. A stored bin number is an index into this list, so "2" means "Ročni
// podajalnik".
const QStringList testniBins = {"Zgornji pladenj", "Spodnji pladenj", "Ročni podajalnik"};

// The settings the form writes, in the order it writes them: eight of the company, then four for
// each print layout.
QStringList settingKeys()
{
    // Twenty keys: eight company settings, then the same four for each of the three layouts in
    // turn.
    QStringList keys;
    for (const char* key : {"naziv", "naslov", "drzava", "postna", "kraj", "iban", "bic", "vnos_podatkov"})
        keys << QStringLiteral("podjetje_") + QLatin1String(key);
    for (const char* layout : {"3na1", "1na1", "1nadopis"})
        for (const char* key : {"tiskalnik_", "predal_", "zamik_zgoraj_", "zamik_levo_"})
            keys << QStringLiteral("tiskanje_") + QLatin1String(key) + QLatin1String(layout);
    return keys;
}

// The twenty writes as "section_key=value", from the company's eight values and each layout's four.
QStringList writesOf(const QStringList& companyValues, const std::array<QStringList, 3>& layoutValues)
{
    // The values line up with settingKeys by index. values.value(i) gives an empty string for any
    // index past the values given.
    const QStringList values = companyValues + layoutValues[0] + layoutValues[1] + layoutValues[2];
    const QStringList keys = settingKeys();
    QStringList writes;
    for (qsizetype i = 0; i < keys.size(); ++i)
        writes << keys[i] + QLatin1Char('=') + values.value(i);
    return writes;
}

QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Replaces an editor's text by typing, as a user who selects all of it first.
void type(QLineEdit* edit, const QString& text)
{
    // Select all and Delete empties the editor. home(false) puts the cursor at the start without a
    // selection, so typing begins at the first position.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->home(false);
    QTest::keyClicks(edit, text);
}

void type(ui::SpinEdit* spin, const QString& text)
{
    spin->setFocus();
    spin->selectAll();
    // The selected text is replaced by the first key typed.
    QTest::keyClicks(spin, text);
}

void releaseClosedWindows()
{
    // Deletes windows scheduled with deleteLater now, so a closed form has been destroyed before
    // the test checks ONastavitve.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A test database with a log of every write to the settings table, and a print server with these
// queues: Testni (three bins, the default printer), Brez (a PPD without bins), Nedosledni (two bins
// with one keyword), Pokvarjeni (a PPD changed behind the server's back into one it cannot read).
class SettingsFormTest : public WindowTest
{
protected:
    // One print server for the whole suite. A failure to start is kept in s_startError, so every
    // test fails in SetUp with the reason instead of the suite aborting.
    static void SetUpTestSuite()
    {
        try {
            auto server = std::make_unique<TestCups>();
            server->addQueue(QStringLiteral("Testni"),
                             TestCups::ppd({{"Upper", QStringLiteral("Zgornji pladenj")},
                                            {"Lower", QStringLiteral("Spodnji pladenj")},
                                            {"Manual", QStringLiteral("Ročni podajalnik")}}));
            server->addQueue(QStringLiteral("Brez"), TestCups::ppd({}));
            // Two bins share the keyword "Lower", so this queue has three bin names for two bins.
            server->addQueue(QStringLiteral("Nedosledni"),
                             TestCups::ppd({{"Upper", QStringLiteral("Zgornji")},
                                            {"Lower", QStringLiteral("Spodnji")},
                                            {"Lower", QStringLiteral("Spodnji drugi")}}));
            server->addQueue(QStringLiteral("Pokvarjeni"), TestCups::ppd({}));
            // The queue's description is replaced after the queue is added, with one that has an
            // extra 300-character line.
            server->replacePpd(QStringLiteral("Pokvarjeni"),
                               TestCups::ppd({}) + "*Opomba: \"" + QByteArray(300, 'x') + "\"\n");
            server->setDefault(QStringLiteral("Testni"));
            s_server = std::move(server);
        } catch (const std::exception& e) {
            s_startError = e.what();
        }
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        WindowTest::SetUp();
        if (!s_server)
            GTEST_FAIL() << "the test print server did not start: " << s_startError;
        // Clears the current printer so no choice carries over from an earlier test.
        SetCurrentPrinter(QString());
        // The trigger logs every insert and update of XSERVICE with a running number and the
        // current transaction. writes() uses these to report the order of writes and how many
        // transactions they took.
        exec("create table SETTING_LOG (N integer, NAZIV varchar(200), NIZ varchar(4000), TX bigint)");
        exec("create generator SETTING_LOG_GEN");
        exec("create trigger XSERVICE_LOG for XSERVICE after insert or update as begin"
             " insert into SETTING_LOG values (gen_id(SETTING_LOG_GEN, 1), new.NAZIV, new.NIZ,"
             " current_transaction); end");
    }
    void TearDown() override
    {
        // Deletes a form a test left open. When the form has closed and cleared ONastavitve, this
        // deletes a null pointer and does nothing.
        delete ONastavitve;
        WindowTest::TearDown();
    }

    // Settings as an earlier run of the form left them ("section_key" and the value); the log
    // starts after them.
    void store(std::initializer_list<std::pair<const char*, const char*>> settings)
    {
        // Splits the name at its first underscore: "tiskanje_predal_3na1" becomes section
        // "tiskanje" and key "predal_3na1".
        for (const auto& [name, value] : settings) {
            const QString setting = QLatin1String(name);
            WriteSetting(setting.section(QLatin1Char('_'), 0, 0), setting.section(QLatin1Char('_'), 1),
                         QString::fromUtf8(value));
        }
        // Empties the log, so only the form's own writes are counted afterwards.
        exec("delete from SETTING_LOG");
    }

    // The writes to the settings table since the log started, as "section_key=value" in order; the
    // number of transactions they were committed in.
    QStringList writes(int* transactions = nullptr)
    {
        db::Query q(dbform->Server);
        q.setSql("select NAZIV, NIZ, TX from SETTING_LOG order by N");
        q.open();
        QStringList result;
        QSet<QString> seen;
        for (; !q.eof(); q.next()) {
            // Names and values are stored scrambled with SettingsSeed and are unscrambled here.
            const QString name = UnscrambleSetting(q.field(0).asString(), SettingsSeed);
            EXPECT_TRUE(name.startsWith("Nastavitve_")) << name.toStdString();
            // mid(11) drops "Nastavitve_", which is 10 letters plus the underscore, leaving
            // "section_key".
            result << name.mid(11) + QLatin1Char('=') +
                          UnscrambleSetting(q.field(1).asString(), SettingsSeed);
            // Counts distinct transaction numbers: twenty writes committed one by one give twenty.
            seen.insert(q.field(2).asString());
        }
        if (transactions)
            *transactions = int(seen.size());
        return result;
    }

    // The form as the main window opens it, but shown without a modal loop of its own.
    TONastavitve* open()
    {
        // Stored in ONastavitve, where the main window keeps its form. Shown without a modal loop,
        // so the test can drive it directly.
        ONastavitve = new TONastavitve;
        ONastavitve->show();
        return ONastavitve;
    }
    void press(QPushButton* button)
    {
        // The form is expected to clear ONastavitve when it is destroyed, after the deferred
        // deletes are released.
        click(button);
        releaseClosedWindows();
        EXPECT_EQ(ONastavitve, nullptr) << "the form did not close";
    }

private:
    // Shared by every test in the suite. They are set in SetUpTestSuite and cleared in
    // TearDownTestSuite.
    static inline std::unique_ptr<TestCups> s_server;
    static inline std::string s_startError;
};

// --- nothing stored --------------------------------------------------------------------------------

TEST_F(SettingsFormTest, WithNothingStoredItShowsTheDefaultsAndStoresThem)
{
    // Checks the form's fixed size and layout, and that it has no close button.
    TONastavitve* form = open();
    EXPECT_EQ(form->windowTitle(), "Trivelnik - NASTAVITVE");
    EXPECT_EQ(form->size(), QSize(647, 498));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form->RzGroupBar1->width(), 133);
    EXPECT_EQ(form->Notebook1->size(), QSize(505, 453));
    EXPECT_EQ(form->RzGroup1->findChild<QLabel*>("RzGroup1Caption")->text(), "Področja");

    // the group's items switch the pages; it opens on "Podjetje"
    EXPECT_EQ(form->Notebook1->currentWidget()->objectName(), "Podjetje");
    click(form->RzGroup1Items1);
    EXPECT_EQ(form->Notebook1->currentWidget()->objectName(), "Tiskanje");
    click(form->RzGroup1Items0);
    EXPECT_EQ(form->Notebook1->currentWidget()->objectName(), "Podjetje");

    for (QLineEdit* company :
         std::initializer_list<QLineEdit*>{form->cxTextEdit1, form->cxTextEdit2, form->cxButtonEdit3,
                                           form->cxButtonEdit1, form->cxButtonEdit2, form->cxTextEdit5})
        EXPECT_EQ(company->text(), "") << company->objectName().toStdString();
    EXPECT_EQ(form->cxMaskEdit1->valueText(), "");
    EXPECT_EQ(form->cxImageComboBox1->currentText(), "Ne");
    EXPECT_EQ(itemTexts(form->cxImageComboBox1), (QStringList{"Ne", "Da"}));
    // Each printer list holds the installed queues in name order, with nothing chosen.
    for (QComboBox* printer : {form->cxComboBox1, form->cxComboBox3, form->cxComboBox5}) {
        EXPECT_EQ(itemTexts(printer), (QStringList{"Brez", "Nedosledni", "Pokvarjeni", "Testni"}));
        EXPECT_EQ(printer->currentIndex(), -1);
    }
    // With no printer chosen, no bin list is filled.
    for (QComboBox* bin : {form->cxComboBox2, form->cxComboBox4, form->cxComboBox6})
        EXPECT_EQ(bin->count(), 0);
    for (ui::SpinEdit* offset : {form->cxSpinEdit1, form->cxSpinEdit2, form->cxSpinEdit3, form->cxSpinEdit4,
                                 form->cxSpinEdit5, form->cxSpinEdit6})
        EXPECT_EQ(offset->text(), "5");

    // cxButton2 confirms. With nothing stored, all twenty settings are written: empty texts, "0"
    // for the entry choice, "-1" for no bin and "5" for each offset.
    press(form->cxButton2);
    int transactions = 0;
    EXPECT_EQ(writes(&transactions),
              writesOf({"", "", "", "", "", "", "", "0"},
                       {{{"", "-1", "5", "5"}, {"", "-1", "5", "5"}, {"", "-1", "5", "5"}}}));
    EXPECT_EQ(transactions, 20); // each write committed on its own
}

// --- what the user enters --------------------------------------------------------------------------

TEST_F(SettingsFormTest, TypedPickedAndChosenValuesAreWrittenInOrderAndShownAtTheNextOpening)
{
    const QString name = "Trivelnik, podjetje za tisk obrazcev d.o.o."; // 43 characters, 33 kept
    TONastavitve* form = open();
    type(form->cxTextEdit1, name);
    type(form->cxTextEdit2, "Slovenska cesta 1");
    // The handler is registered before the click that opens the modal country list, and it picks
    // "Hrvaška" by double-clicking its row.
    whenModalShown([](QWidget* modal) {
        auto* list = qobject_cast<TSDrzave*>(modal);
        ASSERT_NE(list, nullptr);
        doubleClickRow(list->cxGrid1DBTableView1, rowShowing(list->cxGrid1DBTableView1, "NAZIV", "Hrvaška"));
    });
    // Opens the country picker from the country editor's button.
    click(form->cxButtonEdit3->button());
    whenModalShown([](QWidget* modal) {
        auto* list = qobject_cast<TSPoste*>(modal);
        ASSERT_NE(list, nullptr);
        doubleClickRow(list->cxGrid1DBTableView1, rowShowing(list->cxGrid1DBTableView1, "KRAJ", "Ljubljana"));
    });
    // Opens the post office picker. Choosing Ljubljana fills both the postal code and the city.
    click(form->cxButtonEdit1->button());
    type(form->cxMaskEdit1, "si5619"); // incomplete: stored as it stands
    type(form->cxTextEdit5, "ljbasi2xyz");
    choose(form->cxImageComboBox1, "Da");

    click(form->RzGroup1Items1);
    choose(form->cxComboBox1, "Testni");
    choose(form->cxComboBox2, "Ročni podajalnik");
    // Offsets accept negative values.
    type(form->cxSpinEdit1, "-3");
    type(form->cxSpinEdit2, "12");
    choose(form->cxComboBox3, "Brez");
    choose(form->cxComboBox5, "Testni");
    choose(form->cxComboBox6, "Spodnji pladenj");
    type(form->cxSpinEdit5, "0");
    type(form->cxSpinEdit6, "7");
    press(form->cxButton2);

    // The name is cut to 33 characters, the IBAN is stored as the mask shows it, and the BIC in
    // capitals cut to 8 ("ljbasi2xyz" becomes "LJBASI2X"). The bins are index 2 "Ročni podajalnik"
    // and index 1 "Spodnji pladenj". The Brez row keeps no bin (-1) and its untouched offsets of
    // 5.
    const QStringList expected = writesOf(
        {name.left(33), "Slovenska cesta 1", "Hrvaška", "1000", "Ljubljana", "SI56 19", "LJBASI2X", "1"},
        {{{"Testni", "2", "-3", "12"}, {"Brez", "-1", "5", "5"}, {"Testni", "1", "0", "7"}}});
    EXPECT_EQ(writes(), expected);

    // Reopening the form must show every value just written.
    form = open();
    EXPECT_EQ(form->cxTextEdit1->text(), name.left(33));
    EXPECT_EQ(form->cxTextEdit2->text(), "Slovenska cesta 1");
    EXPECT_EQ(form->cxButtonEdit3->text(), "Hrvaška");
    EXPECT_EQ(form->cxButtonEdit1->text(), "1000");
    EXPECT_EQ(form->cxButtonEdit2->text(), "Ljubljana");
    EXPECT_EQ(form->cxMaskEdit1->valueText(), "SI56 19");
    EXPECT_EQ(form->cxTextEdit5->text(), "LJBASI2X"); // typed in capitals
    EXPECT_EQ(form->cxImageComboBox1->currentText(), "Da");
    // Each print row's expected printer, bin list, chosen bin and offsets. Brez lists no bins and
    // so has no choice.
    const struct
    {
        QComboBox* printer;
        QComboBox* bin;
        ui::SpinEdit* top;
        ui::SpinEdit* left;
        const char* printerName;
        QStringList bins;
        int chosenBin;
        const char* topText;
        const char* leftText;
    } rows[] = {
        {form->cxComboBox1, form->cxComboBox2, form->cxSpinEdit1, form->cxSpinEdit2, "Testni", testniBins, 2,
         "-3", "12"},
        {form->cxComboBox3,
         form->cxComboBox4,
         form->cxSpinEdit3,
         form->cxSpinEdit4,
         "Brez",
         {},
         -1,
         "5",
         "5"},
        {form->cxComboBox5, form->cxComboBox6, form->cxSpinEdit5, form->cxSpinEdit6, "Testni", testniBins, 1,
         "0", "7"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.printer->objectName().toStdString());
        EXPECT_EQ(r.printer->currentText(), r.printerName);
        EXPECT_EQ(itemTexts(r.bin), r.bins);
        EXPECT_EQ(r.bin->currentIndex(), r.chosenBin);
        EXPECT_EQ(r.top->text(), r.topText);
        EXPECT_EQ(r.left->text(), r.leftText);
    }

    // confirmed unchanged, the same twenty values are written over the stored ones
    press(form->cxButton2);
    EXPECT_EQ(writes(), expected + expected);
}

TEST_F(SettingsFormTest, StoredNumbersAreReadAsWholeNumbersWithTheirDefaults)
{
    // The same stored text goes into a bin, two offsets and the entry choice. "3" is past Testni's
    // last bin, so no bin is chosen, but the offset becomes 3. "-1" chooses no bin. Text that is
    // not a whole number ("x", "2.5" or "") falls back to bin 0, offset 5 and "Ne". "2", "3" and
    // "-1" match no entry item, so the entry shows empty.
    const struct
    {
        const char* stored;
        int bin;           // the chosen bin of Testni's three
        int offset;        // both offsets
        const char* entry; // the automatic entry shown
    } cases[] = {
        {"0", 0, 0, "Ne"},  {"1", 1, 1, "Da"}, {"2", 2, 2, ""},     {"3", -1, 3, ""}, // past the last bin
        {"-1", -1, -1, ""}, {"x", 0, 5, "Ne"}, {"2.5", 0, 5, "Ne"}, {"", 0, 5, "Ne"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store({{"tiskanje_tiskalnik_3na1", "Testni"},
               {"tiskanje_predal_3na1", c.stored},
               {"tiskanje_zamik_zgoraj_1na1", c.stored},
               {"tiskanje_zamik_levo_1nadopis", c.stored},
               {"podjetje_vnos_podatkov", c.stored}});
        TONastavitve* form = open();
        EXPECT_EQ(itemTexts(form->cxComboBox2), testniBins);
        EXPECT_EQ(form->cxComboBox2->currentIndex(), c.bin);
        EXPECT_EQ(form->cxSpinEdit3->value(), c.offset);
        EXPECT_EQ(form->cxSpinEdit6->value(), c.offset);
        EXPECT_EQ(form->cxImageComboBox1->currentText(), c.entry);
        // cxButton1 cancels, so the form closes without writing before the next case stores its
        // values.
        press(form->cxButton1);
    }
}

// A printer that is no longer installed is not shown, and the bins of no other printer stand in.
TEST_F(SettingsFormTest, AStoredPrinterThatIsNotInstalledShowsNoPrinterAndNoBins)
{
    // The printer name is not one of the installed queues.
    store({{"tiskanje_tiskalnik_1na1", "Ni ga"}, {"tiskanje_predal_1na1", "1"}});
    TONastavitve* form = open();
    EXPECT_EQ(form->cxComboBox3->currentIndex(), -1);
    EXPECT_EQ(form->cxComboBox3->currentText(), "");
    EXPECT_EQ(form->cxComboBox4->count(), 0);
}

// --- the printer-change rule -----------------------------------------------------------------------

TEST_F(SettingsFormTest, AnotherPrinterEmptiesTheBinChoiceAndListsItsOwnBins)
{
    store({{"tiskanje_tiskalnik_3na1", "Testni"}, {"tiskanje_predal_3na1", "2"}});
    TONastavitve* form = open();
    click(form->RzGroup1Items1);
    ASSERT_EQ(form->cxComboBox2->currentText(), "Ročni podajalnik");

    // Brez has no bins, so the bin list empties and nothing is chosen.
    choose(form->cxComboBox1, "Brez");
    EXPECT_EQ(form->cxComboBox2->count(), 0);
    EXPECT_EQ(form->cxComboBox2->currentIndex(), -1);
    // Switching back lists Testni's bins again, but the earlier choice is not restored.
    choose(form->cxComboBox1, "Testni");
    EXPECT_EQ(itemTexts(form->cxComboBox2), testniBins);
    EXPECT_EQ(form->cxComboBox2->currentIndex(), -1);
    EXPECT_EQ(form->cxComboBox2->currentText(), "");
    press(form->cxButton2);
    // Confirming with no bin chosen writes "-1".
    EXPECT_EQ(ReadSetting("tiskanje", "predal_3na1"), "-1");

    form = open();
    EXPECT_EQ(itemTexts(form->cxComboBox2), testniBins);
    EXPECT_EQ(form->cxComboBox2->currentIndex(), -1);
}

// The error is shown; the row's bin list stays empty and the rest of the form goes on.
TEST_F(SettingsFormTest, APrinterWhoseBinNamesAndBinsDifferInNumberIsReportedAndListsNoBins)
{
    // Only the first row uses Nedosledni. The other two rows must still show their stored bin and
    // offset.
    store({{"tiskanje_tiskalnik_3na1", "Nedosledni"},
           {"tiskanje_tiskalnik_1na1", "Testni"},
           {"tiskanje_predal_1na1", "1"},
           {"tiskanje_zamik_levo_1nadopis", "9"}});
    TONastavitve* form = open();
    // data->errors() collects the errors the form shows. Opening the form reports the mismatch
    // once.
    ASSERT_EQ(data->errors().size(), 1);
    EXPECT_TRUE(data->errors()[0].startsWith(partMismatch)) << data->errors()[0].toStdString();
    EXPECT_EQ(form->cxComboBox1->currentText(), "Nedosledni");
    EXPECT_EQ(form->cxComboBox2->count(), 0);
    EXPECT_EQ(form->cxComboBox4->currentText(), "Spodnji pladenj");
    EXPECT_EQ(form->cxSpinEdit6->value(), 9);

    click(form->RzGroup1Items1);
    // Choosing the same printer in another row reports the mismatch again and leaves that row's
    // bins empty too.
    choose(form->cxComboBox3, "Nedosledni");
    ASSERT_EQ(data->errors().size(), 2);
    EXPECT_TRUE(data->errors()[1].startsWith(partMismatch));
    EXPECT_EQ(form->cxComboBox4->count(), 0);
    data->errors().clear();
}

// A row whose bins could not be listed (a description the server cannot read, bins that cannot be
// told apart) keeps its stored bin on "Potrdi"; a row whose bins were listed writes its choice. The
// unreadable description is told in our words only.
TEST_F(SettingsFormTest, ARowWhoseBinsCouldNotBeListedKeepsItsStoredBin)
{
    // One row uses the unreadable description, one the mismatched bins, and one a printer whose
    // bins list normally.
    store({{"tiskanje_tiskalnik_3na1", "Pokvarjeni"},
           {"tiskanje_predal_3na1", "2"},
           {"tiskanje_tiskalnik_1na1", "Nedosledni"},
           {"tiskanje_predal_1na1", "1"},
           {"tiskanje_tiskalnik_1nadopis", "Testni"},
           {"tiskanje_predal_1nadopis", "2"}});
    TONastavitve* form = open();
    ASSERT_EQ(data->errors().size(), 2);
    // The unreadable description is reported first, in the form's own words, followed by the
    // mismatch.
    EXPECT_EQ(data->errors()[0],
              "Opisa tiskalnika \"Pokvarjeni\" (PPD) ni mogoče prebrati. Shranjeni predal ostane, kot je.");
    EXPECT_TRUE(data->errors()[1].startsWith(partMismatch)) << data->errors()[1].toStdString();
    data->errors().clear();
    EXPECT_EQ(form->cxComboBox1->currentText(), "Pokvarjeni");
    EXPECT_EQ(form->cxComboBox2->count(), 0);

    click(form->RzGroup1Items1);
    // Row three's choice is index 0 of Testni's bins.
    choose(form->cxComboBox6, "Zgornji pladenj");
    press(form->cxButton2);
    // The first two rows keep their stored bins 2 and 1. Row three writes the new choice, 0.
    const std::pair<const char*, const char*> stored[] = {
        {"tiskalnik_3na1", "Pokvarjeni"}, {"predal_3na1", "2"},
        {"tiskalnik_1na1", "Nedosledni"}, {"predal_1na1", "1"},
        {"predal_1nadopis", "0"}, // listed: the choice is written
    };
    for (const auto& [key, value] : stored)
        EXPECT_EQ(ReadSetting("tiskanje", key), value) << key;

    // Choosing the unreadable printer in a row that had its bins keeps that row's stored bin too.
    form = open();
    // Reopening reports both rows' errors again.
    ASSERT_EQ(data->errors().size(), 2);
    data->errors().clear();
    click(form->RzGroup1Items1);
    // Switching row three to the unreadable printer adds one error. Its stored bin 0 is then kept,
    // because the row has no list to choose from.
    choose(form->cxComboBox5, "Pokvarjeni");
    ASSERT_EQ(data->errors().size(), 1);
    data->errors().clear();
    press(form->cxButton2);
    EXPECT_EQ(ReadSetting("tiskanje", "tiskalnik_1nadopis"), "Pokvarjeni");
    EXPECT_EQ(ReadSetting("tiskanje", "predal_1nadopis"), "0");
}

// Without a print server the company data can still be kept, and "Potrdi" leaves the stored printers
// and bins as they were: there was nothing to choose them from.
TEST_F(SettingsFormTest, WithoutAPrintServerItSaysSoAndKeepsTheStoredPrintersAndBins)
{
    store({{"podjetje_naziv", "Trivelnik d.o.o."},
           {"tiskanje_tiskalnik_3na1", "Testni"},
           {"tiskanje_predal_3na1", "2"},
           {"tiskanje_tiskalnik_1na1", "Brez"},
           {"tiskanje_predal_1na1", "0"},
           {"tiskanje_tiskalnik_1nadopis", "Testni"},
           {"tiskanje_predal_1nadopis", "1"}});
    QTemporaryDir dir;
    // Points the client at a socket in an empty temporary directory, so no print server can be
    // reached while this scope lives.
    const CupsServerScope nowhere(dir.filePath("no-server.sock"));
    TONastavitve* form = open();
    ASSERT_EQ(data->errors().size(), 1);
    EXPECT_EQ(data->errors()[0], "Tiskalniški strežnik CUPS ni dosegljiv.") << "in Slovenian only";
    EXPECT_EQ(form->cxTextEdit1->text(), "Trivelnik d.o.o.");
    // With no server, every printer and bin list is empty.
    for (QComboBox* box : {form->cxComboBox1, form->cxComboBox2, form->cxComboBox3, form->cxComboBox4,
                           form->cxComboBox5, form->cxComboBox6})
        EXPECT_EQ(box->count(), 0) << box->objectName().toStdString();
    data->errors().clear();

    type(form->cxTextEdit1, "Novo ime d.o.o.");
    click(form->RzGroup1Items1);
    // cxSpinEdit3 is the top offset of the second layout, so it is written as zamik_zgoraj_1na1=7.
    type(form->cxSpinEdit3, "7");
    press(form->cxButton2);
    // Fourteen writes: the eight company settings and the six offsets. No printer or bin key is
    // written.
    EXPECT_EQ(writes(), (QStringList{"podjetje_naziv=Novo ime d.o.o.", "podjetje_naslov=", "podjetje_drzava=",
                                     "podjetje_postna=", "podjetje_kraj=", "podjetje_iban=", "podjetje_bic=",
                                     "podjetje_vnos_podatkov=0", "tiskanje_zamik_zgoraj_3na1=5",
                                     "tiskanje_zamik_levo_3na1=5", "tiskanje_zamik_zgoraj_1na1=7",
                                     "tiskanje_zamik_levo_1na1=5", "tiskanje_zamik_zgoraj_1nadopis=5",
                                     "tiskanje_zamik_levo_1nadopis=5"}));
    const std::pair<const char*, const char*> kept[] = {
        {"tiskalnik_3na1", "Testni"},     {"predal_3na1", "2"},
        {"tiskalnik_1na1", "Brez"},       {"predal_1na1", "0"},
        {"tiskalnik_1nadopis", "Testni"}, {"predal_1nadopis", "1"}};
    for (const auto& [key, value] : kept)
        EXPECT_EQ(ReadSetting("tiskanje", key), value) << key;
}

// --- the pickers -----------------------------------------------------------------------------------

TEST_F(SettingsFormTest, ThePostOfficePickerFillsPostCodeAndCityFromEitherButton)
{
    const QString longPlace = "Spodnja vas pri Zgornjem Hribu ob potoku"; // 40 characters, 33 kept
    // A post office whose 40-character place name the form must cut to 33.
    exec("insert into SPOSTE (ID, POSTNA, KRAJ, DRZAVA) values (gen_id(SPOSTE_ID_GEN, 1), '9998', '" +
         longPlace + "', 'SI')");
    store({{"podjetje_postna", "9999"}, {"podjetje_kraj", "Nikjer"}});
    // Both button editors open the same picker and fill both fields.
    const char* buttons[] = {"cxButtonEdit1", "cxButtonEdit2"};
    for (const char* name : buttons) {
        SCOPED_TRACE(name);
        TONastavitve* form = open();
        auto* button = form->findChild<ui::ButtonEdit*>(name)->button();

        // Closing the picker with Zapri picks nothing, so the stored code and city stay.
        whenModalShown([](QWidget* modal) { click(qobject_cast<TSPoste*>(modal)->cxButton4); }); // Zapri
        click(button);
        EXPECT_EQ(form->cxButtonEdit1->text(), "9999");
        EXPECT_EQ(form->cxButtonEdit2->text(), "Nikjer");

        QStringList asked;
        // Records the fields the form asks the picker for, and checks the picker's Tag, before
        // picking the long place.
        whenModalShown([&asked, &longPlace](QWidget* modal) {
            auto* list = qobject_cast<TSPoste*>(modal);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->Tag, 1);
            asked = *PickFields;
            doubleClickRow(list->cxGrid1DBTableView1,
                           rowShowing(list->cxGrid1DBTableView1, "KRAJ", longPlace));
        });
        click(button);
        EXPECT_EQ(asked, (QStringList{"POSTNA", "KRAJ"}));
        EXPECT_EQ(form->cxButtonEdit1->text(), "9998");
        // The city is cut to 33 characters, as the company name is.
        EXPECT_EQ(form->cxButtonEdit2->text(), longPlace.left(33));
        press(form->cxButton1);
    }
}

// --- leaving ---------------------------------------------------------------------------------------

TEST_F(SettingsFormTest, PrekliciAfterChangesWritesNothing)
{
    store({{"podjetje_naziv", "Trivelnik d.o.o."},
           {"tiskanje_tiskalnik_3na1", "Testni"},
           {"tiskanje_predal_3na1", "1"},
           {"tiskanje_zamik_zgoraj_3na1", "4"}});
    // The number of committed settings rows before the form opens, so cancelling can be shown to
    // add none.
    const int rows = committedCount("select count(*) from XSERVICE");
    TONastavitve* form = open();
    type(form->cxTextEdit1, "Drugo podjetje");
    choose(form->cxImageComboBox1, "Da");
    click(form->RzGroup1Items1);
    choose(form->cxComboBox1, "Brez");
    type(form->cxSpinEdit1, "20");
    // Prekliči after every kind of change.
    press(form->cxButton1);

    EXPECT_EQ(writes(), QStringList());
    EXPECT_EQ(committedCount("select count(*) from XSERVICE"), rows);
    EXPECT_EQ(ReadSetting("podjetje", "naziv"), "Trivelnik d.o.o.");
    EXPECT_EQ(ReadSetting("tiskanje", "tiskalnik_3na1"), "Testni");
    EXPECT_EQ(ReadSetting("tiskanje", "predal_3na1"), "1");
    EXPECT_EQ(ReadSetting("tiskanje", "zamik_zgoraj_3na1"), "4");
}

TEST_F(SettingsFormTest, TheMainWindowsCommandOpensTheFormModallyOverIt)
{
    Tmainform window;
    ASSERT_TRUE(window.dxBarLargeButton10->isEnabled());
    bool shown = false;
    // The handler runs once the form is shown from the main window. It checks that the form is
    // modal over the window, then cancels it.
    whenModalShown([&](QWidget* modal) {
        shown = true;
        EXPECT_EQ(modal, ONastavitve);
        EXPECT_EQ(modal->parentWidget(), &window);
        EXPECT_TRUE(modal->isModal());
        click(ONastavitve->cxButton1);
    });
    click(window.dxBarLargeButton10);
    // Releases the cancelled form, so ONastavitve must be cleared and nothing written.
    releaseClosedWindows();
    EXPECT_TRUE(shown);
    EXPECT_EQ(ONastavitve, nullptr);
    EXPECT_EQ(writes(), QStringList());
}

} // namespace
