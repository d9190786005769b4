// The registers' list and edit forms as the user drives them: adding, changing and deleting rows,
// the required fields, the transaction each button ends, and the windows sharing one dataset.

#include "ModalHelper.h"
#include "WindowTest.h"
#include "app/dbfrm.h"
#include "common/picklists.h"
#include "platform/ui/DataSetUse.h"
#include "registers/drzave.h"
#include "registers/drzave_vpis.h"
#include "registers/kode_namena.h"
#include "registers/kode_namena_vpis.h"
#include "registers/nameni.h"
#include "registers/nameni_vpis.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using RegisterTest = WindowTest;

// --- the common list and edit form, on the payment purposes ------------------------------------------

TEST_F(RegisterTest, AnEmptyListHasNoRowsAndPopraviAndBrisiDoNothing)
{
    auto* list = openList<TSNameni>();
    EXPECT_EQ(list->windowTitle(), "Trivelnik - NAMENI");
    EXPECT_EQ(list->size(), QSize(900, 500));
    expectEmptyListDoesNothing(list, dbform->Nameni);
    // Clicking cxButton4 must clear the global SNameni pointer and leave the Nameni dataset
    // inactive, so an open list is what keeps the dataset open.
    click(list->cxButton4);
    EXPECT_EQ(SNameni, nullptr);
    EXPECT_FALSE(dbform->Nameni->active());
}

TEST_F(RegisterTest, DodajAndPotrdiStoreTheRowAndCommit)
{
    auto* list = openList<TSNameni>();
    // The callback is set up before the click that opens the modal edit form, and it does its
    // checks and typing while that form is showing.
    whenModalShown([](QWidget* modal) {
        auto* form = qobject_cast<TSNameni_vpis*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "Trivelnik - NAMENI");
        // Opened through cxButton1, the edit form finds the dataset already in Insert state,
        // before anything is typed.
        EXPECT_EQ(dbform->Nameni->state(), db::DataSet::State::Insert);
        QTest::keyClicks(form->cxDBTextEdit1, "Najemnina za marec");
        click(form->cxButton2);
    });
    click(list->cxButton1);
    // After cxButton2 the form's global pointer is null, the grid shows the new row, and a count
    // over committed data finds it, so the button both posts the row and commits.
    EXPECT_EQ(SNameni_vpis, nullptr);
    EXPECT_EQ(columnTexts(list->cxGrid1DBTableView1, "TEKST"), QStringList{"Najemnina za marec"});
    EXPECT_EQ(committedCount("select count(*) from SNAMENI where TEKST = 'Najemnina za marec'"), 1);
}

TEST_F(RegisterTest, PopraviAndTheDoubleClickInNormalModeEditTheClickedRow)
{
    // The rows are inserted before the list opens, so its grid shows "Prvi" in view row 0 and
    // "Drugi" in view row 1.
    exec("insert into SNAMENI (ID, TEKST) values (1, 'Prvi')");
    exec("insert into SNAMENI (ID, TEKST) values (2, 'Drugi')");
    auto* list = openList<TSNameni>();
    whenModalShown([](QWidget* modal) {
        auto* form = qobject_cast<TSNameni_vpis*>(modal);
        EXPECT_EQ(form->cxDBTextEdit1->text(), "Drugi");
        QTest::keyClick(form->cxDBTextEdit1, Qt::Key_End); // the form opens with the text selected
        QTest::keyClicks(form->cxDBTextEdit1, " popravljen");
        click(form->cxButton2);
    });
    // The double click on view row 1 must open the form on "Drugi", as the callback checks first.
    doubleClickRow(list->cxGrid1DBTableView1, 1);
    EXPECT_EQ(committedCount("select count(*) from SNAMENI where TEKST = 'Drugi popravljen'"), 1);

    // Making view row 0 current makes cxButton2 edit "Prvi". The "x" typed there is thrown away,
    // so the grid keeps the old text and the dataset is back in Browse state.
    list->cxGrid1DBTableView1->setCurrentIndex(list->cxGrid1DBTableView1->model()->index(0, 0));
    whenModalShown([](QWidget* modal) {
        auto* form = qobject_cast<TSNameni_vpis*>(modal);
        EXPECT_EQ(form->cxDBTextEdit1->text(), "Prvi");
        QTest::keyClicks(form->cxDBTextEdit1, "x");
        click(form->cxButton1); // Prekliči
    });
    click(list->cxButton2);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(columnTexts(list->cxGrid1DBTableView1, "TEKST"), (QStringList{"Prvi", "Drugi popravljen"}));
    EXPECT_EQ(dbform->Nameni->state(), db::DataSet::State::Browse);
}

