// Figures for the data layer, each against isql-fb doing the same work in the same run:
//   open:   reading 100,000 orders into the orders dataset, and its peak memory growth against
//           the size of the same rows written as CSV;
//   append: appending and posting 10,000 orders in one transaction and committing.
// Usage: bench_db [orders] [appends]

#include "app/dbfrm.h"
#include "orders_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

long statusKb(const char* key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return -1;
}

void resetPeak()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void copyTemplate(const QString& path)
{
    QFile::remove(path);
    QFile::copy(TRIVELNIK_TEMPLATE_DB, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

double runIsql(const QString& database, const QString& script)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setStandardOutputFile("/dev/null");
    p.start(ISQL_FB, {"-q", "-ch", "UTF8", "-user", "SYSDBA", "-i", script, database});
    p.waitForFinished(-1);
    const double ms = t.nsecsElapsed() / 1e6;
    if (p.exitCode() != 0)
        std::fprintf(stderr, "isql failed: %s\n", p.readAllStandardError().constData());
    return ms;
}

// Appends and posts n orders through the orders dataset, then commits; milliseconds.
double appendOrders(Tdbform& data, int n, int firstRow)
{
    db::Query* o = data.Obrazci;
    o->open();
    std::vector<db::Field*> fields;
    for (const OrderColumn& c : orderColumns())
        fields.push_back(&o->fieldByName(QString::fromLatin1(c.name)));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        o->append();
        for (size_t c = 0; c < fields.size(); ++c)
            fields[c]->setValue(orderColumns()[c].make(firstRow + i));
        o->post();
    }
    data.Server->commitRetaining();
    const double ms = t.nsecsElapsed() / 1e6;
    o->close();
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? atoi(argv[1]) : 100000;
    const int appends = argc > 2 ? atoi(argv[2]) : 10000;
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    const QString database = folder + "Database.GDB";
    Tdbform::setProgramFolderForTesting(folder);

    // --- open ------------------------------------------------------------------------------
    copyTemplate(database);
    {
        Tdbform data;
        data.DataModuleCreate();
        appendOrders(data, orders, 0);
    }
    QFile csv(folder + "orders.csv");
    csv.open(QIODevice::WriteOnly);
    {
        QTextStream out(&csv);
        for (int i = 0; i < orders; ++i)
            out << orderCsvLine(i + 1, i) << '\n';
    }
    const double csvMb = csv.size() / 1048576.0;
    csv.close();

    QFile select(folder + "select.sql");
    select.open(QIODevice::WriteOnly);
    select.write("SET BLOB OFF;\nSELECT * FROM DOBRAZCI;\n");
    select.close();

    std::vector<double> ours, theirs;
    long growthKb = 0;
    int rows = 0;
    for (int round = 0; round < 5; ++round) {
        theirs.push_back(runIsql(database, select.fileName()));
        Tdbform data;
        data.DataModuleCreate();
        const long before = statusKb("VmRSS:");
        resetPeak();
        QElapsedTimer t;
        t.start();
        data.Obrazci->open();
        ours.push_back(t.nsecsElapsed() / 1e6);
        growthKb = std::max(growthKb, statusKb("VmHWM:") - before);
        rows = data.Obrazci->recordCount();
    }
    const double openMs = median(ours), isqlOpenMs = median(theirs);
    std::printf("open %d orders: dataset %.1f ms, isql-fb %.1f ms, ratio %.2f (target <= 1.0)\n", rows,
                openMs, isqlOpenMs, openMs / isqlOpenMs);
    std::printf(
        "open %d orders: peak memory growth %.1f MB, rows as CSV %.1f MB, ratio %.2f (target <= 2.0)\n", rows,
        growthKb / 1024.0, csvMb, growthKb / 1024.0 / csvMb);

    // --- append ----------------------------------------------------------------------------
    QFile inserts(folder + "inserts.sql");
    inserts.open(QIODevice::WriteOnly);
    {
        QTextStream out(&inserts);
        QStringList names{"ID"};
        for (const OrderColumn& c : orderColumns())
            names << c.name;
        out << "SET AUTODDL OFF;\n";
        for (int i = 0; i < appends; ++i)
            out << "INSERT INTO DOBRAZCI (" << names.join(", ") << ") VALUES (" << orderSqlValues(i + 1, i)
                << ");\n";
        out << "COMMIT;\n";
    }
    inserts.close();

    std::vector<double> appendOurs, appendTheirs;
    for (int round = 0; round < 3; ++round) {
        copyTemplate(database);
        appendTheirs.push_back(runIsql(database, inserts.fileName()));
        copyTemplate(database);
        Tdbform data;
        data.DataModuleCreate();
        appendOurs.push_back(appendOrders(data, appends, 0));
    }
    const double appendMs = median(appendOurs), isqlAppendMs = median(appendTheirs);
    std::printf("append and post %d orders, one commit: dataset %.1f ms, isql-fb %.1f ms, ratio %.2f (target "
                "<= 1.0)\n",
                appends, appendMs, isqlAppendMs, appendMs / isqlAppendMs);
    return 0;
}
