/*
 * Helpers that the list and edit forms share. fixedDialogFlags chooses a dialog's window flags by
 * platform. bindConfirmKeys and rejectThroughCancel send Ctrl+Enter, Esc and the window's close
 * button through the form's two buttons; the shortcut's press is checked by canPress before and
 * after ModalWatch observes the focus move. findOverlongText walks the editors' FieldLinks in
 * focus order and checks each string against its column size, naming the field through
 * fieldCaption. writePicked cuts a picked value to the limit of the editors bound to its column
 * before storing it.
 */
#include "FormSupport.h"

#include "platform/db/DataSet.h"
#include "platform/ui/Editors.h"
#include "platform/ui/FieldLink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace ui {

namespace {

// "1 znak", "2 znaka", "3 znake", "5 znakov", as Slovenian counts them.
QString characters(int n)
{
    // Only the last two digits choose the word: 101 gives "101 znak", 111 gives "111 znakov", 203
    // gives "203 znake".
    const int last = n % 100;
    const char* word = last == 1 ? "znak" : last == 2 ? "znaka" : last == 3 || last == 4 ? "znake" : "znakov";
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(word));
}

// The links of the form's editors, in the order of its focus chain.
std::vector<FieldLink*> linksInFocusOrder(const QWidget* form)
{
    const QList<FieldLink*> links = form->findChildren<FieldLink*>();
    std::vector<FieldLink*> ordered;
    QWidget* start = const_cast<QWidget*>(form);
    QWidget* w = start->nextInFocusChain();
    // Walks the focus chain from the form back around to it; the guard ends a chain that never
    // returns to the form after 10000 steps.
    for (int guard = 0; w && w != start && guard < 10000; ++guard, w = w->nextInFocusChain()) {
        for (FieldLink* link : links)
            if (link->parent() == w)
                ordered.push_back(link);
    }
    // These are appended in findChildren order, after every editor found in the chain.
    for (FieldLink* link : links) // editors outside the chain come last
        if (std::find(ordered.begin(), ordered.end(), link) == ordered.end())
            ordered.push_back(link);
    return ordered;
}

// Notes whether a modal window opened over the watched window while the watch lasted.
class ModalWatch : public QObject
{
public:
    // The QPointer lets the destructor skip removing the filter when the window is already gone.
    explicit ModalWatch(QWidget* window) : m_window(window) { window->installEventFilter(this); }
    ~ModalWatch() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    bool blocked() const { return m_blocked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends WindowBlocked to a window when a modal window opens over it; returning false
        // lets every event through unchanged.
        if (watched == m_window && event->type() == QEvent::WindowBlocked)
            m_blocked = true;
        return false;
    }

private:
    QPointer<QWidget> m_window;
    bool m_blocked = false;
};

// Whether the button can still be pressed in the form: both there, the form shown and not under a
// modal window, the button shown and enabled.
bool canPress(const QDialog* form, const QAbstractButton* confirm)
{
    if (!form || !confirm || !form->isVisible() || !confirm->isVisible() || !confirm->isEnabled())
        return false;
    const QWidget* modal = QApplication::activeModalWidget();
    // Any other active modal widget means the form sits beneath it.
    return !modal || modal == form;
}

} // namespace

Qt::WindowFlags fixedDialogFlags()
{
    return fixedDialogFlags(QGuiApplication::platformName());
}

Qt::WindowFlags fixedDialogFlags(QStringView platformName)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // Only the X11 platform gets the close button; every other platform name gets the bare title
    // bar.
    if (platformName == QLatin1String("xcb"))
        flags |= Qt::WindowCloseButtonHint;
    return flags;
}

QString withKeys(const QString& caption, std::initializer_list<QKeySequence> keys)
{
    QStringList names;
    for (const QKeySequence& key : keys)
        names << key.toString(QKeySequence::NativeText);
    return QStringLiteral("%1 (%2)").arg(caption, names.join(QStringLiteral(", ")));
}

