// The CSV import form driven as a user drives it: the preview, placeholders put by title clicks,
// the date navigator, the flag boxes, the templates, the company prefill, the import with its
// progress and findings, and "Potrdi" and "Prekliči" ending everything the imports did.

#include "LocaleScope.h"
#include "ModalHelper.h"
#include "WindowTest.h"
#include "app/SignalExit.h"
#include "app/dbfrm.h"
#include "common/settings.h"
#include "import/uvoz_podatkov.h"
#include "platform/db/MemTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/Editors.h"
#include "platform/ui/FileDialog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <gtest/gtest.h>
#include <ostream>

// Lets gtest print QString values in failed expectations as quoted text, converted through
// toStdString.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Answers the next plain message box with its OK button and keeps its text.
void answerBox(QString* text)
{
    // The handler is registered before the click that opens the box, so callers call this first; a
    // failed ASSERT_TRUE here only returns from the lambda, not from the test.
    whenModalShown([text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box) << "no message box";
        if (text)
            *text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

// Each test gets a new import form that is shown and active before its body runs; TearDown deletes
// it and rolls back what the test left uncommitted, so the next test starts from committed rows
// only.
class UvozPodatkov : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Kept in a QPointer so tests whose form releases itself can wait for form.isNull() and
        // recreate it.
        form = new TDUvoz_podatkov;
        form->show();
        form->activateWindow();
        // Key clicks such as Esc and the focus changes in the tests need the form to be the active
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void TearDown() override
    {
        // Deleting the pointer is harmless when the form already released itself and the QPointer
        // is null.
        delete form.data();
        dbform->Server->rollbackRetaining();
        WindowTest::TearDown();
    }

    // Writes the bytes to the test's data folder and returns the path; QFile closes when it goes
    // out of scope, so the file is complete before the path is used. Calls with the same name
    // overwrite the earlier file.
    QString file(const QByteArray& bytes, const QString& name = QStringLiteral("uvoz.csv"))
    {
        const QString path = data->folder() + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // The separator is an index into edtDelimiter's entries, not a character; every test that
    // picks one uses the default.
    void choose(const QString& path, bool header = false, int separator = 1)
    {
        form->edtFilename->setText(path);
        form->edtDelimiter->setCurrentIndex(separator);
        form->edtHeader->setChecked(header);
    }

    // "Uvoz podatkov" with its closing message; the message's text.
    QString import()
    {
        // The answer is registered before the click because the closing message opens while the
        // click is still being handled.
        QString text;
        answerBox(&text);
        click(form->cxButton4);
        return text;
    }

    void focus(QWidget* edit)
    {
        // a message box that just closed may have taken the activation with it
        form->activateWindow();
        // The event loop is run afterwards so the focus change is delivered before the next header
        // click asks which editor has focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        edit->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }

    QString committedOrders()
    {
        // Each committed row becomes "ID:name:qrcode", joined by '|' in ID order, so two snapshots
        // are equal only when no committed row was added, removed or changed in these columns.
        return committedText("Select List(Trim(ID) || ':' || Coalesce(PLACNIK_NAZIV, '') || ':' || "
                             "Coalesce(QRCODE_STR, ''), '|') From (Select * From DObrazci Order By ID)");
    }

    void addCommittedOrder(const char* name)
    {
        // The name is pasted into the SQL text as it is, so callers pass plain names without
        // quotes.
        exec(QStringLiteral("Insert Into DObrazci (ID, PLACNIK_NAZIV, QRCODE_STR) Values "
                            "(Gen_Id(DOBRAZCI_ID_GEN, 1), '%1', 'x')")
                 .arg(QLatin1String(name)));
    }

    LocaleScope locale{ui::programLocale(QLocale::c())};
    QPointer<TDUvoz_podatkov> form;
};

ImportTemplate NameFromColumn0()
{
    // A template that puts the first column into the payer's name; with Lines the rows get the
    // names L0, L1, and so on.
    ImportTemplate m;
    *m.Text("edtPlacnikIme") = QStringLiteral("[Stolpec-0]");
    return m;
}

QByteArray Lines(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "L" + QByteArray::number(i) + ";x" + QByteArray::number(i) + "\r\n";
    return out;
}

TEST_F(UvozPodatkov, PreviewShowsUpToTenDataLines)
{
    const struct
    {
        int lines;
        bool header;
        int first, last;
    } cases[] = {{25, true, 1, 10}, {25, false, 0, 9}, {4, true, 1, 3}, {4, false, 0, 3}, {1, true, 1, 0}};
    // The same form serves every case, and each click of cxButton1 replaces the preview, because
    // the expected counts are those of one case alone.
    for (const auto& c : cases) {
        choose(file(Lines(c.lines)), c.header);
        click(form->cxButton1);
        db::MemTable* table = dbform->RAMTbl;
        const std::string name = std::to_string(c.lines) + (c.header ? " with header" : "");
        ASSERT_EQ(table->recordCount(), c.last - c.first + 1) << name;
        ASSERT_EQ(table->fieldCount(), 2) << name;
        // The columns are named Stolpec-N even when the file has a header line.
        EXPECT_EQ(table->field(0).fieldName(), "Stolpec-0");
        EXPECT_EQ(table->field(1).fieldName(), "Stolpec-1");
        EXPECT_EQ(form->DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), "Stolpec-1");
        EXPECT_EQ(form->DBGrid1->columnWidth(0), 100);
        // The header-only case has no data rows, so there are no values to read.
        if (table->recordCount() > 0) {
            EXPECT_EQ(table->valueAt(0, 0).toString(), QStringLiteral("L%1").arg(c.first)) << name;
            EXPECT_EQ(table->valueAt(table->recordCount() - 1, 1).toString(),
                      QStringLiteral("x%1").arg(c.last))
                << name;
        }
    }
}

// A later line with fewer fields ends the reading there; the rows before it stay.
TEST_F(UvozPodatkov, PreviewStopsAtAShortLine)
{
    // Lines "a;b" and "c;d" are read, "e" has one field and ends the reading, so "f;g" is never
    // reached.
    choose(file("a;b\r\nc;d\r\ne\r\nf;g\r\n"));
    click(form->cxButton1);
    EXPECT_EQ(data->errors(), QStringList{"Incorrect field index"});
    // The error is cleared once it has been checked.
    data->errors().clear();
    EXPECT_EQ(dbform->RAMTbl->recordCount(), 2);
    // The failed row must not leave the table in editing state.
    EXPECT_FALSE(dbform->RAMTbl->editing());
}

TEST_F(UvozPodatkov, TitleClicksPutPlaceholders)
{
    // An empty preview: nothing happens, no warning.
    expectNoModal([&] { form->DBGrid1TitleClick(0); });

    choose(file(Lines(3)));
    click(form->cxButton1);
    QString warning;
    answerBox(&warning);
    // The signal is emitted as a click on the header would emit it. With no editor focused yet,
    // the warning is expected.
    form->DBGrid1->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(warning, "Najprej izberite polje na obrazcu kamor želite uvoziti podatek!");

    focus(form->edtNamen);
    form->edtNamen->setText(QStringLiteral("Račun "));
    // The placeholder is added after the text already there, and the next click adds after that:
    // "Račun " + "[Stolpec-1]" + "[Stolpec-0]".
    form->DBGrid1->horizontalHeader()->sectionClicked(1);
    focus(form->edtFilename); // neither the file nor the grid takes the placeholders
    focus(form->DBGrid1);
    form->DBGrid1->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(form->edtNamen->text(), "Račun [Stolpec-1][Stolpec-0]");

    focus(form->edtPrejemnikIBAN);
    form->DBGrid1->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(form->edtPrejemnikIBAN->text(), "[Stolpec-1]");
    // lstEdit follows the last editor that received a placeholder.
    EXPECT_EQ(form->lstEdit, form->edtPrejemnikIBAN);
}

TEST_F(UvozPodatkov, WithoutASeparatorNothingIsDone)
{
    // The committed row shows whether the deletion that cxCheckBox1 asks for ever ran.
    addCommittedOrder("ostane");
    form->edtFilename->setText(file(Lines(3)));
    form->cxCheckBox1->setChecked(true);
    // Both the preview (cxButton1) and the import (cxButton4) give the same warning when no
    // separator is chosen.
    for (QPushButton* b : {form->cxButton1, form->cxButton4}) {
        QString text;
        answerBox(&text);
        click(b);
        EXPECT_EQ(text, "Najprej izberite ločilni znak!");
    }
    EXPECT_EQ(dbform->RAMTbl->recordCount(), 0);
    // After confirming with cxButton3 the single committed row is still there and the table is
    // empty, so nothing was read or deleted.
    click(form->cxButton3);
    EXPECT_EQ(committedCount("Select Count(*) From DObrazci"), 1);
}

TEST_F(UvozPodatkov, FlagBoxesStartUnsetAndTickFirst)
{
    // Each flag box starts partially checked ("unset"). Clicks then move between checked and
    // unchecked and never return to partial.
    for (TImportFlagBox* box : {form->edtPolog, form->edtDvig, form->edtNujno, form->edtIzjava}) {
        EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
        click(box);
        EXPECT_EQ(box->checkState(), Qt::Checked);
        click(box);
        EXPECT_EQ(box->checkState(), Qt::Unchecked);
        click(box);
        EXPECT_EQ(box->checkState(), Qt::Checked);
    }
}

TEST_F(UvozPodatkov, DateNavigatorWritesTheShortDate)
{
    EXPECT_FALSE(form->cxDateNavigator1->isVisible());
    // The navigator stays hidden until edtDatum's button is clicked.
    click(form->edtDatum->button());
    EXPECT_TRUE(form->cxDateNavigator1->isVisible());
    // Choosing a date closes the navigator and writes the date in the short form, which
    // DBDateEdit::parse reads back to the same date.
    emit form->cxDateNavigator1->clicked(QDate(2024, 3, 1));
    EXPECT_FALSE(form->cxDateNavigator1->isVisible());
    EXPECT_EQ(form->edtDatum->text(), "1. 03. 2024");
    EXPECT_EQ(ui::DBDateEdit::parse(form->edtDatum->text()), QDate(2024, 3, 1));
}

// The whole of a date picker can be seen and clicked: it opens inside the screen's available area,
// and is not cut by the window it belongs to, wherever its editor stands.
TEST_F(UvozPodatkov, DatePickersOpenInsideTheScreen)
{
    // The available area leaves out parts of the screen such as taskbars.
    const QRect area = form->screen()->availableGeometry();
    // The popup's global rectangle must lie within the area; a popup that is a child widget must
    // also lie within its own window, otherwise the window clips it.
    const auto inside = [&](QWidget* popup, const char* what) {
        const QRect shown(popup->mapToGlobal(QPoint(0, 0)), popup->size());
        EXPECT_TRUE(area.contains(shown))
            << what << " " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height()
            << " in " << area.width() << "x" << area.height();
        if (!popup->isWindow()) {
            QWidget* window = popup->window();
            EXPECT_TRUE(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(shown)) << what;
        }
    };
    // the import form's picker, the form at the screen's top left and at its bottom right
    for (const QPoint corner : {area.topLeft(), area.bottomRight() - QPoint(300, 60)}) {
        // The form is moved so that edtDatum's top left lands on the corner. Near the bottom
        // right, 300 by 60 pixels leave room for the editor but not for a picker opened below it.
        form->move(corner - (form->edtDatum->mapTo(form, QPoint(0, 0))));
        QCoreApplication::processEvents();
        click(form->edtDatum->button());
        ASSERT_TRUE(form->cxDateNavigator1->isVisible());
        inside(form->cxDateNavigator1, "the import form's picker");
        // The picker is hidden so the next corner starts from a closed picker.
        form->cxDateNavigator1->hide();
    }
    // the date editor's drop-down calendar in the screen's bottom right corner
    QWidget window;
    auto* editor = new ui::DBDateEdit(&window);
    editor->setGeometry(0, 0, 120, 22);
    // The window is exactly the size of the editor and sits in the bottom right corner, so the
    // calendar must open upwards and to the left to stay visible.
    window.setGeometry(QRect(area.bottomRight() - QPoint(120, 22), QSize(120, 22)));
    window.show();
    QCoreApplication::processEvents();
    editor->showCalendar();
    ASSERT_TRUE(editor->calendarShown());
    // The calendar is checked through its window() in case it is a top-level popup rather than a
    // child.
    inside(editor->calendar()->window(), "the date editor's calendar");
}

TEST_F(UvozPodatkov, ImportShowsProgressAndFindingsWithButtonsButCancelDisabled)
{
    ImportTemplate m = NameFromColumn0();
    *m.Text("edtPrejemnikIBAN") = QStringLiteral("[Stolpec-1]");
    form->setMapping(m);
    // Five rows: the first has an IBAN and the other four have an empty IBAN column.
    choose(file("a;SI56 1910 0000 0123 439\r\nb;\r\nc;\r\nd;\r\ne;\r\n"));
    bool disabledWhileRunning = false;
    // A zero timer fires inside the event loop that runs during the import, so it samples the
    // buttons while the import is running. Only cxButton2 should be enabled then.
    QTimer::singleShot(0, form, [&] {
        disabledWhileRunning = !form->cxButton3->isEnabled() && form->cxButton2->isEnabled() &&
                               !form->cxButton4->isEnabled() && !form->cxButton1->isEnabled() &&
                               !form->edtPlacnikIme->button()->isEnabled();
    });
    EXPECT_EQ(import(), "Uvoženi obrazci: 5");
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_TRUE(form->cxButton3->isEnabled());
    EXPECT_TRUE(form->cxButton4->isEnabled());
    // The label and the progress bar count from 0 to the row count minus one: five rows give "4 /
    // 4", and one row gives "0 / 0" below.
    EXPECT_EQ(form->Label29->text(), "4 / 4");
    EXPECT_EQ(form->ProgressBar1->maximum(), 4);
    EXPECT_EQ(form->ProgressBar1->value(), 4);
    EXPECT_TRUE(form->logUvoz->toPlainText().contains(" nima pravilnega IBAN prejemnika."));
    // The whole log is a single line.
    EXPECT_EQ(form->logUvoz->blockCount(), 1);

    // The findings are those of the last run only.
    choose(file("f;\r\n", "drugi.csv"));
    EXPECT_EQ(import(), "Uvoženi obrazci: 1");
    EXPECT_EQ(form->logUvoz->toPlainText(), "");
    EXPECT_EQ(form->Label29->text(), "0 / 0");
}

TEST_F(UvozPodatkov, CancelUndoesTheImportsAndTheDeletion)
{
    addCommittedOrder("prvi");
    addCommittedOrder("drugi");
    const QString before = committedOrders();
    form->setMapping(NameFromColumn0());
    choose(file(Lines(3)));
    form->cxCheckBox1->setChecked(true);
    // Both imports run with deletion ticked before cancelling.
    EXPECT_EQ(import(), "Uvoženi obrazci: 3");
    EXPECT_EQ(import(), "Uvoženi obrazci: 3");
    click(form->cxButton2);
    // qWaitFor processes events until the QPointer turns null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); })); // the form releases itself
    EXPECT_EQ(committedOrders(), before);
    // Cancelling also closes the preview table.
    EXPECT_FALSE(dbform->RAMTbl->active());
}

// Answers the question whether to stop the import with "Da" or "Ne"; counts the questions.
void answerStop(bool yes, int* asked)
{
    // The handler is tied to the box named "UvozPrekini", so the closing message of a finished
    // import is not answered by it.
    whenModalShown(QStringLiteral("UvozPrekini"), [yes, asked](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "Ali želite prekiniti uvoz?");
        // asked lets the test check how many times the question appeared; the ways without a
        // question expect zero.
        ++*asked;
        QAbstractButton* answer = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
        EXPECT_EQ(answer->text(), yes ? "Da" : "Ne");
        answer->click();
    });
}

TEST_F(UvozPodatkov, ConfirmCommitsEveryImport)
{
    for (const bool deleteSecond : {false, true}) {
        // A confirm releases the form, so the second round builds a new one.
        if (!form) {
            form = new TDUvoz_podatkov;
            form->show();
        }
        // Each round starts with one committed row, "prej".
        exec("Delete From DObrazci");
        addCommittedOrder("prej");
        form->setMapping(NameFromColumn0());
        choose(file("A1;\r\nA2;\r\n", "a.csv"));
        EXPECT_EQ(import(), "Uvoženi obrazci: 2");
        // The header line "Ime" is skipped, so three rows are imported.
        choose(file("Ime\r\nB1;\r\nB2;\r\nB3;\r\n", "b.csv"), true);
        form->cxCheckBox1->setChecked(deleteSecond);
        EXPECT_EQ(import(), "Uvoženi obrazci: 3");
        click(form->cxButton3);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); })); // the form releases itself
        // With deletion ticked on the second import, the deletion also removes the rows of the
        // first import from this form, leaving only B1 to B3.
        EXPECT_EQ(committedText("Select List(PLACNIK_NAZIV, ',') From (Select * From DObrazci Order By ID)"),
                  deleteSecond ? "B1,B2,B3" : "prej,A1,A2,B1,B2,B3")
            << deleteSecond;
    }
}

