#include "previous/previousimport.h"

#include "app/dbfrm.h"
#include "common/clock.h"
#include "common/iban.h"
#include "common/text.h"
#include "common/upnqr.h"
#include "common/upnqrstore.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "previous/oldtable.h"
#include "previous/symbolahead.h"

#include <firebird/Interface.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace previous {

namespace {

// How an old column becomes a new one.
enum class Kind
{
    Text,      // as text, unchanged
    Account,   // as text, in groups of four (FormatIbanGroups)
    Reference, // split into PREFIX_SKLIC and SKLIC
    Flag,      // 1 or 0
    Number,    // a floating-point number
    DateTime,  // a date and time
};

struct ColumnMap
{
    const char* oldName;
    const char* newName;
    Kind kind;
};

struct StepDef
{
    const char* oldTable;
    db::Query* Tdbform::*target;
    const char* deleteSql;
    const char* generator;
    std::vector<ColumnMap> columns;
};

const std::vector<StepDef>& steps()
{
    static const std::vector<StepDef> table = {
        {"DRZAVE",
         &Tdbform::Drzave,
         "Delete from SDrzave",
         "SDRZAVE_ID_GEN",
         {{"Naziv", "NAZIV", Kind::Text},
          {"Koda2", "KODA2", Kind::Text},
          {"Koda3", "KODA3", Kind::Text},
          {"KodaST", "KODAST", Kind::Text}}},
        {"POSTE",
         &Tdbform::Poste,
         "Delete from SPoste",
         "SPOSTE_ID_GEN",
         {{"Drzava", "DRZAVA", Kind::Text}, {"Postna", "POSTNA", Kind::Text}, {"Kraj", "KRAJ", Kind::Text}}},
        {"NAMENI",
         &Tdbform::Nameni,
         "Delete from SNameni",
         "SNAMENI_ID_GEN",
         {{"Tekst", "TEKST", Kind::Text}}},
        {"KODA_NAMENA",
         &Tdbform::KodeNameni,
         "Delete from SKODE_NAMENA",
         "SKODE_NAMENA_ID_GEN",
         {{"Koda", "KODA", Kind::Text}, {"Naziv", "NAZIV", Kind::Text}, {"Opis", "OPIS", Kind::Text}}},
        {"PARTNERJI",
         &Tdbform::Partnerji,
         "Delete from SPARTNERJI",
         "SPARTNERJI_ID_GEN",
         {{"Naziv", "NAZIV", Kind::Text},
          {"Naslov", "NASLOV", Kind::Text},
          {"Postna", "POSTNA", Kind::Text},
          {"Kraj", "KRAJ", Kind::Text},
          {"Drzava", "DRZAVA", Kind::Text},
          {"Racun", "RACUN", Kind::Account},
          {"Opomba", "OPOMBA", Kind::Text},
          {"Swift", "SWIFT", Kind::Text},
          {"Sklic", "SKLIC", Kind::Reference}}},
        {"OBRAZCI",
         &Tdbform::Obrazci,
         "Delete from DObrazci",
         "DOBRAZCI_ID_GEN",
         {{"Polog", "POLOG", Kind::Flag},
          {"Dvig", "DVIG", Kind::Flag},
          {"Izjava", "IZJAVA", Kind::Flag},
          {"Nujno", "NUJNO", Kind::Flag},
          {"Znesek", "ZNESEK", Kind::Number},
          {"Namen_koda", "NAMEN_KODA", Kind::Text},
          {"Namen", "NAMEN", Kind::Text},
          {"Datum_placila", "DATUM_PLACILA", Kind::DateTime},
          {"Prejemnik_bic", "PREJEMNIK_BIC", Kind::Text},
          {"Prejemnik_iban", "PREJEMNIK_IBAN", Kind::Text},
          {"Prejemnik_naziv", "PREJEMNIK_NAZIV", Kind::Text},
          {"Prejemnik_naslov", "PREJEMNIK_NASLOV", Kind::Text},
          {"Prejemnik_postna", "PREJEMNIK_POSTNA", Kind::Text},
          {"Prejemnik_kraj", "PREJEMNIK_KRAJ", Kind::Text},
          {"Prejemnik_drzava", "PREJEMNIK_DRZAVA", Kind::Text},
          {"Prejemnik_referenca_model", "PREJEMNIK_REFERENCA_MODEL", Kind::Text},
          {"Prejemnik_referenca", "PREJEMNIK_REFERENCA", Kind::Text},
          {"Placnik_iban", "PLACNIK_IBAN", Kind::Text},
          {"Placnik_naziv", "PLACNIK_NAZIV", Kind::Text},
          {"Placnik_naslov", "PLACNIK_NASLOV", Kind::Text},
          {"Placnik_postna", "PLACNIK_POSTNA", Kind::Text},
          {"Placnik_kraj", "PLACNIK_KRAJ", Kind::Text},
          {"Placnik_referenca_model", "PLACNIK_REFERENCA_MODEL", Kind::Text},
          {"Placnik_referenca", "PLACNIK_REFERENCA", Kind::Text}}},
    };
    return table;
}

// The old rows are read at most this many, or this many milliseconds' worth, at a time.
constexpr int sliceRows = 1024;
constexpr int sliceMs = 10;
// While the symbols are made ahead, the rows read and not yet copied (the workers render up to 4096
// orders ahead of the loop).
constexpr int rowsAheadForSymbols = 8192;
// The loop waits this long for a symbol made ahead before it makes the symbol itself: a worker held
// up (the machine is busy, and the workers yield to the windows) must not hold the windows up.
constexpr std::chrono::milliseconds symbolWait{5};
// The windows are let to repaint this often while the rows are copied: well within the tenth of a
// second that a user notices, also when the machine is busy and a breath comes late.
constexpr int breathEveryMs = 25;
// and this often while a statement or a commit runs on a thread of its own
constexpr int servingBreathMs = 10;

// What the step's loop offers the windows around it.
struct Serving
{
    const std::function<void()>& breathe;
    const std::function<bool()>& stopRequested;