TEST_F(RegisterTest, AOneLinePurposeTakesOneRowAndCodeDescriptionsWrapWhole)
{
    // However long TEKST is, each purposes row keeps the header's default height, so this list
    // does not wrap the text.
    exec("insert into SNAMENI (ID, TEKST) values (1, "
         "'Plačilo računa za električno energijo za mesec februar 2026, številka 123')");
    exec("insert into SNAMENI (ID, TEKST) values (2, 'Najemnina')");
    auto* purposes = openList<TSNameni>();
    // Pending events are handled before the row heights are read.
    QApplication::processEvents();
    ui::DataGrid* grid = purposes->cxGrid1DBTableView1;
    ASSERT_EQ(grid->model()->rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(grid->rowHeight(r), grid->verticalHeader()->defaultSectionSize()) << "row " << r;

    // the shipped codes: each description in as many lines as it needs at the list's width, under
    // the line of its code
    auto* codes = openList<TSKode_namena>();
    QApplication::processEvents();
    grid = codes->cxGrid1DBTableView1;
    const QFontMetrics fm = grid->fontMetrics();
    // Descriptions are measured against the first two columns together. A text 2.5 spans wide, for
    // instance, must get at least ceil(2.5) = 3 lines.
    const int span = grid->columnWidth(0) + grid->columnWidth(1);
    int wrapped = 0;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QString text = grid->dataModel()->previewText(r);
        // The integer division counts whole lines in the preview height.
        const int lines = grid->previewHeight(r) / fm.lineSpacing();
        EXPECT_GE(lines, std::ceil(double(fm.horizontalAdvance(text)) / span)) << text.toStdString();
        // Each row is one default line for the code plus the height of its description.
        EXPECT_EQ(grid->rowHeight(r), grid->verticalHeader()->defaultSectionSize() + grid->previewHeight(r));
        wrapped += lines > 1 ? 1 : 0;
    }
    // More than ten shipped descriptions must take several lines, so the check cannot pass on
    // one-line texts alone.
    EXPECT_GT(wrapped, 10);
}

TEST_F(RegisterTest, RequiredFieldsAreTestedInOrderAndBlanksCountAsText)
{
    auto* list = openList<TSKode_namena>();
    EXPECT_EQ(list->windowTitle(), "Trivelnik - KODE NAMENOV");
    // The register already holds the shipped codes, so the new row is counted against this
    // starting figure.
    const int before = dbform->KodeNameni->recordCount();
    QString first, second;
    whenModalShown([&](QWidget* modal) {
        auto* form = qobject_cast<TSKode_namena_vpis*>(modal);
        // nothing entered: the code is reported first
        answerMessage("bitbtn2", &first);
        click(form->cxButton2);
        // the code alone: the name is missing
        QTest::keyClicks(form->cxDBTextEdit1, "abc-123456789012345678");
        // The 22 typed characters become capitals and are cut to 20: "ABC-" and the first 16 of
        // the 18 digits.
        EXPECT_EQ(form->cxDBTextEdit1->text(), "ABC-1234567890123456"); // capitals, 20 at most
        answerMessage("bitbtn2", &second);
        click(form->cxButton2);
        // After the second refusal the form is still showing and the dataset is still in Insert
        // state, so nothing was posted.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(dbform->KodeNameni->state(), db::DataSet::State::Insert);
        // A single blank in NAZIV is enough and is stored as " ".
        QTest::keyClicks(form->cxDBTextEdit2, " ");
        QTest::keyClicks(form->cxDBMemo1, "Prva vrstica");
        // Return inside the memo adds a line break, which is stored as character 10 between the
        // two lines.
        QTest::keyClick(form->cxDBMemo1, Qt::Key_Return);
        QTest::keyClicks(form->cxDBMemo1, "Druga vrstica");
        click(form->cxButton2);
    });
    click(list->cxButton1);
    EXPECT_EQ(first, "Niste vpisali dovolj podatkov!");
    EXPECT_EQ(second, "Niste vpisali dovolj podatkov!");
    // Three clicks of cxButton2 add exactly one row: the two refused ones store nothing.
    EXPECT_EQ(dbform->KodeNameni->recordCount(), before + 1);
    EXPECT_EQ(
        committedCount("select count(*) from SKODE_NAMENA where KODA = 'ABC-1234567890123456' and NAZIV = ' '"
                       " and OPIS = 'Prva vrstica' || ascii_char(10) || 'Druga vrstica'"),
        1);
}

