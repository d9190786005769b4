/*
 * Schedules actions on the next modal window by polling from the event loop. Each public entry
 * point makes a predicate and a failure message for one shared polling routine, which runs the
 * action once the active modal widget is visible and accepted, or records a gtest failure when
 * time runs out. The caller must return to the event loop, typically by opening the modal, for the
 * polling to happen.
 */
#include "ModalHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Polls for a visible active modal window that the test accepts, then runs the action with it once;
// a failure when none came within the time.
void whenModal(std::function<bool(const QWidget*)> accepts, std::function<void(QWidget*)> action,
               int timeoutMs, std::string missing)
{
    // The timer and clock live on the heap because the timeout lambda outlives this function; the
    // lambda releases both when it ends.
    auto* clock = new QElapsedTimer;
    clock->start();
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, accepts, action, timeoutMs, missing] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool shown = modal && modal->isVisible() && accepts(modal);
        // The check repeats every 10 ms until an accepted window is shown or the time runs out.
        if (!shown && clock->elapsed() <= timeoutMs)
            return;
        // The timer stops before the action runs, so a nested event loop the action opens cannot
        // fire this handler a second time. deleteLater keeps the captured lambda alive until the
        // action returns.
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (shown)
            action(modal);
        else
            ADD_FAILURE() << missing << " within " << timeoutMs << " ms";
    });
    timer->start();
}

} // namespace

void whenModalShown(std::function<void(QWidget*)> action, int timeoutMs)
{
    whenModal([](const QWidget*) { return true; }, std::move(action), timeoutMs, "no modal window was shown");
}

void whenModalShown(const QString& name, std::function<void(QWidget*)> action, int timeoutMs)
{
    whenModal([name](const QWidget* modal) { return modal->objectName() == name; }, std::move(action),
              timeoutMs, "the window " + name.toStdString() + " was not shown");
}

void whenModalShown(std::function<bool(const QWidget*)> accepts, std::function<void(QWidget*)> action,
                    int timeoutMs)
{
    whenModal(std::move(accepts), std::move(action), timeoutMs, "no such modal window was shown");
}

void clickInNextModal(const QString& buttonName)
{
    whenModalShown([buttonName](QWidget* modal) {
        // A missing button of that name does nothing and adds no failure.
        if (auto* button = modal->findChild<QAbstractButton*>(buttonName))
            QTest::mouseClick(button, Qt::LeftButton);
    });
}

void pressKeyInNextModal(int key)
{
    whenModalShown([key](QWidget* modal) {
        // The key goes to the focused child, where a user's keypress would land, and to the window
        // itself when nothing has focus.
        QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    });
}
