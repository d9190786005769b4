// The register list and edit form bases, driven as the user drives them, on a small register pair
// over the payment purposes (and one over the countries whose edit form picks a purpose).

#include "ModalHelper.h"
#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "common/picklists.h"
#include "forms/EditForm.h"
#include "forms/ListForm.h"
#include "platform/ui/DataSetUse.h"
#include "platform/ui/Editors.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

// Tests drive the register list and edit form bases with real mouse clicks and keys, on two
// register pairs: purposes (TSNamenTest with its edit form TSNamenTest_vpis) and countries
// (TSDrzavaTest, whose edit form opens a purpose list as a picker). Forms and tests share several
// globals: the form variables SNamenTest and SNamenTest_vpis, the message dialog SOpozorilo, and
// the pick request and answer lists PickFields and PickValues. Each modal window is answered by a
// callback queued with whenModalShown, which runs while that window's exec is still running, so
// nested modals need nested callbacks. FormTest installs the globals and seeds two committed
// purposes before each test, and TearDown first flushes deferred deletions, then clears the
// globals.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// --- a small register pair ------------------------------------------------------------------------

class TSNamenTest_vpis;
class TSNamenTest;
// Form variables handed to setFormVariable; the tests expect each to read nullptr again once its
// form has been released.
TSNamenTest* SNamenTest = nullptr;
TSNamenTest_vpis* SNamenTest_vpis = nullptr;

class TSNamenTest_vpis : public ui::EditForm
{
public:
    explicit TSNamenTest_vpis(QWidget* parent) : ui::EditForm(dbform->NameniSrc, parent)
    {
        setObjectName("SNamenTest_vpis");
        // The edit form's own variable; the insert tests check it is nullptr again after the form
        // closes.
        setFormVariable(SNamenTest_vpis);
        setClientSize(554, 61);
        cxDBTextEdit1 = new ui::DBTextEdit(this);
        cxDBTextEdit1->setObjectName("cxDBTextEdit1");
        cxDBTextEdit1->bind(dbform->NameniSrc, "TEKST");
        addRow({{"Naziv :", cxDBTextEdit1}});
        // Potrdi refuses to post while this editor is empty and shows a message instead; a lone
        // blank already counts as text.
        setRequired({cxDBTextEdit1});
    }
    ui::DBTextEdit* cxDBTextEdit1;
};

class TSNamenTest : public ui::ListForm
{
public:
    explicit TSNamenTest(QWidget* parent = nullptr) : ui::ListForm(parent)
    {
        setObjectName("SNamenTest");
        setFormVariable(SNamenTest);
        // One column over TEKST; the grid names that column after the view and the field, as
        // cxGrid1DBTableView1TEKST.
        setRegister(dbform->NameniSrc, {{"TEKST", "Tekst", 0, true, true}});
    }

protected:
    // The edit form is also stored in the global, so the tests can see it being cleared after
    // close.
    QDialog* createEditForm() override { return SNamenTest_vpis = new TSNamenTest_vpis(this); }
};

// Countries, whose edit form takes the name from the purposes through a picker of its own.
class TSDrzavaTest_vpis : public ui::EditForm
{
public:
    // Unlike the purposes edit form, this one registers no form variable.
    explicit TSDrzavaTest_vpis(QWidget* parent) : ui::EditForm(dbform->DrzaveSrc, parent)
    {
        setObjectName("SDrzavaTest_vpis");
        setClientSize(553, 82);
        cxDBButtonEdit1 = new ui::DBButtonEdit(this);
        cxDBButtonEdit1->setObjectName("cxDBButtonEdit1");
        cxDBButtonEdit1->bind(dbform->DrzaveSrc, "NAZIV");
        cxDBTextEdit2 = new ui::DBTextEdit(this);
        cxDBTextEdit2->bind(dbform->DrzaveSrc, "KODAST");
        cxDBTextEdit3 = new ui::DBTextEdit(this);
        cxDBTextEdit3->bind(dbform->DrzaveSrc, "KODA2");
        addRow({{"Naziv :", cxDBButtonEdit1}});
        addRow({{"ISO :", cxDBTextEdit2, 60}, {"Oznaka države :", cxDBTextEdit3, 60}});
        // The ellipsis opens a new purpose list as a modal picker. The answer is taken from
        // PickValues, and only when that list is not empty.
        QObject::connect(cxDBButtonEdit1, &ui::ButtonEdit::buttonClicked, this, [this] {
            SNamenTest = new TSNamenTest;
            // Both shared lists are cleared here, which replaces any request an outer picker made;
            // the nested-pick test checks that the outer list still answers its own request once
            // this returns.
            PickValues->clear();
            PickFields->clear();
            *PickFields << "TEKST";
            // Tag 1 puts the list in picker mode: a double-click or Enter on a row answers the
            // requested columns instead of opening the edit form.
            SNamenTest->Tag = 1;
            SNamenTest->exec();
            // Empty when the picker was left with Zapri or Escape, so NAZIV then keeps its value.
            if (!PickValues->isEmpty())
                dbform->Drzave->fieldByName("NAZIV").setAsString(PickValues->at(0));
        });
    }
    ui::DBButtonEdit* cxDBButtonEdit1;
    ui::DBTextEdit* cxDBTextEdit2;
    ui::DBTextEdit* cxDBTextEdit3;
};