    bool stopping() const { return stopRequested && stopRequested(); }
    [[noreturn]] static void stop()
    {
        throw EImportStopped("Uvoz je bil ustavljen, preden je bil končan; tabela, ki se je uvažala, ni bila "
                             "uvožena.");
    }
};

// Why a row could not be copied, in Slovenian.
class RowError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

void runStatement(const QString& sql)
{
    dbform->SQL->close();
    dbform->SQL->setSql(sql);
    dbform->SQL->execute();
}

qint64 generatorValue(const char* generator)
{
    db::Query q(dbform->Server);
    q.setSql(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QLatin1String(generator)));
    q.open();
    return q.fields().front()->asLargeInt();
}

qsizetype characters(const QString& text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate())
            ++n;
    return n;
}

// A text for a column, refused with the reason when the column is too narrow for it.
void setText(db::Field& target, const QVariant& value)
{
    if (!value.isNull() && target.dataType() == db::FieldType::String && target.size() > 0) {
        const qsizetype length = characters(value.toString());
        if (length > target.size())
            throw RowError(
                QStringLiteral("besedilo »%1« za stolpec %2 ima %3 znakov, stolpec jih sprejme največ %4.")
                    .arg(value.toString(), target.fieldName())
                    .arg(length)
                    .arg(target.size())
                    .toStdString());
    }
    target.setValue(value);
}

// A step's columns, found in the old table and in the target dataset.
struct ResolvedColumn
{
    int old;
    db::Field* target;
    db::Field* second; // PREFIX_SKLIC of the reference
    Kind kind;
};

std::vector<ResolvedColumn> resolve(const StepDef& step, const OldTable& old, db::Query* target)
{
    std::vector<ResolvedColumn> resolved;
    for (const ColumnMap& c : step.columns) {
        const int column = old.column(QLatin1String(c.oldName));
        if (column < 0)
            throw RowError(QStringLiteral("v tabeli %1 uvozne baze ni stolpca %2.")
                               .arg(QLatin1String(step.oldTable), QString::fromLatin1(c.oldName).toUpper())
                               .toStdString());
        ResolvedColumn r{column, &target->fieldByName(QLatin1String(c.newName)), nullptr, c.kind};
        if (c.kind == Kind::Reference)
            r.second = &target->fieldByName(QStringLiteral("PREFIX_SKLIC"));
        resolved.push_back(r);
    }
    return resolved;
}

