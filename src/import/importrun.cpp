#include "import/importrun.h"

#include "app/dbfrm.h"
#include "common/clock.h"
#include "common/ibanformat.h"
#include "common/upnqrstore.h"
#include "import/CSV.h"
#include "import/importorder.h"
#include "import/placeholders.h"

#include <QHash>
#include <QSignalBlocker>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

TCsv* ImportCsv = nullptr;
qint32 ImportLine = 0;

QString ExpandColumnPlaceholders(const QString& Text)
{
    Q_ASSERT(ImportCsv);
    return ExpandColumnPlaceholders(Text, *ImportCsv, ImportLine);
}

QString ImportProgressText(int Line, int Last)
{
    return QString::number(Line) + QStringLiteral(" / ") + QString::number(Last);
}

namespace {

QString StoppedText(const QString& Message, int FileLine, int Imported)
{
    const QString before =
        Imported == 0
            ? QStringLiteral("Pred tem ni bil uvožen noben obrazec.")
            : QStringLiteral("Pred tem je bilo uvoženih obrazcev: %1. \"Potrdi\" jih shrani, \"Prekliči\" "
                             "jih zavrže.")
                  .arg(Imported);
    return QStringLiteral("Uvoz se je ustavil v vrstici %1 datoteke CSV: %2\n\n%3")
        .arg(QString::number(FileLine), Message, before);
}

} // namespace

EImportError::EImportError(const QString& Message, int FileLine, int Imported)
    : std::runtime_error(StoppedText(Message, FileLine, Imported).toStdString()), m_fileLine(FileLine)
{
}

QString NoSeparatorMessage()
{
    return QStringLiteral("Najprej izberite ločilni znak!");
}

namespace {

// The line of the file, counted from 1 as an editor shows it, where a line of the reader begins:
// enclosed values of the lines before it may hold line breaks of their own. Asked for lines in
// increasing order, it reads each line once.
class EditorLines
{
public:
    explicit EditorLines(TCsv& Csv) : m_csv(Csv) {}
    int LineOf(qint32 Index)
    {
        for (; m_index < Index && m_index < m_csv.LineCount(); ++m_index)
            for (qint32 field = 0; field < m_csv.FieldCount(m_index); ++field) {
                const QString value = m_csv.Fields(m_index, field);
                for (qsizetype i = 0; i < value.size(); ++i) {
                    if (value[i] == u'\n' ||
                        (value[i] == u'\r' && (i + 1 == value.size() || value[i + 1] != u'\n')))
                        ++m_breaks;
                }
            }
        return Index + m_breaks + 1;
    }

private:
    TCsv& m_csv;
    qint32 m_index = 0;
    int m_breaks = 0;
};

// One line prepared ahead of its row: the order's values with the corrections made, and its QR
// code once rendered. An error of the preparing or rendering is kept for the row to raise.
struct PreparedRow
{
    ImportedOrder Order;
    QList<ReferenceFinding> References;
    std::exception_ptr BuildError;
    // 0 waiting to be rendered, 1 being rendered, 2 rendered
    std::atomic<int> State{0};
    UpnQrCode Code;
    std::exception_ptr RenderError;

    void Render()
    {
        try {
            Code = RenderImportedUpnQr(Order);
        } catch (...) {
            RenderError = std::current_exception();
        }
    }
};

// Prepares one line: the mapping expanded with the line's fields, cut and converted, the
// references corrected.
void Prepare(PreparedRow& Row, const ImportTemplate& Mapping, TCsv& Csv, qint32 Line, const QDate& Today)
{
    try {
        Row.Order = BuildImportedOrder(
            Mapping, [&](const QString& Text) { return ExpandColumnPlaceholders(Text, Csv, Line); }, Today);
        Row.References = CorrectReferences(Row.Order);
    } catch (...) {
        Row.BuildError = std::current_exception();
    }
}

// Worker threads that render the QR symbols of prepared rows ahead of the loop. The loop takes a
// row that no worker has started yet and renders it itself, so it never waits for a queue.
class SymbolRenderers
{
public:
    explicit SymbolRenderers(int Threads)
    {
        for (int i = 0; i < Threads; ++i)
            m_threads.emplace_back([this] { Work(); });
    }
    ~SymbolRenderers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    SymbolRenderers(const SymbolRenderers&) = delete;
    SymbolRenderers& operator=(const SymbolRenderers&) = delete;

    void Submit(std::shared_ptr<PreparedRow> Row)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(Row));
        }
        m_wake.notify_one();
    }

    // Waits until the row's symbol is there, rendering it here when no worker took it yet.
    void Finish(PreparedRow& Row)
    {
        int waiting = 0;
        if (Row.State.compare_exchange_strong(waiting, 1)) {
            Row.Render();
            Row.State.store(2, std::memory_order_release);
            return;
        }
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return Row.State.load(std::memory_order_acquire) == 2; });
    }

