// Figures for the main window with many orders:
//   show:   from showing the main window to its grid painted with the first rows (target: 0.5 s),
//           the longest the program leaves input waiting from then until every order is read
//           (target: 50 ms), and the time until every order is read, against opening the orders
//           dataset alone in the same run. The machine stops all of a process's threads together
//           now and then; two threads that only read the clock show when, and the waits are given
//           with those times taken out, and as measured. The same program idle for as long is
//           measured beside it, as the floor the machine's own stalls put under the delays. The
//           show and the open alone alternate which goes first, and each is given with the CPU
//           time the process used meanwhile, every thread counted (the witnesses' excepted);
//   search: incremental search of a name in the orders grid, per keystroke, with the repaint that
//           follows it (target: 20 ms at most): with the payer column focused and the program idle
//           for a moment before typing, for a name the grid holds and for one it does not hold
//           (beside the longest key without its repaint); and the first key typed at once after
//           moving to the column, before its search index is read, for a letter rows near the top
//           begin with and for one no row begins with, beside the time the miss alone takes to read
//           every row (on several threads) and the time that index takes to build (target for the
//           first key: 10 ms).
// Each figure is the median of the rounds (5 unless given) with the lowest and highest in brackets.
// Usage: bench_mainform [orders] [rounds]

#include "app/ProgramMain.h"
#include "app/dbfrm.h"
#include "orders/mainfrm.h"
#include "orders_fixture.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataGrid.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void copyTemplate(const QString& path)
{
    QFile::remove(path);
    QFile::copy(TRIVELNIK_TEMPLATE_DB, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void fillOrders(int n)
{
    Tdbform data;
    data.DataModuleCreate();
    db::Query* o = data.Obrazci;
    o->open();
    std::vector<db::Field*> fields;
    for (const OrderColumn& c : orderColumns())
        fields.push_back(&o->fieldByName(QString::fromLatin1(c.name)));
    for (int i = 0; i < n; ++i) {
        o->append();
        for (size_t c = 0; c < fields.size(); ++c)
            fields[c]->setValue(orderColumns()[c].make(i));
        o->post();
    }
    data.Server->commitRetaining();
}

// The CPU time of a thread, in milliseconds.
double threadCpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct OpenFigures
{
    double ms = 0;
    double cpuMs = 0;
};

OpenFigures openDataset()
{
    Tdbform data;
    data.DataModuleCreate();
    QElapsedTimer t;
    const double cpu = processCpuMs();
    t.start();
    data.Obrazci->open();
    const OpenFigures f{t.nsecsElapsed() / 1e6, processCpuMs() - cpu};
    data.Obrazci->close();
    return f;
}

// Notes when the grid has painted rows.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(ui::DataGrid* grid) : m_grid(grid) { grid->viewport()->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_grid->model()->rowCount() > 0)
            painted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    ui::DataGrid* m_grid;
};

// Two threads that do nothing but read the clock. Where both found it jumped by over a millisecond
// at once, the whole machine stood still: this machine stops every thread of a process together now
// and then, for up to a tenth of a second, which no work of the program's own causes or avoids.
class MachineStalls
{
public:
    MachineStalls()
    {
        for (Witness& w : m_witnesses)
            w.thread = std::thread([this, &w] { watch(w); });
    }
    ~MachineStalls() { stop(); }
    // The CPU time the witnesses used, in milliseconds (known once they stopped).
    double cpuMs() const { return m_witnesses[0].cpuMs + m_witnesses[1].cpuMs; }
    // The stretches of time, in steady-clock nanoseconds, in which both stood still.
    const std::vector<std::pair<qint64, qint64>>& stop()
    {
        if (m_stop.exchange(true))
            return m_both;
        for (Witness& w : m_witnesses)
            w.thread.join();
        const auto& a = m_witnesses[0].gaps;
        const auto& b = m_witnesses[1].gaps;
        for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
            const qint64 from = std::max(a[i].first, b[j].first), to = std::min(a[i].second, b[j].second);
            if (from < to)
                m_both.emplace_back(from, to);
            (a[i].second < b[j].second ? i : j)++;
        }
        return m_both;
    }
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    struct Witness
    {
        std::thread thread;
        std::vector<std::pair<qint64, qint64>> gaps;
        double cpuMs = 0;
    };
    void watch(Witness& w)
    {
        // before the program's own threads where it may (as root): a witness that waits for a
        // processor would be taken for the machine standing still
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -20);
        w.gaps.reserve(4096);
        qint64 last = now();
        while (!m_stop.load(std::memory_order_relaxed)) {
            const qint64 t = now();
            if (t - last > 1000000)
                w.gaps.emplace_back(last, t);
            last = t;
        }
        clockid_t clock;
        if (pthread_getcpuclockid(pthread_self(), &clock) == 0)
            w.cpuMs = threadCpuMs(clock);
    }
    std::atomic<bool> m_stop{false};
    Witness m_witnesses[2];
    std::vector<std::pair<qint64, qint64>> m_both;
};