void copyColumn(const ResolvedColumn& c, const OldTable& old, qint64 row)
{
    switch (c.kind) {
    case Kind::Text:
        setText(*c.target, old.isNull(row, c.old) ? QVariant() : QVariant(old.asString(row, c.old)));
        break;
    case Kind::Account:
        setText(*c.target, FormatIbanGroups(old.asString(row, c.old)));
        break;
    case Kind::Reference: {
        const SplitReference split = SplitSklic(old.asString(row, c.old));
        if (split.split) {
            setText(*c.second, split.model);
            setText(*c.target, split.reference);
        }
        break;
    }
    case Kind::Flag:
        c.target->setValue(OldFlagValue(old.value(row, c.old)));
        break;
    case Kind::Number:
        c.target->setValue(old.isNull(row, c.old) ? QVariant() : QVariant(old.asFloat(row, c.old)));
        break;
    case Kind::DateTime:
        c.target->setValue(old.isNull(row, c.old) ? QVariant() : QVariant(old.asDateTime(row, c.old)));
        break;
    }
}

// The old columns of an order's payload fields; none when the old table lacks one of them.
struct SymbolColumns
{
    explicit SymbolColumns(const OldTable& old)
        : payerName(old.column(QStringLiteral("Placnik_naziv"))),
          payerStreet(old.column(QStringLiteral("Placnik_naslov"))),
          payerPost(old.column(QStringLiteral("Placnik_postna"))),
          payerPlace(old.column(QStringLiteral("Placnik_kraj"))),
          amount(old.column(QStringLiteral("Znesek"))), purposeCode(old.column(QStringLiteral("Namen_koda"))),
          purpose(old.column(QStringLiteral("Namen"))), date(old.column(QStringLiteral("Datum_placila"))),
          iban(old.column(QStringLiteral("Prejemnik_iban"))),
          model(old.column(QStringLiteral("Prejemnik_referenca_model"))),
          reference(old.column(QStringLiteral("Prejemnik_referenca"))),
          name(old.column(QStringLiteral("Prejemnik_naziv"))),
          street(old.column(QStringLiteral("Prejemnik_naslov"))),
          post(old.column(QStringLiteral("Prejemnik_postna"))),
          place(old.column(QStringLiteral("Prejemnik_kraj"))),
          country(old.column(QStringLiteral("Prejemnik_drzava"))),
          present(std::min({payerName, payerStreet, payerPost, payerPlace, amount, purposeCode, purpose, date,
                            iban, model, reference, name, street, post, place, country}) >= 0)
    {
    }

    const int payerName, payerStreet, payerPost, payerPlace, amount, purposeCode, purpose, date, iban, model,
        reference, name, street, post, place, country;
    const bool present;
};

// The payload fields of an old order, read from the old row as it will be copied, and whether the
// QR rule gives it a code; the store checks the symbol against the stored order all the same.
SymbolsAhead::Entry symbolEntry(const OldTable& old, qint64 row, const SymbolColumns& c)
{
    SymbolsAhead::Entry e;
    if (!c.present || !old.readable(row))
        return e; // the loop stops at a text it cannot read
    const auto text = [&](int column) {
        const QVariant& v = old.value(row, column);
        return v.isNull() ? QString() : v.toString();
    };
    UpnQrOrder& o = e.order;
    o.payerName = text(c.payerName);
    o.payerStreet = text(c.payerStreet);
    o.payerPostCode = text(c.payerPost);
    o.payerPlace = text(c.payerPlace);
    o.amount =
        old.isNull(row, c.amount) ? std::nullopt : std::optional<double>(old.value(row, c.amount).toDouble());
    o.purposeCode = text(c.purposeCode);
    o.purpose = text(c.purpose);
    o.deadline = old.isNull(row, c.date) ? QDate() : old.value(row, c.date).toDateTime().date();
    o.recipientIban = text(c.iban);
    o.recipientModel = text(c.model);
    o.recipientReference = text(c.reference);
    o.recipientName = text(c.name);
    o.recipientStreet = text(c.street);
    o.recipientPostCode = text(c.post);
    o.recipientPlace = text(c.place);
    o.recipientCountry = text(c.country);
    e.wanted = UpnQrWanted(o);
    return e;
}

// The QR columns of the current order, with the symbol made ahead when there is one.
void storeQrCode(SymbolsAhead* ahead, size_t row)
{
    UpnQrCode code;
    if (ahead && ahead->take(row, code.payload, code.symbol, symbolWait))
        StoreUpnQrCode(code);
    else
        StoreUpnQrCode();
}

// Opens the orders again after their step, the first rows at once and the rest while the program
// waits for input, as the main window reads them at start: all of them at once would keep the windows
// from repainting for as long as it takes.
void reopenOrders(db::Query* orders)
{
    orders->setReadInSlices(true);
    orders->open();
}

