#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <csignal>

class QSocketNotifier;
class QTimer;
class HardEnd;

// SIGTERM, SIGINT and SIGHUP end the program within two seconds in every state, as closing the main
// window does: open dialogs close, the windows close, the event loop ends, and the program goes on to
// release its start objects (what was not committed is rolled back) and shut the engine down. The
// embedded engine, which catches SIGINT and SIGTERM itself, is told to leave its attachments alone.
//
// How a signal reaches the program, and what a long run does with it:
//
// 1. The signal handler only sets endRequested() (app/EndRequest.h) and writes to two pipes.
// 2. The main thread reads its pipe wherever events are served: in the event loops, and in a run that
//    calls QCoreApplication::processEvents. It then closes the windows as a user would, with
//    QWidget::close (so closeEvent runs): the active modal window first, then the others; and it asks
//    every running event loop to exit. It does so again every 50 ms until the main event loop has
//    ended, so a dialog opened on the way out is closed too.
// 3. A window with a long run that processes events between its steps learns of the signal through
//    its closeEvent, as when the user closes it during the run. Such a window must then stop its run
//    promptly, after the step in hand, and have what the run did in the open transaction rolled
//    back; the close is repeated every 50 ms, so a window may ignore one while its run unwinds. How
//    long that takes is bounded by the hard end (5.).
// 4. A long run that does not process events (the printing of many orders) checks endRequested()
//    between its steps and stops, leaving nothing behind: no job is sent, nothing is written.
// 5. Whatever has not let the main event loop end within the hard end (1.1 s by default) is not
//    waited for: a thread of this object shuts the database engine down, which rolls back every
//    transaction and closes the database file cleanly, and ends the process with exit code 0. The
//    windows' own clean-up does not run then.
//
// One instance, for the lifetime of the event loop, made on the main thread; its destructor gives
// the signals back. Threads: the handler may run on any thread and touches only the pipes and the
// flag; readSignals and endEventLoops run on the main thread; the hard-end thread only waits on its
// pipe and the clock, and at a hard end calls the engine's shutdown and _exit.
class SignalExit : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultHardEnd{1100};

    explicit SignalExit(std::chrono::milliseconds hardEnd = DefaultHardEnd, QObject* parent = nullptr);
    ~SignalExit() override;
    SignalExit(const SignalExit&) = delete;
    SignalExit& operator=(const SignalExit&) = delete;

    // A signal has come and the main thread has seen it: the program is on its way out.
    bool requested() const { return m_requested; }

private:
    void readSignals();
    void endEventLoops();
    void eventLoopEnded();

    int m_pipe[2] = {-1, -1};
    int m_hardEndPipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_ending = nullptr;
    HardEnd* m_hardEnd = nullptr;
    bool m_requested = false;
    // Running until the main event loop ends (Leaving) or the hard end takes over (HardEnding).
    std::atomic<int> m_state{0};
    struct sigaction m_previous[3];
};
