#pragma once

#include "common/picklists.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <QKeySequence>

#include <functional>
#include <initializer_list>
#include <optional>

class QAbstractButton;
class QDialog;
class QWidget;

namespace db {
class DataSet;
}

namespace ui {

// Clears a form's global variable when the form is released, if it still names that form.
class FormVariable
{
public:
    template <class Form, class Self>
    void bind(Form*& variable, Self* self)
    {
        m_reset = [&variable, self] {
            if (variable == self)
                variable = nullptr;
        };
    }
    void reset()
    {
        if (m_reset)
            m_reset();
        m_reset = nullptr;
    }

private:
    std::function<void()> m_reset;
};

// The window flags of a dialog of fixed size whose title bar shows its caption and no buttons. Under
// X11 a window that asks for no button at all leaves its decorations to the window manager, and some
// then show minimise, maximise and close; there the dialog asks for the close button alone, which
// the dialog's reject() must answer as its "Prekliči". The first for the platform the program runs
// on, the second for the platform of that name ("xcb", "offscreen", ...).
Qt::WindowFlags fixedDialogFlags();
Qt::WindowFlags fixedDialogFlags(QStringView platformName);

// The keys of a form's two buttons: Ctrl+Enter presses "Potrdi" from any of its editors (the focus
// first moving to the button, as a click moves it; where leaving the editor shows a message, or the
// form or the button is gone, the button is not pressed); the tooltips name the keys, Esc for
// "Prekliči" (the form's reject() presses it).
void bindConfirmKeys(QDialog* form, QAbstractButton* confirm, QAbstractButton* cancel);

// The reject() of a form left only through its buttons: while the form is being left (leaving) it
// closes; otherwise Esc, or closing the window from outside, presses "Prekliči".
void rejectThroughCancel(QDialog* form, bool leaving, QAbstractButton* cancel);

// A tooltip that names the keys of a command: "Dodaj (Insert)".
QString withKeys(const QString& caption, std::initializer_list<QKeySequence> keys);

// Moves a window to the centre of its screen.
void centreOnScreen(QWidget* window);

// For a form's showEvent: on the first show (shown still false) sets shown, centres the form on its
// screen and says true, so the form runs its FormShow once; false on every later show.
bool centreOnFirstShow(QWidget* form, bool& shown);

// The name of the field an editor edits, as a message names it: the editor's accessible name, or
// else the text of the label that stands for it, without its colon.
QString fieldCaption(const QWidget* editor);

// A text too long for its column in one of the form's editors: the editor and what to tell the user.
struct OverlongText
{
    QWidget* editor;
    QString message;
};

// The first of the form's editors, in the order of the focus chain, whose field holds more
// characters than its column; none when every text fits.
std::optional<OverlongText> findOverlongText(const QWidget* form);

// Opens a register's list form into its global variable as a picker for the columns of the request
// and waits until it closes (the list releases itself). Whether a row was picked; its values are
// then in PickValues, in the order of the request.
template <class Form>
bool pickFromRegister(Form*& variable, QWidget* owner, const QStringList& request)
{
    if (!PickValues || !PickFields)
        return false; // the picker lists live with the main window
    auto* list = new Form(owner);
    variable = list;
    PickValues->clear();
    PickFields->clear();
    *PickFields << request;
    list->Tag = 1;
    list->exec();
    return !PickValues->isEmpty();
}

// Writes a value picked from a register into a column of the row being edited, cut to the length
// limit of the form's editor bound to that column, as typing would cut it.
void writePicked(const QWidget* form, db::DataSet* dataSet, const QString& column, const QString& value);

} // namespace ui
