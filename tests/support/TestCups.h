#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// Points the CUPS client library of this process at another server (CUPS_SERVER, which libcups
// reads itself) for as long as it lives, and back to the one named before when it goes.
class CupsServerScope
{
public:
    explicit CupsServerScope(const QString& server);
    ~CupsServerScope();
    CupsServerScope(const CupsServerScope&) = delete;
    CupsServerScope& operator=(const CupsServerScope&) = delete;

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};

// A print server of the test's own: cupsd run in the foreground as a child of the test, with its
// configuration, spool, state and logs in a temporary folder and listening only on a socket file
// there; never the machine's service, /etc/cups or /var/spool/cups. While it lives the client
// library of this process talks to it. Its queues print through a test backend into a folder,
// where waitForJob() finds what a printer would have received.
//
// The constructor throws std::runtime_error, with the daemon's log, when cupsd is missing or does
// not answer within 10 seconds; the destructor stops the daemon in every case (and the daemon also
// ends when the test process dies: it gets SIGTERM when its parent goes).
class TestCups
{
public:
    struct Bin
    {
        QByteArray keyword;
        QString name;
    };
    // A small valid PPD of an A4 printer that takes PDF, offering these paper bins as its InputSlot
    // option (none: the PPD has no InputSlot). Its A4 is exact (595.28 x 841.89 points, as the
    // server writes it for a driverless printer) and it cannot print 12 points from each edge.
    // Texts are written in ISO 8859-2.
    static QByteArray ppd(const QList<Bin>& bins);

    // What the backend received for one job.
    struct Job
    {
        int id = 0;
        QString queue;
        QString title;
        int copies = 0;
        QString optionText;             // argv[5]
        QMap<QString, QString> options; // argv[5] as libcups parses it ("nofoo" is foo=false)
        QString document;               // the file holding the document the backend got
    };

    TestCups();
    ~TestCups();
    TestCups(const TestCups&) = delete;
    TestCups& operator=(const TestCups&) = delete;

    // The socket file the daemon listens on.
    QString server() const;

    // Adds an enabled queue that prints to the test backend; an empty ppd gives a queue without one.
    void addQueue(const QString& name, const QByteArray& ppd);
    void setDefault(const QString& name);
    // Puts another file in place of a queue's PPD, as an edit by hand or a driver's update would,
    // without the checks of lpadmin.
    void replacePpd(const QString& name, const QByteArray& ppd);

    // Waits (at most timeoutMs) until the backend has written the job; throws std::runtime_error,
    // with the daemon's log, when it has not.
    Job waitForJob(int id, int timeoutMs = 30000) const;

    // The daemon's error log, for failure messages.
    QString log() const;

private:
    void lpadmin(const QStringList& arguments);
    [[noreturn]] void fail(const QString& what) const;
    void stop();

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_daemon;
    std::unique_ptr<CupsServerScope> m_scope;
};
