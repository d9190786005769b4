/*
 * Turns one imported row into a payment order and reports what was wrong with it.
 * BuildImportedOrder expands each mapping edit through the caller's Expand, reads the amount and
 * date, cuts the texts to their column widths and splits a model written at the front of a
 * reference. Text that cannot be read is kept in UnreadAmount or UnreadDate for the finding texts.
 * CorrectReferences runs on the built order and completes SI12 and RF references in place;
 * ReferenceFindingText words each finding. ImportedUpnQrOrder and RenderImportedUpnQr hand the
 * finished order to the QR code.
 */
#include "import/importorder.h"

#include "common/iban.h"
#include "common/reference.h"
#include "common/text.h"
#include "import/placeholders.h"
#include "platform/ui/DBCurrencyEdit.h"
#include "platform/ui/DBDateEdit.h"

#include <QRegularExpression>

namespace {

// The mapping text of the edit with this name.
const QString& MappingText(const ImportTemplate& Mapping, const char* Key)
{
    // Every key asked for must exist in the template; the assertion checks this only in debug
    // builds.
    const QString* text = Mapping.Text(Key);
    Q_ASSERT(text);
    return *text;
}

// Gives 1 or 0 so the bool can be stored in the order's integer flags.
int MappingFlag(const ImportTemplate& Mapping, const char* Key)
{
    const bool* flag = Mapping.Flag(Key);
    Q_ASSERT(flag);
    return *flag ? 1 : 0;
}

// The mapping edits as the user knows them, for messages.
const struct
{
    const char* Key;
    const char* Name;
} EditNames[] = {
    {"edtPlacnikIBAN", "IBAN plačnika"},
    {"edtPlacnikReferenca1Plain", "Model reference plačnika"},
    {"edtPlacnikReferenca2Plain", "Referenca plačnika"},
    {"edtPlacnikIme", "Ime plačnika"},
    {"edtPlacnikNaslov", "Naslov plačnika"},
    {"edtPlacnikPostna", "Poštna št. plačnika"},
    {"edtPlacnikKraj", "Kraj plačnika"},
    {"edtKodaNamena", "Koda namena"},
    {"edtNamen", "Namen"},
    {"edtZnesekPlain", "Znesek"},
    {"edtDatum", "Datum valute"},
    {"edtPrejemnikBIC", "BIC banka prejemnika"},
    {"edtPrejemnikIBAN", "IBAN prejemnika"},
    {"edtPrejemnikReferenca1Plain", "Model reference prejemnika"},
    {"edtPrejemnikReferenca2Plain", "Referenca prejemnika"},
    {"edtPrejemnikIme", "Ime prejemnika"},
    {"edtPrejemnikNaslov", "Naslov prejemnika"},
    {"edtPrejemnikDrzava", "Država prejemnika"},
    {"edtPrejemnikPostna", "Poštna št. prejemnika"},
    {"edtPrejemnikKraj", "Kraj prejemnika"},
};

// Searches the table in order; a key that is not listed is returned as it is, so a message always
// names something.
QString EditName(const char* Key)
{
    for (const auto& e : EditNames)
        if (qstrcmp(e.Key, Key) == 0)
            return QString::fromUtf8(e.Name);
    return QString::fromLatin1(Key);
}

enum class Party
{
    Recipient,
    Payer
};

// Completes one reference pair where the rules allow; the finding, if any.
std::optional<ReferenceFinding> CorrectReference(const QString& Model, QString& Reference, Party Who)
{
    // A reference that already passes is left untouched and gives no finding.
    if (IsValidReference(Model, Reference))
        return std::nullopt;
    const bool recipient = Who == Party::Recipient;
    // Only SI12 references of at most 12 characters get a mod-11 check digit appended, which makes
    // 12 characters into 13. Other SI models, and longer SI12 references, fall through to no
    // finding.
    if (Model == QLatin1String("SI12") && Reference.size() < 13) {
        Reference += QString::number(ComputeMod11CheckDigit(Reference));
        return recipient ? ReferenceFinding::RecipientCorrected : ReferenceFinding::PayerCorrected;
    }
    if (Model == QLatin1String("RF")) {
        // The check digits are those of the reference as the check reads it, without its blanks and
        // dashes: computed over them, they would make a reference written in groups fail again.
        const int digits = ComputeRfCheckDigits(StripSpacesAndDashes(Reference));
        // The digits are padded to two, so 5 becomes "05". They are put in front of the reference
        // as written, with its blanks and dashes kept.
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

// Counts characters, not UTF-16 units, so a surrogate pair is never split. With Count 2 and the
// units a, high, low, b, end goes 0 to 1 to 3, giving "a" and the whole pair. The early return
// compares units, so a text no longer than Count units is kept whole.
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

// A null result from the parser counts as 0; only a failed parse gives no amount.
std::optional<double> ImportAmount(const QString& Text)
{
    const std::optional<QVariant> read = ui::DBCurrencyEdit::parse(Text);
    if (!read)
        return std::nullopt;
    return read->isNull() ? 0.0 : read->toDouble();
}

// A blank field means the order is due on Today.
std::optional<QDate> ImportDate(const QString& Text, const QDate& Today)
{
    const QString text = Text.trimmed();
    if (text.isEmpty())
        return Today;
    // Spreadsheets and banks write dates as yyyy-mm-dd too.
    static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    // In the yyyy-mm-dd form, month and day may have one or two digits. A day that does not exist
    // gives an invalid QDate and so no date, as does text the date edit cannot parse.
    const QRegularExpressionMatch m = iso.match(text);
    const QDate date = m.hasMatch()
                           ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                           : ui::DBDateEdit::parse(text);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Works only when the model starts with RF or SI and the reference starts with the same two
// letters followed by two digits. If that fails, both strings are left as they came, untrimmed.
void TakeModelFromReference(QString& Model, QString& Reference)
{
    const QString model = Model.trimmed();
    const QString reference = Reference.trimmed();
    const QString letters = model.left(2);
    if (letters != QLatin1String("RF") && letters != QLatin1String("SI"))
        return;
    if (reference.size() < 4 || !reference.startsWith(letters) || !reference[2].isDigit() ||
        !reference[3].isDigit())
        return;
    const QString carried = reference.left(4);
    // Under a Slovenian model the reference repeats the model's own number; RF takes the check
    // digits the reference carries.
    if (letters == QLatin1String("SI") && model.size() > 2 && model != carried)
        return;
    Model = carried;
    Reference = reference.mid(4).trimmed();
}

ImportedOrder BuildImportedOrder(const ImportTemplate& Mapping,
                                 const std::function<QString(const QString&)>& Expand, const QDate& Today)
{
    // The first edit whose placeholder names a bad column ends the build. The exception carries
    // that edit's user-facing name, and no order is returned.
    const auto text = [&](const char* Key) {
        try {
            return Expand(MappingText(Mapping, Key));
        } catch (EPlaceholderColumn& e) {
            e.SetEdit(EditName(Key));
            throw;
        }
    };
    ImportedOrder o;
    o.POLOG = MappingFlag(Mapping, "edtPolog");
    o.DVIG = MappingFlag(Mapping, "edtDvig");
    o.NUJNO = MappingFlag(Mapping, "edtNujno");
    o.IZJAVA = MappingFlag(Mapping, "edtIzjava");
    const QString amount = text("edtZnesekPlain");
    o.ZNESEK = ImportAmount(amount);
    // The amount stays empty, and its raw text is kept so the finding can quote it.
    if (!o.ZNESEK)
        o.UnreadAmount = amount;
    o.NAMEN_KODA = CutText(text("edtKodaNamena"), 4);
    o.NAMEN = CutText(text("edtNamen"), 42);
    const QString date = text("edtDatum");
    const std::optional<QDate> day = ImportDate(date, Today);
    // An unread date leaves a null QDate in the order and keeps the text for the finding.
    o.DATUM_PLACILA = day.value_or(QDate());
    if (!day)
        o.UnreadDate = date;
    o.PREJEMNIK_BIC = CutText(text("edtPrejemnikBIC"), 8);
    o.PREJEMNIK_IBAN = FormatIbanGroups(text("edtPrejemnikIBAN"));
    o.PREJEMNIK_NAZIV = CutText(text("edtPrejemnikIme"), 33);
    o.PREJEMNIK_NASLOV = CutText(text("edtPrejemnikNaslov"), 33);
    // The postal codes and country are stored uncut; the IBANs are only regrouped by
    // FormatIbanGroups.
    o.PREJEMNIK_POSTNA = text("edtPrejemnikPostna");
    o.PREJEMNIK_KRAJ = CutText(text("edtPrejemnikKraj"), 33);
    o.PREJEMNIK_DRZAVA = text("edtPrejemnikDrzava");
    QString model = text("edtPrejemnikReferenca1Plain");
    QString reference = text("edtPrejemnikReferenca2Plain");
    // The split comes before cutting, so the 4- and 22-character limits apply to the separated
    // model and reference.
    TakeModelFromReference(model, reference);
    o.PREJEMNIK_REFERENCA_MODEL = CutText(model, 4);
    o.PREJEMNIK_REFERENCA = CutText(reference, 22);
    o.PLACNIK_IBAN = FormatIbanGroups(text("edtPlacnikIBAN"));
    o.PLACNIK_NAZIV = CutText(text("edtPlacnikIme"), 33);
    o.PLACNIK_NASLOV = CutText(text("edtPlacnikNaslov"), 33);
    o.PLACNIK_POSTNA = text("edtPlacnikPostna");
    o.PLACNIK_KRAJ = CutText(text("edtPlacnikKraj"), 33);
    model = text("edtPlacnikReferenca1Plain");
    reference = text("edtPlacnikReferenca2Plain");
    TakeModelFromReference(model, reference);
    o.PLACNIK_REFERENCA_MODEL = CutText(model, 4);
    o.PLACNIK_REFERENCA = CutText(reference, 22);
    return o;
}

// The recipient is checked first, then the payer, so the list holds at most two findings in that
// order. The references are changed in place on Order.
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
    // Reached only for a value outside the enumerators.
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

QString UnreadAmountFindingText(const QString& Id, int FileLine, const QString& Text)
{
    // FileLine and Text are inserted as given; the text shows the amount exactly as it was read.
    return QStringLiteral("Obrazec ID:%1 (vrstica %2 datoteke): zneska \"%3\" ni mogoče prebrati, zato "
                          "obrazec nima zneska in ne kode QR.")
        .arg(Id, QString::number(FileLine), Text);
}

QString UnreadDateFindingText(const QString& Id, int FileLine, const QString& Text)
{
    return QStringLiteral("Obrazec ID:%1 (vrstica %2 datoteke): datuma \"%3\" ni mogoče prebrati ali ne "
                          "obstaja, zato obrazec nima datuma in ne kode QR.")
        .arg(Id, QString::number(FileLine), Text);
}

// Copies only the payer's name and address and the recipient's fields. The payer IBAN, the payer
// reference and the four flags are not copied. The amount may be empty and the deadline null, as
// BuildImportedOrder left them.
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
    q.recipientCountry = Order.PREJEMNIK_DRZAVA;
    return q;
}

UpnQrCode RenderImportedUpnQr(const ImportedOrder& Order)
{
    // Builds the QR data from the copied fields only, so any reference correction must be done
    // before this call.
    return MakeUpnQrCode(ImportedUpnQrOrder(Order));
}
