#include "Application.h"

#include <QMessageBox>

namespace ui {

namespace {
ErrorSink& sink()
{
    static ErrorSink s;
    return s;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        showError(QStringLiteral("Neznana napaka."));
    }
    return false;
}

void setErrorSink(ErrorSink s)
{
    sink() = std::move(s);
}

void showError(const QString& message)
{
    if (sink()) {
        sink()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorMessageBox"));
    box.exec();
}

void showException(const std::exception& e)
{
    showError(QString::fromUtf8(e.what()));
}

} // namespace ui
