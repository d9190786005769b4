#pragma once

#include <QDate>
#include <QTime>
#include <cstdint>

namespace db {

// The engine counts days from 17 November 1858 and times in units of 100 microseconds.
struct EngineTimestamp
{
    int32_t date;
    uint32_t time;
};

constexpr qint64 engineDayZero = 2400001; // Julian day of 17 November 1858

inline QDate dateFromEngine(int32_t days)
{
    return QDate::fromJulianDay(days + engineDayZero);
}
inline int32_t dateToEngine(const QDate& d)
{
    return static_cast<int32_t>(d.toJulianDay() - engineDayZero);
}
inline QTime timeFromEngine(uint32_t t)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10));
}
inline uint32_t timeToEngine(const QTime& t)
{
    return static_cast<uint32_t>(t.msecsSinceStartOfDay()) * 10;
}

} // namespace db
