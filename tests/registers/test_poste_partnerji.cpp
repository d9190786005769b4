// The post-office list with its country filter, the partner edit form with its post-office pickers
// and masked IBAN, and a pick nested inside a picker.

#include "ModalHelper.h"
#include "WindowTest.h"
#include "app/dbfrm.h"
#include "app/dbizb.h"
#include "common/picklists.h"
#include "registers/partnerji.h"
#include "registers/partnerji_vpis.h"
#include "registers/poste.h"
#include "registers/poste_vpis.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// GoogleTest picks this overload to show a QString in its failure messages as quoted text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using PostOfficeTest = WindowTest;

// --- the post-office list --------------------------------------------------------------------------

TEST_F(PostOfficeTest, EveryOpeningStartsOnSlovenia)
{
    // The expected row count is read from the committed data before the list opens.
    const int slovenian = committedCount("select count(*) from SPOSTE where DRZAVA = 'SI'");
    // Requires a well-filled table, so that a matching row count means something.
    ASSERT_GT(slovenian, 100);
    // Runs once with Tag 0 and once with Tag 1, the tag a list gets when it serves a picker. Both
    // must start filtered on Slovenia.
    for (int tag : {0, 1}) {
        SCOPED_TRACE(tag);
        *PickFields = QStringList{"POSTNA", "KRAJ"};
        auto* list = new TSPoste;
        list->Tag = tag;
        // exec blocks, so the checks run from this callback once the list shows. Clicking
        // cxButton4 closes the list, letting exec return.
        whenModalShown([&](QWidget*) {
            EXPECT_EQ(list->windowTitle(), "Trivelnik - POŠTE");
            EXPECT_EQ(list->cxLookupComboBox1->currentText(), "Slovenija");
            EXPECT_EQ(list->cxLookupComboBox1->value().toString(), "SI");
            EXPECT_EQ(list->cxGrid1DBTableView1->model()->rowCount(), slovenian);
            EXPECT_EQ(list->cxGrid1->geometry(), QRect(0, 31, 813, 469));
            click(list->cxButton4);
        });
        list->exec();
    }
}

TEST_F(PostOfficeTest, APostOfficeSavedUnderAnotherCountryShowsUnderItsOwnOnceTheFilterChanges)
{
    auto* list = openList<TSPoste>();
    // The edit form opens modally inside the click on cxButton1 below, so its steps must be
    // registered first.
    whenModalShown([](QWidget* modal) {
        auto* form = qobject_cast<TSPoste_vpis*>(modal);
        EXPECT_EQ(form->size(), QSize(457, 87));
        EXPECT_EQ(form->cxDBLookupComboBox1->currentText(), ""); // a new one starts without a country
        choose(form->cxDBLookupComboBox1, "Hrvaška");
        QTest::keyClicks(form->cxDBTextEdit4, "10000");
        QTest::keyClicks(form->cxDBTextEdit1, "Zagreb");
        // cxButton2 saves the new post office and closes the form.
        click(form->cxButton2);
    });
    click(list->cxButton1);
    EXPECT_EQ(committedText("select DRZAVA from SPOSTE where KRAJ = 'Zagreb'"), "HR");
    ui::DataGrid* grid = list->cxGrid1DBTableView1;
    // The grid keeps the new row, although it is filtered on Slovenia, because the dataset is not
    // yet queried again.
    EXPECT_GE(rowShowing(grid, "KRAJ", "Zagreb"), 0); // until the list is queried again

    // Changing the country filter queries the list again. Afterwards Zagreb is the only Croatian
    // row, and it is absent under Slovenia.
    choose(list->cxLookupComboBox1, "Hrvaška");
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(rowShowing(grid, "KRAJ", "Zagreb"), 0);
    choose(list->cxLookupComboBox1, "Slovenija");
    EXPECT_EQ(rowShowing(grid, "KRAJ", "Zagreb"), -1);
    EXPECT_GE(rowShowing(grid, "KRAJ", "Maribor"), 0);
}

