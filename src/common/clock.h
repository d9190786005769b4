#pragma once

#include <QDateTime>

// The current date and time as the program reads it. Tests can fix it: SetNowForTesting() with a
// valid moment makes Now() return that moment until an invalid one sets the real clock back.
QDateTime Now();
void SetNowForTesting(const QDateTime& moment);