TEST_F(UvozPodatkov, TemplateSavedAndLoaded)
{
    ImportTemplate m;
    // Each text gets its own column placeholder, so a text written under the wrong key would not
    // match on loading.
    for (int i = 0; i < ImportTemplateTextCount; ++i)
        m.Texts[i] = QStringLiteral("[Stolpec-%1] Čšž %1").arg(i);
    *m.Text("edtPlacnikIBAN") = QStringLiteral("SI56191000000123438");
    *m.Text("edtPrejemnikIBAN") = QString();
    form->setMapping(m);
    // The flag states before saving are: edtDvig ticked, edtNujno unticked, edtPolog and edtIzjava
    // unset.
    click(form->edtDvig);  // ticked
    click(form->edtNujno); // ticked, then unticked
    click(form->edtNujno); // (edtPolog and edtIzjava stay unset)
    const QString path = data->folder() + "shema.pim";
    ui::FileDialog::setNextFileName(path);
    click(form->cxButton5);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // A 19-character IBAN is saved in groups of four, and an empty IBAN as 23 spaces, the width of
    // a grouped IBAN.
    EXPECT_TRUE(bytes.contains("edtPlacnikIBAN=SI56 1910 0000 0123 438\r\n"));
    EXPECT_TRUE(bytes.contains("edtPrejemnikIBAN=                       \r\n"));
    EXPECT_TRUE(bytes.contains("edtNamen=[Stolpec-8] \xC8\x9A\x9E 8\r\n"));
    // Unset and unticked are both saved as 0, so only ticked survives as 1.
    EXPECT_TRUE(bytes.endsWith("edtPolog=0\r\nedtDvig=1\r\nedtNujno=0\r\nedtIzjava=0\r\n"));

    // The form is emptied first so that loading has to restore every value.
    form->setMapping(ImportTemplate{});
    ui::FileDialog::setNextFileName(path);
    click(form->cxButton6);
    // The 23 spaces read back as an empty text, and the saved 0 flags load as Unchecked, not as
    // unset.
    ImportTemplate expected = m;
    *expected.Text("edtPlacnikIBAN") = QStringLiteral("SI56 1910 0000 0123 438");
    *expected.Flag("edtDvig") = true;
    EXPECT_EQ(form->mapping(), expected);
    for (TImportFlagBox* box : {form->edtPolog, form->edtNujno, form->edtIzjava})
        EXPECT_EQ(box->checkState(), Qt::Unchecked);

    // Cancelled dialogs change nothing.
    ui::FileDialog::setNextFileName(QString());
    click(form->cxButton6);
    EXPECT_EQ(form->mapping(), expected);
}

