/*
 * Sets up behaviour shared by the whole program. A translator supplies Slovenian texts for the
 * standard buttons. notify() turns a plain Enter on a focused push button into a click and catches
 * any exception that leaves event handling. Errors go through showError(), which hands the message
 * to a replaceable sink when one is set and otherwise shows a modal critical message box;
 * showException() sends an exception's what() the same way. programLocale() picks the locale that
 * applyProgramLocale() makes the default.
 */
#include "Application.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <utility>

namespace ui {

namespace {
// A function-local static, built on first use, so setErrorSink() and showError() share one sink
// however early either is called.
ErrorSink& sink()
{
    static ErrorSink s;
    return s;
}
} // namespace

// The texts of the standard buttons of message boxes and button boxes, which Qt's Slovenian
// translation does not hold.
class StandardButtonTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    // Always reports itself as non-empty, since its texts are built in rather than loaded from a
    // file.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        (void)disambiguation;
        (void)n;
        // Only the standard button texts, asked for under the QPlatformTheme context, are answered
        // here; an empty result leaves any other translator, or the English text, to answer.
        if (qstrcmp(context, "QPlatformTheme") != 0 || !sourceText)
            return QString();
        static const std::pair<const char*, const char*> texts[] = {
            {"OK", "V redu"},
            {"Cancel", "Prekliči"},
            {"&Yes", "&Da"},
            {"&No", "&Ne"},
            {"Yes to &All", "Da za &vse"},
            {"N&o to All", "N&e za vse"},
            {"Close", "Zapri"},
            {"Save", "Shrani"},
            {"Save All", "Shrani vse"},
            {"Open", "Odpri"},
            {"Apply", "Uporabi"},
            {"Reset", "Ponastavi"},
            {"Help", "Pomoč"},
            {"Abort", "Prekini"},
            {"Retry", "Poskusi znova"},
            {"Ignore", "Prezri"},
            {"Discard", "Zavrzi"},
            {"Don't Save", "Ne shrani"},
            {"Close without Saving", "Zapri brez shranjevanja"},
            {"Restore Defaults", "Obnovi privzeto"},
        };
        // Matches the exact English source, shortcut ampersands included, so "&Yes" gives "&Da"
        // while a plain "Yes" stays untranslated.
        for (const auto& [english, slovenian] : texts)
            if (qstrcmp(sourceText, english) == 0)
                return QString::fromUtf8(slovenian);
        return QString();
    }
};

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Parented to the application, which owns it and deletes it.
    installTranslator(new StandardButtonTexts(this));
}

namespace {
// Enter on a focused push button presses it, as Space does, in every window of the program.
bool pressesButton(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Only a plain Enter or Return, the keypad's included; with any other modifier, such as Shift,
    // the key is left to Qt.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(receiver);
    // Disabled, unfocused and checkable buttons keep Qt's own handling; returning true for a click
    // keeps the key from reaching the button again.
    if (!button || !button->hasFocus() || !button->isEnabled() || button->isCheckable())
        return false;
    button->click();
    return true;
}
} // namespace

bool Application::notify(QObject* receiver, QEvent* event)
{
    // No exception gets past here. After its message is shown, notify() returns false and the
    // event counts as not handled.
    try {
        if (pressesButton(receiver, event))
            return true;
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        // An exception of unknown type has no text to show, so a fixed message is shown instead.
        showError(QStringLiteral("Neznana napaka."));
    }
    return false;
}

QLocale programLocale(const QLocale& system)
{
    // Only the C locale or an unset language gives Slovenian in Slovenia; any language the system
    // names is kept.
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
        return QLocale(QLocale::Slovenian, QLocale::Slovenia);
    return system;
}

void applyProgramLocale()
{
    QLocale::setDefault(programLocale());
}

void setErrorSink(ErrorSink s)
{
    sink() = std::move(s);
}

void showError(const QString& message)
{
    // An error without text stands for one that was reported already: nothing more to say.
    if (message.isEmpty())
        return;
    // With a sink set, the message goes to the sink and no box is shown.
    if (sink()) {
        sink()(message);
        return;
    }
    // Parented to the active window, if there is one; exec() blocks until the box is closed.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    // The object name lets the box be found by name among the application's widgets.
    box.setObjectName(QStringLiteral("ErrorMessageBox"));
    box.exec();
}

void showException(const std::exception& e)
{
    showError(QString::fromUtf8(e.what()));
}

} // namespace ui