class TSDrzavaTest : public ui::ListForm
{
public:
    explicit TSDrzavaTest(QWidget* parent = nullptr) : ui::ListForm(parent)
    {
        // Sets no object name and no form variable; the tests reach this list only through the
        // pointer they hold.
        setRegister(dbform->DrzaveSrc, {{"NAZIV", "Naziv"}, {"KODA2", "Koda države"}});
    }

protected:
    QDialog* createEditForm() override { return new TSDrzavaTest_vpis(this); }
};

// --- driving the windows ------------------------------------------------------------------------------

void click(QWidget* window, const char* button)
{
    auto* b = window->findChild<QPushButton*>(button);
    // ASSERT in a void helper only returns from the helper; the failure is still recorded and the
    // calling test goes on.
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

void doubleClickRow(ui::ListForm* list, int row)
{
    ui::DataGrid* grid = list->cxGrid1DBTableView1;
    // A row past the end gives an invalid index and an empty rectangle, so the clicks land on no
    // row; the empty-list test relies on this.
    const QPoint pos = grid->visualRect(grid->model()->index(row, 0)).center();
    // Press and release come before the double-click, in the order a real double-click delivers
    // these events to the viewport.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, pos);
}

// Answers the message dialog that the next action shows, and records its text.
void answerMessage(const char* button, QString* text = nullptr)
{
    // The callback runs once the next modal dialog is showing, so this must be queued before the
    // action that opens that dialog.
    whenModalShown([button, text](QWidget* modal) {
        // The label is read before the button is clicked, because the click closes the dialog.
        if (text)
            *text = modal->findChild<QLabel*>("Label1")->text();
        click(modal, button);
    });
}

void releasePending()
{
    // Runs posted deferred deletions now, so a closed form that scheduled its own deletion is
    // destroyed before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The globals are set before any form is made, since the forms read them.
        SOpozorilo = message.get();
        PickValues = &values;
        PickFields = &fields;
        addPurpose("Plačilo računa");
        addPurpose("Akontacija");
        // Commits the seed rows, so the rollback in committedPurposes keeps them.
        dbform->Server->commitRetaining();
        // Closed so each test sees the forms open the dataset and close it again.
        dbform->Nameni->close(); // the forms open it
    }
    void TearDown() override
    {
        // Deferred deletions run while the globals are still set, so destructors that run now
        // still find them.
        releasePending();
        SOpozorilo = nullptr;
        PickValues = nullptr;
        PickFields = nullptr;
    }

    void addPurpose(const QString& text)
    {
        dbform->Nameni->open();
        dbform->Nameni->append();
        dbform->Nameni->fieldByName("TEKST").setValue(text);
        dbform->Nameni->post();
    }
    // The purposes as the database holds them after the pending changes are rolled back.
    QStringList committedPurposes()
    {
        // Discards anything not committed, so the result shows only what a form actually
        // committed; ORDER BY ID gives the order of insertion.
        dbform->Server->rollbackRetaining();
        dbform->SQL->setSql("SELECT TEKST FROM SNAMENI ORDER BY ID");
        dbform->SQL->open();
        QStringList texts;
        for (; !dbform->SQL->eof(); dbform->SQL->next())
            texts << dbform->SQL->fieldByName("TEKST").asString();
        dbform->SQL->close();
        return texts;
    }
    TSNamenTest* openList(int tag = 0)
    {
        SNamenTest = new TSNamenTest;
        // Tag 0 gives the normal list; 1 gives the picker.
        SNamenTest->Tag = tag;
        return SNamenTest;
    }

    // Collects the error texts the database reports; several tests compare them.
    TestDatabase database;
    std::unique_ptr<TSOpozorilo> message = std::make_unique<TSOpozorilo>();
    QStringList values;
    QStringList fields;
};