// A timer due at every turn of the event loop: the time between two of its calls is how long input
// would have waited. The longest turn, and how many were longer than the target's 50 ms; then the
// same with the time the whole machine stood still meanwhile taken out of each turn, which is what
// the program itself made input wait.
class TurnWatch
{
public:
    TurnWatch()
    {
        m_tick.setInterval(0);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = MachineStalls::now();
            if (now - m_last > 5000000) // the machine's stalls are looked for in longer turns only
                m_long.emplace_back(m_last, now);
            else
                m_worstShort = std::max(m_worstShort, now - m_last);
            m_last = now;
        });
        m_tick.start();
        m_first = m_last = MachineStalls::now();
    }
    struct Figures
    {
        double worstMs = 0;
        double longTurnsPerSecond = 0;
        double worstOwnMs = 0; // without the machine's stalls
        double longOwnTurnsPerSecond = 0;
        double witnessCpuMs = 0; // the CPU time of the two threads that read the clock
    };
    Figures finish()
    {
        m_tick.stop();
        const auto& stalls = m_stalls.stop();
        const double seconds = (MachineStalls::now() - m_first) / 1e9;
        Figures f;
        f.witnessCpuMs = m_stalls.cpuMs();
        f.worstMs = f.worstOwnMs = m_worstShort / 1e6;
        int longTurns = 0, longOwnTurns = 0;
        for (const auto& [from, to] : m_long) {
            qint64 stood = 0;
            for (const auto& [a, b] : stalls)
                stood += std::max<qint64>(0, std::min(to, b) - std::max(from, a));
            const double ms = (to - from) / 1e6, ownMs = (to - from - stood) / 1e6;
            f.worstMs = std::max(f.worstMs, ms);
            f.worstOwnMs = std::max(f.worstOwnMs, ownMs);
            longTurns += ms > 50;
            longOwnTurns += ownMs > 50;
        }
        f.longTurnsPerSecond = longTurns / seconds;
        f.longOwnTurnsPerSecond = longOwnTurns / seconds;
        return f;
    }

private:
    MachineStalls m_stalls;
    QTimer m_tick;
    qint64 m_first = 0;
    qint64 m_last = 0;
    qint64 m_worstShort = 0;
    std::vector<std::pair<qint64, qint64>> m_long;
};

struct StartFigures
{
    double firstRowsMs = 0;   // until the grid is painted with rows
    TurnWatch::Figures turns; // of the event loop until every order is read
    double allRowsMs = 0;     // until every order is read
    double cpuMs = 0;         // of the process until then, the witnesses' excepted
};

StartFigures showWindow(int orders)
{
    CreateStartObjects();
    ui::DataGrid* grid = mainform->cxGrid1DBTableView1;
    PaintWatch watch(grid);
    StartFigures f;
    QElapsedTimer t;
    const double cpu = processCpuMs();
    t.start();
    TurnWatch turns; // showing the window itself counts as a turn
    mainform->show();
    auto allRead = [&] { return dbform->Obrazci->recordCount() >= orders; };
    while ((!watch.painted || !allRead()) && t.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (watch.painted && f.firstRowsMs == 0)
            f.firstRowsMs = t.nsecsElapsed() / 1e6;
    }
    f.allRowsMs = t.nsecsElapsed() / 1e6;
    // the last turn, which read the last rows
    QCoreApplication::processEvents();
    f.turns = turns.finish();
    f.cpuMs = processCpuMs() - cpu - f.turns.witnessCpuMs;
    if (!watch.painted)
        std::fprintf(stderr, "the grid was never painted with rows\n");
    return f;
}

// The turns of the event loop of the same program doing nothing for so long: what the machine itself
// makes input wait, the floor under the delays measured while reading.
TurnWatch::Figures idleTurns(int ms)
{
    QElapsedTimer t;
    t.start();
    TurnWatch turns;
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return turns.finish();
}

void closeWindow()
{
    mainform->close();
    FreeStartObjects();
}

