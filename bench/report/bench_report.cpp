// Figures for printing payment orders in layout "3na1" to a PDF file:
//   time:   the report module (the run of frxObrazec3on1 and its PDF) against a bare QPdfWriter program
//           in the same run that reads the same orders and draws the same texts and symbols at the same
//           places, the toolkit's own limit: the same PDF, symbols as filled rectangles (target: at
//           most 1.3 times the bare program's time); and, for comparison, the bare program drawing the
//           stored bitmaps instead, which viewers may blur;
//   memory: the growth of the resident set while 1,000 and while 3,000 orders are printed, each in a
//           fresh process, for both and for reading the orders alone (target: no growth with the
//           number of sheets beyond what the bare program needs to write the same PDF).
//   preview: the time from the orders prepared to the first sheet painted in the preview window
//           (target: under 1 s for 1,000 orders).
// Usage: bench_report [orders]   (1,000 by default)

#include "app/dbfrm.h"
#include "common/misc.h"
#include "orders_fixture.h"
#include "platform/db/Query.h"
#include "platform/report/Picture.h"
#include "platform/report/Preview.h"
#include "platform/report/PreviewPages.h"
#include "platform/ui/Application.h"
#include "printing/dbprn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

void copyTemplate(const QString& path)
{
    QFile::remove(path);
    QFile::copy(TRIVELNIK_TEMPLATE_DB, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Orders with their QR codes, as the entry form stores them.
void fillOrders(int n)
{
    db::Query* o = dbform->Obrazci;
    o->open();
    std::vector<db::Field*> fields;
    for (const OrderColumn& c : orderColumns())
        fields.push_back(&o->fieldByName(QString::fromLatin1(c.name)));
    for (int i = 0; i < n; ++i) {
        o->append();
        for (size_t c = 0; c < fields.size(); ++c)
            fields[c]->setValue(orderColumns()[c].make(i));
        StoreUpnQrCode();
        o->post();
    }
    dbform->Server->commitRetaining();
    o->close();
}

QString ordersSql(int n)
{
    return QStringLiteral("Select First %1 * From DObrazci").arg(n);
}

// --- the report module -----------------------------------------------------------------------

void printWithReport(int orders, const QString& file)
{
    report::Report* r = dbprint->frxObrazec3on1;
    r->findDataSet(QStringLiteral("Obrazci"))->setSql(ordersSql(orders));
    if (!r->prepare())
        std::fprintf(stderr, "%s\n", qPrintable(r->errors().join(u'\n')));
    r->prepared().exportPdf(file);
}

// --- the bare program ------------------------------------------------------------------------

enum class Symbols
{
    Pictures,  // the stored bitmap, scaled without smoothing: the fastest the toolkit draws a symbol
    Rectangles // its dark modules as filled rectangles, as the report module draws them
};

void printBare(int orders, const QString& file, Symbols symbols)
{
    db::Query q(dbform->Server);
    q.setSql(ordersSql(orders));
    q.open();

    constexpr int dpi = 9600;
    constexpr qreal k = dpi / 25.4;
    QPdfWriter writer(file);
    writer.setResolution(dpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    QFont small(QStringLiteral("Courier New")), large(QStringLiteral("Courier New"));
    small.setBold(true);
    large.setBold(true);
    small.setPointSizeF(6.75);
    large.setPointSizeF(9.75);
    const QFontMetricsF smallMetrics(QFont(small, &writer), &writer),
        largeMetrics(QFont(large, &writer), &writer);
    const QLocale locale;

    auto text = [&](const char* column) { return q.fieldByName(QLatin1String(column)).asString(); };
    qreal top = 0;
    int current = -1;
    auto draw = [&](bool isLarge, qreal left, qreal y, const QStringList& lines) {
        const QFontMetricsF& m = isLarge ? largeMetrics : smallMetrics;
        if (current != int(isLarge)) {
            p.setFont(isLarge ? large : small);
            current = int(isLarge);
        }
        qreal baseline = (top + y) * k + m.ascent();
        for (const QString& line : lines) {
            if (!line.isEmpty())
                p.drawText(QPointF(left * k, baseline), line);
            baseline += m.height();
        }
    };

    int slot = 0;
    for (q.first(); !q.eof(); q.next()) {
        if (slot == 3) {
            writer.newPage();
            slot = 0;
            current = -1;
        }
        top = slot * 99.0;
        ++slot;
        const QString payer[] = {text("PLACNIK_NAZIV"), text("PLACNIK_NASLOV"),
                                 text("PLACNIK_POSTNA") + u' ' + text("PLACNIK_KRAJ")};
        const QString recipient[] = {text("PREJEMNIK_NAZIV"), text("PREJEMNIK_NASLOV"),
                                     text("PREJEMNIK_POSTNA") + u' ' + text("PREJEMNIK_KRAJ")};
        const QString day =
            q.fieldByName(QStringLiteral("DATUM_PLACILA")).asDate().toString(QStringLiteral("dd.MM.yyyy"));
        const db::Field& amountField = q.fieldByName(QStringLiteral("ZNESEK"));
        const QString amount =
            amountField.isNull() ? QString() : "***" + locale.toString(amountField.asFloat(), 'f', 2);
        const QString mark = QStringLiteral("X");

        draw(false, 0, 2, {payer[0], payer[1], payer[2]});
        draw(false, 0, 19, {text("NAMEN")});
        draw(false, 0, 22, {day});
        draw(false, 13, 31, {amount});
        draw(false, 0, 39,
             {text("PREJEMNIK_IBAN"), QString(),
              text("PREJEMNIK_REFERENCA_MODEL") + u' ' + text("PREJEMNIK_REFERENCA")});
        draw(false, 0, 55, {recipient[0], recipient[1], recipient[2]});
        draw(true, 103, 2, {text("PLACNIK_IBAN")});
        if (q.fieldByName(QStringLiteral("POLOG")).asInteger() == 1)
            draw(true, 180.5, 2, {mark});
        if (q.fieldByName(QStringLiteral("DVIG")).asInteger() == 1)
            draw(true, 191.5, 2, {mark});
        draw(true, 103, 10, {text("PLACNIK_REFERENCA_MODEL")});
        draw(true, 120, 10, {text("PLACNIK_REFERENCA")});
        draw(true, 103, 18.5, {payer[0], payer[1], payer[2]});
        if (q.fieldByName(QStringLiteral("NUJNO")).asInteger() == 1)
            draw(true, 192, 36.5, {mark});
        draw(true, 112, 37, {amount});
        draw(true, 60, 45.5, {text("NAMEN_KODA")});
        draw(true, 77, 45.5, {text("NAMEN")});
        draw(true, 173, 45.5, {day});
        draw(true, 60, 54, {text("PREJEMNIK_IBAN")});
        draw(true, 60, 62, {text("PREJEMNIK_REFERENCA_MODEL")});
        draw(true, 77, 62, {text("PREJEMNIK_REFERENCA")});
        draw(true, 60, 70.5, {recipient[0], recipient[1], recipient[2]});

        QImage symbol;
        if (!symbol.loadFromData(q.fieldByName(QStringLiteral("QRCODE_IMG")).asBytes()))
            continue;
        const QRectF box(61 * k, (top + 4.5) * k, 32.59 * k, 32.59 * k);
        if (symbols == Symbols::Pictures) {
            p.drawImage(box, symbol);
            continue;
        }
        report::drawModules(p, box, report::moduleGrid(symbol));
    }
}

// --- the preview -----------------------------------------------------------------------------

// From a prepared run to its first sheet painted in the preview: the window made and shown, the sheet
// read back from the run's store and drawn at the screen's resolution. -1 when nothing was painted.
double firstSheetInPreview(const report::PreparedReport& prepared)
{
    QElapsedTimer t;
    t.start();
    report::Preview preview(prepared);
    bool painted = false;
    QObject::connect(preview.pages(), &report::PreviewPages::painted, [&] { painted = true; });
    preview.show();
    while (!painted && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return painted ? t.nsecsElapsed() / 1e9 : -1;
}

// --- measuring -------------------------------------------------------------------------------

double seconds(const std::function<void()>& run)
{
    QElapsedTimer t;
    t.start();
    run();
    return t.nsecsElapsed() / 1e9;
}

long currentRssKb()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

// One print in a fresh process: what the resident set grew by while printing, in kB.
long childGrowth(const QString& folder, const char* kind, int orders)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QLatin1String(kind), QString::number(orders), folder});
    child.waitForFinished(-1);
    bool ok = false;
    const long kb = child.readAllStandardOutput().trimmed().toLong(&ok);
    if (!ok)
        std::fprintf(stderr, "the measuring process failed: %s\n", child.readAllStandardError().constData());
    return kb;
}

int runChild(const QStringList& args)
{
    const QString kind = args.value(2);
    const int orders = args.value(3).toInt();
    const QString folder = args.value(4);
    Tdbform::setProgramFolderForTesting(folder);
    dbform = new Tdbform;
    dbform->DataModuleCreate();
    dbprint = new Tdbprint;
    // warm: fonts, the PDF engine and the database, with one order
    const QString warm = folder + QStringLiteral("warm-%1.pdf").arg(kind);
    if (kind == QLatin1String("engine"))
        printWithReport(1, warm);
    else
        printBare(1, warm, Symbols::Rectangles);
    // the highest resident set while printing, sampled every millisecond, above the one before
    const long before = currentRssKb();
    std::atomic<bool> done = false;
    std::atomic<long> peak = before;
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), currentRssKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const QString file = folder + QStringLiteral("child-%1-%2.pdf").arg(kind).arg(orders);
    auto rows = std::make_unique<db::Query>(dbform->Server);
    if (kind == QLatin1String("engine")) {
        printWithReport(orders, file);
    } else if (kind == QLatin1String("bare")) {
        printBare(orders, file, Symbols::Rectangles);
    } else { // the orders' rows alone, as both read them
        rows->setSql(ordersSql(orders));
        rows->open();
    }
    peak = std::max(peak.load(), currentRssKb());
    done = true;
    sampler.join();
    std::printf("%ld\n", peak - before);
    rows.reset();
    delete dbprint;
    delete dbform;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia));
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child"))
        return runChild(args);

    const int orders = args.size() > 1 ? args[1].toInt() : 1000;
    const int most = std::max(orders, 3000);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    copyTemplate(folder + QStringLiteral("Database.GDB"));
    Tdbform::setProgramFolderForTesting(folder);
    dbform = new Tdbform;
    dbform->DataModuleCreate();
    std::printf("making %d orders with their QR codes...\n", most);
    std::fflush(stdout);
    fillOrders(most);
    dbprint = new Tdbprint;

    const QString enginePdf = folder + QStringLiteral("engine.pdf");
    const QString picturesPdf = folder + QStringLiteral("bare-pictures.pdf");
    const QString rectanglesPdf = folder + QStringLiteral("bare-rectangles.pdf");
    printWithReport(orders, enginePdf); // warm up
    double engine = 1e9, pictures = 1e9, rectangles = 1e9, preparing = 1e9;
    for (int round = 0; round < 3; ++round) {
        preparing = std::min(preparing, seconds([&] { dbprint->frxObrazec3on1->prepare(); }));
        engine = std::min(engine, seconds([&] { printWithReport(orders, enginePdf); }));
        pictures = std::min(pictures, seconds([&] { printBare(orders, picturesPdf, Symbols::Pictures); }));
        rectangles =
            std::min(rectangles, seconds([&] { printBare(orders, rectanglesPdf, Symbols::Rectangles); }));
    }
    auto size = [](const QString& f) { return QFile(f).size() / 1e6; };
    std::printf("\n%d orders in layout \"3na1\" to PDF, %d sheets (best of 3):\n", orders,
                dbprint->frxObrazec3on1->prepared().pageCount());
    std::printf("  report module                      %7.3f s  %6.1f MB\n", engine, size(enginePdf));
    std::printf("  bare QPdfWriter, the same output    %6.3f s  %6.1f MB\n", rectangles, size(rectanglesPdf));
    std::printf("  ratio                              %7.2f   (target: at most 1.30)\n", engine / rectangles);
    std::printf(
        "  bare QPdfWriter, symbols as bitmaps %6.3f s  %6.1f MB   (not sharp below 4 dots a module)\n",
        pictures, size(picturesPdf));
    std::printf("  of the report module's time, the run into sheets alone %.3f s\n", preparing);

    report::Report* three = dbprint->frxObrazec3on1;
    three->findDataSet(QStringLiteral("Obrazci"))->setSql(ordersSql(orders));
    three->prepare();
    const double firstShown = firstSheetInPreview(three->prepared());
    double shown = 1e9;
    for (int round = 0; round < 3; ++round)
        shown = std::min(shown, firstSheetInPreview(three->prepared()));
    std::printf("\nthe preview of %d orders in layout \"3na1\", %d sheets, from prepared to the first sheet "
                "painted:\n",
                orders, three->prepared().pageCount());
    std::printf("  the first time %.3f s, then (best of 3) %.3f s   (target: under 1 s)\n", firstShown,
                shown);

    // the children open the database file themselves: this process lets it go first
    delete dbprint;
    dbprint = nullptr;
    delete dbform;
    dbform = nullptr;

    std::printf("\nresident set growth while printing, each in a fresh process:\n");
    const long e1 = childGrowth(folder, "engine", 1000), e3 = childGrowth(folder, "engine", 3000);
    const long b1 = childGrowth(folder, "bare", 1000), b3 = childGrowth(folder, "bare", 3000);
    const long d1 = childGrowth(folder, "data", 1000), d3 = childGrowth(folder, "data", 3000);
    std::printf(
        "  report module     1,000 orders %7.1f MB   3,000 orders %7.1f MB   per 1,000 more %6.1f MB\n",
        e1 / 1024.0, e3 / 1024.0, (e3 - e1) / 2048.0);
    std::printf(
        "  bare QPdfWriter   1,000 orders %7.1f MB   3,000 orders %7.1f MB   per 1,000 more %6.1f MB\n",
        b1 / 1024.0, b3 / 1024.0, (b3 - b1) / 2048.0);
    std::printf(
        "  the orders' rows alone 1,000 orders %5.1f MB   3,000 orders %7.1f MB   per 1,000 more %6.1f MB\n",
        d1 / 1024.0, d3 / 1024.0, (d3 - d1) / 2048.0);
    std::printf("  (target: the report module grows no more than the bare program writing the same PDF)\n");
    return 0;
}
