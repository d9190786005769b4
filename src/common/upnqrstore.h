#pragma once

#include "common/upnqr.h"

#include <QByteArray>
#include <QString>

// Which order gets a UPN QR code and how it is stored: one rule and one store for the entry form,
// the CSV import and the import from the previous version, so that an order gets the same payload
// and symbol whichever way it arrived.
//
// UpnQrWanted and MakeUpnQrCode are pure and may run on any thread (the imports make symbols ahead
// on worker threads); the routines on the current order of dbform->Obrazci run on the thread that
// owns the data module.

// Whether the order gets a code: its payer's name, street, post code and place, purpose code and
// purpose, amount, date, recipient's IBAN, model, name, street, post code, place and country all
// present (text of blanks counts, an empty text or a missing value does not), the reference present
// unless the model is SI99 (which says there is none), and an amount of 0 to 999,999,999.99.
bool UpnQrWanted(const UpnQrOrder& order);

// A code as stored: the payload and the symbol rendered from it, both empty for an order without one.
struct UpnQrCode
{
    QString payload;
    QByteArray symbol;
};

// The order's code (empty when UpnQrWanted says none). A character outside ISO 8859-2 raises
// EUpnQrCharacter, a payload Zint refuses EBarcodeError.
UpnQrCode MakeUpnQrCode(const UpnQrOrder& order);

// The current order's values as the rule and the payload read them.
UpnQrOrder CurrentUpnQrOrder();

// Whether the current order has the sixteen columns the QR code needs (see UpnQrWanted; the amount
// is not looked at beyond being present).
bool IsUpnQrComplete();

// The payload of the current order; call it only when IsUpnQrComplete() is true.
QString BuildUpnQrPayload();

// Fills QRCODE_STR with the payload and QRCODE_IMG with its symbol when UpnQrWanted says the
// current order gets a code, else sets QRCODE_STR to the empty text and QRCODE_IMG to null. The
// order must be in edit or insert state; nothing is posted. A character outside ISO 8859-2 raises
// EUpnQrCharacter, a payload Zint refuses EBarcodeError; neither column changes then.
void StoreUpnQrCode();

// The same, taking the symbol of a code made ahead (by MakeUpnQrCode on a worker thread) when its
// payload is the one the current order needs; otherwise the code is made here.
void StoreUpnQrCode(const UpnQrCode& madeAhead);
