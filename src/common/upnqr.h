#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <stdexcept>

// The UPN QR code of a payment order: the payload text, the rule for when an order gets one, and
// the symbol rendered by libzint's UPNQR symbology and stored as a BMP file.

// Zint refused the payload (a character outside ISO 8859-2, a text too long for the symbol); the
// message is Zint's own.
class EBarcodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The values of an order that go into the payload, as the order holds them.
struct UpnQrOrder
{
    QString payerName;
    QString payerStreet;
    QString payerPostCode;
    QString payerPlace;
    double amount = 0;
    QString purposeCode;
    QString purpose;
    QDate deadline;
    QString recipientIban;
    QString recipientModel;
    QString recipientReference;
    QString recipientName;
    QString recipientStreet;
    QString recipientPostCode;
    QString recipientPlace;
};

// The twenty payload lines of an order, each ending with LF; line 20 is the control sum, the
// number of characters of lines 1 to 19 with their LFs, written with at least three digits.
QString FormatUpnQrPayload(const UpnQrOrder& order);

// The amount field: the amount's whole cents (rounded half away from zero) with leading zeros to
// eleven digits. Larger amounts give more digits; a negative amount keeps its sign behind the zeros.
QString FormatAmountDigits(double amount);

// Whether the amount field can hold the amount: 0 to 999,999,999.99.
bool FitsUpnQrAmount(double amount);

// The UPNQR symbol of the payload (UTF-8 input, scale 1, no text, black on white) as a complete
// BMP file. Raises EBarcodeError when Zint refuses the payload.
QByteArray RenderUpnQrSymbol(const QString& payload);

// On the current order of dbform->Obrazci:

// Whether the sixteen columns the QR code needs are all present (not null, not empty text).
bool IsUpnQrComplete();

// The payload of the current order; call it only when IsUpnQrComplete() is true.
QString BuildUpnQrPayload();

// Fills QRCODE_STR with the payload and QRCODE_IMG with its symbol, or, for an incomplete order or
// an amount the payload cannot hold, sets QRCODE_STR to the empty text and QRCODE_IMG to null. The
// order must be in edit or insert state; nothing is posted. When Zint refuses the payload,
// EBarcodeError is raised and neither column changes.
void StoreUpnQrCode();
