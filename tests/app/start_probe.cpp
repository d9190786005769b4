// A second copy of the program for the tests: the same start as the program's, with the program's
// folder given on the command line and every error printed to stdout instead of a message box.
//
//   start_probe FOLDER             start, show the main window, close it, exit
//   start_probe FOLDER shutdown    the same after the engine has been shut down in this process
//   start_probe FOLDER append N    connect, append N orders without a commit, print READY, wait
//   start_probe FOLDER fill        connect, save orders one by one until saving fails
//   start_probe FOLDER print       start as the program does (signals taken), print every order
//                                  (RUNNING, then RAN; WRITING once the temporary PDF is there and
//                                  the sheets are being written; a job sent says SUBMITTED), END at
//                                  the end
//   start_probe FOLDER busy        the same, appending orders without a commit instead of printing

#include "app/ProgramMain.h"
#include "app/SignalExit.h"
#include "app/dbfrm.h"
#include "orders/mainfrm.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataGrid.h"
#include "printing/printcommands.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <QTextStream>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <ibase.h>
#include <optional>
#include <thread>

namespace {

// Prints WRITING once a temporary PDF of the print appears in the temporary folder, that is when
// the sheets begin to be written; it looks every 2 ms from a thread of its own until it is gone.
class WritingWatch
{
public:
    WritingWatch()
        : m_thread([this] {
              const QDir temp(QDir::tempPath(), QStringLiteral("trivelnik-*.pdf"));
              while (!m_stop.load()) {
                  if (!temp.entryList(QDir::Files).isEmpty()) {
                      std::printf("WRITING\n");
                      std::fflush(stdout);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~WritingWatch()
    {
        m_stop.store(true);
        m_thread.join();
    }
    WritingWatch(const WritingWatch&) = delete;
    WritingWatch& operator=(const WritingWatch&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    if (argc < 2)
        return 2;
    Tdbform::setProgramFolderForTesting(QString::fromLocal8Bit(argv[1]));
    ui::setErrorSink([](const QString& message) {
        std::printf("ERROR: %s\n", message.simplified().toUtf8().constData());
        std::fflush(stdout);
    });

    if (argc >= 4 && QByteArray(argv[2]) == "append") {
        const int n = QByteArray(argv[3]).toInt();
        Tdbform data;
        data.DataModuleCreate();
        db::Query* o = data.Obrazci;
        o->open();
        for (int i = 0; i < n; ++i) {
            o->append();
            o->fieldByName("PLACNIK_NAZIV").setValue(QStringLiteral("Nepotrjeni %1").arg(i));
            o->fieldByName("ZNESEK").setValue(10.0 + i);
            o->post();
        }
        std::printf("READY\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }

    if (argc >= 3 && QByteArray(argv[2]) == "fill") {
        // saves orders, one commit each, until the disk is full (or a bound is reached)
        Tdbform data;
        data.DataModuleCreate();
        db::Query* o = data.Obrazci;
        o->open();
        try {
            for (int i = 0; i < 200000; ++i) {
                o->append();
                o->fieldByName("PLACNIK_NAZIV").setValue(QStringLiteral("Polni disk %1").arg(i));
                o->fieldByName("NAMEN").setValue(QString(42, u'x'));
                o->post();
                data.Server->commitRetaining();
            }
        } catch (const std::exception& e) {
            ui::showException(e);
            o->cancel();
        }
        std::printf("END\n");
        return 0;
    }

    if (argc >= 3 && (QByteArray(argv[2]) == "print" || QByteArray(argv[2]) == "busy")) {
        // the program's start with its signals taken, then a long run on the main thread
        SignalExit signalExit;
        CreateStartObjects();
        mainform->show();
        while (dbform->Obrazci->reading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        setJobSubmitter([](const print::PdfJob&) {
            std::printf("SUBMITTED\n");
            std::fflush(stdout);
            return print::SubmittedJob{};
        });
        const bool printing = QByteArray(argv[2]) == "print";
        std::optional<WritingWatch> watch;
        if (printing)
            watch.emplace();
        QTimer::singleShot(0, [printing] {
            std::printf("RUNNING\n");
            std::fflush(stdout);
            QElapsedTimer clock;
            clock.start();
            if (printing) {
                // every order, as a user who selected them all
                mainform->cxGrid1DBTableView1->selectAll();
                DirectPrint(QStringLiteral("3na1"), *mainform->cxGrid1DBTableView1);
            } else {
                // orders appended without a commit, and no event served meanwhile
                db::Query* o = dbform->Obrazci;
                for (int i = 0; i < 1000000; ++i) {
                    o->append();
                    o->fieldByName("PLACNIK_NAZIV").setValue(QStringLiteral("Nepotrjeni %1").arg(i));
                    o->post();
                }
            }
            std::printf("RAN %lld ms\n", static_cast<long long>(clock.elapsed()));
            std::fflush(stdout);
        });
        const int rc = QApplication::exec();
        FreeStartObjects();
        std::printf("END\n");
        return rc;
    }

    if (argc >= 3 && QByteArray(argv[2]) == "shutdown")
        fb_shutdown(0, 1);

    CreateStartObjects();
    mainform->show();
    QApplication::processEvents();
    std::printf("MAIN WINDOW %s\n", mainform->isVisible() ? "SHOWN" : "HIDDEN");
    mainform->close();
    FreeStartObjects();
    std::printf("END\n");
    return 0;
}