// Lets the program run its event loop for so long, as a user's pause does.
void idleFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Moves the grid's focus to another column of the current row, as a click on it does.
void focusColumn(ui::DataGrid* grid, int column)
{
    grid->setFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier); // ends an earlier search
    QCoreApplication::sendEvent(grid, &escape);
    grid->setCurrentIndex(grid->model()->index(std::max(grid->currentIndex().row(), 0), column));
    if (!grid->hasFocus())
        std::fprintf(stderr, "the grid has no focus: the column's search index is not read while idle\n");
}

// One key typed into the grid: until the repaint that follows it is done, and the key alone.
struct KeyTime
{
    double ms = 0;
    double keyMs = 0; // without the repaint
};

KeyTime typeKey(ui::DataGrid* grid, QChar ch)
{
    KeyTime k;
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(grid, &press);
    k.keyMs = t.nsecsElapsed() / 1e6;
    grid->viewport()->repaint();
    k.ms = t.nsecsElapsed() / 1e6;
    return k;
}

struct KeyTimes
{
    double mean = 0;
    double worst = 0;
    double worstKey = 0; // the longest key alone, without its repaint
    QString found;
};

// Types the text into the grid's focused column, one key at a time with no pause between them.
KeyTimes typeInGrid(ui::DataGrid* grid, const QString& text)
{
    KeyTimes k;
    for (const QChar ch : text) {
        const KeyTime one = typeKey(grid, ch);
        k.mean += one.ms / text.size();
        k.worst = std::max(k.worst, one.ms);
        k.worstKey = std::max(k.worstKey, one.keyMs);
    }
    k.found = grid->currentIndex().data().toString();
    return k;
}

// The keys of a text typed in each round.
struct KeyRounds
{
    std::vector<double> mean, worst, worstKey;
    void add(const KeyTimes& k)
    {
        mean.push_back(k.mean);
        worst.push_back(k.worst);
        worstKey.push_back(k.worstKey);
    }
};

