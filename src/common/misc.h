#pragma once

// Unit misc: the routines shared by the windows, one header per topic.
#if __has_include("common/settings.h")
#include "common/settings.h"
#endif
#if __has_include("common/text.h")
#include "common/text.h"
#endif
#if __has_include("common/iban.h")
#include "common/iban.h"
#endif
#if __has_include("common/reference.h")
#include "common/reference.h"
#endif
#if __has_include("common/upnqr.h")
#include "common/upnqr.h"
#endif
