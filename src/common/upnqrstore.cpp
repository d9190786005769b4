#include "common/upnqrstore.h"

#include "app/dbfrm.h"
#include "common/text.h"
#include "common/upnqr.h"

namespace {

db::Field& column(const char* name)
{
    return dbform->Obrazci->fieldByName(QLatin1String(name));
}

const char* const kRequiredColumns[] = {
    "PLACNIK_NAZIV",
    "PLACNIK_NASLOV",
    "PLACNIK_POSTNA",
    "PLACNIK_KRAJ",
    "NAMEN_KODA",
    "NAMEN",
    "ZNESEK",
    "DATUM_PLACILA",
    "PREJEMNIK_IBAN",
    "PREJEMNIK_REFERENCA_MODEL",
    "PREJEMNIK_REFERENCA",
    "PREJEMNIK_NAZIV",
    "PREJEMNIK_NASLOV",
    "PREJEMNIK_POSTNA",
    "PREJEMNIK_KRAJ",
    "PREJEMNIK_DRZAVA",
};

UpnQrOrder currentOrder()
{
    UpnQrOrder o;
    o.payerName = column("PLACNIK_NAZIV").asString();
    o.payerStreet = column("PLACNIK_NASLOV").asString();
    o.payerPostCode = column("PLACNIK_POSTNA").asString();
    o.payerPlace = column("PLACNIK_KRAJ").asString();
    o.amount = column("ZNESEK").asFloat();
    o.purposeCode = column("NAMEN_KODA").asString();
    o.purpose = column("NAMEN").asString();
    o.deadline = column("DATUM_PLACILA").asDate();
    o.recipientIban = column("PREJEMNIK_IBAN").asString();
    o.recipientModel = column("PREJEMNIK_REFERENCA_MODEL").asString();
    o.recipientReference = column("PREJEMNIK_REFERENCA").asString();
    o.recipientName = column("PREJEMNIK_NAZIV").asString();
    o.recipientStreet = column("PREJEMNIK_NASLOV").asString();
    o.recipientPostCode = column("PREJEMNIK_POSTNA").asString();
    o.recipientPlace = column("PREJEMNIK_KRAJ").asString();
    return o;
}

} // namespace

bool IsUpnQrComplete()
{
    for (const char* name : kRequiredColumns) {
        if (column(name).asString().isEmpty()) {
            // Model SI99 says that the order has no reference.
            const bool noReference =
                qstrcmp(name, "PREJEMNIK_REFERENCA") == 0 &&
                RemoveChars(column("PREJEMNIK_REFERENCA_MODEL").asString(), {u' '}) == QLatin1String("SI99");
            if (!noReference)
                return false;
        }
    }
    return true;
}

QString BuildUpnQrPayload()
{
    return FormatUpnQrPayload(currentOrder());
}

void StoreUpnQrCode()
{
    db::Field& text = column("QRCODE_STR");
    db::Field& image = column("QRCODE_IMG");
    if (!IsUpnQrComplete() || !FitsUpnQrAmount(column("ZNESEK").asFloat())) {
        text.setValue(QStringLiteral(""));
        image.clear();
        return;
    }
    // Checked and rendered before either column is written, so a refused payload leaves the order
    // as it was.
    const UpnQrOrder order = currentOrder();
    CheckUpnQrCharacters(order);
    const QString payload = FormatUpnQrPayload(order);
    const QByteArray symbol = RenderUpnQrSymbol(payload);
    text.setValue(payload);
    image.setValue(symbol);
}
