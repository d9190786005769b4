#include "import/importorder.h"

#include "common/iban.h"
#include "common/reference.h"
#include "common/text.h"
#include "platform/db/Decimal.h"
#include "platform/ui/DBDateEdit.h"

namespace {

// The mapping text of the edit with this name.
const QString& MappingText(const ImportTemplate& Mapping, const char* Key)
{
    const QString* text = Mapping.Text(Key);
    Q_ASSERT(text);
    return *text;
}

int MappingFlag(const ImportTemplate& Mapping, const char* Key)
{
    const bool* flag = Mapping.Flag(Key);
    Q_ASSERT(flag);
    return *flag ? 1 : 0;
}

enum class Party
{
    Recipient,
    Payer
};

// Completes one reference pair where the rules allow; the finding, if any.
std::optional<ReferenceFinding> CorrectReference(const QString& Model, QString& Reference, Party Who)
{
    if (IsValidReference(Model, Reference))
        return std::nullopt;
    const bool recipient = Who == Party::Recipient;
    if (Model == QLatin1String("SI12") && Reference.size() < 13) {
        Reference += QString::number(ComputeMod11CheckDigit(Reference));
        return recipient ? ReferenceFinding::RecipientCorrected : ReferenceFinding::PayerCorrected;
    }
    if (Model == QLatin1String("RF")) {
        // The check digits are those of the reference as the check reads it, without its blanks and
        // dashes: computed over them, they would make a reference written in groups fail again.
        const int digits = ComputeRfCheckDigits(StripSpacesAndDashes(Reference));
        const QString corrected =
            PadText(QString::number(digits), QStringLiteral("0"), PadMode::Prepend, 2) + Reference;
        // The column holds 22 characters: a longer reference would be cut and wrong again.
        if (corrected.size() > 22)
            return recipient ? ReferenceFinding::RecipientRfTooLong : ReferenceFinding::PayerRfTooLong;
        Reference = corrected;
        return recipient ? ReferenceFinding::RecipientRfCorrected : ReferenceFinding::PayerRfCorrected;
    }
    return std::nullopt;
}

} // namespace

QString CutText(const QString& Text, int Count)
{
    if (Text.size() <= Count)
        return Text;
    qsizetype end = 0;
    for (int taken = 0; taken < Count && end < Text.size(); ++taken)
        end +=
            (Text[end].isHighSurrogate() && end + 1 < Text.size() && Text[end + 1].isLowSurrogate()) ? 2 : 1;
    return Text.left(end);
}

double ImportAmount(const QString& Text)
{
    const double value = ParseAmountText(Text);
    const std::optional<int64_t> cents = db::roundDecimal(value, 2);
    // A number too large for whole cents goes on as it is; the database refuses it with its own
    // message rather than the import storing another amount.
    return cents ? static_cast<double>(*cents) / 100.0 : value;
}

QDate ImportDate(const QString& Text, const QDate& Today)
{
    const QDate date = ui::DBDateEdit::parse(Text);
    return date.isValid() ? date : Today;
}

ImportedOrder BuildImportedOrder(const ImportTemplate& Mapping,
                                 const std::function<QString(const QString&)>& Expand, const QDate& Today)
{
    const auto text = [&](const char* Key) { return Expand(MappingText(Mapping, Key)); };
    ImportedOrder o;
    o.POLOG = MappingFlag(Mapping, "edtPolog");
    o.DVIG = MappingFlag(Mapping, "edtDvig");
    o.NUJNO = MappingFlag(Mapping, "edtNujno");
    o.IZJAVA = MappingFlag(Mapping, "edtIzjava");
    o.ZNESEK = ImportAmount(text("edtZnesekPlain"));
    o.NAMEN_KODA = CutText(text("edtKodaNamena"), 4);
    o.NAMEN = CutText(text("edtNamen"), 42);
    o.DATUM_PLACILA = ImportDate(text("edtDatum"), Today);
    o.PREJEMNIK_BIC = CutText(text("edtPrejemnikBIC"), 8);
    o.PREJEMNIK_IBAN = FormatIbanGroups(text("edtPrejemnikIBAN"));
    o.PREJEMNIK_NAZIV = CutText(text("edtPrejemnikIme"), 33);
    o.PREJEMNIK_NASLOV = CutText(text("edtPrejemnikNaslov"), 33);
    o.PREJEMNIK_POSTNA = text("edtPrejemnikPostna");
    o.PREJEMNIK_KRAJ = CutText(text("edtPrejemnikKraj"), 33);
    o.PREJEMNIK_DRZAVA = text("edtPrejemnikDrzava");
    o.PREJEMNIK_REFERENCA_MODEL = CutText(text("edtPrejemnikReferenca1Plain"), 4);
    o.PREJEMNIK_REFERENCA = CutText(text("edtPrejemnikReferenca2Plain"), 22);
    o.PLACNIK_IBAN = FormatIbanGroups(text("edtPlacnikIBAN"));
    o.PLACNIK_NAZIV = CutText(text("edtPlacnikIme"), 33);
    o.PLACNIK_NASLOV = CutText(text("edtPlacnikNaslov"), 33);
    o.PLACNIK_POSTNA = text("edtPlacnikPostna");
    o.PLACNIK_KRAJ = CutText(text("edtPlacnikKraj"), 33);
    o.PLACNIK_REFERENCA_MODEL = CutText(text("edtPlacnikReferenca1Plain"), 4);
    o.PLACNIK_REFERENCA = CutText(text("edtPlacnikReferenca2Plain"), 22);
    return o;
}

