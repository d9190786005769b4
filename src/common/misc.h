#pragma once

// Unit misc: the routines shared by the windows, one header per topic. The pure routines (text,
// IBAN and reference checks, the UPN QR payload, the settings' scrambler) need no database; the
// IBAN pattern look-up, the settings store and the QR store work on the data module.
#include "common/iban.h"
#include "common/ibanformat.h"
#include "common/printerbins.h"
#include "common/reference.h"
#include "common/settings.h"
#include "common/text.h"
#include "common/upnqr.h"
#include "common/upnqrstore.h"
