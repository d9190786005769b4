#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;
class QTimer;

// SIGTERM, SIGINT and SIGHUP end the program as closing the main window does: open dialogs close,
// the windows close, the event loop ends, and the program goes on to release its start objects
// (what was not committed is rolled back) and shut the engine down. The signal handler only writes
// to a pipe; the windows are closed by the main thread when the pipe becomes readable. The
// embedded engine, which catches SIGINT and SIGTERM itself, is told to leave its attachments alone.
//
// One instance, for the lifetime of the event loop; its destructor gives the signals back.
class SignalExit : public QObject
{
    Q_OBJECT
public:
    explicit SignalExit(QObject* parent = nullptr);
    ~SignalExit() override;
    SignalExit(const SignalExit&) = delete;
    SignalExit& operator=(const SignalExit&) = delete;

    // A signal has come: the program is on its way out.
    bool requested() const { return m_requested; }

private:
    void readSignals();
    void endEventLoops();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_ending = nullptr;
    bool m_requested = false;
    struct sigaction m_previous[3];
};
