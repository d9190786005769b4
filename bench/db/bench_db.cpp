// Figures for the data layer, each against the engine's own API doing the same work in the same
// kind of process, with isql-fb as a second, printed peer:
//   append: appending and posting n orders through the orders dataset in one transaction and
//           committing, against a prepared INSERT (the key by NEXT VALUE FOR) executed per row
//           in one transaction; both take their values from the same prepared QVariants. The
//           database lies in the temporary folder (on disk unless TMPDIR says otherwise), and once
//           more on a RAM disk when there is one, which shows the work without the disk's waits;
//   open:   opening the orders dataset on n orders, against a prepared SELECT of the same text
//           fetched row by row into nothing; and the memory the open grows, each in a fresh
//           process, against the size of the same rows written as CSV.
// Each round times both sides, each from the same state (a fresh copy of the empty database
// written through to its disk, or the filled database in the system's cache), the one that goes
// first alternating from round to round. Every figure is the median of the rounds, with the lowest
// and highest in brackets; a ratio is that of the medians, with the lowest and highest of the
// rounds' own ratios. Beside each side's wall time stands the CPU time its process used meanwhile,
// every thread counted (the engine's own included): on a machine shared with other work the wall
// time can flatter the side with more threads, or hide work behind another program's.
// Usage: bench_db [open sizes, comma separated] [append sizes] [rounds, 5 unless given]
//        (0 sizes: none of the kind)
//        bench_db --child-open <database> dataset|engine   (one open in this process)
//        bench_db --fill <database> <n>   (a database of n orders to look at with a profiler)

#include "app/dbfrm.h"
#include "orders_fixture.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

using namespace Firebird;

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

// Writes a file and its folder through to the disk, and whatever else waits to be written there,
// so that a timed part does not pay for writes that came before it.
void writeThrough(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::syncfs(fd);
    ::close(fd);
}

