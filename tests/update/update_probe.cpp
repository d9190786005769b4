// The program as it starts, for the test of an update that restarts it: its update server and the
// key its control file is signed with come from the environment, and it does what a user who wants
// the new version does (it presses "Posodobi" and answers "Da" to the restart question). When its
// start is done it writes what it shows to a report and closes.
//
//   TRIVELNIK_TEST_UPDATE_URL   the control file's address
//   TRIVELNIK_TEST_UPDATE_KEY   the public key, in hexadecimal
//   TRIVELNIK_TEST_REPORT       the report is written to this path, followed by "." and the version
//
// The report's lines: "PID n", "VERSION v", "ORDERS n", "INHERITED fd target" for
// every descriptor above 2 that was open when the process began, "ERROR message" for every error
// it would have shown, and "END".

#include "app/ExeInfo.h"
#include "app/ProgramMain.h"
#include "app/SignalExit.h"
#include "app/dbfrm.h"
#include "orders/mainfrm.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "platform/webupdate/WebUpdate.h"
#include "update/update.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <dirent.h>
#include <unistd.h>

namespace {

// The descriptors above 2 open now, each with what it refers to.
QStringList openDescriptors()
{
    QStringList found;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return {QStringLiteral("(/proc/self/fd cannot be read)")};
    while (const dirent* entry = ::readdir(dir)) {
        const int fd = QByteArray(entry->d_name).toInt();
        if (fd > 2 && fd != ::dirfd(dir))
            found << QStringLiteral("%1 %2").arg(fd).arg(
                QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)));
    }
    ::closedir(dir);
    return found;
}

// Presses what a user who wants the update presses, in whichever window asks. The press comes from
// the event loop, not from the timer's own call, so that the timer goes on for the next window.
void answerAsAUserWhoWantsTheUpdate()
{
    static QPointer<QWidget> pressed;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == pressed)
        return;
    if (modal->objectName() == QLatin1String("OUpdate")) {
        pressed = modal;
        QMetaObject::invokeMethod(modal->findChild<QPushButton*>(QStringLiteral("cxButton1")),
                                  &QPushButton::click, Qt::QueuedConnection);
    } else if (auto* question = qobject_cast<QMessageBox*>(modal);
               question && question->objectName() == QLatin1String("WebUpdate1AppRestart")) {
        pressed = modal;
        QMetaObject::invokeMethod(question->button(QMessageBox::Yes), &QAbstractButton::click,
                                  Qt::QueuedConnection);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList inherited = openDescriptors();
    ui::Application app(argc, argv);
    ui::applyProgramLocale();
    QStringList errors;
    ui::setErrorSink([&errors](const QString& message) { errors << message.simplified(); });
    SignalExit signalExit;
    CreateStartObjects();

    TWebUpdate* update = mainform->WebUpdate1;
    update->URL = QUrl(qEnvironmentVariable("TRIVELNIK_TEST_UPDATE_URL"));
    update->setPublicKeyForTesting(QByteArray::fromHex(qgetenv("TRIVELNIK_TEST_UPDATE_KEY")));
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, &answerAsAUserWhoWantsTheUpdate);
    answer.start();

    mainform->show(); // the start-up work: the check, the update, the orders
    if (mainform->isVisible()) {
        // the program goes on: it reads its orders, then tells what it shows
        const QDeadlineTimer deadline(30000);
        while (dbform->Obrazci->reading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QStringList report{QStringLiteral("PID %1").arg(QCoreApplication::applicationPid()),
                           QStringLiteral("VERSION ") + mainform->ExeInfo1->FileVersion(),
                           QStringLiteral("ORDERS %1").arg(dbform->Obrazci->recordCount())};
        for (const QString& fd : inherited)
            report << QStringLiteral("INHERITED ") + fd;
        for (const QString& error : errors)
            report << QStringLiteral("ERROR ") + error;
        report << QStringLiteral("END");
        QFile out(qEnvironmentVariable("TRIVELNIK_TEST_REPORT") + u'.' + mainform->ExeInfo1->FileVersion());
        if (out.open(QIODevice::WriteOnly))
            out.write(report.join(u'\n').toUtf8() + '\n');
        mainform->close();
        FreeStartObjects();
        return 0;
    }
    // closed for the new version to start: the event loop ends at once
    const int rc = QApplication::exec();
    FreeStartObjects();
    return rc;
}
