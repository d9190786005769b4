// The registers from the keyboard: Insert, Enter and Delete on a list's grid, Ctrl+Enter and Esc in
// its edit form, the pickers of the partner form opened with F4 and Alt+Down, and the partner list's
// columns as wide as the names and streets they show.

#include "ModalHelper.h"
#include "WindowTest.h"
#include "app/dbfrm.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Editors.h"
#include "registers/kode_namena.h"
#include "registers/kode_namena_vpis.h"
#include "registers/nameni.h"
#include "registers/nameni_vpis.h"
#include "registers/partnerji.h"
#include "registers/partnerji_vpis.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

#include <type_traits>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using RegisterKeysTest = WindowTest;

QString withKey(const QString& caption, Qt::Key key)
{
    return caption + " (" + QKeySequence(key).toString(QKeySequence::NativeText) + ")";
}

// Runs the steps in the edit form the key opens on the list's grid; the form must be closed by them.
template <class Form = TSNameni_vpis>
void inEditForm(ui::ListForm* list, Qt::Key key,
                const std::type_identity_t<std::function<void(Form*)>>& steps)
{
    bool opened = false;
    whenModalShown(
        [&](QWidget* modal) {
            opened = true;
            auto* form = qobject_cast<Form*>(modal);
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(QTest::qWaitForWindowActive(form));
            steps(form);
            if (form->isVisible()) {
                ADD_FAILURE() << "the edit form is still open";
                form->cxButton1Click();
            }
        },
        2000);
    focusInWindow(list->cxGrid1DBTableView1);
    QTest::keyClick(list->cxGrid1DBTableView1, key);
    EXPECT_TRUE(QTest::qWaitFor([&opened] { return opened; }, 3000)) << "no edit form opened";
}

TEST_F(RegisterKeysTest, InsertEnterAndDeleteOnTheGridAddEditAndDeleteRows)
{
    auto* list = openList<TSNameni>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    EXPECT_EQ(list->cxButton1->toolTip(), withKey("Dodaj", Qt::Key_Insert));
    EXPECT_EQ(list->cxButton2->toolTip(), withKey("Popravi", Qt::Key_Enter));
    EXPECT_EQ(list->cxButton3->toolTip(), withKey("Briši", Qt::Key_Delete));
    EXPECT_EQ(list->cxButton4->toolTip(), withKey("Zapri", Qt::Key_Escape));

    // Insert adds; Ctrl+Enter in the editor confirms
    inEditForm(list, Qt::Key_Insert, [](TSNameni_vpis* form) {
        EXPECT_EQ(dbform->Nameni->state(), db::DataSet::State::Insert);
        EXPECT_EQ(form->cxButton2->toolTip(),
                  "Potrdi (" + QKeySequence(Qt::CTRL | Qt::Key_Enter).toString(QKeySequence::NativeText) +
                      ")");
        EXPECT_EQ(form->cxButton1->toolTip(), withKey("Prekliči", Qt::Key_Escape));
        QTest::keyClicks(form->cxDBTextEdit1, "Najemnina");
        pressCtrlEnter(form->cxDBTextEdit1);
    });
    EXPECT_EQ(committedCount("select count(*) from SNAMENI where TEKST = 'Najemnina'"), 1);

    // Enter edits the focused row; Esc leaves the form as "Prekliči"
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        inEditForm(list, enter, [](TSNameni_vpis* form) {
            EXPECT_EQ(dbform->Nameni->state(), db::DataSet::State::Edit);
            EXPECT_EQ(form->cxDBTextEdit1->text(), "Najemnina");
            QTest::keyClicks(form->cxDBTextEdit1, "x");
            QTest::keyClick(form->cxDBTextEdit1, Qt::Key_Escape);
        });
        EXPECT_EQ(dbform->Nameni->state(), db::DataSet::State::Browse);
        EXPECT_EQ(columnTexts(list->cxGrid1DBTableView1, "TEKST"), QStringList{"Najemnina"});
    }

    // Enter confirms with the keypad's Enter too
    inEditForm(list, Qt::Key_Return, [](TSNameni_vpis* form) {
        QTest::keyClick(form->cxDBTextEdit1, Qt::Key_End);
        QTest::keyClicks(form->cxDBTextEdit1, " za marec");
        pressCtrlEnter(form->cxDBTextEdit1, true);
    });
    EXPECT_EQ(committedCount("select count(*) from SNAMENI where TEKST = 'Najemnina za marec'"), 1);

    // Delete asks first
    focusInWindow(list->cxGrid1DBTableView1);
    QString asked;
    answerMessage("bitbtn2", &asked); // Prekliči
    QTest::keyClick(list->cxGrid1DBTableView1, Qt::Key_Delete);
    EXPECT_EQ(asked, "Ali želite izbrisati postavko?");
    EXPECT_EQ(committedCount("select count(*) from SNAMENI"), 1);
    answerMessage("Bitbtn1"); // Potrdi
    QTest::keyClick(list->cxGrid1DBTableView1, Qt::Key_Delete);
    EXPECT_EQ(committedCount("select count(*) from SNAMENI"), 0);

    QTest::keyClick(list->cxGrid1DBTableView1, Qt::Key_Escape);
    EXPECT_EQ(SNameni, nullptr);
}