TEST_F(UvozPodatkov, CompanyDataPrefillsUntilATemplateReplacesIt)
{
    WriteSetting("podjetje", "vnos_podatkov", "1");
    WriteSetting("podjetje", "naziv", QStringLiteral("Podjetje Čuk d.o.o."));
    WriteSetting("podjetje", "iban", "SI56 1910 0000 0123 438");
    WriteSetting("podjetje", "bic", "HDELSI22");
    // The settings are read when the form is built, so the form is rebuilt after they are written.
    delete form.data();
    form = new TDUvoz_podatkov;
    EXPECT_EQ(form->edtPrejemnikIme->text(), "Podjetje Čuk d.o.o.");
    EXPECT_EQ(form->edtPrejemnikIBAN->text(), "SI56 1910 0000 0123 438");
    EXPECT_EQ(form->edtPrejemnikBIC->text(), "HDELSI22");
    // Only the receiver fields are filled from the company data; the payer stays empty.
    EXPECT_EQ(form->edtPlacnikIme->text(), "");

    const QString path = data->folder() + "brez.pim";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The key has spaces around '=', and the value is quoted with a space after the closing quote.
    f.write("[predloga]\r\nedtNamen = \"\xC8"
            "lanarina\" \r\nedtDvig=yes\r\n"); // Windows-1250
    f.close();
    ui::FileDialog::setNextFileName(path);
    click(form->cxButton6);
    // Loading a template replaces the prefill: the receiver fields that the template lacks become
    // empty.
    EXPECT_EQ(form->edtPrejemnikIme->text(), "");
    EXPECT_EQ(form->edtPrejemnikIBAN->text(), "");
    EXPECT_EQ(form->edtNamen->text(), "Članarina");
    // "yes" does not tick the flag.
    EXPECT_EQ(form->edtDvig->checkState(), Qt::Unchecked);

    WriteSetting("podjetje", "vnos_podatkov", "0");
    delete form.data();
    form = new TDUvoz_podatkov;
    EXPECT_EQ(form->edtPrejemnikIme->text(), "");
}

