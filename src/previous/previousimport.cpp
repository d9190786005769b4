#include "previous/previousimport.h"

#include "app/dbfrm.h"
#include "common/clock.h"
#include "common/iban.h"
#include "common/text.h"
#include "common/upnqr.h"
#include "common/upnqrstore.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "previous/symbolahead.h"

#include <firebird/Interface.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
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

QVariant oldText(const db::Field& old)
{
    return old.isNull() ? QVariant() : QVariant(old.asString());
}

// A step's columns, found in the old table and in the target dataset.
struct ResolvedColumn
{
    db::Field* old;
    db::Field* target;
    db::Field* second; // PREFIX_SKLIC of the reference
    Kind kind;
};

std::vector<ResolvedColumn> resolve(const StepDef& step, db::Query* target)
{
    std::vector<ResolvedColumn> resolved;
    for (const ColumnMap& c : step.columns) {
        db::Field* old = dbform->UvozTBL->findField(QLatin1String(c.oldName));
        if (!old)
            throw RowError(QStringLiteral("v tabeli %1 uvozne baze ni stolpca %2.")
                               .arg(QLatin1String(step.oldTable), QString::fromLatin1(c.oldName).toUpper())
                               .toStdString());
        ResolvedColumn r{old, &target->fieldByName(QLatin1String(c.newName)), nullptr, c.kind};
        if (c.kind == Kind::Reference)
            r.second = &target->fieldByName(QStringLiteral("PREFIX_SKLIC"));
        resolved.push_back(r);
    }
    return resolved;
}

void copyColumn(const ResolvedColumn& c)
{
    switch (c.kind) {
    case Kind::Text:
        setText(*c.target, oldText(*c.old));
        break;
    case Kind::Account:
        setText(*c.target, FormatIbanGroups(c.old->asString()));
        break;
    case Kind::Reference: {
        const SplitReference split = SplitSklic(c.old->asString());
        if (split.split) {
            setText(*c.second, split.model);
            setText(*c.target, split.reference);
        }
        break;
    }
    case Kind::Flag:
        c.target->setValue(OldFlagValue(c.old->value()));
        break;
    case Kind::Number:
        c.target->setValue(c.old->isNull() ? QVariant() : QVariant(c.old->asFloat()));
        break;
    case Kind::DateTime:
        c.target->setValue(c.old->isNull() ? QVariant() : QVariant(c.old->asDateTime()));
        break;
    }
}

// The payload fields of every old order that looks complete for the QR code, read from the old
// rows as they will be copied; the loop checks each against the stored order all the same.
std::vector<SymbolsAhead::Entry> symbolEntries(db::Query* old)
{
    const auto column = [old](const char* name) {
        db::Field* f = old->findField(QLatin1String(name));
        return f ? f->index() : -1;
    };
    const int payerName = column("Placnik_naziv"), payerStreet = column("Placnik_naslov"),
              payerPost = column("Placnik_postna"), payerPlace = column("Placnik_kraj"),
              amount = column("Znesek"), purposeCode = column("Namen_koda"), purpose = column("Namen"),
              date = column("Datum_placila"), iban = column("Prejemnik_iban"),
              model = column("Prejemnik_referenca_model"), reference = column("Prejemnik_referenca"),
              name = column("Prejemnik_naziv"), street = column("Prejemnik_naslov"),
              post = column("Prejemnik_postna"), place = column("Prejemnik_kraj"),
              country = column("Prejemnik_drzava");
    const int required[] = {payerName, payerStreet, payerPost, payerPlace, amount, purposeCode, purpose, date,
                            iban,      model,       name,      street,     post,   place,       country};
    std::vector<SymbolsAhead::Entry> entries(static_cast<size_t>(old->recordCount()));
    if (std::find(std::begin(required), std::end(required), -1) != std::end(required) || reference < 0)
        return entries;
    for (int row = 0; row < old->recordCount(); ++row) {
        const auto text = [&](int c) {
            const QVariant v = old->valueAt(row, c);
            return v.isNull() ? QString() : v.toString();
        };
        SymbolsAhead::Entry& e = entries[static_cast<size_t>(row)];
        bool complete = true;
        for (int c : required)
            complete = complete && !old->isNullAt(row, c) && !text(c).isEmpty();
        if (!complete)
            continue;
        UpnQrOrder& o = e.order;
        o.payerName = text(payerName);
        o.payerStreet = text(payerStreet);
        o.payerPostCode = text(payerPost);
        o.payerPlace = text(payerPlace);
        o.amount = old->valueAt(row, amount).toDouble();
        o.purposeCode = text(purposeCode);
        o.purpose = text(purpose);
        o.deadline = old->valueAt(row, date).toDateTime().date();
        o.recipientIban = text(iban);
        o.recipientModel = text(model);
        o.recipientReference = text(reference);
        o.recipientName = text(name);
        o.recipientStreet = text(street);
        o.recipientPostCode = text(post);
        o.recipientPlace = text(place);
        e.wanted = FitsUpnQrAmount(o.amount);
    }
    return entries;
}

