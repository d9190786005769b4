#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>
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

// A character of the order that the symbol's character set (ISO 8859-2) cannot hold; the message
// names the character and the field in Slovenian.
class EUpnQrCharacter : public EBarcodeError
{
public:
    EUpnQrCharacter(const QString& message, int line) : EBarcodeError(message.toStdString()), m_line(line) {}
    // The payload line of the field (6 to 19).
    int line() const { return m_line; }

private:
    int m_line;
};

// The values of an order that decide its code and go into its payload, as the order holds them; a
// missing amount or date (null in the order) is none here.
struct UpnQrOrder
{
    QString payerName;
    QString payerStreet;
    QString payerPostCode;
    QString payerPlace;
    std::optional<double> amount = 0.0;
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
    QString recipientCountry; // not in the payload, but an order without it gets no code
};

// One field of the payload as it is written: its line (1-based), the words that name it in a
// message ("polju \"Namen\""; empty for the fields the program makes itself) and its text.
struct UpnQrField
{
    int line;
    QString label;
    QString text;
};

// The order's fields on lines 6 to 19 as the payload writes them: a line break inside a field
// becomes one blank, each field loses its outer blanks and is cut to the standard's width in
// characters (names, streets and post code with place 33, purpose code 4, purpose 42, IBAN 34, model
// with reference 26). The IBAN loses its blanks and dashes, the model and the reference their blanks
// only. A place line whose post code and place are both empty is empty.
QList<UpnQrField> UpnQrFields(const UpnQrOrder& order);

// The twenty payload lines of an order, each ending with LF; line 20 is the control sum, the
// number of characters of lines 1 to 19 with their LFs, written with three digits.
QString FormatUpnQrPayload(const UpnQrOrder& order);

// Raises EUpnQrCharacter for the first character of the payload's fields outside ISO 8859-2.
void CheckUpnQrCharacters(const UpnQrOrder& order);

// The amount field: the amount's whole cents (rounded half away from zero on its decimal form, so
// 1.005 gives 101) with leading zeros to eleven digits. Larger amounts give more digits; a negative
// amount keeps its sign behind the zeros.
QString FormatAmountDigits(double amount);

// Whether the amount field can hold the amount: 0 to 999,999,999.99.
bool FitsUpnQrAmount(double amount);

// The UPNQR symbol of the payload (UTF-8 input, scale 1, no text, black on white) as a complete
// BMP file. Raises EBarcodeError when Zint refuses the payload.
QByteArray RenderUpnQrSymbol(const QString& payload);