// During an import "Prekliči" and Esc ask whether to stop it: "Ne" lets it run to its end, "Da" stops
// it after the current row and rolls back everything, the deletion included, and the form closes, as
// "Prekliči" after an import does. Closing the form, as the program does when it ends, stops it the
// same way without a question, and so does a signal that ends the program (last in this file: the
// program's event loops end with it).
TEST_F(UvozPodatkov, RunningImportCanBeStopped)
{
    addCommittedOrder("prej");
    const QString before = committedOrders();
    // Each round imports the same 4000 lines, so the stop lands while rows remain.
    const QString path = file(Lines(4000));
    enum Way
    {
        EscapeNo,
        CancelYes,
        EscapeYes,
        Close,
        Signal
    };
    for (const Way way : {EscapeNo, CancelYes, EscapeYes, Close, Signal}) {
        if (!form) {
            form = new TDUvoz_podatkov;
            form->show();
        }
        // Set on every form, new or reused, before its import starts.
        form->renderThreads = 0;
        form->setMapping(NameFromColumn0());
        choose(path);
        form->cxCheckBox1->setChecked(true);
        int asked = 0;
        if (way == EscapeNo || way == CancelYes || way == EscapeYes)
            answerStop(way == CancelYes || way == EscapeYes, &asked);
        QString done;
        if (way == EscapeNo)
            whenModalShown(QStringLiteral("UvozSporocilo"), [&](QWidget* modal) {
                done = qobject_cast<QMessageBox*>(modal)->text();
                qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
            });
        // SignalExit lives only through the Signal round and is destroyed by reset() at the
        // round's end.
        std::optional<SignalExit> signalExit;
        if (way == Signal)
            signalExit.emplace(std::chrono::seconds(60)); // no hard end of the test's own process
        QElapsedTimer stopping;
        // The zero timer runs inside the import's event loop, so each way of stopping happens
        // while rows are still being imported.
        QTimer::singleShot(0, form, [&] {
            EXPECT_TRUE(form->importRunning()) << way;
            stopping.start();
            switch (way) {
            case EscapeNo:
            case EscapeYes:
                QTest::keyClick(form, Qt::Key_Escape);
                break;
            case CancelYes:
                click(form->cxButton2);
                break;
            case Close:
                form->close();
                break;
            case Signal:
                ::raise(SIGTERM);
                break;
            }
        });
        click(form->cxButton4);
        if (way == EscapeNo) {
            EXPECT_EQ(asked, 1);
            // With "Ne" the import runs through all 4000 rows; the label then shows the last row
            // index, 3999.
            EXPECT_EQ(done, "Uvoženi obrazci: 4000");
            EXPECT_FALSE(form.isNull());
            EXPECT_EQ(form->Label29->text(), "3999 / 3999");
            // The finished import is cancelled so the committed rows are compared as after every
            // other round.
            click(form->cxButton2);
        } else {
            EXPECT_EQ(asked, way == Close || way == Signal ? 0 : 1) << way;
            // Measured from the moment of the stop, so a stop that waits for the remaining rows
            // fails here.
            EXPECT_LT(stopping.elapsed(), 2000) << way;
            EXPECT_TRUE(form->importStopped() || form.isNull()) << way;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); })) << way; // the form releases itself
        EXPECT_EQ(committedOrders(), before) << way;
        // A stopped import must not leave Obrazci with its signals blocked.
        EXPECT_FALSE(dbform->Obrazci->signalsBlocked()) << way;
        signalExit.reset();
    }
}

} // namespace
