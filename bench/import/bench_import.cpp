// The CSV import of a 10,000-line Windows-1250 file whose every order is complete for the QR code,
// through the import form's run, against the same work done bare in the same process: the payloads
// built and encoded by Zint and the rows inserted through one prepared statement, then committed. Row
// by row against the bare work on one thread, and with the symbols rendered ahead against the bare
// work with its symbols rendered on as many threads; at least five rounds, the four runs alternating
// in each, with the median and [min-max] of the wall time and of the process's CPU time, and the
// repaints of the progress label counted. The program runs itself once on the offscreen platform and
// once on the xcb platform under an Xvfb server of its own, and last measures the memory of an import
// in a fresh process against the file's size.
//
//   bench_import [rounds]

#include "app/dbfrm.h"
#include "common/upnqr.h"
#include "import/CSVCodePage.h"
#include "import/uvoz_podatkov.h"
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/Editors.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int kLines = 10000;

const char* const kPayers[] = {"Čedomir Žnidaršič", "Špela Čuk", "Žan Šuštar", "Ana Novak",
                               "Frančišek Kočevar"};
const char* const kPlaces[][2] = {
    {"1000", "Ljubljana"}, {"2000", "Maribor"}, {"3325", "Šoštanj"}, {"4220", "Škofja Loka"}};

QByteArray ansi(const QString& text)
{
    QByteArray out;
    for (const QChar c : text)
        out += c.unicode() < 0x80 ? char(c.unicode()) : char(csv::AnsiByteOf(c));
    return out;
}

// Payer, street, post code, place, amount, date, invoice, reference: a header and kLines orders.
QByteArray MakeFile()
{
    QByteArray out = ansi(QStringLiteral("Plačnik;Naslov;Pošta;Kraj;Znesek;Datum;Račun;Sklic\r\n"));
    for (int i = 0; i < kLines; ++i) {
        const auto& place = kPlaces[i % 4];
        out += ansi(QStringLiteral("\"%1\";\"Ulica %2, stan. %3\";%4;%5;%6,%7;%8. %9. 2024;%10;%11\r\n")
                        .arg(QString::fromUtf8(kPayers[i % 5]))
                        .arg(i)
                        .arg(i % 7)
                        .arg(QLatin1String(place[0]), QString::fromUtf8(place[1]))
                        .arg(10 + i % 900)
                        .arg(i % 100, 2, 10, QLatin1Char('0'))
                        .arg(1 + i % 28)
                        .arg(1 + i % 12)
                        .arg(100000 + i)
                        .arg(2024000 + i));
    }
    return out;
}

ImportTemplate Mapping()
{
    ImportTemplate m;
    *m.Text("edtPlacnikIme") = "[Stolpec-0]";
    *m.Text("edtPlacnikNaslov") = "[Stolpec-1]";
    *m.Text("edtPlacnikPostna") = "[Stolpec-2]";
    *m.Text("edtPlacnikKraj") = "[Stolpec-3]";
    *m.Text("edtZnesekPlain") = "[Stolpec-4]";
    *m.Text("edtDatum") = "[Stolpec-5]";
    *m.Text("edtKodaNamena") = "OTHR";
    *m.Text("edtNamen") = QStringLiteral("Račun [Stolpec-6] za [Stolpec-0]");
    *m.Text("edtPrejemnikIBAN") = "SI56 1910 0000 0123 438";
    *m.Text("edtPrejemnikReferenca1Plain") = "SI00";
    *m.Text("edtPrejemnikReferenca2Plain") = "[Stolpec-7]";
    *m.Text("edtPrejemnikIme") = QStringLiteral("Komunala Šoštanj d.o.o.");
    *m.Text("edtPrejemnikNaslov") = QStringLiteral("Trg svobode 12");
    *m.Text("edtPrejemnikPostna") = "3325";
    *m.Text("edtPrejemnikKraj") = QStringLiteral("Šoštanj");
    *m.Text("edtPrejemnikDrzava") = "Slovenija";
    return m;
}