void copyTemplate(const QString& path)
{
    QFile::remove(path);
    QFile::copy(TRIVELNIK_TEMPLATE_DB, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    writeThrough(path);
}

bool onRamDisk(const QString& folder)
{
    struct statfs fs;
    return ::statfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

struct Figures
{
    std::vector<double> v;
    double median() const
    {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        const size_t m = s.size() / 2;
        return s.size() % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
    }
    double low() const { return *std::min_element(v.begin(), v.end()); }
    double high() const { return *std::max_element(v.begin(), v.end()); }
    QString text(const char* unit) const
    {
        return QString::asprintf("%.1f %s [%.1f-%.1f]", median(), unit, low(), high());
    }
};

// Wall and CPU time of one side over the rounds.
struct Timed
{
    double ms = 0;
    double cpuMs = 0;
};

struct Side
{
    Figures wall, cpu;
    void add(const Timed& t)
    {
        wall.v.push_back(t.ms);
        cpu.v.push_back(t.cpuMs);
    }
    QString text() const { return QStringLiteral("%1 (CPU %2)").arg(wall.text("ms"), cpu.text("ms")); }
};

QString ratioText(const Figures& ours, const Figures& theirs)
{
    Figures r;
    for (size_t i = 0; i < ours.v.size(); ++i)
        r.v.push_back(ours.v[i] / theirs.v[i]);
    return QString::asprintf("%.2f [%.2f-%.2f]", ours.median() / theirs.median(), r.low(), r.high());
}

// --- the engine's own API ------------------------------------------------------------------------

class Engine
{
public:
    explicit Engine(const QString& path)
        : m_master(fb_get_master_interface()), m_status(m_master->getStatus())
    {
        IXpbBuilder* dpb =
            m_master->getUtilInterface()->getXpbBuilder(&m_status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&m_status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&m_status, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(&m_status, isc_dpb_sql_dialect, 3);
        dpb->insertString(&m_status, isc_dpb_config, "Providers=Engine12");
        IProvider* provider = m_master->getDispatcher();
        m_attachment = provider->attachDatabase(&m_status, path.toUtf8().constData(),
                                                dpb->getBufferLength(&m_status), dpb->getBuffer(&m_status));
        provider->release();
        dpb->dispose();
        // the data layer's transaction: read committed, newest versions, no waiting
        static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                            isc_tpb_rec_version, isc_tpb_nowait};
        m_transaction = m_attachment->startTransaction(&m_status, sizeof tpb, tpb);
    }
    ~Engine()
    {
        if (m_transaction)
            m_transaction->rollback(&m_status);
        m_attachment->detach(&m_status);
        m_status.dispose();
    }
    void commit()
    {
        m_transaction->commit(&m_status);
        m_transaction = nullptr;
    }

    // Fetches every row of the statement into one message buffer; the rows read.
    int fetchAll(const char* sql)
    {
        IStatement* st =
            m_attachment->prepare(&m_status, m_transaction, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* out = st->getOutputMetadata(&m_status);
        std::vector<unsigned char> buffer(out->getMessageLength(&m_status));
        IResultSet* cursor = st->openCursor(&m_status, m_transaction, nullptr, nullptr, out, 0);
        int rows = 0;
        while (cursor->fetchNext(&m_status, buffer.data()) == IStatus::RESULT_OK)
            ++rows;
        cursor->close(&m_status);
        out->release();
        st->free(&m_status);
        return rows;
    }

    // Inserts the rows with one prepared statement, the key from the generator.
    void insertAll(const std::vector<std::vector<QVariant>>& rows, int n)
    {
        QStringList names, marks;
        for (const OrderColumn& c : orderColumns()) {
            names << c.name;
            marks << "?";
        }
        const QByteArray sql = QStringLiteral("INSERT INTO DOBRAZCI (ID, %1) VALUES (NEXT VALUE FOR "
                                              "DOBRAZCI_ID_GEN, %2)")
                                   .arg(names.join(", "), marks.join(", "))
                                   .toUtf8();
        IStatement* st = m_attachment->prepare(&m_status, m_transaction, 0, sql.constData(), 3,
                                               IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* in = st->getInputMetadata(&m_status);
        const unsigned count = in->getCount(&m_status);
        struct Slot
        {
            unsigned type, offset, nullOffset, length;
            int scale;
        };
        std::vector<Slot> wire(count);
        for (unsigned i = 0; i < count; ++i)
            wire[i] = {in->getType(&m_status, i) & ~1u, in->getOffset(&m_status, i),
                       in->getNullOffset(&m_status, i), in->getLength(&m_status, i),
                       in->getScale(&m_status, i)};
        std::vector<unsigned char> message(in->getMessageLength(&m_status));
        unsigned char* m = message.data();
        for (int r = 0; r < n; ++r) {
            const std::vector<QVariant>& values = rows[static_cast<size_t>(r) % rows.size()];
            for (unsigned i = 0; i < count; ++i) {
                const Slot& s = wire[i];
                const QVariant& v = values[i];
                const int16_t null = v.isNull() ? -1 : 0;
                std::memcpy(m + s.nullOffset, &null, 2);
                if (null)
                    continue;
                unsigned char* p = m + s.offset;
                switch (s.type) {
                case SQL_SHORT: {
                    const int16_t x = static_cast<int16_t>(v.toInt());
                    std::memcpy(p, &x, 2);
                    break;
                }
                case SQL_LONG: {
                    const int32_t x = v.toInt();
                    std::memcpy(p, &x, 4);
                    break;
                }
                case SQL_INT64: {
                    const int64_t x = std::llround(v.toDouble() * std::pow(10.0, -s.scale));
                    std::memcpy(p, &x, 8);
                    break;
                }
                case SQL_TYPE_DATE: {
                    const int32_t d = static_cast<int32_t>(v.toDate().toJulianDay() - 2400001);
                    std::memcpy(p, &d, 4);
                    break;
                }
                case SQL_TIMESTAMP: {
                    const QDateTime dt = v.toDateTime();
                    const int32_t d = static_cast<int32_t>(dt.date().toJulianDay() - 2400001);
                    const uint32_t t = static_cast<uint32_t>(dt.time().msecsSinceStartOfDay()) * 10;
                    std::memcpy(p, &d, 4);
                    std::memcpy(p + 4, &t, 4);
                    break;
                }
                case SQL_VARYING: {
                    const QByteArray utf8 = v.toString().toUtf8();
                    const uint16_t len = static_cast<uint16_t>(std::min<qsizetype>(utf8.size(), s.length));
                    std::memcpy(p, &len, 2);
                    std::memcpy(p + 2, utf8.constData(), len);
                    break;
                }
                default:
                    std::fprintf(stderr, "unexpected column type %u\n", s.type);
                    std::exit(1);
                }
            }
            st->execute(&m_status, m_transaction, in, m, nullptr, nullptr);
        }
        in->release();
        st->free(&m_status);
    }

private:
    IMaster* m_master;
    ThrowStatusWrapper m_status;
    IAttachment* m_attachment = nullptr;
    ITransaction* m_transaction = nullptr;
};

// --- the peers ------------------------------------------------------------------------------------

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

// The values of a pool of orders, made once so that neither side pays for making them.
std::vector<std::vector<QVariant>> orderValues(int n)
{
    std::vector<std::vector<QVariant>> rows(static_cast<size_t>(std::min(n, 10000)));
    for (size_t r = 0; r < rows.size(); ++r)
        for (const OrderColumn& c : orderColumns())
            rows[r].push_back(c.make(static_cast<int>(r)));
    return rows;
}

// Appends and posts n orders through the orders dataset, then commits.
Timed appendOrders(const QString& folder, const std::vector<std::vector<QVariant>>& values, int n)
{
    Tdbform::setProgramFolderForTesting(folder);
    Tdbform data;
    data.DataModuleCreate();
    db::Query* o = data.Obrazci;
    o->open();
    std::vector<db::Field*> fields;
    for (const OrderColumn& c : orderColumns())
        fields.push_back(&o->fieldByName(QString::fromLatin1(c.name)));
    QElapsedTimer t;
    const double cpu = processCpuMs();
    t.start();
    for (int i = 0; i < n; ++i) {
        const std::vector<QVariant>& row = values[static_cast<size_t>(i) % values.size()];
        o->append();
        for (size_t c = 0; c < fields.size(); ++c)
            fields[c]->setValue(row[c]);
        o->post();
    }
    data.Server->commitRetaining();
    const Timed timed{t.nsecsElapsed() / 1e6, processCpuMs() - cpu};
    o->close();
    return timed;
}

Timed engineAppend(const QString& database, const std::vector<std::vector<QVariant>>& values, int n)
{
    Engine e(database);
    QElapsedTimer t;
    const double cpu = processCpuMs();
    t.start();
    e.insertAll(values, n);
    e.commit();
    return {t.nsecsElapsed() / 1e6, processCpuMs() - cpu};
}

struct ChildOpen
{
    double ms = 0;
    double cpuMs = 0;
    double growthMb = 0;
    int rows = 0;
};

// One open in a fresh process of this program.
ChildOpen childOpen(const QString& database, const char* which)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--child-open", database, which});
    p.waitForFinished(-1);
    ChildOpen c;
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (p.exitCode() != 0 || parts.size() != 4) {
        std::fprintf(stderr, "the child open failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
    c.ms = parts[0].toDouble();
    c.growthMb = parts[1].toDouble() / 1024.0;
    c.rows = parts[2].toInt();
    c.cpuMs = parts[3].toDouble();
    return c;
}

int childMain(const QString& database, const QString& which)
{
    // connected first on both sides: the growth is what the open itself costs
    const QString folder = database.left(database.lastIndexOf('/') + 1);
    long before = 0;
    QElapsedTimer t;
    int rows = 0;
    double ms = 0;
    double cpu = 0;
    if (which == "engine") {
        Engine e(database);
        before = statusKb("VmRSS:");
        resetPeak();
        cpu = processCpuMs();
        t.start();
        rows = e.fetchAll("Select * From DObrazci");
        ms = t.nsecsElapsed() / 1e6;
        cpu = processCpuMs() - cpu;
    } else {
        Tdbform::setProgramFolderForTesting(folder);
        Tdbform data;
        data.DataModuleCreate();
        data.Server->transaction();
        before = statusKb("VmRSS:");
        resetPeak();
        cpu = processCpuMs();
        t.start();
        data.Obrazci->open();
        ms = t.nsecsElapsed() / 1e6;
        cpu = processCpuMs() - cpu;
        rows = data.Obrazci->recordCount();
    }
    std::printf("%.3f %ld %d %.3f\n", ms, statusKb("VmHWM:") - before, rows, cpu);
    return 0;
}

// A database of n orders, filled through the engine's API (the quickest way there).
void fillDatabase(const QString& database, int n)
{
    copyTemplate(database);
    const int chunk = 10000;
    for (int done = 0; done < n; done += chunk) {
        std::vector<std::vector<QVariant>> values;
        const int m = std::min(chunk, n - done);
        values.resize(static_cast<size_t>(m));
        for (int r = 0; r < m; ++r)
            for (const OrderColumn& c : orderColumns())
                values[static_cast<size_t>(r)].push_back(c.make(done + r));
        Engine e(database);
        e.insertAll(values, m);
        e.commit();
    }
}

double csvMegabytes(int n)
{
    qint64 bytes = 0;
    for (int i = 0; i < n; ++i)
        bytes += orderCsvLine(i + 1, i).toUtf8().size() + 1;
    return bytes / 1048576.0;
}

std::vector<int> sizes(const char* arg, std::vector<int> fallback)
{
    if (!arg)
        return fallback;
    std::vector<int> out;
    for (const QByteArray& s : QByteArray(arg).split(','))
        if (s.toInt() > 0)
            out.push_back(s.toInt());
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--child-open") == 0)
        return childMain(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--fill") == 0) {
        fillDatabase(QString::fromLocal8Bit(argv[2]), std::max(0, atoi(argv[3])));
        return 0;
    }
    const std::vector<int> opens = sizes(argc > 1 ? argv[1] : nullptr, {100000, 1000000});
    const std::vector<int> appends = sizes(argc > 2 ? argv[2] : nullptr, {10000, 100000});
    const int rounds = std::max(1, argc > 3 ? atoi(argv[3]) : 5);
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    const QString database = folder + "Database.GDB";

    // --- append ------------------------------------------------------------------------------
    // The target's figures where the database lies; then, as a second look, on a RAM disk.
    struct Place
    {
        QString folder;
        bool ramDisk;
    };
    std::vector<Place> places{{folder, onRamDisk(folder)}};
    QTemporaryDir ramDir(QStringLiteral("/dev/shm/bench_db-XXXXXX"));
    if (!places[0].ramDisk && ramDir.isValid() && onRamDisk(ramDir.path()))
        places.push_back({ramDir.path() + '/', true});
    for (int n : appends) {
        const std::vector<std::vector<QVariant>> values = orderValues(n);
        for (const Place& place : places) {
            const QString file = place.folder + "Database.GDB";
            Side ours, engine;
            for (int round = 0; round < rounds; ++round) {
                for (int turn = 0; turn < 2; ++turn) {
                    copyTemplate(file);
                    if ((turn == 0) == (round % 2 == 0))
                        engine.add(engineAppend(file, values, n));
                    else
                        ours.add(appendOrders(place.folder, values, n));
                }
            }
            QFile::remove(file);
            if (&place == &places.front()) {
                std::printf("append and post %d orders, one commit, the database %s: dataset %s, engine's "
                            "prepared insert %s, ratio %s (target <= 1.15), of CPU time %s\n",
                            n, place.ramDisk ? "on a RAM disk" : "on disk", qPrintable(ours.text()),
                            qPrintable(engine.text()), qPrintable(ratioText(ours.wall, engine.wall)),
                            qPrintable(ratioText(ours.cpu, engine.cpu)));
            } else {
                std::printf(
                    "  the same on a RAM disk, the work without the disk's waits: dataset %s, engine's "
                    "prepared insert %s, ratio %s, of CPU time %s\n",
                    qPrintable(ours.text()), qPrintable(engine.text()),
                    qPrintable(ratioText(ours.wall, engine.wall)),
                    qPrintable(ratioText(ours.cpu, engine.cpu)));
            }
            std::fflush(stdout);
        }
        QFile inserts(folder + "inserts.sql");
        inserts.open(QIODevice::WriteOnly);
        {
            QTextStream out(&inserts);
            QStringList names{"ID"};
            for (const OrderColumn& c : orderColumns())
                names << c.name;
            out << "SET AUTODDL OFF;\n";
            for (int i = 0; i < n; ++i)
                out << "INSERT INTO DOBRAZCI (" << names.join(", ") << ") VALUES ("
                    << orderSqlValues(i + 1, i % 10000) << ");\n";
            out << "COMMIT;\n";
        }
        inserts.close();
        copyTemplate(database);
        const double isql = runIsql(database, inserts.fileName());
        std::printf("  isql-fb, the same orders in one commit, the database %s: %.1f ms (a process, parsing "
                    "every statement)\n",
                    places[0].ramDisk ? "on a RAM disk" : "on disk", isql);
        std::fflush(stdout);
    }

    // --- open --------------------------------------------------------------------------------
    QFile select(folder + "select.sql");
    select.open(QIODevice::WriteOnly);
    select.write("SET BLOB OFF;\nSELECT * FROM DOBRAZCI;\n");
    select.close();
    for (int n : opens) {
        fillDatabase(database, n);
        const double csvMb = csvMegabytes(n);
        childOpen(database, "engine"); // the file in the system's cache for both
        Side ours, engine;
        Figures ourMb, engineMb;
        int rows = 0;
        for (int round = 0; round < rounds; ++round) {
            ChildOpen e, d;
            if (round % 2 == 0) {
                e = childOpen(database, "engine");
                d = childOpen(database, "dataset");
            } else {
                d = childOpen(database, "dataset");
                e = childOpen(database, "engine");
            }
            engine.add({e.ms, e.cpuMs});
            engineMb.v.push_back(e.growthMb);
            ours.add({d.ms, d.cpuMs});
            ourMb.v.push_back(d.growthMb);
            rows = d.rows;
            if (d.rows != e.rows)
                std::fprintf(stderr, "the dataset read %d rows, the engine %d\n", d.rows, e.rows);
        }
        const double isql = runIsql(database, select.fileName());
        Figures csv;
        csv.v.assign(ourMb.v.size(), csvMb);
        std::printf(
            "open %d orders: dataset %s, engine's fetch %s, ratio %s (target <= 1.15), of CPU time %s; "
            "isql-fb %.1f ms (a process, formatting text)\n",
            rows, qPrintable(ours.text()), qPrintable(engine.text()),
            qPrintable(ratioText(ours.wall, engine.wall)), qPrintable(ratioText(ours.cpu, engine.cpu)), isql);
        std::printf(
            "open %d orders, fresh process: memory growth %s, rows as CSV %.1f MB, ratio %s (target <= "
            "1.5); the engine's fetch alone grows %s\n",
            rows, qPrintable(ourMb.text("MB")), csvMb, qPrintable(ratioText(ourMb, csv)),
            qPrintable(engineMb.text("MB")));
        std::fflush(stdout);
    }
    return 0;
}
