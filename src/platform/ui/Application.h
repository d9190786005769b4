#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace ui {

// The application object. Any exception that leaves an event handler ends up in notify(), which
// shows its message with the default error display; the action that threw ends, the program goes on.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The default error display: a message box with the error's text. Tests replace the box with a
// sink that records the messages (an empty function restores the box).
void showError(const QString& message);
void showException(const std::exception& e);
using ErrorSink = std::function<void(const QString& message)>;
void setErrorSink(ErrorSink sink);

} // namespace ui
