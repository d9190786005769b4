// The letters list and the letter editor as the user drives them: adding, changing and deleting
// letters, what "Potrdi" stores (name, RTF with its merge fields, margins) and the transaction each
// button ends.

#include "ModalHelper.h"
#include "WindowTest.h"
#include "app/dbfrm.h"
#include "letters/dopisi.h"
#include "letters/dopisi_vpis.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/richedit/RichEdit.h"
#include "platform/rtf/Document.h"
#include "platform/rtf/Reader.h"
#include "platform/ui/Editors.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

// Texts in failure messages as text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QStringList shownNames(ui::DataGrid* grid)
{
    // Reads the texts shown in the grid's NAZIV column, in row order.
    return columnTexts(grid, QStringLiteral("NAZIV"));
}

// One letter as the database holds it committed, read through a connection of its own.
struct StoredLetter
{
    QString name;
    QByteArray text;
    // The margins follow the order of the ODMIK_ columns in the select below, so margins[i] is
    // field 2 + i.
    double margins[4] = {}; // left, right, top, bottom
};

StoredLetter committedLetter(const QString& databasePath, const QString& name)
{
    // A second connection sees only committed data, not what the window's own connection still
    // holds in an open transaction.
    db::Connection other;
    other.setDatabase(databasePath);
    other.connect();
    db::Query q(&other);
    q.setSql(QStringLiteral("select NAZIV, VSEBINA, ODMIK_LEVO, ODMIK_DESNO, ODMIK_ZGORAJ, ODMIK_SPODAJ "
                            "from SDOPISI where NAZIV = '%1'")
                 .arg(name));
    q.open();
    StoredLetter letter;
    // With no matching row, the failure is recorded and an empty letter is returned, so the
    // caller's checks fail but the test goes on.
    if (q.isEmpty()) {
        ADD_FAILURE() << "no letter named " << name.toStdString();
        return letter;
    }
    letter.name = q.field(0).asString();
    letter.text = q.field(1).asBytes();
    for (int i = 0; i < 4; ++i)
        letter.margins[i] = q.field(2 + i).asFloat();
    return letter;
}

// The text of a letter's RTF with each merge field as its text.
QString letterText(const QByteArray& rtf)
{
    QTextDocument document;
    // The RTF is parsed into a document first. Merge fields then come back as their bracketed
    // text, such as [OBRAZCI."PLACNIK_NAZIV"].
    rtf::readRtf(rtf, document);
    return rtf::textWithMergeFields(document);
}

// Types the text into the widget key by key, letters beyond ASCII as the keyboard sends them.
void type(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        // keyClick takes a single char, which only holds ASCII. Other letters are sent as KeyPress
        // and KeyRelease events with Qt::Key_unknown and the letter as the event text.
        if (ch.unicode() < 128) {
            QTest::keyClick(widget, ch.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        // sendEvent delivers synchronously, so the letter is in the widget before the next
        // character.
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

TSDopisi_vpis* editor(QWidget* modal)
{
    auto* form = qobject_cast<TSDopisi_vpis*>(modal);
    // If another window is modal, a failure is recorded and null is returned; callers stop with
    // ASSERT_NE.
    EXPECT_NE(form, nullptr) << "the letter editor is not the modal window";
    return form;
}

QTextEdit* textOf(TSDopisi_vpis* form)
{
    // Keys must go to the inner QTextEdit of the rich text control, not the control itself.
    return form->DBWPRichText1->textEdit();
}

using LettersTest = WindowTest;

TEST_F(LettersTest, TheListShowsTheLettersByNameAndDoesNothingOnAnEmptyList)
{
    auto* list = openList<TSDopisi>();
    // The test expects this title and the list's 900 by 500 size.
    EXPECT_EQ(list->windowTitle(), "Trivelnik - DOPISI");
    EXPECT_EQ(list->size(), QSize(900, 500));
    expectEmptyListDoesNothing(list, dbform->Dopisi);
    // Escape closes the list and leaves the Dopisi dataset inactive.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(dbform->Dopisi->active());

    exec("insert into SDOPISI (ID, NAZIV) values (1, 'Opomin')");
    exec("insert into SDOPISI (ID, NAZIV) values (2, 'Obvestilo o podražitvi')");
    list = openList<TSDopisi>();
    // The expected order is the inserted order, not alphabetical: "Obvestilo" would sort before
    // "Opomin".
    EXPECT_EQ(shownNames(list->cxGrid1DBTableView1), (QStringList{"Opomin", "Obvestilo o podražitvi"}));
    // The grid shows only the name column.
    EXPECT_EQ(list->cxGrid1DBTableView1->dataModel()->columnCount(), 1);
    // cxButton4 closes the list, as the next test also relies on.
    click(list->cxButton4);
}

TEST_F(LettersTest, ShowSDopisiOpensOneModelessList)
{
    QWidget owner;
    ShowSDopisi(&owner);
    // QPointer becomes null once the closed list is deleted, which the wait below polls.
    QPointer<TSDopisi> first = SDopisi;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    ShowSDopisi(&owner); // a second command brings the open list forward
    EXPECT_EQ(SDopisi, first);
    EXPECT_EQ(owner.findChildren<TSDopisi*>().size(), 1);

    click(first->cxButton4);
    ShowSDopisi(&owner); // a new list once the last one closed
    QPointer<TSDopisi> second = SDopisi;
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Closed windows are deleted through deferred deletion, so pending deferred deletes are
        // delivered on each poll until the pointer clears.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return first.isNull();
    })) << "the closed list is released";
    EXPECT_EQ(SDopisi, second); // releasing the old list leaves the variable to the new one
    click(second->cxButton4);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return SDopisi == nullptr;
    }));
}

