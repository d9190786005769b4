#pragma once

#include <QStringList>

// The two lists through which a form asks a register for values and gets them back: the column
// names to copy (PickFields) and the values of the chosen row (PickValues). They exist while the
// main window is shown; null otherwise.
extern QStringList* PickValues;
extern QStringList* PickFields;
