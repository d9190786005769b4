#pragma once

#include <QApplication>
#include <QLocale>
#include <QString>
#include <exception>
#include <functional>

namespace ui {

// The application object. Any exception that leaves an event handler ends up in notify(), which
// shows its message with the default error display; the action that threw ends, the program goes on.
// Enter on a focused push button presses it, in every window, and standard buttons ("V redu", "Da",
// "Ne") speak Slovenian whatever the machine's language.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The locale the program reads and writes numbers and dates in: the system's (what LANG, LC_ALL and
// the other LC_ variables name), or Slovenian when the system names none or only the bare C or POSIX
// locale (C.UTF-8 included), as a machine without locale settings does.
QLocale programLocale(const QLocale& system = QLocale::system());
// Makes programLocale() the default locale of the program.
void applyProgramLocale();

// The default error display: a message box with the error's text. Tests replace the box with a
// sink that records the messages (an empty function restores the box).
void showError(const QString& message);
void showException(const std::exception& e);
using ErrorSink = std::function<void(const QString& message)>;
void setErrorSink(ErrorSink sink);

} // namespace ui
