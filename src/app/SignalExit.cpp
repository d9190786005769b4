#include "app/SignalExit.h"

#include "platform/db/Connection.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

const int exitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end, read by the handlers; -1 while no instance listens.
volatile sig_atomic_t writeEnd = -1;

void tell(unsigned char what)
{
    const int saved = errno;
    if (writeEnd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(writeEnd, &what, 1);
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

} // namespace

SignalExit::SignalExit(QObject* parent) : QObject(parent)
{
    static_assert(std::size(exitSignals) == sizeof m_previous / sizeof m_previous[0]);
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalExit::readSignals);
    // A dialog opened while the program is on its way out (an error at start, a question on the
    // way) runs an event loop of its own: it is ended too, for as long as the event loops run.
    m_ending = new QTimer(this);
    m_ending->setInterval(50);
    connect(m_ending, &QTimer::timeout, this, &SignalExit::endEventLoops);

    writeEnd = m_pipe[1];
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
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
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
