#pragma once

#include <QString>
#include <functional>

class QWidget;

// Drives modal windows as a user does: the action runs once the next modal window is shown (from
// the event loop), with that window as its argument.
void whenModalShown(std::function<void(QWidget* modal)> action, int timeoutMs = 5000);
// The same once the active modal window is the one of this object name, also while another modal
// window waits for it.
void whenModalShown(const QString& name, std::function<void(QWidget* modal)> action, int timeoutMs = 10000);
// The same once the active modal window is one the test accepts.
void whenModalShown(std::function<bool(const QWidget* modal)> accepts,
                    std::function<void(QWidget* modal)> action, int timeoutMs);
// Clicks the button with the given object name in the next modal window.
void clickInNextModal(const QString& buttonName);
// Presses a key in the next modal window.
void pressKeyInNextModal(int key);
