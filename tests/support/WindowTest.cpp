/*
 * Helpers that drive widgets through QTest as a user would, and the fixture that sets up and
 * removes the globals each window test uses. A modal dialog's exec blocks the caller, so a dialog
 * is answered by arming whenModalShown before the action that opens it. expectNoModal instead
 * polls for modals on a timer. Database state is written through the program's own dbform
 * connection and read back either through it or through a separate connection that sees only
 * committed data. SetUp has to run before any form is opened, and TearDown deletes leftover list
 * forms before the globals they may reach.
 */
#include "WindowTest.h"

#include "ModalHelper.h"
#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "common/picklists.h"
#include "forms/ListForm.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

void click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void doubleClickRow(ui::DataGrid* grid, int viewRow)
{
    // Uses the first column that is not hidden, because a hidden column has no visible cell to aim
    // the mouse at.
    int column = 0;
    while (grid->isColumnHidden(column))
        ++column;
    const QModelIndex index = grid->model()->index(viewRow, column);
    grid->scrollTo(index);
    const QPoint pos = grid->visualRect(index).center();
    // A press and release come before the double-click and a release follows it, so the view first
    // gets the single click that makes the row current, as real input does.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, pos);
}

int rowShowing(ui::DataGrid* grid, const QString& field, const QString& text)
{
    // Compares the display-role text exactly and case-sensitively, so it finds a row by what the
    // grid shows, not by the stored value.
    const int column = grid->columnByName(field);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, column).data().toString() == text)
            return r;
    return -1;
}

QStringList columnTexts(ui::DataGrid* grid, const QString& field)
{
    QStringList texts;
    const int column = grid->columnByName(field);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        texts << grid->model()->index(r, column).data().toString();
    return texts;
}

void expectEmptyListDoesNothing(ui::ListForm* list, const db::DataSet* dataSet)
{
    // A precondition: the grid is empty. With no rows, index(0, column) is invalid, so the
    // double-click lands on the bare viewport.
    EXPECT_EQ(list->cxGrid1DBTableView1->model()->rowCount(), 0);
    expectNoModal([&] {
        click(list->cxButton2);
        click(list->cxButton3);
        doubleClickRow(list->cxGrid1DBTableView1, 0);
    });
    EXPECT_EQ(dataSet->state(), db::DataSet::State::Browse);
}

void answerMessage(const char* button, QString* text)
{
    whenModalShown([button, text](QWidget* modal) {
        // The modal must be the fixture's message dialog; any other window fails the test here.
        ASSERT_EQ(modal, SOpozorilo);
        if (text)
            *text = SOpozorilo->Label1->text();
        // The button is looked up by object name among the dialog's children.
        click(modal->findChild<QAbstractButton*>(QLatin1String(button)));
    });
}

void focusInWindow(QWidget* editor)
{
    QWidget* window = editor->window();
    QCoreApplication::processEvents();
    // Up to 200 tries 5 ms apart, so about a second passes before the expectation below reports a
    // window that never became active.
    for (int i = 0; i < 200 && QApplication::activeWindow() != window; ++i) {
        window->activateWindow();
        QTest::qWait(5);
    }
    EXPECT_EQ(QApplication::activeWindow(), window) << window->objectName().toStdString();
    editor->setFocus();
}