TEST_F(PostOfficeTest, PlacePostCodeAndCountryAreRequired)
{
    auto* list = openList<TSPoste>();
    const int before = dbform->Poste->recordCount();
    QStringList messages;
    // Each of the three saves below is rejected, and the form stays in Insert state. Only the
    // fourth save, once the country is chosen too, adds the row.
    whenModalShown([&messages](QWidget* modal) {
        auto* form = qobject_cast<TSPoste_vpis*>(modal);
        // each step leaves one more of the three missing out
        const std::function<void()> fill[] = {
            [] {},
            [form] { QTest::keyClicks(form->cxDBTextEdit1, "Nikjer"); },
            [form] { QTest::keyClicks(form->cxDBTextEdit4, "9999"); },
        };
        for (const auto& step : fill) {
            step();
            QString text;
            // The answer must be set before the click, because the message box blocks inside it.
            // bitbtn2 closes it, and its text is captured.
            answerMessage("bitbtn2", &text); // Ok
            click(form->cxButton2);
            messages << text;
            EXPECT_EQ(dbform->Poste->state(), db::DataSet::State::Insert);
        }
        choose(form->cxDBLookupComboBox1, "Slovenija");
        click(form->cxButton2);
    });
    click(list->cxButton1);
    // Three rejections leave three identical messages.
    EXPECT_EQ(messages, QStringList(3, "Niste vpisali dovolj podatkov!"));
    // The three rejected attempts add no row; only the final save does.
    EXPECT_EQ(dbform->Poste->recordCount(), before + 1);
    EXPECT_EQ(committedText("select POSTNA from SPOSTE where KRAJ = 'Nikjer' and DRZAVA = 'SI'"), "9999");
}

TEST_F(PostOfficeTest, WithoutACountryCodedSITheListStillShowsTheSlovenianPostOffices)
{
    // Once no country has the code SI, the country box starts empty. The grid still filters the
    // post offices on DRZAVA = 'SI'.
    exec("update SDRZAVE set KODA2 = 'XX' where KODA2 = 'SI'");
    auto* list = openList<TSPoste>();
    EXPECT_EQ(list->cxLookupComboBox1->currentText(), "");
    EXPECT_EQ(list->cxGrid1DBTableView1->model()->rowCount(),
              committedCount("select count(*) from SPOSTE where DRZAVA = 'SI'"));
}

TEST_F(PostOfficeTest, WithNoCountriesTheListIsEmptyAndANewPostOfficeCannotBeSaved)
{
    // With no countries, neither the filter box nor the edit form's country box has entries.
    exec("delete from SDRZAVE");
    auto* list = openList<TSPoste>();
    EXPECT_EQ(list->cxLookupComboBox1->count(), 0);
    EXPECT_EQ(list->cxGrid1DBTableView1->model()->rowCount(), 0);
    QString message;
    whenModalShown([&message](QWidget* modal) {
        auto* form = qobject_cast<TSPoste_vpis*>(modal);
        EXPECT_EQ(form->cxDBLookupComboBox1->count(), 0);
        QTest::keyClicks(form->cxDBTextEdit4, "1000");
        QTest::keyClicks(form->cxDBTextEdit1, "Ljubljana");
        answerMessage("bitbtn2", &message); // Ok
        click(form->cxButton2);
        // The save was refused, so the form is still open. cxButton1 cancels it, so the list's
        // click can return.
        click(form->cxButton1);
    });
    click(list->cxButton1);
    EXPECT_EQ(message, "Niste vpisali dovolj podatkov!");
}

// --- the partner register --------------------------------------------------------------------------

class PartnerTest : public PostOfficeTest
{
protected:
    void SetUp() override
    {
        PostOfficeTest::SetUp();
        // Later steps address this partner as ID 1, so it must be the first row the generator
        // numbers. Its country HR differs from its post office's place.
        exec("insert into SPARTNERJI (ID, NAZIV, NASLOV, POSTNA, KRAJ, DRZAVA, RACUN, SKLIC, SWIFT, OPOMBA,"
             " PREFIX_SKLIC) values (gen_id(SPARTNERJI_ID_GEN, 1), 'Kovač d.o.o.', 'Glavna 1', '9999', "
             "'Nikjer', 'HR',"
             " 'SI56 1910 0000 0123 438', '123-45', 'LJBASI2X', 'Uvožen iz stare verzije', 'SI12')");
        // A second partner with only a name gives the list a row with empty fields.
        exec("insert into SPARTNERJI (ID, NAZIV) values (gen_id(SPARTNERJI_ID_GEN, 1), 'Brez naslova')");
    }

