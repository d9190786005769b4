// The CSV import of a 10,000-line Windows-1250 file whose every order is complete for the QR code,
// through the import form's run, against the same work done bare in the same process: 10,000 Zint
// encodes and 10,000 inserts through one prepared statement in one transaction. Then the run with
// the symbols rendered ahead on worker threads, and the memory of an import in a fresh process
// against the file's size. Run with QT_QPA_PLATFORM=offscreen.

#include "app/dbfrm.h"
#include "common/upnqr.h"
#include "import/CSVCodePage.h"
#include "import/uvoz_podatkov.h"
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/Editors.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <thread>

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

// The bare work: for each order its payload encoded by Zint and one row inserted through one
// prepared statement, in the one transaction.
double Bare()
{
    QElapsedTimer clock;
    clock.start();
    db::Statement insert(
        dbform->Server,
        QStringLiteral("INSERT INTO DOBRAZCI (ID, PLACNIK_NAZIV, PLACNIK_NASLOV, PLACNIK_POSTNA, "
                       "PLACNIK_KRAJ, ZNESEK, NAMEN_KODA, NAMEN, DATUM_PLACILA, PREJEMNIK_IBAN, "
                       "PREJEMNIK_REFERENCA_MODEL, PREJEMNIK_REFERENCA, PREJEMNIK_NAZIV, "
                       "PREJEMNIK_NASLOV, PREJEMNIK_POSTNA, PREJEMNIK_KRAJ, PREJEMNIK_DRZAVA, "
                       "QRCODE_STR, QRCODE_IMG) VALUES (:P0, :P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, "
                       ":P9, :P10, :P11, :P12, :P13, :P14, :P15, :P16, :P17, :P18)"));
    for (int i = 0; i < kLines; ++i) {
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
        const QString payload = FormatUpnQrPayload(o);
        const QByteArray symbol = RenderUpnQrSymbol(payload);
        const QVariant values[] = {1000000 + i,
                                   o.payerName,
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
                                   QStringLiteral("Slovenija"),
                                   payload,
                                   symbol};
        for (int p = 0; p < int(std::size(values)); ++p)
            insert.setParam(p, values[p]);
        insert.execute();
    }
    return clock.elapsed() / 1000.0;
}

struct RunResult
{
    double seconds;
    int labelChanges;
};

// The import through the form, as "Uvoz podatkov" runs it (without its closing message).
RunResult Import(const QString& file, int threads)
{
    auto* form = new TDUvoz_podatkov;
    form->show();
    form->edtFilename->setText(file);
    form->edtDelimiter->setCurrentIndex(1);
    form->edtHeader->setChecked(true);
    form->setMapping(Mapping());
    form->renderThreads = threads;
    QElapsedTimer clock;
    clock.start();
    const int imported = form->runImport();
    const double seconds = clock.elapsed() / 1000.0;
    if (imported != kLines)
        std::printf("imported %d orders instead of %d\n", imported, kLines);
    delete form;
    return {seconds, imported};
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

} // namespace

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    ui::applyProgramLocale();
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    const QString file = folder + "uvoz.csv";
    const bool memoryChild = argc > 2 && qstrcmp(argv[1], "--memory") == 0;
    if (!memoryChild) {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(MakeFile());
    }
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
        dbform->Server->rollbackRetaining();
        delete dbform;
        return 0;
    }

    const int threads = std::max(0, int(std::thread::hardware_concurrency()) - 1);
    std::printf("CSV import of %d complete orders (%lld bytes, Windows-1250), %u cores\n", kLines,
                static_cast<long long>(QFile(file).size()), std::thread::hardware_concurrency());
    dbform->Obrazci->open();
    double bare = 1e9, serial = 1e9, ahead = 1e9;
    for (int round = 0; round < 3; ++round) {
        bare = std::min(bare, Bare());
        dbform->Server->rollbackRetaining();
        serial = std::min(serial, Import(file, 0).seconds);
        dbform->Server->rollbackRetaining();
        ahead = std::min(ahead, Import(file, threads).seconds);
        dbform->Server->rollbackRetaining();
        dbform->Obrazci->close();
        dbform->Obrazci->open();
    }
    std::printf("bare work (encode + prepared insert):   %7.3f s\n", bare);
    std::printf("import, symbols row by row:             %7.3f s   ratio %.3f (target at most 1.3)\n", serial,
                serial / bare);
    std::printf("import, symbols ahead on %d threads:    %7.3f s   ratio %.3f (target at most 0.5)\n",
                threads, ahead, ahead / bare);
    std::printf("progress label: %.0f updates a second row by row, %.0f with threads (at least 10)\n",
                kLines / serial, kLines / ahead);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--memory", file});
    child.waitForFinished(-1);
    const QList<QByteArray> kib = child.readAllStandardOutput().trimmed().split(' ');
    if (kib.size() == 2) {
        const double fileMiB = QFile(file).size() / 1048576.0;
        const double grown = (kib[1].toLong() - kib[0].toLong()) / 1024.0;
        std::printf("memory of the import in a fresh process: peak grows by %.1f MiB for a %.1f MiB file "
                    "(%.1f times its size; %.1f MiB peak in all)\n",
                    grown, fileMiB, grown / fileMiB, kib[1].toLong() / 1024.0);
    }
    delete dbform;
    dbform = nullptr;
    return 0;
}