// Ensures a step that failed leaves nothing behind: the row being added is dropped, everything of the
// step is rolled back, keys restart where they stood and the target shows what the database holds.
void undoStep(db::Query* target, const char* generator, std::optional<qint64> generatorBefore,
              bool ordersStep)
{
    const auto quietly = [](auto&& f) {
        try {
            f();
        } catch (const std::exception&) {
            // the step's own error is the one to report
        }
    };
    quietly([&] {
        if (target->editing())
            target->cancel();
    });
    quietly([] { dbform->Server->rollbackRetaining(); });
    // A generator keeps its value whatever becomes of the transaction: put it back where it stood, so
    // the restored rows' keys are not handed out again.
    if (generatorBefore)
        quietly([&] {
            if (generatorValue(generator) != *generatorBefore) {
                runStatement(QStringLiteral("SET GENERATOR %1 TO %2")
                                 .arg(QLatin1String(generator))
                                 .arg(*generatorBefore));
                dbform->Server->commitRetaining();
            }
        });
    quietly([] { dbform->UvozTBL->close(); });
    quietly([&] {
        target->close();
        if (ordersStep)
            reopenOrders(target);
    });
}

// Asks the engine to stop the statement running on the program's connection; it fails with the
// engine's "operation was cancelled". Called from the user-interface thread while the statement runs
// on another; nothing to stop is no error.
void cancelRunningStatement()
{
    Firebird::IMaster* master = db::Connection::master();
    Firebird::ThrowStatusWrapper status(master->getStatus());
    try {
        dbform->Server->attachment()->cancelOperation(&status, fb_cancel_raise);
    } catch (const Firebird::FbException&) {
        // the statement has ended meanwhile
    }
    status.dispose();
}

// Runs work on the program's connection on a thread of its own while the windows are served here:
// a deletion or a commit of many rows takes seconds (the form takes no input meanwhile; a window
// that reads from the database waits, as the engine serves one call of an attachment at a time). An
// error of the work is thrown here. With stoppable, a stop asked for meanwhile cancels the work and
// throws EImportStopped; otherwise the work is finished first.
void runServing(const std::function<void()>& work, const Serving& serving, bool stoppable)
{
    if (!serving.breathe) {
        work();
        return;
    }
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    struct Join
    {
        std::thread& thread;
        ~Join() { thread.join(); }
    } join{worker};
    bool cancelled = false;
    while (done.wait_for(std::chrono::milliseconds(servingBreathMs)) != std::future_status::ready) {
        serving.breathe();
        if (stoppable && !cancelled && serving.stopping()) {
            cancelled = true;
            cancelRunningStatement();
        }
    }
    if (cancelled) {
        try {
            done.get();
        } catch (const std::exception&) {
            // cancelled, as asked
        }
        Serving::stop();
    }
    done.get();
}

// A statement of the program's own on its connection, prepared here and run while the windows are
// served; a stop asked for meanwhile cancels it.
void runStatementServing(const QString& sql, const Serving& serving)
{
    if (!serving.breathe) {
        runStatement(sql);
        return;
    }
    db::Statement statement(dbform->Server, sql);
    runServing([&] { statement.execute(); }, serving, true);
}

// Whether the connection to the old file is gone (the server stopped, or the network between): the
// error a step got then is the engine's English about the connection, which says nothing more. The
// dead connection is closed, so the next import connects anew.
bool previousDatabaseLost()
{
    db::Connection* c = dbform->UvozDB;
    if (!c->connected())
        return false;
    Firebird::IMaster* master = db::Connection::master();
    Firebird::ThrowStatusWrapper status(master->getStatus());
    bool lost = false;
    try {
        c->attachment()->ping(&status);
    } catch (const Firebird::FbException&) {
        lost = true;
    }
    status.dispose();
    if (lost)
        c->disconnect();
    return lost;
}

// While a table's rows are copied into its dataset: the grids and editors over the dataset do not
// follow every row appended, only the last; and each row's insert runs while the windows are served,
// as one may wait for the disk for a long while when the engine writes its cache out.
class CopyScope
{
public:
    CopyScope(db::Query* target, const Serving& serving) : m_target(target)
    {
        m_target->disableControls();
        if (serving.breathe)
            m_target->setWriteRunner(
                [this, &serving](const std::function<void()>& run) { write(run, serving); });
    }
    ~CopyScope()
    {
        try {
            end();
        } catch (...) {
            // a window's answer to the last row failed; the step's own error goes on
        }
    }
    CopyScope(const CopyScope&) = delete;
    CopyScope& operator=(const CopyScope&) = delete;

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_target->setWriteRunner({});
        m_target->enableControls();
    }