void bindConfirmKeys(QDialog* form, QAbstractButton* confirm, QAbstractButton* cancel)
{
    const QKeySequence ctrlEnter(Qt::CTRL | Qt::Key_Enter); // the name the tooltip gives both keys
    // Both the main Return key and the keypad Enter are bound, while the tooltip names only
    // Ctrl+Enter.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Return), ctrlEnter}) {
        auto* shortcut = new QShortcut(key, form);
        QObject::connect(shortcut, &QShortcut::activated, confirm, [form, confirm] {
            // Moving the focus can run a message box's event loop, during which the form or the
            // button may be deleted; the QPointers become null then, and canPress rejects null.
            QPointer<QDialog> dialog(form);
            QPointer<QAbstractButton> button(confirm);
            if (!canPress(dialog, button))
                return;
            // An editor that takes its text when it is left takes it before "Potrdi" reads it. Where
            // leaving it shows a message (a wrong IBAN), the press ends there, as a mouse click on the
            // button does; so it does where the form or the button went meanwhile.
            bool blocked = false;
            {
                // The watch is scoped so its filter is removed before the button is clicked.
                ModalWatch watch(form);
                confirm->setFocus(Qt::ShortcutFocusReason);
                blocked = watch.blocked();
            }
            // A focus left elsewhere means the editor kept it, and the press ends as a mouse click
            // would.
            if (blocked || !canPress(dialog, button) || dialog->focusWidget() != button)
                return;
            button->click();
        });
    }
    confirm->setToolTip(withKeys(confirm->text(), {ctrlEnter}));
    cancel->setToolTip(withKeys(cancel->text(), {QKeySequence(Qt::Key_Escape)}));
}

void rejectThroughCancel(QDialog* form, bool leaving, QAbstractButton* cancel)
{
    // While leaving, the base reject closes the form; otherwise the click runs "Prekliči" with its
    // cancel and rollback.
    if (leaving)
        form->QDialog::reject();
    else
        cancel->click();
}

void centreOnScreen(QWidget* window)
{
    // With no screen at all the window stays where it is.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame geometry includes the window decorations, so the outer frame is what gets centred.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

bool centreOnFirstShow(QWidget* form, bool& shown)
{
    if (shown)
        return false;
    shown = true;
    centreOnScreen(form);
    return true;
}

QString fieldCaption(const QWidget* editor)
{
    if (!editor->accessibleName().isEmpty())
        return editor->accessibleName();
    if (const QWidget* window = editor->window()) {
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->buddy() == editor) {
                // The first label whose buddy is the editor wins: "&Naziv :" loses its "&" and
                // trailing colon and becomes "Naziv".
                QString text = label->text().remove(u'&').trimmed();
                while (text.endsWith(u':'))
                    text.chop(1);
                return text.trimmed();
            }
        }
    }
    return editor->objectName();
}

std::optional<OverlongText> findOverlongText(const QWidget* form)
{
    for (FieldLink* link : linksInFocusOrder(form)) {
        const db::Field* field = link->field();
        // Only string fields with a positive size are checked.
        if (!field || field->dataType() != db::FieldType::String || field->size() <= 0)
            continue;
        const QString text = field->asString();
        // Counting code points keeps a surrogate pair to one character: with size 10 and 12 code
        // points the message says "največ 10 znakov, vpisanih je 12".
        const qsizetype length = text.toUcs4().size();
        if (length <= field->size())
            continue;
        auto* editor = qobject_cast<QWidget*>(link->parent());
        if (!editor)
            continue;
        return OverlongText{
            editor, QStringLiteral("Besedilo v polju \"%1\" je predolgo: polje sprejme največ %2, "
                                   "vpisanih je %3.")
                        .arg(fieldCaption(editor), characters(field->size()), QString::number(length))};
    }
    return std::nullopt;
}

void writePicked(const QWidget* form, db::DataSet* dataSet, const QString& column, const QString& value)
{
    QString text = value;
    // Each LineEdit bound to the column, matched case-insensitively, can cut the text, so the
    // shortest positive maxLength prevails: maxLength 5 turns "abcdefg" into "abcde".
    for (FieldLink* link : form->findChildren<FieldLink*>()) {
        if (link->fieldName().compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (const auto* editor = qobject_cast<const LineEdit*>(link->parent());
            editor && editor->maxLength() > 0 && text.size() > editor->maxLength())
            text.truncate(editor->maxLength());
    }
    // Without a matching editor the value is written uncut.
    dataSet->fieldByName(column).setAsString(text);
}

} // namespace ui