// The order of line i, as the file and the mapping give it.
UpnQrOrder OrderOf(int i)
{
    UpnQrOrder o;
    o.payerName = QString::fromUtf8(kPayers[i % 5]);
    o.payerStreet = QStringLiteral("Ulica %1, stan. %2").arg(i).arg(i % 7);
    o.payerPostCode = QLatin1String(kPlaces[i % 4][0]);
    o.payerPlace = QString::fromUtf8(kPlaces[i % 4][1]);
    o.amount = 10 + i % 900 + (i % 100) / 100.0;
    o.purposeCode = "OTHR";
    o.purpose = QStringLiteral("Račun %1 za %2").arg(100000 + i).arg(o.payerName);
    o.deadline = QDate(2024, 1 + i % 12, 1 + i % 28);
    o.recipientIban = "SI56 1910 0000 0123 438";
    o.recipientModel = "SI00";
    o.recipientReference = QString::number(2024000 + i);
    o.recipientName = QStringLiteral("Komunala Šoštanj d.o.o.");
    o.recipientStreet = QStringLiteral("Trg svobode 12");
    o.recipientPostCode = "3325";
    o.recipientPlace = QStringLiteral("Šoštanj");
    o.recipientCountry = QStringLiteral("Slovenija");
    return o;
}

struct Symbol
{
    QString payload;
    QByteArray bmp;
};

Symbol Encode(int i)
{
    Symbol s;
    s.payload = FormatUpnQrPayload(OrderOf(i));
    s.bmp = RenderUpnQrSymbol(s.payload);
    return s;
}

// The process's CPU time, all its threads (and the embedded engine's) together, in seconds.
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Sample
{
    double wall = 0;
    double cpu = 0;
    double repaintsPerSecond = 0;
};

// The bare work: for each order its payload built and encoded by Zint (on Threads worker threads
// ahead of the inserts, or on this thread when 0) and one row inserted through one prepared
// statement, then the commit.
Sample Bare(int threads)
{
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    db::Statement insert(
        dbform->Server,
        QStringLiteral(
            "INSERT INTO DOBRAZCI (ID, PLACNIK_NAZIV, PLACNIK_NASLOV, PLACNIK_POSTNA, "
            "PLACNIK_KRAJ, ZNESEK, NAMEN_KODA, NAMEN, DATUM_PLACILA, PREJEMNIK_IBAN, "
            "PREJEMNIK_REFERENCA_MODEL, PREJEMNIK_REFERENCA, PREJEMNIK_NAZIV, "
            "PREJEMNIK_NASLOV, PREJEMNIK_POSTNA, PREJEMNIK_KRAJ, PREJEMNIK_DRZAVA, "
            "QRCODE_STR, QRCODE_IMG) VALUES (NEXT VALUE FOR DOBRAZCI_ID_GEN, :P1, :P2, :P3, "
            ":P4, :P5, :P6, :P7, :P8, :P9, :P10, :P11, :P12, :P13, :P14, :P15, :P16, :P17, :P18)"));
    std::vector<Symbol> symbols(threads > 0 ? kLines : 0);
    std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[kLines]);
    for (int i = 0; i < kLines; ++i)
        ready[i] = false;
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < kLines; i = next++) {
                symbols[i] = Encode(i);
                ready[i].store(true, std::memory_order_release);
                ready[i].notify_one();
            }
        });
    for (int i = 0; i < kLines; ++i) {
        const UpnQrOrder o = OrderOf(i);
        Symbol own;
        if (threads > 0)
            ready[i].wait(false, std::memory_order_acquire);
        else
            own = Encode(i);
        const Symbol& s = threads > 0 ? symbols[i] : own;
        const QVariant values[] = {o.payerName,
                                   o.payerStreet,
                                   o.payerPostCode,
                                   o.payerPlace,
                                   *o.amount,
                                   o.purposeCode,
                                   o.purpose,
                                   o.deadline,
                                   o.recipientIban,
                                   o.recipientModel,
                                   o.recipientReference,
                                   o.recipientName,
                                   o.recipientStreet,
                                   o.recipientPostCode,
                                   o.recipientPlace,
                                   o.recipientCountry,
                                   s.payload,
                                   s.bmp};
        for (int p = 0; p < int(std::size(values)); ++p)
            insert.setParam(p, values[p]);
        insert.execute();
    }
    for (std::thread& w : workers)
        w.join();
    dbform->Server->commitRetaining();
    return {clock.elapsed() / 1000.0, CpuSeconds() - cpu, 0};
}

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The import through the form, as "Uvoz podatkov" runs it (without its closing message), then the
// commit of "Potrdi".
Sample Import(const QString& file, int threads)
{
    auto* form = new TDUvoz_podatkov;
    form->show();
    form->edtFilename->setText(file);
    form->edtDelimiter->setCurrentIndex(1);
    form->edtHeader->setChecked(true);
    form->setMapping(Mapping());
    form->renderThreads = threads;
    // the window shown and drawn before the clock starts
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    PaintCounter counter;
    form->Label29->installEventFilter(&counter);
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    const int imported = form->runImport();
    dbform->Server->commitRetaining();
    Sample s{clock.elapsed() / 1000.0, CpuSeconds() - cpu, 0};
    s.repaintsPerSecond = counter.paints / s.wall;
    if (imported != kLines)
        std::printf("imported %d orders instead of %d\n", imported, kLines);
    form->Label29->removeEventFilter(&counter);
    delete form;
    return s;
}

long PeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Removes the orders a run committed (not timed).
void Clear()
{
    db::Statement remove(dbform->Server, QStringLiteral("DELETE FROM DOBRAZCI"));
    remove.execute();
    dbform->Server->commitRetaining();
    dbform->Obrazci->close();
    dbform->Obrazci->open();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QByteArray Spread(const std::vector<double>& v, const char* unit)
{
    return QStringLiteral("%1 [%2-%3] %4")
        .arg(Median(v), 0, 'f', 3)
        .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 3)
        .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 3)
        .arg(QLatin1String(unit))
        .toUtf8();
}

struct Series
{
    std::vector<double> wall, cpu, repaints;
    void add(const Sample& s)
    {
        wall.push_back(s.wall);
        cpu.push_back(s.cpu);
        repaints.push_back(s.repaintsPerSecond);
    }
};

// The four runs alternating, Rounds times, on the platform this process runs on.
void Measure(const QString& file, int rounds)
{
    const int threads = std::max(1, int(std::thread::hardware_concurrency()) - 1);
    std::printf("platform %s: CSV import of %d complete orders (%lld bytes, Windows-1250), %u cores, %d "
                "rounds\n",
                qPrintable(QGuiApplication::platformName()), kLines,
                static_cast<long long>(QFile(file).size()), std::thread::hardware_concurrency(), rounds);
    dbform->Obrazci->open();
    Clear();
    Series bareSerial, importSerial, bareThreads, importThreads;
    for (int round = 0; round < rounds; ++round) {
        bareSerial.add(Bare(0));
        Clear();
        importSerial.add(Import(file, 0));
        Clear();
        bareThreads.add(Bare(threads));
        Clear();
        importThreads.add(Import(file, threads));
        Clear();
    }
    const auto line = [](const char* what, const Series& s) {
        std::printf("  %-40s wall %s   CPU %s\n", what, Spread(s.wall, "s").constData(),
                    Spread(s.cpu, "s").constData());
    };
    line("bare work, one thread:", bareSerial);
    line("import, symbols row by row:", importSerial);
    line(qPrintable(QStringLiteral("bare work, symbols on %1 threads:").arg(threads)), bareThreads);
    line(qPrintable(QStringLiteral("import, symbols ahead on %1 threads:").arg(threads)), importThreads);
    std::printf("  row by row: %.3f times the bare work on one thread (target at most 1.3)\n",
                Median(importSerial.wall) / Median(bareSerial.wall));
    std::printf("  threaded:   %.3f times the bare work on %d threads (target at most 1.3)\n",
                Median(importThreads.wall) / Median(bareThreads.wall), threads);
    std::printf("  progress label repaints a second: row by row %s, threaded %s (at least 10)\n",
                Spread(importSerial.repaints, "").constData(),
                Spread(importThreads.repaints, "").constData());
    std::fflush(stdout);
}