private:
    // A row's insert takes microseconds, too few to hand over to another thread, until the engine
    // writes its cache out and the disk is busy: then it may take hundreds of milliseconds. So the
    // inserts run here until one is slow, and from then on, while they stay slow, on a thread of
    // their own with the windows served.
    void write(const std::function<void()>& run, const Serving& serving)
    {
        QElapsedTimer t;
        t.start();
        if (m_sinceSlow.isValid() && m_sinceSlow.elapsed() < servedWritesMs)
            runServing(run, serving, true);
        else
            run();
        if (t.elapsed() >= slowWriteMs)
            m_sinceSlow.start();
    }

    static constexpr int slowWriteMs = 10;
    static constexpr int servedWritesMs = 2000; // after a slow insert, the next ones are served
    db::Query* m_target;
    QElapsedTimer m_sinceSlow;
    bool m_ended = false;
};

QString stepFailure(const StepDef& step, int row, const QString& reason)
{
    const QString where =
        row > 0 ? QStringLiteral("Uvoz iz tabele %1 stare baze se je ustavil pri %2. vrstici: ")
                      .arg(QLatin1String(step.oldTable))
                      .arg(row)
                : QStringLiteral("Uvoz iz tabele %1 stare baze ni mogoč: ").arg(QLatin1String(step.oldTable));
    return where + reason +
           QStringLiteral(
               "\n\nUvoz te tabele je preklican: nič ni bilo uvoženo ali izbrisano. Tabele, uvožene "
               "pred njo, ostanejo shranjene.");
}

void runStep(const StepDef& step, const ImportRequest& request, const Serving& serving)
{
    db::Query* target = dbform->*step.target;
    const bool ordersStep = target == dbform->Obrazci;
    std::optional<qint64> generatorBefore;
    int row = 0;
    try {
        if (request.deleteFirst) {
            runStatementServing(QString::fromLatin1(step.deleteSql), serving);
            generatorBefore = generatorValue(step.generator);
            runStatement(QStringLiteral("SET GENERATOR %1 TO 0").arg(QLatin1String(step.generator)));
        }
        dbform->UvozTBL->close();
        OldTable old(dbform->UvozDB, QLatin1String(step.oldTable));
        if (!target->active())
            target->open();
        const std::vector<ResolvedColumn> columns = resolve(step, old, target);

        std::unique_ptr<SymbolsAhead> ahead;
        std::optional<SymbolColumns> symbolColumns;
        db::Field *created = nullptr, *changed = nullptr;
        if (ordersStep) {
            if (request.renderAhead) {
                ahead = std::make_unique<SymbolsAhead>();
                symbolColumns.emplace(old);
            }
            created = &target->fieldByName(QStringLiteral("DATE_CREATE"));
            changed = &target->fieldByName(QStringLiteral("DATE_CHANGE"));
        }

        // The old rows are read a slice at a time: the next row when the loop has none, and while the
        // symbols are made ahead, far enough ahead to keep their workers busy.
        const qint64 readAhead = ahead ? qint64(rowsAheadForSymbols) : 0;
        const auto readSlice = [&] {
            const qint64 from = old.rowsRead();
            old.readSlice(sliceRows, sliceMs);
            if (ahead) {
                std::vector<SymbolsAhead::Entry> entries;
                entries.reserve(static_cast<size_t>(old.rowsRead() - from));
                for (qint64 r = from; r < old.rowsRead(); ++r)
                    entries.push_back(symbolEntry(old, r, *symbolColumns));
                ahead->add(std::move(entries));
            }
        };

        QElapsedTimer sinceBreath;
        sinceBreath.start();
        CopyScope scope(target, serving);
        for (qint64 i = 0;; ++i) {
            if (!old.atEnd() && old.rowsRead() <= i + readAhead)
                readSlice();
            if (i >= old.rowsRead())
                break; // the table has no more rows
            ++row;
            target->append();
            for (const ResolvedColumn& c : columns)
                copyColumn(c, old, i);
            if (ordersStep) {
                const QDateTime now = Now();
                created->setValue(now);
                changed->setValue(now);
                storeQrCode(ahead.get(), static_cast<size_t>(i));
            }
            target->post();
            old.release(i + 1);
            if (serving.breathe && sinceBreath.elapsed() >= breathEveryMs) {
                serving.breathe();
                if (serving.stopping())
                    Serving::stop();
                sinceBreath.restart();
            }
        }
        ahead.reset();
        runServing([] { dbform->Server->commitRetaining(); }, serving, false);
        target->close();
        scope.end(); // the grids follow the closed dataset, not the last of its many rows
        if (ordersStep)
            reopenOrders(target);
    } catch (const EImportStopped&) {
        undoStep(target, step.generator, generatorBefore, ordersStep);
        throw;
    } catch (const std::exception& e) {
        undoStep(target, step.generator, generatorBefore, ordersStep);
        const QString reason =
            previousDatabaseLost()
                ? QStringLiteral("povezava s strežnikom Firebird, ki bere staro bazo, je "
                                 "prekinjena: strežnik se je ustavil ali ni več dosegljiv.")
                : QString::fromUtf8(e.what());
        throw EImportStep(stepFailure(step, row, reason).toStdString());
    }
}