// A confirmed deletion is committed at once: neither a later "Prekliči" in another register's edit
// form nor the program's end brings the row back.
TEST_F(RegisterTest, BrisiAsksDeletesAndCommitsSoThatALaterPrekliciKeepsTheDeletion)
{
    exec("insert into SNAMENI (ID, TEKST) values (1, 'Prvi')");
    exec("insert into SNAMENI (ID, TEKST) values (2, 'Drugi')");
    auto* purposes = openList<TSNameni>();
    QString question;
    // Answering the question through "bitbtn2" leaves both rows in place.
    answerMessage("bitbtn2", &question); // Prekliči
    click(purposes->cxButton3);
    EXPECT_EQ(question, "Ali želite izbrisati postavko?");
    EXPECT_EQ(dbform->Nameni->recordCount(), 2);

    answerMessage("Bitbtn1"); // Potrdi
    click(purposes->cxButton3);
    // The current row after opening is the first, so "Prvi" is deleted; the count over committed
    // data shows it is already gone from the database.
    EXPECT_EQ(columnTexts(purposes->cxGrid1DBTableView1, "TEKST"), QStringList{"Drugi"});
    EXPECT_EQ(committedCount("select count(*) from SNAMENI"), 1);

    // Cancelling an insert in another register rolls back what is pending there, and the deletion
    // survives it because it was already committed.
    auto* countries = openList<TSDrzave>();
    whenModalShown([](QWidget* modal) {
        auto* form = qobject_cast<TSDrzave_vpis*>(modal);
        QTest::keyClicks(form->cxDBTextEdit1, "Narnija");
        click(form->cxButton1); // Prekliči rolls back what is pending
    });
    click(countries->cxButton1);
    click(countries->cxButton4);
    click(purposes->cxButton4);
    EXPECT_EQ(committedCount("select count(*) from SNAMENI"), 1);
    // Reopening the list reads the table again, and "Prvi" is still missing.
    purposes = openList<TSNameni>();
    EXPECT_EQ(columnTexts(purposes->cxGrid1DBTableView1, "TEKST"), QStringList{"Drugi"});
    click(purposes->cxButton4);
}

TEST_F(RegisterTest, CountryEditorsStoreWhatIsTyped)
{
    auto* list = openList<TSDrzave>();
    EXPECT_EQ(list->windowTitle(), "Trivelnik - DRŽAVE");
    whenModalShown([](QWidget* modal) {
        auto* form = qobject_cast<TSDrzave_vpis*>(modal);
        // The edit form opens at a fixed size of 553 by 82.
        EXPECT_EQ(form->size(), QSize(553, 82));
        QTest::keyClicks(form->cxDBTextEdit1, "Narnija");
        QTest::keyClicks(form->cxDBTextEdit2, "nrn");
        QTest::keyClicks(form->cxDBTextEdit3, "NR");
        QTest::keyClicks(form->cxDBTextEdit4, "NRD");
        click(form->cxButton2);
    });
    click(list->cxButton1);
    // KODAST is stored as typed, in lower case, unlike KODA in the codes register, which becomes
    // capitals.
    EXPECT_EQ(committedCount(
                  "select count(*) from SDRZAVE where NAZIV = 'Narnija' and KODAST = 'nrn' and KODA2 = 'NR'"
                  " and KODA3 = 'NRD'"),
              1);
}

// Two windows of one register, or a picker over a modeless window of the same register: closing
// one leaves the other its rows.
TEST_F(RegisterTest, ASharedDatasetStaysOpenWhileAnyWindowShowsIt)
{
    exec("insert into SNAMENI (ID, TEKST) values (1, 'Prvi')");
    auto* first = openList<TSNameni>();
    auto* second = openList<TSNameni>();
    // Both modeless lists are counted as users of the one Nameni dataset.
    EXPECT_EQ(ui::DataSetUse::count(dbform->Nameni), 2);

    *PickFields = QStringList{"TEKST"};
    auto* picker = new TSNameni;
    picker->Tag = 1;
    // The modal arrives as a plain QWidget, so its cxButton4 is looked up by object name.
    whenModalShown([](QWidget* modal) { click(modal->findChild<QAbstractButton*>("cxButton4")); });
    picker->exec();

    // Closing the second list and the picker leaves the dataset active with its rows, because the
    // first list still shows it; only the last close deactivates it.
    click(second->cxButton4);
    EXPECT_TRUE(dbform->Nameni->active());
    EXPECT_EQ(columnTexts(first->cxGrid1DBTableView1, "TEKST"), QStringList{"Prvi"});
    click(first->cxButton4);
    EXPECT_FALSE(dbform->Nameni->active());
}