// The median of the rounds, with the lowest and the highest in brackets.
QString spread(std::vector<double> v, const char* unit = "ms")
{
    std::sort(v.begin(), v.end());
    return QString::asprintf("%.1f %s [%.1f-%.1f]", v[v.size() / 2], unit, v.front(), v.back());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int orders = argc > 1 ? atoi(argv[1]) : 100000;
    ui::Application app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    Tdbform::setProgramFolderForTesting(folder);
    copyTemplate(folder + "Database.GDB");
    fillOrders(orders);

    // --- show ------------------------------------------------------------------------------------
    std::vector<double> open, first, all, openCpu, allCpu;
    std::vector<double> delay, longTurns, ownDelay, ownLongTurns; // while reading
    std::vector<double> idle, idleLongTurns, ownIdle;             // idle afterwards
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    for (int round = 0; round < rounds; ++round) {
        const auto openAlone = [&] {
            const OpenFigures o = openDataset();
            open.push_back(o.ms);
            openCpu.push_back(o.cpuMs);
        };
        if (round % 2 == 0)
            openAlone();
        const StartFigures f = showWindow(orders);
        first.push_back(f.firstRowsMs);
        delay.push_back(f.turns.worstMs);
        longTurns.push_back(f.turns.longTurnsPerSecond);
        ownDelay.push_back(f.turns.worstOwnMs);
        ownLongTurns.push_back(f.turns.longOwnTurnsPerSecond);
        all.push_back(f.allRowsMs);
        allCpu.push_back(f.cpuMs);
        const TurnWatch::Figures i = idleTurns(static_cast<int>(std::min(f.allRowsMs, 10000.0)));
        idle.push_back(i.worstMs);
        idleLongTurns.push_back(i.longTurnsPerSecond);
        ownIdle.push_back(i.worstOwnMs);
        if (round % 2 == 1)
            openAlone();
        if (round < rounds - 1)
            closeWindow();
    }
    std::printf(
        "show the main window with %d orders: first rows painted after %s (target <= 500 ms); while "
        "the rest are read, input waits at most %s besides the times the whole machine stood still "
        "(target <= 50 ms), longer than 50 ms %s; as measured, with those, at most %s, longer than 50 "
        "ms %s; every order read after %s (CPU %s); opening the orders dataset alone: %s (CPU %s); the "
        "same program idle afterwards waits at most %s besides the machine's stalls, %s as measured, "
        "longer than 50 ms %s\n",
        orders, qPrintable(spread(first)), qPrintable(spread(ownDelay)),
        qPrintable(spread(ownLongTurns, "times a second")), qPrintable(spread(delay)),
        qPrintable(spread(longTurns, "times a second")), qPrintable(spread(all)), qPrintable(spread(allCpu)),
        qPrintable(spread(open)), qPrintable(spread(openCpu)), qPrintable(spread(ownIdle)),
        qPrintable(spread(idle)), qPrintable(spread(idleLongTurns, "times a second")));
    std::fflush(stdout);

    // --- search ----------------------------------------------------------------------------------
    ui::DataGrid* grid = mainform->cxGrid1DBTableView1;
    const int payer = grid->columnByName("PLACNIK_NAZIV");
    const int other = grid->columnByName("PREJEMNIK_NAZIV");
    constexpr int pauseMs = 300; // a user's pause: the program is idle meanwhile
    // the payer of the oldest order, the grid's last row
    const QString present = grid->model()->index(grid->model()->rowCount() - 1, payer).data().toString();
    const QString absent = QStringLiteral("Zdenka Zdolšek");
    const QChar noPayer = u'Q'; // no payer's name begins with it
    KeyRounds hit, miss;
    std::vector<double> firstHit, firstMiss, firstMissCpu, scan, scanCpu, build;
    QString found;
    for (int round = 0; round < rounds; ++round) {
        // typing after a pause in the focused column
        focusColumn(grid, other);
        idleFor(pauseMs);
        focusColumn(grid, payer);
        idleFor(pauseMs);
        const KeyTimes typed = typeInGrid(grid, present);
        hit.add(typed);
        found = typed.found;
        focusColumn(grid, payer);
        idleFor(pauseMs);
        miss.add(typeInGrid(grid, absent));
        // the first key at once after moving to the column, one that rows near the top begin with and
        // one that no row begins with
        focusColumn(grid, other);
        idleFor(pauseMs);
        focusColumn(grid, payer);
        firstHit.push_back(typeKey(grid, present.at(0)).ms);
        focusColumn(grid, other);
        idleFor(pauseMs);
        focusColumn(grid, payer);
        const double missCpu = processCpuMs();
        firstMiss.push_back(typeKey(grid, noPayer).ms);
        firstMissCpu.push_back(processCpuMs() - missCpu);
        // the search alone: every row read on threads for what no row begins with, before the index
        // is read; then the column's index, which a search among the last rows waits for
        ui::DataSetModel* model = grid->dataModel();
        for (std::vector<double>* figure : {&scan, &build}) {
            model->prepareSearch(other); // the payer column's index is dropped
            idleFor(pauseMs);
            QElapsedTimer t;
            t.start();
            const double cpu = processCpuMs();
            model->findPrefix(payer, QString(noPayer), figure == &scan ? 0 : model->rowCount() - 1);
            figure->push_back(t.nsecsElapsed() / 1e6);
            if (figure == &scan)
                scanCpu.push_back(processCpuMs() - cpu);
        }
    }
    std::printf(
        "incremental search for \"%s\" (%lld keys) after a pause of %d ms in the payer column: %s per "
        "key on average, %s at most (target <= 20 ms), the key alone without its repaint at most %s; "
        "found \"%s\"\n",
        qPrintable(present), static_cast<long long>(present.size()), pauseMs, qPrintable(spread(hit.mean)),
        qPrintable(spread(hit.worst)), qPrintable(spread(hit.worstKey)), qPrintable(found));
    std::printf("incremental search for a name no order has, \"%s\", after a pause of %d ms: %s per key on "
                "average, %s at most (target <= 20 ms), the key alone without its repaint at most %s\n",
                qPrintable(absent), pauseMs, qPrintable(spread(miss.mean)), qPrintable(spread(miss.worst)),
                qPrintable(spread(miss.worstKey)));
    std::printf("the first key typed at once after moving to the payer column: \"%s\" %s, \"%s\" (no payer "
                "begins with it) %s (target <= 10 ms; CPU %s); without its repaint, the miss looks through "
                "every row in %s (CPU %s); the column's search index takes %s to build\n",
                qPrintable(QString(present.at(0))), qPrintable(spread(firstHit)),
                qPrintable(QString(noPayer)), qPrintable(spread(firstMiss)), qPrintable(spread(firstMissCpu)),
                qPrintable(spread(scan)), qPrintable(spread(scanCpu)), qPrintable(spread(build)));
    closeWindow();
    return 0;
}