// The QR columns of the current order, from the symbol made ahead when it is the one the order
// needs, else by the normal store.
void storeQrCode(SymbolsAhead* ahead, size_t row, db::Field& amount, db::Field& text, db::Field& image)
{
    if (!ahead) {
        StoreUpnQrCode();
        return;
    }
    QString payload;
    QByteArray symbol;
    const bool made = ahead->take(row, payload, symbol);
    if (made && IsUpnQrComplete() && FitsUpnQrAmount(amount.asFloat()) && BuildUpnQrPayload() == payload) {
        text.setValue(payload);
        image.setValue(symbol);
        return;
    }
    StoreUpnQrCode();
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
            target->open();
    });
}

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

void runStep(const StepDef& step, const ImportRequest& request, const std::function<void()>& breathe)
{
    db::Query* target = dbform->*step.target;
    const bool ordersStep = target == dbform->Obrazci;
    std::optional<qint64> generatorBefore;
    int row = 0;
    try {
        if (request.deleteFirst) {
            runStatement(QString::fromLatin1(step.deleteSql));
            generatorBefore = generatorValue(step.generator);
            runStatement(QStringLiteral("SET GENERATOR %1 TO 0").arg(QLatin1String(step.generator)));
        }
        db::Query* old = dbform->UvozTBL;
        old->close();
        old->setTableName(QLatin1String(step.oldTable));
        old->open();
        old->first();
        if (!target->active())
            target->open();
        const std::vector<ResolvedColumn> columns = resolve(step, target);

        std::unique_ptr<SymbolsAhead> ahead;
        db::Field *amount = nullptr, *qrText = nullptr, *qrImage = nullptr, *created = nullptr,
                  *changed = nullptr;
        if (ordersStep) {
            if (request.renderAhead)
                ahead = std::make_unique<SymbolsAhead>(symbolEntries(old));
            amount = &target->fieldByName(QStringLiteral("ZNESEK"));
            qrText = &target->fieldByName(QStringLiteral("QRCODE_STR"));
            qrImage = &target->fieldByName(QStringLiteral("QRCODE_IMG"));
            created = &target->fieldByName(QStringLiteral("DATE_CREATE"));
            changed = &target->fieldByName(QStringLiteral("DATE_CHANGE"));
        }

        QElapsedTimer sinceBreath;
        sinceBreath.start();
        while (!old->eof()) {
            ++row;
            target->append();
            for (const ResolvedColumn& c : columns)
                copyColumn(c);
            if (ordersStep) {
                const QDateTime now = Now();
                created->setValue(now);
                changed->setValue(now);
                storeQrCode(ahead.get(), static_cast<size_t>(row - 1), *amount, *qrText, *qrImage);
            }
            target->post();
            old->next();
            if (breathe && sinceBreath.elapsed() >= 100) {
                breathe();
                sinceBreath.restart();
            }
        }
        ahead.reset();
        old->close();
        dbform->Server->commitRetaining();
        target->close();
        if (ordersStep)
            target->open();
    } catch (const std::exception& e) {
        undoStep(target, step.generator, generatorBefore, ordersStep);
        throw EImportStep(stepFailure(step, row, QString::fromUtf8(e.what())).toStdString());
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
    if (!serverText.isEmpty())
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

void RunImport(const ImportRequest& request, const std::function<void()>& breathe)
{
    for (int i = 0; i < StepCount; ++i)
        if (request.steps[static_cast<size_t>(i)])
            runStep(steps()[static_cast<size_t>(i)], request, breathe);
}

} // namespace previous
