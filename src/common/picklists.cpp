/*
 * Definitions of the two shared lists, which stay null until something assigns them.
 */
#include "picklists.h"

QStringList* PickValues = nullptr;
QStringList* PickFields = nullptr;