void pressCtrlEnter(QWidget* editor, bool keypad)
{
    focusInWindow(editor);
    EXPECT_TRUE(editor->hasFocus()) << editor->objectName().toStdString();
    if (keypad)
        QTest::keyClick(editor, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    else
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
}

QString pickerOpenedBy(QWidget* editor, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    constexpr int waitMs = 2000;
    focusInWindow(editor);
    QString opened;
    bool answered = false;
    // The predicate skips the editor's own window, so only a newly shown window counts as the
    // picker.
    whenModalShown([window = editor->window()](const QWidget* modal) { return modal != window; },
                   [&opened, &answered](QWidget* modal) {
                       answered = true;
                       opened = modal->objectName();
                       // Esc goes to the picker's focused child, if it has one, so the editor
                       // inside it gets the key as it would from a keyboard.
                       QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
                       QTest::keyClick(target, Qt::Key_Escape);
                   },
                   waitMs);
    QTest::keyClick(editor, key, modifiers);
    // without a picker the wait for one runs out first
    (void)QTest::qWaitFor([&answered] { return answered; }, waitMs + 1000);
    // Focus is checked only after a picker closed; with none, the focus never left the editor.
    if (!opened.isEmpty()) {
        EXPECT_TRUE(QTest::qWaitFor([editor] { return QApplication::focusWidget() == editor; }, 2000))
            << "the focus is not back in " << editor->objectName().toStdString() << " but in "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "none")
            << " active "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                             : "none");
    }
    return opened;
}

void expectNoModal(const std::function<void()>& action)
{
    bool shown = false;
    // Every 50 ms the timer hides any active modal, which lets a blocking exec inside the action
    // return so the action can finish.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->hide();
        }
    });
    guard.start(50);
    action();
    // The extra 100 ms, two timer ticks, also catches a modal opened by events queued while the
    // action ran.
    QTest::qWait(100);
    EXPECT_FALSE(shown) << "a window opened";
}

void execAndCommit(const QString& sql)
{
    // Closes the query before replacing its SQL; commitRetaining then commits while keeping the
    // connection's transaction context.
    dbform->SQL->close();
    dbform->SQL->setSql(sql);
    dbform->SQL->execute();
    dbform->Server->commitRetaining();
}

namespace {

// Opens the query on a connection of its own and reads its first value.
template <class Read>
auto readCommitted(const QString& databasePath, const QString& sql, Read read)
{
    // A fresh connection sees only committed data, so changes the program has not committed yet do
    // not show.
    db::Connection other;
    other.setDatabase(databasePath);
    other.connect();
    db::Query q(&other);
    q.setSql(sql);
    q.open();
    return read(q);
}

} // namespace

QString committedText(const QString& databasePath, const QString& sql)
{
    return readCommitted(databasePath, sql, [](db::Query& q) {
        return q.isEmpty() ? QStringLiteral("<none>") : q.field(0).asString();
    });
}

int committedCount(const QString& databasePath, const QString& sql)
{
    // No empty check: a count query always returns one row.
    return readCommitted(databasePath, sql, [](db::Query& q) { return q.field(0).asInteger(); });
}

void WindowTest::SetUp()
{
    data = std::make_unique<TestDatabase>();
    // Fresh globals for each test, so one test's dialog text or pick choices cannot leak into the
    // next.
    SOpozorilo = new TSOpozorilo;
    PickValues = new QStringList;
    PickFields = new QStringList;
}

void WindowTest::TearDown()
{
    // lists left open; deleting one may delete others it owns
    QList<QPointer<QWidget>> lists;
    // QPointer is used because deleting one form may delete another it owns; that pointer becomes
    // null, and deleting null does nothing.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<ui::ListForm*>(w))
            lists << w;
    for (const QPointer<QWidget>& w : lists)
        delete w.data();
    delete PickValues;
    PickValues = nullptr;
    delete PickFields;
    PickFields = nullptr;
    delete SOpozorilo;
    SOpozorilo = nullptr;
    // The errors are read before the database object is released.
    EXPECT_TRUE(data->errors().isEmpty()) << data->errors().join('\n').toStdString();
    data.reset();
}

void choose(QComboBox* box, const QString& text)
{
    QTest::qWait(QApplication::keyboardInputInterval() + 50); // a new search, not more of the last
    box->setFocus();
    QString typed;
    for (const QChar ch : text) {
        // Stops at the first non-ASCII character. For example, "Ljubljana Šiška" types only
        // "Ljubljana ", and that prefix alone must select the whole entry.
        if (ch.unicode() > 127)
            break;
        typed += ch;
    }
    QTest::keyClicks(box, typed);
    ASSERT_EQ(box->currentText(), text);
}