QList<ReferenceFinding> CorrectReferences(ImportedOrder& Order)
{
    QList<ReferenceFinding> findings;
    if (const auto f =
            CorrectReference(Order.PREJEMNIK_REFERENCA_MODEL, Order.PREJEMNIK_REFERENCA, Party::Recipient))
        findings << *f;
    if (const auto f = CorrectReference(Order.PLACNIK_REFERENCA_MODEL, Order.PLACNIK_REFERENCA, Party::Payer))
        findings << *f;
    return findings;
}

QString ReferenceFindingText(ReferenceFinding Finding, const QString& Id)
{
    const QString corrected = QStringLiteral(" Referenca je popravljena v pravilno.");
    const QString tooLong = QStringLiteral(" Referenca je predolga, da bi jo popravili.");
    switch (Finding) {
    case ReferenceFinding::RecipientCorrected:
        return QStringLiteral("Obrazec ID:") + Id + QStringLiteral(" nima pravilne reference prejemnika.") +
               corrected;
    case ReferenceFinding::RecipientRfCorrected:
        return QStringLiteral("Obrazec ID:") + Id +
               QStringLiteral(" nima pravilne RF reference prejemnika.") + corrected;
    case ReferenceFinding::RecipientRfTooLong:
        return QStringLiteral("Obrazec ID:") + Id +
               QStringLiteral(" nima pravilne RF reference prejemnika.") + tooLong;
    case ReferenceFinding::PayerCorrected:
        return QStringLiteral("Obrazec ID:") + Id + QStringLiteral(" nima pravilne reference plačnika.") +
               corrected;
    case ReferenceFinding::PayerRfCorrected:
        return QStringLiteral("Obrazec ID:") + Id + QStringLiteral(" nima pravilne RF reference plačnika.") +
               corrected;
    case ReferenceFinding::PayerRfTooLong:
        return QStringLiteral("Obrazec ID:") + Id + QStringLiteral(" nima pravilne RF reference plačnika.") +
               tooLong;
    }
    return QString();
}

QString RecipientIbanFindingText(const QString& Id)
{
    return QStringLiteral("Obrazec ID:") + Id + QStringLiteral(" nima pravilnega IBAN prejemnika.");
}

QString PayerIbanFindingText(const QString& Id)
{
    return QStringLiteral("Obrazec ID:") + Id + QStringLiteral(" nima pravilnega IBAN plačnika.");
}

bool ImportedOrderHasUpnQr(const ImportedOrder& Order)
{
    const QString* required[] = {
        &Order.PLACNIK_NAZIV,
        &Order.PLACNIK_NASLOV,
        &Order.PLACNIK_POSTNA,
        &Order.PLACNIK_KRAJ,
        &Order.NAMEN_KODA,
        &Order.NAMEN,
        &Order.PREJEMNIK_IBAN,
        &Order.PREJEMNIK_NAZIV,
        &Order.PREJEMNIK_NASLOV,
        &Order.PREJEMNIK_POSTNA,
        &Order.PREJEMNIK_KRAJ,
        &Order.PREJEMNIK_DRZAVA,
        &Order.PREJEMNIK_REFERENCA_MODEL,
    };
    for (const QString* text : required)
        if (text->isEmpty())
            return false;
    // Model SI99 says that the order has no reference.
    if (Order.PREJEMNIK_REFERENCA.isEmpty() &&
        RemoveChars(Order.PREJEMNIK_REFERENCA_MODEL, {u' '}) != QLatin1String("SI99"))
        return false;
    // The amount and the date are always set: a text that is no number or date gives 0 or today.
    return Order.DATUM_PLACILA.isValid() && FitsUpnQrAmount(Order.ZNESEK);
}

UpnQrOrder ImportedUpnQrOrder(const ImportedOrder& Order)
{
    UpnQrOrder q;
    q.payerName = Order.PLACNIK_NAZIV;
    q.payerStreet = Order.PLACNIK_NASLOV;
    q.payerPostCode = Order.PLACNIK_POSTNA;
    q.payerPlace = Order.PLACNIK_KRAJ;
    q.amount = Order.ZNESEK;
    q.purposeCode = Order.NAMEN_KODA;
    q.purpose = Order.NAMEN;
    q.deadline = Order.DATUM_PLACILA;
    q.recipientIban = Order.PREJEMNIK_IBAN;
    q.recipientModel = Order.PREJEMNIK_REFERENCA_MODEL;
    q.recipientReference = Order.PREJEMNIK_REFERENCA;
    q.recipientName = Order.PREJEMNIK_NAZIV;
    q.recipientStreet = Order.PREJEMNIK_NASLOV;
    q.recipientPostCode = Order.PREJEMNIK_POSTNA;
    q.recipientPlace = Order.PREJEMNIK_KRAJ;
    return q;
}

ImportedUpnQr RenderImportedUpnQr(const ImportedOrder& Order)
{
    if (!ImportedOrderHasUpnQr(Order))
        return {};
    const UpnQrOrder order = ImportedUpnQrOrder(Order);
    CheckUpnQrCharacters(order);
    ImportedUpnQr qr;
    qr.Payload = FormatUpnQrPayload(order);
    qr.Symbol = RenderUpnQrSymbol(qr.Payload);
    return qr;
}
