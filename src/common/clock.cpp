/*
 * Now() returns the test-fixed moment while it is valid, otherwise the system's local current
 * time.
 */
#include "clock.h"

namespace {
QDateTime& fixedNow()
{
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime Now()
{
    const QDateTime& fixed = fixedNow();
    return fixed.isValid() ? fixed : QDateTime::currentDateTime();
}

void SetNowForTesting(const QDateTime& moment)
{
    fixedNow() = moment;
}
