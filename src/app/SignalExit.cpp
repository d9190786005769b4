#include "app/SignalExit.h"

#include "app/EndRequest.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <ibase.h>
#include <iterator>
#include <poll.h>
#include <unistd.h>

namespace {

const int exitSignals[] = {SIGTERM, SIGINT, SIGHUP};

enum State
{
    Running,
    Leaving,
    HardEnding,
};

// What the hard-end thread reads besides a signal's number: its owner is going.
constexpr unsigned char StopWatching = 255;

// The pipes' write ends, read by the handlers; -1 while no instance listens.
volatile sig_atomic_t writeEnd = -1;
volatile sig_atomic_t hardEndWriteEnd = -1;

void tell(unsigned char what)
{
    const int saved = errno;
    requestEnd();
    for (const int fd : {int(writeEnd), int(hardEndWriteEnd)})
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, &what, 1);
        }
    errno = saved;
}

void onSignal(int signal)
{
    tell(static_cast<unsigned char>(signal));
}

// The engine's own handler caught SIGINT or SIGTERM and asks whether it may shut down.
void onEngineSignal()
{
    tell(0);
}

// Waits up to `ms` (forever when negative) for a byte on the pipe; -1 when none came.
int readByte(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    const QDeadlineTimer deadline(ms < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(ms));
    for (;;) {
        const int left = ms < 0 ? -1 : static_cast<int>(deadline.remainingTime());
        const int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        unsigned char byte = 0;
        if (ready > 0 && ::read(fd, &byte, 1) == 1)
            return byte;
        if (ready <= 0)
            return -1;
    }
}

} // namespace

// Waits for a signal; then, unless the main event loop ends in time, shuts the engine down and ends
// the process.
class HardEnd : public QThread
{
public:
    HardEnd(int fd, std::chrono::milliseconds after, std::atomic<int>& state)
        : m_fd(fd), m_after(after), m_state(state)
    {
    }

protected:
    void run() override
    {
        const int first = readByte(m_fd, -1);
        if (first == StopWatching || first < 0)
            return;
        const QDeadlineTimer deadline(m_after);
        while (!deadline.hasExpired()) {
            if (m_state.load() != Running)
                return;
            if (readByte(m_fd, 20) == StopWatching)
                return;
        }
        int expected = Running;
        if (!m_state.compare_exchange_strong(expected, HardEnding))
            return;
        // Every attachment is rolled back and the database file closed as at a normal end.
        fb_shutdown(500, fb_shutrsn_app_stopped); // bounded: the two seconds must hold
        ::_exit(0);
    }

private:
    int m_fd;
    std::chrono::milliseconds m_after;
    std::atomic<int>& m_state;
};

SignalExit::SignalExit(std::chrono::milliseconds hardEnd, QObject* parent) : QObject(parent)
{
    static_assert(std::size(exitSignals) == sizeof m_previous / sizeof m_previous[0]);
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    if (::pipe2(m_hardEndPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_hardEnd = new HardEnd(m_hardEndPipe[0], hardEnd, m_state);
        m_hardEnd->start();
    } else {
        m_hardEndPipe[0] = m_hardEndPipe[1] = -1;
    }
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalExit::readSignals);
    // A dialog opened while the program is on its way out (an error at start, a question on the
    // way) runs an event loop of its own: it is ended too, for as long as the event loops run.
    m_ending = new QTimer(this);
    m_ending->setInterval(50);
    connect(m_ending, &QTimer::timeout, this, &SignalExit::endEventLoops);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SignalExit::eventLoopEnded);

    writeEnd = m_pipe[1];
    hardEndWriteEnd = m_hardEndPipe[1];
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(exitSignals); ++i)
        ::sigaction(exitSignals[i], &action, &m_previous[i]);
    db::Connection::setSignalHandler(onEngineSignal);
}

SignalExit::~SignalExit()
{
    if (m_pipe[1] < 0)
        return;
    db::Connection::setSignalHandler(nullptr);
    for (size_t i = 0; i < std::size(exitSignals); ++i) {
        // The engine, started later, may have put its handler in front of ours (it calls ours
        // after its own): that one stays.
        struct sigaction current;
        if (::sigaction(exitSignals[i], nullptr, &current) == 0 && current.sa_handler == onSignal)
            ::sigaction(exitSignals[i], &m_previous[i], nullptr);
    }
    writeEnd = -1;
    hardEndWriteEnd = -1;
    eventLoopEnded();
    if (m_hardEnd) {
        [[maybe_unused]] const ssize_t n = ::write(m_hardEndPipe[1], &StopWatching, 1);
        m_hardEnd->wait();
        delete m_hardEnd;
        ::close(m_hardEndPipe[0]);
        ::close(m_hardEndPipe[1]);
    }
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
    clearEndRequest();
}

void SignalExit::readSignals()
{
    unsigned char buffer[64];
    while (::read(m_pipe[0], buffer, sizeof buffer) > 0) {
    }
    if (m_requested)
        return;
    m_requested = true;
    endEventLoops();
    m_ending->start();
}

void SignalExit::endEventLoops()
{
    // Dialogs first, then the main window, as the user would close them; a form that will not be
    // closed from outside ends with its event loop.
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

// The main event loop has ended: the program ends in its own order from here, unless the hard end
// has already begun, which ends the process in a moment.
void SignalExit::eventLoopEnded()
{
    int expected = Running;
    if (!m_state.compare_exchange_strong(expected, Leaving) && expected == HardEnding)
        for (;;)
            ::pause();
}