bool hasCode(const db::EngineFailure& f, std::intptr_t code)
{
    return std::find(f.codes.begin(), f.codes.end(), code) != f.codes.end();
}

} // namespace

SplitReference SplitSklic(const QString& sklic)
{
    if (sklic.size() <= 4)
        return {};
    return {true, sklic.left(4), sklic.mid(4).trimmed()};
}

int OldFlagValue(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        bool number = false;
        const double d = text.toDouble(&number);
        return number && d != 0 ? 1 : 0;
    }
    default: {
        bool number = false;
        const double d = value.toDouble(&number);
        return number && d != 0 ? 1 : 0;
    }
    }
}

QString ConnectionFailureText(const db::EngineFailure& f, const QString& serverText, const QString& file,
                              int port)
{
    const bool fileIo = hasCode(f, isc_io_error);
    const QString operation = fileIo && !f.strings.isEmpty() ? f.strings.first() : QString();
    QString reason;
    if (hasCode(f, isc_network_error) || hasCode(f, isc_net_connect_err))
        reason =
            QStringLiteral("Na tem računalniku ne teče strežnik Firebird, ki bi sprejemal povezave na vratih "
                           "%1: namestite ga ali zaženite.")
                .arg(port);
    else if (hasCode(f, isc_login))
        reason = QStringLiteral("Strežnik Firebird je zavrnil prijavo: geslo uporabnika SYSDBA ni pravilno.");
    // The server names the system's error in words only; it runs on this computer, so whether the
    // file is there can be seen from here as well.
    else if (fileIo && operation == QLatin1String("open") &&
             (f.osError == ENOENT || f.osError == ENOTDIR || (f.osError == 0 && !QFileInfo::exists(file))))
        reason = QStringLiteral("Datoteke %1 ni.").arg(file);
    else if (fileIo && (f.osError == EACCES || f.osError == EPERM ||
                        (f.osError == 0 && operation == QLatin1String("open"))))
        reason = QStringLiteral("Strežnik Firebird nima dovoljenja za branje datoteke %1.").arg(file);
    else if (hasCode(f, isc_bad_db_format) || hasCode(f, isc_wrong_ods) ||
             (fileIo && operation == QLatin1String("read") && f.osError == 0))
        reason = QStringLiteral("Datoteka %1 ni podatkovna zbirka, ki bi jo strežnik Firebird znal odpreti.")
                     .arg(file);
    QString text = QStringLiteral("Povezava do uvozne baze ni možna.");
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    else if (!serverText.isEmpty())
        text += QStringLiteral("\n\n") + serverText;
    return text;
}

QString ConnectPreviousDatabase(const QString& file)
{
    db::Connection* c = dbform->UvozDB;
    try {
        dbform->UvozTBL->close();
        c->disconnect();
        c->setDatabase(file);
        c->connect();
        return QString();
    } catch (const std::exception& e) {
        try {
            c->disconnect();
        } catch (const std::exception&) {
            // not connected: nothing to undo
        }
        return ConnectionFailureText(c->failure(), QString::fromUtf8(e.what()), file, c->port());
    }
}

void RunImport(const ImportRequest& request, const std::function<void()>& breathe,
               const std::function<bool()>& stopRequested)
{
    const Serving serving{breathe, stopRequested};
    for (int i = 0; i < StepCount; ++i) {
        if (!request.steps[static_cast<size_t>(i)])
            continue;
        // between steps: the steps before stay committed
        if (serving.stopping())
            Serving::stop();
        runStep(steps()[static_cast<size_t>(i)], request, serving);
    }
}

} // namespace previous