private:
    void Work()
    {
        for (;;) {
            std::shared_ptr<PreparedRow> row; // shared: the loop may be done with it already
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
                if (m_stop)
                    return;
                row = m_queue.front();
                m_queue.pop_front();
            }
            int waiting = 0;
            if (!row->State.compare_exchange_strong(waiting, 1))
                continue;
            row->Render();
            {
                std::lock_guard lock(m_mutex);
                row->State.store(2, std::memory_order_release);
            }
            m_done.notify_all();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<PreparedRow>> m_queue;
    bool m_stop = false;
};

db::Field& Column(const char* Name)
{
    return dbform->Obrazci->fieldByName(QLatin1String(Name));
}

// Writes the order's values into the row being appended, in the order the columns are set.
void FillRow(const ImportedOrder& o)
{
    Column("POLOG").setValue(o.POLOG);
    Column("DVIG").setValue(o.DVIG);
    Column("NUJNO").setValue(o.NUJNO);
    Column("IZJAVA").setValue(o.IZJAVA);
    Column("ZNESEK").setValue(o.ZNESEK ? QVariant(*o.ZNESEK) : QVariant());
    Column("NAMEN_KODA").setValue(o.NAMEN_KODA);
    Column("NAMEN").setValue(o.NAMEN);
    Column("DATUM_PLACILA").setValue(o.DATUM_PLACILA.isValid() ? QVariant(o.DATUM_PLACILA) : QVariant());
    Column("PREJEMNIK_BIC").setValue(o.PREJEMNIK_BIC);
    Column("PREJEMNIK_IBAN").setValue(o.PREJEMNIK_IBAN);
    Column("PREJEMNIK_NAZIV").setValue(o.PREJEMNIK_NAZIV);
    Column("PREJEMNIK_NASLOV").setValue(o.PREJEMNIK_NASLOV);
    Column("PREJEMNIK_POSTNA").setValue(o.PREJEMNIK_POSTNA);
    Column("PREJEMNIK_KRAJ").setValue(o.PREJEMNIK_KRAJ);
    Column("PREJEMNIK_DRZAVA").setValue(o.PREJEMNIK_DRZAVA);
    Column("PREJEMNIK_REFERENCA_MODEL").setValue(o.PREJEMNIK_REFERENCA_MODEL);
    Column("PREJEMNIK_REFERENCA").setValue(o.PREJEMNIK_REFERENCA);
    Column("PLACNIK_IBAN").setValue(o.PLACNIK_IBAN);
    Column("PLACNIK_NAZIV").setValue(o.PLACNIK_NAZIV);
    Column("PLACNIK_NASLOV").setValue(o.PLACNIK_NASLOV);
    Column("PLACNIK_POSTNA").setValue(o.PLACNIK_POSTNA);
    Column("PLACNIK_KRAJ").setValue(o.PLACNIK_KRAJ);
    Column("PLACNIK_REFERENCA_MODEL").setValue(o.PLACNIK_REFERENCA_MODEL);
    Column("PLACNIK_REFERENCA").setValue(o.PLACNIK_REFERENCA);
    const QDateTime now = Now();
    Column("DATE_CREATE").setValue(now);
    Column("DATE_CHANGE").setValue(now);
}

// The IBAN check of the run. The countries' patterns do not change while it runs, so each
// distinct IBAN is looked up once.
class IbanChecks
{
public:
    bool Valid(const QString& Iban)
    {
        const auto found = m_known.constFind(Iban);
        if (found != m_known.constEnd())
            return *found;
        const bool valid = IsValidIban(Iban);
        m_known.insert(Iban, valid);
        return valid;
    }

private:
    QHash<QString, bool> m_known;
};

// Sets the import globals for the run and clears them again however it ends.
struct GlobalsScope
{
    explicit GlobalsScope(TCsv* Csv)
    {
        ImportCsv = Csv;
        ImportLine = 0;
    }
    ~GlobalsScope()
    {
        ImportCsv = nullptr;
        ImportLine = 0;
    }
};

// Holds back the orders dataset's signals to its grids and editors, and when released discards a
// row left unposted and lets them show the dataset as it is.
class ControlsSuspended
{
public:
    explicit ControlsSuspended(db::DataSet* DataSet) : m_dataSet(DataSet), m_blocker(DataSet) {}
    ~ControlsSuspended()
    {
        if (m_dataSet->editing()) {
            try {
                m_dataSet->cancel();
            } catch (...) {
                // the error that ended the loop is the one the user sees
            }
        }
        m_blocker.unblock();
        emit m_dataSet->dataReset();
    }

private:
    db::DataSet* m_dataSet;
    QSignalBlocker m_blocker;
};

} // namespace