TEST_F(FormTest, ListFormHasItsLayoutAndIsReleasedWhenClosed)
{
    QPointer<TSNamenTest> list = openList();
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    // The list opens at a fixed 900 x 500, with equal minimum and maximum sizes and without a
    // close button or system menu.
    EXPECT_EQ(list->size(), QSize(900, 500));
    EXPECT_EQ(list->minimumSize(), list->maximumSize());
    EXPECT_FALSE(list->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(list->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_EQ(list->findChild<QWidget*>("cxGrid1")->geometry(), QRect(0, 0, 813, 500));
    EXPECT_EQ(list->cxGrid1DBTableView1->parentWidget()->objectName(), "cxGrid1");
    const struct
    {
        QPushButton* button;
        const char* caption;
    } buttons[] = {{list->cxButton1, "Dodaj"},
                   {list->cxButton2, "Popravi"},
                   {list->cxButton3, "Briši"},
                   {list->cxButton4, "Zapri"}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->text(), b.caption);
        EXPECT_GT(b.button->x(), 813);
    }
    EXPECT_LT(list->cxButton3->y(), 120);
    EXPECT_GT(list->cxButton4->geometry().bottom(), 450);
    EXPECT_EQ(list->cxGrid1DBTableView1->model()->rowCount(), 2);
    EXPECT_EQ(list->cxGrid1DBTableView1->columnByName("cxGrid1DBTableView1TEKST"), 0);

    click(list, "cxButton4");
    releasePending();
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(SNamenTest, nullptr);
    // SetUp closed Nameni, so it is active only while the list keeps it open.
    EXPECT_FALSE(dbform->Nameni->active()); // the form opened it and closed it again
}

TEST_F(FormTest, EscapePressesZapri)
{
    QPointer<TSNamenTest> list = openList();
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    QTest::keyClick(list->cxGrid1DBTableView1, Qt::Key_Escape);
    releasePending();
    EXPECT_TRUE(list.isNull());
}

TEST_F(FormTest, AnEmptyListOffersNothingToEditOrDelete)
{
    dbform->SQL->setSql("DELETE FROM SNAMENI");
    dbform->SQL->execute();
    TSNamenTest* list = openList();
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    EXPECT_EQ(list->cxGrid1DBTableView1->model()->rowCount(), 0);
    // With no rows, Popravi, Briši and a double-click must each open nothing and leave the dataset
    // browsing.
    click(list, "cxButton2");
    click(list, "cxButton3");
    doubleClickRow(list, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // nothing was asked or opened
    EXPECT_EQ(dbform->Nameni->state(), db::DataSet::State::Browse);
    list->close();
}

TEST_F(FormTest, DodajAndPotrdiPostsAndCommitsOnceTheRequiredTextIsThere)
{
    TSNamenTest* list = openList();
    list->show();
    QString shown;
    db::DataSet::State stateAfterMessage{};
    // This callback runs inside the edit form's exec, which Dodaj starts in insert state.
    whenModalShown([&](QWidget* form) {
        EXPECT_EQ(form->objectName(), "SNamenTest_vpis");
        EXPECT_EQ(dbform->Nameni->state(), db::DataSet::State::Insert);
        // The message dialog is answered before Potrdi is first clicked, because that click shows
        // it while the required text is still empty.
        answerMessage("bitbtn2", &shown); // "Ok"
        click(form, "cxButton2");
        // After the refusal the row is still being inserted and the form stays open for input.
        stateAfterMessage = dbform->Nameni->state();
        EXPECT_TRUE(form->isVisible());
        QTest::keyClicks(form->findChild<QWidget*>("cxDBTextEdit1"), " "); // a blank counts as text
        click(form, "cxButton2");
    });
    click(list, "cxButton1");
    EXPECT_EQ(shown, "Niste vpisali dovolj podatkov!");
    EXPECT_EQ(stateAfterMessage, db::DataSet::State::Insert);
    EXPECT_EQ(SNamenTest_vpis, nullptr);
    EXPECT_EQ(dbform->Nameni->state(), db::DataSet::State::Browse);
    EXPECT_EQ(list->cxGrid1DBTableView1->model()->rowCount(), 3);
    // The blank became a third committed row.
    EXPECT_EQ(committedPurposes(), QStringList({"Plačilo računa", "Akontacija", " "}));
    list->close();
}

TEST_F(FormTest, PopraviAndPrekliciDiscardsTheEditButNotAConfirmedDeletion)
{
    TSNamenTest* list = openList();
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    // delete the first row, then leave an edit of the other with "Prekliči"
    answerMessage("Bitbtn1");
    click(list, "cxButton3");
    EXPECT_EQ(list->cxGrid1DBTableView1->model()->rowCount(), 1);
    whenModalShown([](QWidget* form) {
        auto* edit = form->findChild<QLineEdit*>("cxDBTextEdit1");
        EXPECT_EQ(edit->text(), "Akontacija");
        QTest::keyClicks(edit, " in predujem");
        click(form, "cxButton1");
    });
    click(list, "cxButton2");
    EXPECT_EQ(dbform->Nameni->fieldByName("TEKST").asString(), "Akontacija");
    EXPECT_EQ(committedPurposes(), QStringList({"Akontacija"}));
    list->close();
}

TEST_F(FormTest, BrisiAsksDeletesAndCommits)
{
    TSNamenTest* list = openList();
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    QString question;
    // bitbtn2 declines the question, so nothing is deleted.
    answerMessage("bitbtn2", &question); // "Prekliči"
    click(list, "cxButton3");
    EXPECT_EQ(question, "Ali želite izbrisati postavko?");
    EXPECT_EQ(list->cxGrid1DBTableView1->model()->rowCount(), 2);

    answerMessage("Bitbtn1"); // "Potrdi"
    click(list, "cxButton3");
    EXPECT_EQ(list->cxGrid1DBTableView1->model()->rowCount(), 1);
    // The rollback in committedPurposes shows the deletion was committed, not merely pending.
    EXPECT_EQ(committedPurposes(), QStringList({"Akontacija"})); // after a rollback, too
    list->close();
}

TEST_F(FormTest, AnOverlongTextIsNamedAndTheFormStaysOpenForInput)
{
    TSNamenTest* list = openList();
    list->show();
    bool stillOpen = false;
    db::DataSet::State state{};
    QString shown;
    QString focused;
    whenModalShown([&](QWidget* form) {
        // Set straight on the field, which bypasses any length limit of the editor, so the check
        // made at Potrdi time is what is tested.
        dbform->Nameni->fieldByName("TEKST").setValue(QString(201, 'x')); // the column holds 200
        answerMessage("bitbtn2", &shown);                                 // "Ok"
        click(form, "cxButton2");
        stillOpen = form->isVisible();
        state = dbform->Nameni->state();
        focused = form->focusWidget() ? form->focusWidget()->objectName() : QString();
        click(form, "cxButton1");
    });
    click(list, "cxButton1");
    EXPECT_EQ(shown,
              "Besedilo v polju \"Naziv\" je predolgo: polje sprejme največ 200 znakov, vpisanih je 201.");
    // The overlong text is caught before the post reaches the database, so no database error is
    // recorded.
    EXPECT_TRUE(database.errors().isEmpty());
    EXPECT_TRUE(stillOpen);
    // After the message the focus returns to the editor of the offending field.
    EXPECT_EQ(focused, "cxDBTextEdit1");
    EXPECT_EQ(state, db::DataSet::State::Insert);
    EXPECT_EQ(dbform->Nameni->state(), db::DataSet::State::Browse);
    EXPECT_EQ(committedPurposes(), QStringList({"Plačilo računa", "Akontacija"}));
    list->close();
}

TEST_F(FormTest, AnEditFormStartsInItsFirstEditorAndEnterPressesTheFocusedButton)
{
    TSNamenTest* list = openList();
    list->show();
    QString focusedFirst;
    whenModalShown([&](QWidget* form) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        QWidget* focused = QApplication::focusWidget();
        focusedFirst = focused ? focused->objectName() : QString();
        // Space and letters go into the editor, not to "Potrdi"
        QTest::keyClicks(focused, "Nov namen");
        EXPECT_TRUE(form->isVisible());
        // Tab runs through the editor to "Potrdi" and then "Prekliči"; Enter presses the focused one
        QTest::keyClick(focused, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "cxButton2");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "cxButton1");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "cxDBTextEdit1");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    click(list, "cxButton1");
    EXPECT_EQ(focusedFirst, "cxDBTextEdit1");
    EXPECT_EQ(SNamenTest_vpis, nullptr);
    EXPECT_EQ(committedPurposes(), QStringList({"Plačilo računa", "Akontacija", "Nov namen"}));
    list->close();
}

TEST_F(FormTest, DoubleClickInNormalModeEditsTheRow)
{
    TSNamenTest* list = openList();
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    QString edited;
    whenModalShown([&](QWidget* form) {
        edited = form->findChild<QLineEdit*>("cxDBTextEdit1")->text();
        // Outside picker mode a double-click opens the edit form on that row in edit state.
        EXPECT_EQ(dbform->Nameni->state(), db::DataSet::State::Edit);
        click(form, "cxButton1");
    });
    doubleClickRow(list, 1);
    EXPECT_EQ(edited, "Akontacija");
    list->close();
}

TEST_F(FormTest, EditFormPutsRightAlignedLabelsBeforeTheirEditorsAndItsButtonsBottomRight)
{
    dbform->Drzave->open();
    // The form is made directly, without its list, so the dataset is put in edit state by hand
    // first.
    dbform->Drzave->edit();
    auto* form = new TSDrzavaTest_vpis(nullptr);
    QPointer<QDialog> guard(form);
    EXPECT_EQ(form->size(), QSize(553, 82));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    const auto label = [form](const char* text) {
        for (QLabel* l : form->findChildren<QLabel*>())
            if (l->text() == text)
                return l;
        return static_cast<QLabel*>(nullptr);
    };
    QLabel* naziv = label("Naziv :");
    QLabel* iso = label("ISO :");
    QLabel* oznaka = label("Oznaka države :");
    ASSERT_TRUE(naziv && iso && oznaka);
    EXPECT_TRUE(naziv->alignment().testFlag(Qt::AlignRight));
    // The first labels of the two rows are right-aligned in one shared column.
    EXPECT_EQ(naziv->geometry().right(), iso->geometry().right()); // the first labels share a column
    EXPECT_LT(naziv->geometry().right(), form->cxDBButtonEdit1->x());
    EXPECT_LT(iso->geometry().right(), form->cxDBTextEdit2->x());
    EXPECT_GT(oznaka->x(), form->cxDBTextEdit2->geometry().right());
    EXPECT_LT(oznaka->geometry().right(), form->cxDBTextEdit3->x());
    // The width given in the row, 60, is kept for this editor.
    EXPECT_EQ(form->cxDBTextEdit3->width(), 60);
    EXPECT_LE(form->cxDBButtonEdit1->geometry().right(), 553);

    EXPECT_EQ(form->cxButton2->text(), "Potrdi");
    EXPECT_EQ(form->cxButton1->text(), "Prekliči");
    EXPECT_LT(form->cxButton2->x(), form->cxButton1->x());
    EXPECT_GT(form->cxButton1->geometry().right(), 540);
    EXPECT_LE(form->cxButton1->geometry().bottom(), 82);
    // The bevel lies between the rows and the buttons.
    EXPECT_LT(form->Bevel1->geometry().bottom(), form->cxButton1->y());
    EXPECT_LT(form->cxDBTextEdit2->geometry().bottom(), form->Bevel1->y());

    form->show();
    click(form, "cxButton1");
    releasePending();
    EXPECT_TRUE(guard.isNull());
    // Prekliči cancels the edit and the form is released once deferred deletions run.
    EXPECT_EQ(dbform->Drzave->state(), db::DataSet::State::Browse);
}

// Five lines of editors, as the partner edit form has, fit its 550 x 140 without overlapping; a
// form too small for its rows grows instead.
class FiveLines : public ui::EditForm
{
public:
    FiveLines(int height) : ui::EditForm(dbform->PartnerjiSrc, nullptr)
    {
        // 140 fits five rows; a smaller height makes the form grow instead of letting rows
        // overlap.
        setClientSize(550, height);
        for (const char* field : {"NAZIV", "NASLOV", "KRAJ", "RACUN", "SKLIC"}) {
            auto* edit = new ui::DBTextEdit(this);
            edit->bind(dbform->PartnerjiSrc, field);
            addRow({{QString(field) + " :", edit}});
            edits << edit;
        }
    }
    QList<QWidget*> edits;
};

TEST_F(FormTest, EditFormRowsNeverOverlapTheButtons)
{
    for (const int height : {140, 100}) {
        FiveLines form(height);
        EXPECT_EQ(form.width(), 550);
        if (height == 140)
            EXPECT_EQ(form.height(), 140);
        else
            EXPECT_GT(form.height(), height);
        for (int i = 1; i < form.edits.size(); ++i)
            EXPECT_GT(form.edits[i]->y(), form.edits[i - 1]->geometry().bottom());
        EXPECT_LT(form.edits.last()->geometry().bottom(), form.Bevel1->y());
        // Whatever its final height, the buttons stay inside the form.
        EXPECT_LE(form.cxButton1->geometry().bottom(), form.height());
    }
}

// A list whose edit form cannot be made leaves no row in insert or edit state behind.
class BrokenEditList : public TSNamenTest
{
protected:
    // Making the edit form fails, both for Dodaj and for Popravi.
    QDialog* createEditForm() override { throw std::runtime_error("no edit form"); }
};

TEST_F(FormTest, AnEditFormThatCannotBeMadeLeavesTheRowAsItWas)
{
    auto* list = new BrokenEditList;
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    for (const char* button : {"cxButton1", "cxButton2"}) {
        click(list, button);
        // The insert or edit started before the failure is undone, and the error text goes to the
        // database's error list.
        EXPECT_EQ(dbform->Nameni->state(), db::DataSet::State::Browse) << button;
        EXPECT_EQ(list->cxGrid1DBTableView1->model()->rowCount(), 2) << button;
    }
    EXPECT_EQ(database.errors(), QStringList({"no edit form", "no edit form"}));
    list->close();
}

// --- the picker ---------------------------------------------------------------------------------

TEST_F(FormTest, PickerAnswersTheRequestedColumnsOfTheDoubleClickedRow)
{
    struct Case
    {
        QStringList request;
        // Rows at zero or above are picked; negative values close the list without a pick.
        int row; // -1: leave with "Zapri", -2: with Escape
        QStringList answer;
        bool enter = false; // Enter on the row instead of a double-click
    };
    const Case cases[] = {
        {{"TEKST"}, 1, {"Akontacija"}},
        {{"TEKST", "ID", "tekst"}, 0, {"Plačilo računa", "1", "Plačilo računa"}},
        {{"TEKST"}, 1, {"Akontacija"}, true},
        {{"TEKST"}, -1, {}},
        {{"TEKST"}, -2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.join(",").toStdString() + " row " + std::to_string(c.row));
        // An earlier answer is left in place, to show that a pick replaces it and a closed picker
        // clears it.
        values = QStringList({"an earlier answer"});
        fields = c.request;
        QPointer<TSNamenTest> list = openList(1);
        whenModalShown([&](QWidget*) {
            if (c.row >= 0 && c.enter) {
                ui::DataGrid* grid = list->cxGrid1DBTableView1;
                grid->setFocus();
                grid->setCurrentIndex(grid->model()->index(c.row, 0));
                QTest::keyClick(grid, Qt::Key_Return);
            } else if (c.row >= 0) {
                doubleClickRow(list, c.row);
            } else if (c.row == -1) {
                click(list, "cxButton4");
            } else {
                QTest::keyClick(list->cxGrid1DBTableView1, Qt::Key_Escape);
            }
        });
        list->exec();
        // The picker is released when its exec ends, and its form variable is cleared.
        EXPECT_TRUE(list.isNull());
        EXPECT_EQ(SNamenTest, nullptr);
        EXPECT_EQ(values, c.answer);
        // The request itself is left as the caller set it.
        EXPECT_EQ(fields, c.request);
    }
}

TEST_F(FormTest, PickingAMissingColumnIsShownAndTheListStaysOpen)
{
    fields = QStringList({"TEKST", "NI_STOLPCA"});
    QPointer<TSNamenTest> list = openList(1);
    bool stillOpen = false;
    whenModalShown([&](QWidget*) {
        doubleClickRow(list, 0);
        stillOpen = list && list->isVisible();
        click(list, "cxButton4");
    });
    list->exec();
    // The error names the dataset and the missing column; the list stays open, and closing it with
    // Zapri leaves no answer.
    EXPECT_EQ(database.errors(), QStringList({"Nameni: Field 'NI_STOLPCA' not found"}));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(values.isEmpty()); // closed without a pick
}

// The outer list picks for its opener; meanwhile its edit form picks a purpose from another list.
TEST_F(FormTest, ANestedPickLeavesTheOuterRequestAndAnswerIntact)
{
    dbform->Drzave->open();
    dbform->Drzave->locate("KODA2", "SI");
    // Record number of the SI row, so each round starts the edit form on the same country.
    const int slovenia = dbform->Drzave->recNo();
    for (const bool pickOuter : {true, false}) {
        SCOPED_TRACE(pickOuter ? "outer pick" : "outer closed");
        values.clear();
        fields = QStringList({"NAZIV", "KODA2"});
        auto* outer = new TSDrzavaTest;
        outer->Tag = 1;
        // Three nested modals: the outer country picker, its edit form, and the purpose picker
        // opened from that form's ellipsis.
        whenModalShown([&](QWidget*) {
            dbform->Drzave->setRecNo(slovenia);
            whenModalShown([&](QWidget* edit) {
                // Row 1 of the purposes is Akontacija, which becomes the country's NAZIV.
                whenModalShown([&](QWidget*) { doubleClickRow(SNamenTest, 1); }); // the inner pick
                QTest::mouseClick(edit->findChild<ui::ButtonEdit*>("cxDBButtonEdit1")->button(),
                                  Qt::LeftButton);
                EXPECT_EQ(edit->findChild<QLineEdit*>("cxDBButtonEdit1")->text(), "Akontacija");
                click(edit, "cxButton2");
            });
            click(outer, "cxButton2");                 // Popravi
            // The inner picker set its own request while the outer list was still waiting; the
            // answer for the outer list is checked only after the outer exec returns.
            EXPECT_EQ(fields, QStringList({"TEKST"})); // the inner request, put back by the inner list
            if (pickOuter)
                doubleClickRow(outer, outer->cxGrid1DBTableView1->currentIndex().row());
            else
                click(outer, "cxButton4");
        });
        outer->exec();
        // The outer pick reads the name just posted by the edit form, together with the code of
        // the SI row.
        EXPECT_EQ(values, pickOuter ? QStringList({"Akontacija", "SI"}) : QStringList());
        EXPECT_EQ(fields, QStringList({"NAZIV", "KODA2"}));
    }
}

// --- datasets shared by several windows -------------------------------------------------------------

TEST_F(FormTest, ASharedDatasetStaysOpenWhileAnyWindowShowsIt)
{
    // Already closed by SetUp; the two lists below each acquire it through DataSetUse.
    dbform->Nameni->close();
    TSNamenTest* first = openList();
    first->show();
    TSNamenTest* second = openList();
    second->show();
    // Both lists count as users of the dataset; closing one leaves it open for the other.
    EXPECT_EQ(ui::DataSetUse::count(dbform->Nameni), 2);
    first->close();
    releasePending();
    EXPECT_TRUE(dbform->Nameni->active());
    EXPECT_EQ(second->cxGrid1DBTableView1->model()->rowCount(), 2);

    // a picker of the same register opened and closed meanwhile
    TSNamenTest* picker = openList(1);
    whenModalShown([picker](QWidget*) { click(picker, "cxButton4"); });
    picker->exec();
    EXPECT_EQ(second->cxGrid1DBTableView1->model()->rowCount(), 2);

    second->close();
    releasePending();
    // The last window to close also closes the dataset.
    EXPECT_FALSE(dbform->Nameni->active());
    EXPECT_EQ(ui::DataSetUse::count(dbform->Nameni), 0);
}

TEST_F(FormTest, DatasetUseLeavesADatasetOpenedElsewhereOpen)
{
    db::Query* obrazci = dbform->Obrazci;
    // Opened outside DataSetUse, so matching acquires and releases must not close it.
    obrazci->open(); // as the main window does
    ui::DataSetUse::acquire(obrazci);
    ui::DataSetUse::acquire(obrazci);
    ui::DataSetUse::release(obrazci);
    ui::DataSetUse::release(obrazci);
    EXPECT_TRUE(obrazci->active());
    // A release with no acquire left does nothing, and the count stays at zero.
    ui::DataSetUse::release(obrazci); // more releases than acquires change nothing
    EXPECT_EQ(ui::DataSetUse::count(obrazci), 0);

    // an open that fails counts nothing
    dbform->SQL->setSql("SELECT * FROM NI_TABELE");
    // The open of a table that does not exist throws, and no use is counted.
    EXPECT_THROW(ui::DataSetUse::acquire(dbform->SQL), std::exception);
    EXPECT_EQ(ui::DataSetUse::count(dbform->SQL), 0);
}

} // namespace