// Ctrl+Enter confirms from a memo too, where Enter alone begins a new line.
TEST_F(RegisterKeysTest, CtrlEnterConfirmsFromAMemo)
{
    auto* list = openList<TSKode_namena>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    inEditForm<TSKode_namena_vpis>(list, Qt::Key_Insert, [](TSKode_namena_vpis* form) {
        QTest::keyClicks(form->cxDBTextEdit1, "ABCD");
        QTest::keyClicks(form->cxDBTextEdit2, "Preizkus");
        QTest::keyClicks(form->cxDBMemo1, "Prva");
        QTest::keyClick(form->cxDBMemo1, Qt::Key_Return);
        QTest::keyClicks(form->cxDBMemo1, "druga");
        pressCtrlEnter(form->cxDBMemo1);
    });
    EXPECT_EQ(committedText("select OPIS from SKODE_NAMENA where KODA = 'ABCD'"), "Prva\ndruga");
}

// The partner form's post code and place open the post-office picker from the keyboard; Esc closes
// it and the focus is back in the field.
TEST_F(RegisterKeysTest, F4AndAltDownOpenThePartnerFormsPickers)
{
    auto* list = openList<TSPartnerji>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    bool checked = false;
    whenModalShown([&checked](QWidget* modal) {
        auto* form = qobject_cast<TSPartnerji_vpis*>(modal);
        ASSERT_NE(form, nullptr);
        for (ui::ButtonEdit* field : {static_cast<ui::ButtonEdit*>(form->cxDBButtonEdit1),
                                      static_cast<ui::ButtonEdit*>(form->cxDBButtonEdit2)}) {
            SCOPED_TRACE(field->objectName().toStdString());
            EXPECT_EQ(pickerOpenedBy(field, Qt::Key_F4), "SPoste");
            EXPECT_EQ(pickerOpenedBy(field, Qt::Key_Down, Qt::AltModifier), "SPoste");
        }
        checked = true;
        form->cxButton1Click();
    });
    click(list->cxButton1);
    EXPECT_TRUE(checked);
}

// Long names and streets show whole while the short codes keep room for theirs, all within the list.
TEST_F(RegisterKeysTest, ThePartnerListsColumnsAreAsWideAsTheirTexts)
{
    const QString name = "Gradbeništvo in inženiring Novak";
    const QString street = "Tržaška cesta 132a";
    exec("insert into SPARTNERJI (ID, NAZIV, NASLOV, POSTNA, KRAJ, DRZAVA, SKLIC, SWIFT) values"
         " (gen_id(SPARTNERJI_ID_GEN, 1), 'Kovač d.o.o.', 'Glavna 1', '9999', 'Nikjer', 'HR', '123-45',"
         " 'LJBASI2X')");
    auto* list = openList<TSPartnerji>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    ui::DataGrid* grid = list->cxGrid1DBTableView1;

    // a partner added from the keyboard with a long name and street
    bool added = false;
    whenModalShown([&](QWidget* modal) {
        auto* form = qobject_cast<TSPartnerji_vpis*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        QTest::keyClicks(form->cxDBTextEdit1, "Gradbeni");
        for (const QChar ch : name.mid(8))
            QTest::sendKeyEvent(QTest::Click, form->cxDBTextEdit1, Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        for (const QChar ch : street)
            QTest::sendKeyEvent(QTest::Click, form->cxDBTextEdit2, Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        pressCtrlEnter(form->cxDBTextEdit2);
        added = !form->isVisible();
    });
    focusInWindow(grid);
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_TRUE(added);
    ASSERT_GE(rowShowing(grid, "NAZIV", name), 0);

    const QFontMetrics fm(grid->font());
    int total = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        total += grid->columnWidth(c);
        SCOPED_TRACE(grid->model()->headerData(c, Qt::Horizontal).toString().toStdString());
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString text = grid->model()->index(r, c).data().toString();
            EXPECT_LT(fm.horizontalAdvance(text) + 6, grid->columnWidth(c)) << text.toStdString();
        }
    }
    EXPECT_LE(total, grid->viewport()->width());
}

} // namespace