int RunCsvImport(const ImportOptions& Options, ImportObserver& Observer)
{
    if (Options.Separator.isNull())
        throw std::invalid_argument(NoSeparatorMessage().toStdString());

    // The file is read before anything else happens: its errors end the run here.
    TCsv csv(Options.Separator, true, QLatin1Char('"'));
    if (Options.Utf8)
        csv.LoadUtf8File(Options.FileName);
    else
        csv.LoadAnsiFile(Options.FileName);
    const GlobalsScope globals(&csv);

    const qint32 first = Options.Header ? 1 : 0;
    const qint32 last = csv.LineCount() - 1;
    if (csv.LineCount() == 0) {
        // A file without any line: there is nothing to import, and nothing is deleted.
        Observer.Started(0);
        return 0;
    }

    if (Options.DeleteAll)
        dbform->ObrazciIzbrisiVse->execute();

    db::Query* orders = dbform->Obrazci;
    if (!orders->active())
        orders->open();
    const QDate today = Now().date();

    Observer.Started(last);
    int imported = 0;
    {
        const ControlsSuspended suspended(orders);
        IbanChecks ibans;

        // Rows prepared ahead of the loop, their symbols rendered by the workers meanwhile.
        // (Declared after the rows, the workers stop first when the loop ends or fails.)
        const int threads = std::max(0, Options.RenderThreads);
        std::deque<std::shared_ptr<PreparedRow>> ahead;
        std::optional<SymbolRenderers> renderers;
        qint32 nextPrepared = first;
        const qint32 lookahead = 32 * std::max(1, threads);
        if (threads > 0)
            renderers.emplace(threads);

        EditorLines editorLines(csv);
        for (qint32 line = first; line <= last; ++line) {
            if (Observer.StopRequested())
                break;
            ImportLine = line;
            QStringList findings;
            try {
                if (renderers) {
                    while (nextPrepared <= last && nextPrepared <= line + lookahead) {
                        auto row = std::make_shared<PreparedRow>();
                        Prepare(*row, Options.Mapping, csv, nextPrepared, today);
                        if (!row->BuildError)
                            renderers->Submit(row);
                        ahead.push_back(std::move(row));
                        ++nextPrepared;
                    }
                }

                orders->append();
                PreparedRow serial;
                PreparedRow& row = renderers ? *ahead.front() : serial;
                if (!renderers)
                    Prepare(row, Options.Mapping, csv, line, today);
                if (row.BuildError)
                    std::rethrow_exception(row.BuildError);
                FillRow(row.Order);
                if (renderers) {
                    renderers->Finish(row);
                    if (row.RenderError)
                        std::rethrow_exception(row.RenderError);
                    StoreUpnQrCode(row.Code);
                } else {
                    StoreUpnQrCode();
                }
                orders->post();
                ++imported;

                // The findings name the order by the key its insert gave it, read only for an order
                // that has findings; an order that was not posted has none.
                QString id;
                const auto idText = [&]() -> const QString& {
                    if (id.isNull())
                        id = Column("ID").asString();
                    return id;
                };
                const ImportedOrder& o = row.Order;
                if (!o.UnreadAmount.isEmpty())
                    findings << UnreadAmountFindingText(idText(), editorLines.LineOf(line), o.UnreadAmount);
                if (!o.UnreadDate.isEmpty())
                    findings << UnreadDateFindingText(idText(), editorLines.LineOf(line), o.UnreadDate);
                if (!o.PREJEMNIK_IBAN.isEmpty() && !ibans.Valid(o.PREJEMNIK_IBAN))
                    findings << RecipientIbanFindingText(idText());
                if (!o.PLACNIK_IBAN.isEmpty() && !ibans.Valid(o.PLACNIK_IBAN))
                    findings << PayerIbanFindingText(idText());
                for (const ReferenceFinding finding : row.References)
                    findings << ReferenceFindingText(finding, idText());
                if (renderers) {
                    // Rendered; a worker that still finds it queued passes it by.
                    ahead.pop_front();
                }
            } catch (const std::exception& e) {
                // The workers stop (and are joined) before the rows they may still hold go away.
                renderers.reset();
                throw EImportError(QString::fromStdString(e.what()), editorLines.LineOf(line), imported);
            }
            for (const QString& finding : findings)
                Observer.Finding(finding);
            Observer.Progress(line, last);
            Observer.ProcessEvents();
        }
        renderers.reset();
    }
    return imported;
}
