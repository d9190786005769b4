#include "ModalHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

void whenModalShown(std::function<void(QWidget*)> action, int timeoutMs)
{
    auto* clock = new QElapsedTimer;
    clock->start();
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            action(modal);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            ADD_FAILURE() << "no modal window was shown within " << timeoutMs << " ms";
        }
    });
    timer->start();
}

void clickInNextModal(const QString& buttonName)
{
    whenModalShown([buttonName](QWidget* modal) {
        if (auto* button = modal->findChild<QAbstractButton*>(buttonName))
            QTest::mouseClick(button, Qt::LeftButton);
    });
}

void pressKeyInNextModal(int key)
{
    whenModalShown([key](QWidget* modal) {
        QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    });
}
