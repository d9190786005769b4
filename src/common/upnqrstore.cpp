/*
 * Decides whether an order gets a UPN QR code and writes that code into the current row of
 * dbform->Obrazci. CurrentUpnQrOrder reads the row's columns into a UpnQrOrder, and complete and
 * UpnQrWanted apply the rule to that value. MakeUpnQrCode and store check the characters, format
 * the payload and render the symbol. store writes QRCODE_STR and QRCODE_IMG only after both steps
 * succeed, and it reuses a symbol made ahead when that symbol's payload matches.
 */
#include "common/upnqrstore.h"

#include "app/dbfrm.h"
#include "common/text.h"

namespace {

db::Field& column(const char* name)
{
    return dbform->Obrazci->fieldByName(QLatin1String(name));
}

// Whether the order has every value the code needs, the amount's range aside.
bool complete(const UpnQrOrder& o)
{
    // Only the empty text fails; a text of blanks passes, and the reference is left to the SI99
    // rule below.
    for (const QString* text :
         {&o.payerName, &o.payerStreet, &o.payerPostCode, &o.payerPlace, &o.purposeCode, &o.purpose,
          &o.recipientIban, &o.recipientModel, &o.recipientName, &o.recipientStreet, &o.recipientPostCode,
          &o.recipientPlace, &o.recipientCountry})
        if (text->isEmpty())
            return false;
    // A null amount, or a null and therefore invalid date, makes the order incomplete.
    if (!o.amount || !o.deadline.isValid())
        return false;
    // Model SI99 says that the order has no reference.
    return !o.recipientReference.isEmpty() || RemoveChars(o.recipientModel, {u' '}) == QLatin1String("SI99");
}

void store(const UpnQrCode* madeAhead)
{
    db::Field& text = column("QRCODE_STR");
    db::Field& image = column("QRCODE_IMG");
    const UpnQrOrder order = CurrentUpnQrOrder();
    if (!UpnQrWanted(order)) {
        text.setValue(QStringLiteral(""));
        image.clear();
        return;
    }
    // Checked and rendered before either column is written, so a refused payload leaves the order
    // as it was. A symbol made ahead from the same payload was checked when it was made.
    const QString payload = FormatUpnQrPayload(order);
    QByteArray symbol;
    // An empty symbol made ahead belonged to an order without a code, so it cannot stand in; a
    // differing payload is also rendered anew here.
    if (madeAhead && !madeAhead->symbol.isEmpty() && madeAhead->payload == payload) {
        symbol = madeAhead->symbol;
    } else {
        CheckUpnQrCharacters(order);
        symbol = RenderUpnQrSymbol(payload);
    }
    text.setValue(payload);
    image.setValue(symbol);
}

} // namespace

bool UpnQrWanted(const UpnQrOrder& order)
{
    // complete runs first, so *order.amount is only read when the amount is present.
    return complete(order) && FitsUpnQrAmount(*order.amount);
}

UpnQrCode MakeUpnQrCode(const UpnQrOrder& order)
{
    if (!UpnQrWanted(order))
        return {};
    CheckUpnQrCharacters(order);
    UpnQrCode code;
    code.payload = FormatUpnQrPayload(order);
    code.symbol = RenderUpnQrSymbol(code.payload);
    return code;
}

UpnQrOrder CurrentUpnQrOrder()
{
    // A null date column becomes an invalid QDate, which complete treats as missing.
    const auto date = [](db::Field& f) { return f.isNull() ? QDate() : f.asDate(); };
    UpnQrOrder o;
    o.payerName = column("PLACNIK_NAZIV").asString();
    o.payerStreet = column("PLACNIK_NASLOV").asString();
    o.payerPostCode = column("PLACNIK_POSTNA").asString();
    o.payerPlace = column("PLACNIK_KRAJ").asString();
    db::Field& amount = column("ZNESEK");
    o.amount = amount.isNull() ? std::nullopt : std::optional<double>(amount.asFloat());
    o.purposeCode = column("NAMEN_KODA").asString();
    o.purpose = column("NAMEN").asString();
    o.deadline = date(column("DATUM_PLACILA"));
    o.recipientIban = column("PREJEMNIK_IBAN").asString();
    o.recipientModel = column("PREJEMNIK_REFERENCA_MODEL").asString();
    o.recipientReference = column("PREJEMNIK_REFERENCA").asString();
    o.recipientName = column("PREJEMNIK_NAZIV").asString();
    o.recipientStreet = column("PREJEMNIK_NASLOV").asString();
    o.recipientPostCode = column("PREJEMNIK_POSTNA").asString();
    o.recipientPlace = column("PREJEMNIK_KRAJ").asString();
    o.recipientCountry = column("PREJEMNIK_DRZAVA").asString();
    return o;
}

bool IsUpnQrComplete()
{
    return complete(CurrentUpnQrOrder());
}

QString BuildUpnQrPayload()
{
    return FormatUpnQrPayload(CurrentUpnQrOrder());
}

void StoreUpnQrCode()
{
    store(nullptr);
}

void StoreUpnQrCode(const UpnQrCode& madeAhead)
{
    store(&madeAhead);
}