// Runs this program on the platform, in the environment given; its output goes to ours.
bool RunChild(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    return child.waitForFinished(30 * 60 * 1000) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

// An Xvfb server of our own on a free display, for the xcb platform; stopped when it goes.
class OwnXvfb
{
public:
    OwnXvfb()
    {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        // -displayfd 1 makes the server pick a free display and write its number to our pipe
        m_server.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted(5000))
            return;
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        while (!out.contains('\n') && clock.elapsed() < 10000 && m_server.state() == QProcess::Running) {
            m_server.waitForReadyRead(200);
            out += m_server.readAllStandardOutput();
        }
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok)
            m_display = QStringLiteral(":%1").arg(number);
    }
    ~OwnXvfb()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace

int main(int argc, char** argv)
{
    const bool memoryChild = argc > 2 && qstrcmp(argv[1], "--memory") == 0;
    const bool measureChild = argc > 3 && qstrcmp(argv[1], "--measure") == 0;
    const bool driver = !memoryChild && !measureChild;
    if (driver)
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the driver shows nothing itself
    ui::Application app(argc, argv);
    ui::applyProgramLocale();

    if (driver) {
        const int rounds = std::max(5, argc > 1 ? QByteArray(argv[1]).toInt() : 5);
        QTemporaryDir dir;
        const QString file = dir.path() + "/uvoz.csv";
        {
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(MakeFile());
        }
        const QStringList measure = {"--measure", file, QString::number(rounds)};
        QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
        offscreen.insert("QT_QPA_PLATFORM", "offscreen");
        bool ok = RunChild(measure, offscreen);
        {
            OwnXvfb xvfb;
            if (xvfb.display().isEmpty()) {
                std::printf("platform xcb: no Xvfb server could be started; not measured\n");
                ok = false;
            } else {
                QProcessEnvironment xcb = QProcessEnvironment::systemEnvironment();
                xcb.insert("QT_QPA_PLATFORM", "xcb");
                xcb.insert("DISPLAY", xvfb.display());
                ok = RunChild(measure, xcb) && ok;
            }
        }
        std::fflush(stdout);
        QProcess child;
        QProcessEnvironment environment = offscreen;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"--memory", file});
        child.waitForFinished(10 * 60 * 1000);
        const QList<QByteArray> kib = child.readAllStandardOutput().trimmed().split(' ');
        if (kib.size() == 2) {
            const double fileMiB = QFile(file).size() / 1048576.0;
            const double grown = (kib[1].toLong() - kib[0].toLong()) / 1024.0;
            std::printf("memory of the import in a fresh process: peak grows by %.1f MiB for a %.1f MiB file "
                        "(%.1f times its size; %.1f MiB peak in all)\n",
                        grown, fileMiB, grown / fileMiB, kib[1].toLong() / 1024.0);
        }
        return ok ? 0 : 1;
    }

    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    QFile::copy(TRIVELNIK_TEMPLATE_DB, folder + "Database.GDB");
    QFile::setPermissions(folder + "Database.GDB", QFile::ReadOwner | QFile::WriteOwner);
    Tdbform::setProgramFolderForTesting(folder);
    dbform = new Tdbform;
    dbform->DataModuleCreate();

    if (memoryChild) {
        // A fresh process: the peak memory of opening the data module, then of the import.
        dbform->Obrazci->open();
        const long before = PeakKiB();
        Import(QString::fromLocal8Bit(argv[2]), std::max(0, int(std::thread::hardware_concurrency()) - 1));
        std::printf("%ld %ld\n", before, PeakKiB());
    } else {
        const QString file = QString::fromLocal8Bit(argv[2]);
        if (!QFile::exists(file)) { // run on its own, as under a profiler
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(MakeFile());
        }
        Measure(file, QByteArray(argv[3]).toInt());
    }
    delete dbform;
    dbform = nullptr;
    return 0;
}