    // Shows the list without exec, so a test can click its buttons and still run code afterwards.
    TSPartnerji* openPartners(int tag = 0)
    {
        auto* list = new TSPartnerji;
        list->Tag = tag;
        list->show();
        return list;
    }

    // In the post-office picker that the button opens: double-clicks the row of Maribor, or closes.
    static void pickMaribor(QToolButton* button, bool pick)
    {
        // The picker opens modally inside the click, so its steps are registered before the click.
        whenModalShown([pick](QWidget* modal) {
            auto* poste = qobject_cast<TSPoste*>(modal);
            ASSERT_NE(poste, nullptr);
            // While the picker is open, the fields it is asked for are the post code and the
            // place.
            EXPECT_EQ(*PickFields, (QStringList{"POSTNA", "KRAJ"}));
            if (pick)
                doubleClickRow(poste->cxGrid1DBTableView1,
                               rowShowing(poste->cxGrid1DBTableView1, "KRAJ", "Maribor"));
            else
                click(poste->cxButton4);
        });
        click(button);
    }
};

TEST_F(PartnerTest, TheListShowsTheCountryCodeAndTheNoteUnderTheRow)
{
    auto* list = openPartners();
    EXPECT_EQ(list->windowTitle(), "Trivelnik - PARTNERJI");
    QAbstractItemModel* model = list->cxGrid1DBTableView1->model();
    const int column = list->cxGrid1DBTableView1->columnByName("DRZAVA");
    EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), "Država");
    EXPECT_EQ(model->index(0, column).data().toString(), "HR");
    // The note is not a column; the model serves it under PreviewRole for the line under the row.
    EXPECT_EQ(model->index(0, 0).data(ui::DataSetModel::PreviewRole).toString(), "Uvožen iz stare verzije");
}

