#pragma once

// Windows driven as a user drives them, over a fresh test database: the fixture that makes the
// message dialog and the pick lists, and the helpers the window tests share.

#include "TestDatabase.h"

#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class QAbstractButton;
class QComboBox;
namespace db {
class DataSet;
}
namespace ui {
class DataGrid;
class ListForm;
} // namespace ui

// A mouse click on the button.
void click(QAbstractButton* button);

// Chooses an entry of a drop-down list with the keyboard, as a user types its first letters (up to
// the first letter beyond ASCII).
void choose(QComboBox* box, const QString& text);

// A double-click on a data cell of the row as the mouse gives it, in the first column shown.
void doubleClickRow(ui::DataGrid* grid, int viewRow);

// The grid row showing the text in a column; -1 when none does.
int rowShowing(ui::DataGrid* grid, const QString& field, const QString& text);

// The texts a grid column shows, top to bottom.
QStringList columnTexts(ui::DataGrid* grid, const QString& field);

// A list form that shows no rows: "Popravi", "Briši" and a double-click on the grid open no window
// and leave the register's dataset browsing.
void expectEmptyListDoesNothing(ui::ListForm* list, const db::DataSet* dataSet);

// Answers the next message dialog with its named button and keeps the text it showed.
void answerMessage(const char* button, QString* text = nullptr);

// Gives the editor the focus in its active window, as a click into it does. The offscreen platform
// passes window activations on late, so pending ones are let through first and the editor's window
// is activated until it is the active one.
void focusInWindow(QWidget* editor);

// Presses Ctrl+Enter (with the keypad's Enter when keypad) in the editor as the user does: in its
// window, active, with the focus in it, so that a late activation of another window cannot take
// the key.
void pressCtrlEnter(QWidget* editor, bool keypad = false);

// Presses the key in the editor, closes with Esc the picker it opens, and expects the focus back in
// the editor. The object name of the picker that opened; empty when none did.
QString pickerOpenedBy(QWidget* editor, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Fails when a modal window shows while the action runs, and closes it so the test goes on.
void expectNoModal(const std::function<void()>& action);

// Runs a statement of the test's own on the program's connection and commits it.
void execAndCommit(const QString& sql);

// The first value the query gives as the database holds it committed, read through a connection of
// its own: as text ("<none>" when there is no row), or as a number (a count).
QString committedText(const QString& databasePath, const QString& sql);
int committedCount(const QString& databasePath, const QString& sql);

// Opens a list form as the program does; the tag tells it whether it is a picker.
template <class Form>
Form* openList(int tag = 0)
{
    auto* form = new Form;
    form->Tag = tag;
    form->show();
    return form;
}

// A fresh test database, the message dialog and the pick lists for each test; list forms the test
// leaves open are closed after it, and no database error may have been shown.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const QString& sql) { execAndCommit(sql); }
    QString committedText(const QString& sql) { return ::committedText(data->databasePath(), sql); }
    int committedCount(const QString& sql) { return ::committedCount(data->databasePath(), sql); }

    std::unique_ptr<TestDatabase> data;
};
