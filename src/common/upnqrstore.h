#pragma once

#include <QString>

// The UPN QR code of the current order of dbform->Obrazci, as the entry form and the imports store it.

// Whether the sixteen columns the QR code needs are all present (not null, not empty text); under
// model SI99 the reference may be empty, since that model says there is none.
bool IsUpnQrComplete();

// The payload of the current order; call it only when IsUpnQrComplete() is true.
QString BuildUpnQrPayload();

// Fills QRCODE_STR with the payload and QRCODE_IMG with its symbol, or, for an incomplete order or
// an amount the payload cannot hold, sets QRCODE_STR to the empty text and QRCODE_IMG to null. The
// order must be in edit or insert state; nothing is posted. A character outside ISO 8859-2 raises
// EUpnQrCharacter, a payload Zint refuses EBarcodeError; neither column changes then.
void StoreUpnQrCode();