TEST_F(LettersTest, DodajAndPotrdiStoreTheNameTheTextWithItsMergeFieldAndTheDefaultMargins)
{
    auto* list = openList<TSDopisi>();
    // The callback runs when the editor opens modally, inside the click on Dodaj below. The checks
    // after that click run once the editor has closed.
    whenModalShown([](QWidget* modal) {
        TSDopisi_vpis* form = editor(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(SDopisi_vpis, form);
        EXPECT_EQ(form->windowTitle(), "Trivelnik - DOPISI");
        EXPECT_EQ(form->size(), QSize(975, 734));
        EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
        // Dodaj leaves the dataset in Insert until Potrdi or Prekliči ends it.
        EXPECT_EQ(dbform->Dopisi->state(), db::DataSet::State::Insert);
        EXPECT_FALSE(form->user);

        QTest::keyClick(form, Qt::Key_Escape); // only the buttons leave the editor
        EXPECT_TRUE(form->isVisible());

        type(form->cxDBTextEdit1, "Opomin za plačilo");
        type(textOf(form), "Spoštovani ");
        // The menu item is found by object name and must belong to dxBarSubItem1's menu before it
        // is triggered.
        QAction* item = form->findChild<QAction*>(QStringLiteral("dxBarButton44"));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(form->dxBarSubItem1->menu()->actions().contains(item));
        item->trigger(); // "Plačnik" / "Ime"
        type(textOf(form), ", prosimo za plačilo.");
        // cxButton2 is Potrdi. It stores the letter and closes the editor.
        click(form->cxButton2);
    });
    click(list->cxButton1);
    // The global editor pointer is cleared once the editor closes, and the dataset returns to
    // Browse.
    EXPECT_EQ(SDopisi_vpis, nullptr);
    EXPECT_EQ(dbform->Dopisi->state(), db::DataSet::State::Browse);
    EXPECT_EQ(shownNames(list->cxGrid1DBTableView1), QStringList{"Opomin za plačilo"});

    const StoredLetter letter = committedLetter(data->databasePath(), "Opomin za plačilo");
    EXPECT_TRUE(letter.text.startsWith("{\\rtf1")) << letter.text.left(40).toStdString();
    EXPECT_TRUE(letter.text.contains(R"([OBRAZCI."PLACNIK_NAZIV"])"));
    EXPECT_EQ(letterText(letter.text), R"(Spoštovani [OBRAZCI."PLACNIK_NAZIV"], prosimo za plačilo.)");
    // A new letter is stored with 1.882 as its left and right margins and 1.44 as its top and
    // bottom margins.
    EXPECT_DOUBLE_EQ(letter.margins[0], 1.882);
    EXPECT_DOUBLE_EQ(letter.margins[1], 1.882);
    EXPECT_DOUBLE_EQ(letter.margins[2], 1.44);
    EXPECT_DOUBLE_EQ(letter.margins[3], 1.44);
}

TEST_F(LettersTest, AnEmptyNameIsRefusedAndANameOfBlanksIsAccepted)
{
    auto* list = openList<TSDopisi>();
    QString message;
    whenModalShown([&](QWidget* modal) {
        TSDopisi_vpis* form = editor(modal);
        ASSERT_NE(form, nullptr);
        QTest::keyClicks(textOf(form), "Besedilo brez naziva");
        // The message box raised by Potrdi is answered with its bitbtn2 button, and its text is
        // kept for the check after the editor closes.
        answerMessage("bitbtn2", &message);
        click(form->cxButton2);
        // The refused Potrdi keeps the editor open and the insert pending, with nothing committed.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(dbform->Dopisi->state(), db::DataSet::State::Insert);
        EXPECT_EQ(committedCount("select count(*) from SDOPISI"), 0);

        // Three blanks are accepted, so only a truly empty name is refused; the name is not
        // trimmed before the check.
        QTest::keyClicks(form->cxDBTextEdit1, "   ");
        click(form->cxButton2);
    });
    click(list->cxButton1);
    EXPECT_EQ(message, "Niste vpisali naziva dopisa!");
    EXPECT_EQ(committedCount("select count(*) from SDOPISI where NAZIV = '   '"), 1);
    EXPECT_EQ(letterText(committedLetter(data->databasePath(), "   ").text), "Besedilo brez naziva");
}

TEST_F(LettersTest, PrekliciLeavesTheTableAsItWas)
{
    exec("insert into SDOPISI (ID, NAZIV, VSEBINA, ODMIK_LEVO) values (1, 'Opomin', "
         "'{\\rtf1\\ansi Prvo besedilo}', 1.882)");
    auto* list = openList<TSDopisi>();
    whenModalShown([](QWidget* modal) {
        TSDopisi_vpis* form = editor(modal);
        ASSERT_NE(form, nullptr);
        QTest::keyClicks(form->cxDBTextEdit1, "Nov dopis");
        // cxButton1 is Prekliči. It drops the new letter.
        click(form->cxButton1);
    });
    click(list->cxButton1);
    whenModalShown([](QWidget* modal) {
        TSDopisi_vpis* form = editor(modal);
        ASSERT_NE(form, nullptr);
        // End moves the cursor past the name so the typed words are appended to it.
        QTest::keyClick(form->cxDBTextEdit1, Qt::Key_End);
        QTest::keyClicks(form->cxDBTextEdit1, " popravljen");
        QTest::keyClicks(textOf(form), "Dodano ");
        click(form->cxButton1);
    });
    // cxButton2 on the list is Popravi, which opens the editor on the current letter.
    click(list->cxButton2);
    EXPECT_EQ(SDopisi_vpis, nullptr);
    EXPECT_EQ(dbform->Dopisi->state(), db::DataSet::State::Browse);
    EXPECT_EQ(shownNames(list->cxGrid1DBTableView1), QStringList{"Opomin"});
    EXPECT_EQ(committedCount("select count(*) from SDOPISI"), 1);
    EXPECT_EQ(letterText(committedLetter(data->databasePath(), "Opomin").text), "Prvo besedilo");
}

TEST_F(LettersTest, PopraviAndTheDoubleClickEditTheCurrentLetter)
{
    exec("insert into SDOPISI (ID, NAZIV, VSEBINA) values (1, 'Prvi', '{\\rtf1\\ansi Prvo besedilo}')");
    exec("insert into SDOPISI (ID, NAZIV, VSEBINA) values (2, 'Drugi', '{\\rtf1\\ansi Drugo besedilo}')");
    auto* list = openList<TSDopisi>();
    whenModalShown([](QWidget* modal) {
        TSDopisi_vpis* form = editor(modal);
        ASSERT_NE(form, nullptr);
        // A double click on row 1 edits "Drugi", so the dataset is in Edit and the editor shows
        // that letter.
        EXPECT_EQ(dbform->Dopisi->state(), db::DataSet::State::Edit);
        EXPECT_EQ(form->cxDBTextEdit1->text(), "Drugi");
        EXPECT_EQ(form->DBWPRichText1->document()->toPlainText(), "Drugo besedilo");
        // The cursor moves to the end so the typed words are appended after the stored text.
        QTextCursor end = textOf(form)->textCursor();
        end.movePosition(QTextCursor::End);
        textOf(form)->setTextCursor(end);
        type(textOf(form), " in več");
        click(form->cxButton2);
    });
    doubleClickRow(list->cxGrid1DBTableView1, 1);
    EXPECT_EQ(letterText(committedLetter(data->databasePath(), "Drugi").text), "Drugo besedilo in več");

    // Row 0 is made current so Popravi opens "Prvi".
    list->cxGrid1DBTableView1->setCurrentIndex(list->cxGrid1DBTableView1->model()->index(0, 0));
    whenModalShown([](QWidget* modal) {
        TSDopisi_vpis* form = editor(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->DBWPRichText1->document()->toPlainText(), "Prvo besedilo");
        form->cxDBTextEdit1->selectAll();
        QTest::keyClicks(form->cxDBTextEdit1, "Prvi dopis");
        click(form->cxButton2);
    });
    click(list->cxButton2);
    // The renamed letter keeps its place in the list.
    EXPECT_EQ(shownNames(list->cxGrid1DBTableView1), (QStringList{"Prvi dopis", "Drugi"}));
    EXPECT_EQ(letterText(committedLetter(data->databasePath(), "Prvi dopis").text), "Prvo besedilo");
}

// The page of a letter comes with its text; only a letter without text takes the margins stored
// with it, where they fit the page.
TEST_F(LettersTest, TheEditorTakesThePageOfTheTextAndTheStoredMarginsOnlyWithoutText)
{
    struct Case
    {
        const char* values; // NAZIV, VSEBINA, ODMIK_LEVO, ODMIK_DESNO, ODMIK_ZGORAJ, ODMIK_SPODAJ
        // The page layout the editor is expected to show for this row.
        rtf::PageLayout page;
    };
    // A default PageLayout stands for the editor's usual page.
    const rtf::PageLayout usual;
    // Stored margins appear in the layout multiplied by 1000: 1, 2.5, 0.72 and 0 give 1000, 2500,
    // 720 and 0.
    auto margins = [](int left, int right, int top, int bottom) {
        rtf::PageLayout page;
        page.MarginLeft = left;
        page.MarginRight = right;
        page.MarginTop = top;
        page.MarginBottom = bottom;
        return page;
    };
    // A null in any margin (C), margins wider than the page (D) or a negative margin (E) all give
    // the usual page. A letter with text (F) takes the margins in its RTF and ignores the stored
    // ones.
    const Case cases[] = {
        {"'A', null, 1, 2.5, 0.72, 0", margins(1000, 2500, 720, 0)},
        {"'B', null, null, null, null, null", usual},
        {"'C', null, 1, null, 1, 1", usual},
        {"'D', null, 6, 6, 1, 1", usual}, // wider than the page
        {"'E', null, -1, 1, 1, 1", usual},
        {"'F', '{\\rtf1\\ansi\\margl567\\margr567\\margt567\\margb567 Besedilo}', 1, 1, 1, 1",
         margins(567, 567, 567, 567)},
    };
    // id counts the inserted rows, and the loop relies on row i of the grid being cases[i].
    int id = 0;
    for (const Case& c : cases)
        exec(QStringLiteral("insert into SDOPISI (ID, NAZIV, VSEBINA, ODMIK_LEVO, ODMIK_DESNO, ODMIK_ZGORAJ, "
                            "ODMIK_SPODAJ) values (%1, %2)")
                 .arg(++id)
                 .arg(QLatin1String(c.values)));
    auto* list = openList<TSDopisi>();
    for (int row = 0; row < id; ++row) {
        SCOPED_TRACE(cases[row].values);
        list->cxGrid1DBTableView1->setCurrentIndex(list->cxGrid1DBTableView1->model()->index(row, 0));
        rtf::PageLayout shown;
        // shown is captured by reference so the layout read inside the editor can be checked after
        // it closes.
        whenModalShown([&](QWidget* modal) {
            TSDopisi_vpis* form = editor(modal);
            ASSERT_NE(form, nullptr);
            shown = form->DBWPRichText1->pageLayout();
            // the first letter confirmed as it is keeps its margins, now in its text as well
            if (row == 0)
                click(form->cxButton2);
            else
                click(form->cxButton1);
        });
        click(list->cxButton2);
        // The comparison runs after the click returns, once the editor has closed.
        EXPECT_EQ(shown, cases[row].page);
    }
    // After Potrdi, letter A keeps its stored margin columns and its new RTF carries the same
    // margins.
    const StoredLetter first = committedLetter(data->databasePath(), "A");
    EXPECT_DOUBLE_EQ(first.margins[0], 1.0);
    EXPECT_DOUBLE_EQ(first.margins[1], 2.5);
    EXPECT_DOUBLE_EQ(first.margins[2], 0.72);
    EXPECT_DOUBLE_EQ(first.margins[3], 0.0);
    QTextDocument read;
    rtf::readRtf(first.text, read);
    EXPECT_EQ(rtf::pageLayout(read), margins(1000, 2500, 720, 0));
}

TEST_F(LettersTest, BrisiAsksAndADeletionIsCommittedAtOnce)
{
    exec("insert into SDOPISI (ID, NAZIV) values (1, 'Prvi')");
    exec("insert into SDOPISI (ID, NAZIV) values (2, 'Drugi')");
    auto* list = openList<TSDopisi>();
    QString question;
    answerMessage("bitbtn2", &question); // Prekliči
    click(list->cxButton3);
    // Brisi asks first; answered with Prekliči, both letters stay.
    EXPECT_EQ(question, "Ali želite izbrisati postavko?");
    EXPECT_EQ(shownNames(list->cxGrid1DBTableView1), (QStringList{"Prvi", "Drugi"}));

    answerMessage("Bitbtn1"); // Potrdi
    click(list->cxButton3);
    EXPECT_EQ(shownNames(list->cxGrid1DBTableView1), QStringList{"Drugi"});
    // The deletion is already visible to a separate connection, with no further step needed to
    // commit it.
    EXPECT_EQ(committedCount("select count(*) from SDOPISI"), 1);
    EXPECT_EQ(committedText("select NAZIV from SDOPISI"), "Drugi");
}

} // namespace