// --- picking ---------------------------------------------------------------------------------------

class PickTest : public RegisterTest
{
protected:
    // Opens a list as a picker for the columns and drives it; returns what it answered.
    template <class Form>
    QStringList pick(const QStringList& fields, std::function<void(Form*)> drive)
    {
        // PickValues is seeded with "staro", so a close without a pick must clear it to answer an
        // empty list.
        PickValues->clear();
        PickFields->clear();
        *PickValues << "staro";
        *PickFields << fields;
        auto* form = new Form;
        form->Tag = 1;
        // drive is copied into the callback, which calls it with the modal cast back to Form.
        whenModalShown([drive](QWidget* modal) { drive(qobject_cast<Form*>(modal)); });
        form->exec();
        // The form must leave the requested fields as they were.
        EXPECT_EQ(*PickFields, fields);
        return *PickValues;
    }
};

TEST_F(PickTest, ADoubleClickAnswersTheRequestedColumnsInOrderAndCloses)
{
    exec("insert into SKODE_NAMENA (ID, KODA, NAZIV) values (9001, 'ZZZZ', 'Brez opisa')");
    const QStringList answer = pick<TSKode_namena>({"NAZIV", "OPIS", "KODA"}, [](TSKode_namena* list) {
        // locate makes the new row current, and viewRow maps its record number to the grid row,
        // which need not be the same number.
        ASSERT_TRUE(dbform->KodeNameni->locate("ID", 9001));
        const int row = list->cxGrid1DBTableView1->dataModel()->viewRow(dbform->KodeNameni->recNo());
        doubleClickRow(list->cxGrid1DBTableView1, row);
    });
    // The answer follows the requested order, NAZIV, OPIS and KODA, rather than the table's column
    // order.
    EXPECT_EQ(answer, (QStringList{"Brez opisa", "", "ZZZZ"})); // a column without a value gives ""
    EXPECT_EQ(SKode_namena, nullptr);
}

TEST_F(PickTest, ClosingWithoutAPickAnswersNothing)
{
    exec("insert into SNAMENI (ID, TEKST) values (1, 'Prvi')");
    const std::function<void(TSNameni*)> ways[] = {
        [](TSNameni* list) { click(list->cxButton4); },
        [](TSNameni* list) { QTest::keyClick(list->cxGrid1DBTableView1, Qt::Key_Escape); },
    };
    // Each way of closing runs through pick on its own, and each run seeds "staro" again.
    for (const auto& close : ways)
        EXPECT_TRUE(pick<TSNameni>({"TEKST"}, close).isEmpty());
}

TEST_F(PickTest, ACodeAddedInThePickerCanBePickedAtOnce)
{
    const QStringList answer = pick<TSKode_namena>({"KODA"}, [](TSKode_namena* list) {
        whenModalShown([](QWidget* modal) {
            auto* form = qobject_cast<TSKode_namena_vpis*>(modal);
            QTest::keyClicks(form->cxDBTextEdit1, "novo");
            QTest::keyClicks(form->cxDBTextEdit2, "Nova koda");
            click(form->cxButton2);
        });
        click(list->cxButton1);
        // After the insert the new code is the dataset's current record; it is picked at once, and
        // the answer gives it in capitals.
        const int row = list->cxGrid1DBTableView1->dataModel()->viewRow(dbform->KodeNameni->recNo());
        doubleClickRow(list->cxGrid1DBTableView1, row);
    });
    EXPECT_EQ(answer, QStringList{"NOVO"});
}

TEST_F(PickTest, AColumnTheRegisterLacksIsReportedAndTheListStaysOpen)
{
    exec("insert into SNAMENI (ID, TEKST) values (1, 'Prvi')");
    bool stayed = false;
    pick<TSNameni>({"NAZIV"}, [&stayed](TSNameni* list) {
        // SNAMENI has no NAZIV column. The double click records an error and leaves the list
        // visible, so the test closes it itself.
        doubleClickRow(list->cxGrid1DBTableView1, 0);
        stayed = list->isVisible();
        click(list->cxButton4);
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(data->errors().size(), 1);
    EXPECT_EQ(data->errors().takeFirst(), "Nameni: Field 'NAZIV' not found");
}

} // namespace
