// Figures for the main window with many orders:
//   show:   from showing the main window to its grid painted with the first rows, against opening
//           the orders dataset alone in the same run (target: the window adds at most 25 %);
//   search: incremental search of a name in the orders grid, per keystroke, with the repaint that
//           follows it (target: under 50 ms); for a name the grid holds, and for one it does not
//           hold, where every keystroke reads the whole column.
// Usage: bench_mainform [orders]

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
#include <algorithm>
#include <cstdio>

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

double openDatasetMs()
{
    Tdbform data;
    data.DataModuleCreate();
    QElapsedTimer t;
    t.start();
    data.Obrazci->open();
    const double ms = t.nsecsElapsed() / 1e6;
    data.Obrazci->close();
    return ms;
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

double showWindowMs()
{
    CreateStartObjects();
    ui::DataGrid* grid = mainform->cxGrid1DBTableView1;
    PaintWatch watch(grid);
    QElapsedTimer t;
    t.start();
    mainform->show();
    while (!watch.painted && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!watch.painted)
        std::fprintf(stderr, "the grid was never painted with rows\n");
    return ms;
}

void closeWindow()
{
    mainform->close();
    FreeStartObjects();
}

struct KeyTimes
{
    double mean = 0;
    double worst = 0;
    QString found;
};

// Types the text into the grid's focused column, one key at a time; each key's time includes the
// repaint that follows it.
KeyTimes typeInGrid(ui::DataGrid* grid, const QString& text)
{
    grid->setFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier); // ends an earlier search
    QCoreApplication::sendEvent(grid, &escape);
    std::vector<double> times;
    for (const QChar ch : text) {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(grid, &press);
        grid->viewport()->repaint();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    KeyTimes k;
    for (double ms : times)
        k.mean += ms / times.size();
    k.worst = *std::max_element(times.begin(), times.end());
    k.found = grid->currentIndex().data().toString();
    return k;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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
    std::vector<double> open, show;
    for (int round = 0; round < 5; ++round) {
        open.push_back(openDatasetMs());
        show.push_back(showWindowMs());
        if (round < 4)
            closeWindow();
    }
    const double openMs = median(open), showMs = median(show);
    std::printf("show the main window with %d orders until its grid is painted: %.1f ms; opening the orders "
                "dataset alone: %.1f ms; ratio %.2f (target <= 1.25)\n",
                orders, showMs, openMs, showMs / openMs);

    // --- search ----------------------------------------------------------------------------------
    ui::DataGrid* grid = mainform->cxGrid1DBTableView1;
    const int payer = grid->columnByName("PLACNIK_NAZIV");
    grid->setCurrentIndex(grid->model()->index(0, payer));
    // the payer of the oldest order, the grid's last row
    const QString present = grid->model()->index(grid->model()->rowCount() - 1, payer).data().toString();
    const KeyTimes hit = typeInGrid(grid, present);
    std::printf("incremental search for \"%s\" (%lld keys): %.2f ms per key on average, %.2f ms at most "
                "(target < 50); found \"%s\"\n",
                qPrintable(present), static_cast<long long>(present.size()), hit.mean, hit.worst,
                qPrintable(hit.found));
    const QString absent = QStringLiteral("Zdenka Zdolšek");
    const KeyTimes miss = typeInGrid(grid, absent);
    std::printf("incremental search for a name no order has, \"%s\": %.2f ms per key on average, %.2f ms at "
                "most (target < 50)\n",
                qPrintable(absent), miss.mean, miss.worst);
    closeWindow();
    return 0;
}