// Either ellipsis button picks a post code with its place; the country stays, and the country box
// keeps its list after the post-office list has closed.
TEST_F(PartnerTest, APostOfficePickFillsPostCodeAndPlaceAndLeavesTheCountry)
{
    struct Case
    {
        const char* editor;
        bool pick;
        const char* postna;
        const char* kraj;
    };
    const Case cases[] = {{"cxDBButtonEdit1", true, "2000", "Maribor"},
                          {"cxDBButtonEdit2", true, "2000", "Maribor"},
                          {"cxDBButtonEdit1", false, "9999", "Nikjer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.editor) + (c.pick ? " pick" : " close"));
        // A previous case may have saved Maribor, so each case starts again from 9999 Nikjer.
        exec("update SPARTNERJI set POSTNA = '9999', KRAJ = 'Nikjer' where ID = 1");
        auto* list = openPartners();
        whenModalShown([&c](QWidget* modal) {
            auto* form = qobject_cast<TSPartnerji_vpis*>(modal);
            EXPECT_EQ(form->size(), QSize(550, 140));
            EXPECT_EQ(form->cxDBLookupComboBox1->currentText(), "Hrvaška");
            // findChild finds the editor by its object name, so one case list covers both ellipsis
            // buttons.
            pickMaribor(form->findChild<ui::DBButtonEdit*>(c.editor)->button(), c.pick);
            EXPECT_EQ(form->cxDBButtonEdit1->text(), c.postna);
            EXPECT_EQ(form->cxDBButtonEdit2->text(), c.kraj);
            EXPECT_EQ(form->cxDBLookupComboBox1->currentText(), "Hrvaška");
            // The country box still holds its full list after the picker closed.
            EXPECT_GT(form->cxDBLookupComboBox1->count(), 100);
            click(form->cxButton2);
        });
        // Double-clicking the partner's row opens the edit form whose steps were registered above.
        doubleClickRow(list->cxGrid1DBTableView1,
                       rowShowing(list->cxGrid1DBTableView1, "NAZIV", "Kovač d.o.o."));
        // Only the post code and place change; DRZAVA stays HR, and OPOMBA, which the form does
        // not show, is kept.
        EXPECT_EQ(committedText("select POSTNA || ' ' || KRAJ || ' ' || DRZAVA from SPARTNERJI where ID = 1"),
                  QString("%1 %2 HR").arg(c.postna, c.kraj));
        EXPECT_EQ(committedText("select OPOMBA from SPARTNERJI where ID = 1"), "Uvožen iz stare verzije");
        click(list->cxButton4);
        // Closing the list leaves the countries dataset inactive.
        EXPECT_FALSE(dbizbira->Drzave->active());
    }
}

TEST_F(PartnerTest, TheIbanIsStoredWithTheBlanksBetweenItsGroups)
{
    auto* list = openPartners();
    whenModalShown([this](QWidget* modal) {
        auto* form = qobject_cast<TSPartnerji_vpis*>(modal);
        QTest::keyClicks(form->cxDBTextEdit1, "Nova firma");
        // Home puts the cursor at the mask's start, so the typed characters fill it from the first
        // group.
        QTest::keyClick(form->cxDBMaskEdit1, Qt::Key_Home);
        QTest::keyClicks(form->cxDBMaskEdit1, "si56191000000123438");
        QTest::keyClicks(form->cxDBTextEdit5, "ljbasi2xabc");
        QTest::keyClicks(form->cxDBTextEdit6, "si121");
        QTest::keyClicks(form->cxDBTextEdit7, "abc");
        click(form->cxButton2);
        // A rejected save keeps the form open. The errors are reported and cleared, then the form
        // is cancelled, so the list's click returns.
        if (form->isVisible()) {
            ADD_FAILURE() << "not saved: " << data->errors().join('\n').toStdString();
            data->errors().clear();
            click(form->cxButton1);
        }
    });
    click(list->cxButton1);
    // The typed lowercase values come back uppercased, and the IBAN gets blanks between groups of
    // four. "ljbasi2xabc" is cut to 8 characters and "si121" to 4.
    EXPECT_EQ(
        committedText("select RACUN || '|' || SWIFT || '|' || PREFIX_SKLIC || '|' || SKLIC from SPARTNERJI"
                      " where NAZIV = 'Nova firma'"),
        "SI56 1910 0000 0123 438|LJBASI2X|SI12|ABC");
}

// A partner list serving a picker: a post office picked from its edit form leaves the outer request
// alone, which then answers the partner's nine columns, or nothing when the list is closed.
TEST_F(PartnerTest, ANestedPickLeavesTheOuterRequestIntact)
{
    const QStringList request{"NAZIV", "NASLOV", "POSTNA", "KRAJ",        "DRZAVA",
                              "RACUN", "SKLIC",  "SWIFT",  "PREFIX_SKLIC"};
    for (bool pickPartner : {true, false}) {
        SCOPED_TRACE(pickPartner);
        // Both pick lists are cleared, so nothing from the previous pass or the fixture carries
        // over.
        PickValues->clear();
        PickFields->clear();
        *PickFields << request;
        auto* list = new TSPartnerji;
        list->Tag = 1;
        whenModalShown([pickPartner](QWidget* modal) {
            auto* partners = qobject_cast<TSPartnerji*>(modal);
            ui::DataGrid* grid = partners->cxGrid1DBTableView1;
            grid->setCurrentIndex(grid->model()->index(rowShowing(grid, "NAZIV", "Kovač d.o.o."), 0));
            // The edit form opens modally inside the click on cxButton2 below, so its steps are
            // registered before that click.
            whenModalShown([](QWidget* modal) {
                auto* form = qobject_cast<TSPartnerji_vpis*>(modal);
                // This nested pick asks for POSTNA and KRAJ, as pickMaribor checks. After it
                // saves, the outer request must be back in PickFields.
                pickMaribor(form->cxDBButtonEdit2->button(), true);
                click(form->cxButton2);
            });
            click(partners->cxButton2);
            // Double-clicking answers the outer request with the focused partner; cxButton4 closes
            // the list without an answer.
            if (pickPartner)
                doubleClickRow(grid, rowShowing(grid, "NAZIV", "Kovač d.o.o."));
            else
                click(partners->cxButton4);
        });
        list->exec();
        EXPECT_EQ(*PickFields, request);
        if (pickPartner)
            EXPECT_EQ(*PickValues, (QStringList{"Kovač d.o.o.", "Glavna 1", "2000", "Maribor", "HR",
                                                "SI56 1910 0000 0123 438", "123-45", "LJBASI2X", "SI12"}));
        else
            EXPECT_TRUE(PickValues->isEmpty());
    }
}

} // namespace
