/*
 * A typed view of one column of its DataSet's current record. Reads go through value(), which asks
 * the data set each time, and the as… methods convert the result. Writes go through convert, which
 * turns any value into the field's own type or throws DatabaseError, and only then reach the data
 * set. The static toText, toFloat and toDateTime apply the same conversions to a value that
 * belongs to no field.
 */
#include "Field.h"

#include "DataSet.h"
#include "DatabaseError.h"

#include <QLocale>
#include <limits>

namespace db {

Field::Field(DataSet* dataSet, int index, QString name, FieldType type, int size, int scale)
    : m_dataSet(dataSet), m_index(index), m_name(std::move(name)), m_type(type), m_size(size), m_scale(scale)
{
}

// Float and Numeric count as numeric alongside the integer types; every other type does not.
bool Field::isNumeric() const
{
    switch (m_type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Numeric:
        return true;
    default:
        return false;
    }
}

QVariant Field::value() const
{
    return m_dataSet->currentValue(m_index);
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::toText(const QVariant& v, FieldType type)
{
    if (v.isNull())
        return QString();
    switch (type) {
    case FieldType::Float:
    case FieldType::Numeric:
        return QLocale().toString(v.toDouble(), 'g', 15);
    case FieldType::Date:
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case FieldType::DateTime:
        return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
    case FieldType::Time:
        return QLocale().toString(v.toTime(), QLocale::ShortFormat);
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Field::asString() const
{
    return toText(value(), m_type);
}

namespace {
[[noreturn]] void notA(const QString& what, const QVariant& v)
{
    throw DatabaseError(QStringLiteral("'%1' is not a valid %2 value").arg(v.toString(), what).toStdString());
}

// Null gives 0. Doubles are rounded, so 2.5 gives 3. Text is trimmed and read as a whole number,
// so " 42 " gives 42, while "4.2" throws through notA.
qint64 wholeNumber(const QVariant& v)
{
    if (v.isNull())
        return 0;
    bool ok = true;
    qint64 n = 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return qRound64(v.toDouble());
    case QMetaType::QString:
        n = v.toString().trimmed().toLongLong(&ok);
        break;
    default:
        n = v.toLongLong(&ok);
    }
    if (!ok)
        notA(QStringLiteral("integer"), v);
    return n;
}

// Text is tried in the default locale first, then in QString's own form. Anything that still fails
// to parse throws.
double realNumber(const QVariant& v)
{
    if (v.isNull())
        return 0;
    bool ok = true;
    double d = 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        d = QLocale().toDouble(s, &ok);
        if (!ok)
            d = s.toDouble(&ok);
    } else {
        d = v.toDouble(&ok);
    }
    if (!ok)
        notA(QStringLiteral("floating point"), v);
    return d;
}
} // namespace

int Field::asInteger() const
{
    return static_cast<int>(wholeNumber(value()));
}
qint64 Field::asLargeInt() const
{
    return wholeNumber(value());
}
double Field::asFloat() const
{
    return realNumber(value());
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    // Text is true only for "true" or "1", ignoring case and surrounding spaces. Every other text
    // is false.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("1");
    }
    return v.toBool();
}

QDate Field::asDate() const
{
    return asDateTime().date();
}

QDateTime Field::asDateTime() const
{
    return toDateTime(value());
}

double Field::toFloat(const QVariant& v)
{
    return realNumber(v);
}

// A date is taken at midnight and a time is placed on 1899-12-30. Anything else is left to
// QVariant's own conversion.
QDateTime Field::toDateTime(const QVariant& v)
{
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    // Text is returned as its UTF-8 bytes.
    return v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
}

// convert runs first, so a value it refuses throws before the data set is touched.
void Field::setValue(const QVariant& v)
{
    m_dataSet->setCurrentValue(m_index, convert(v));
}

// Whether a value already has the type the field keeps, so that converting it changes nothing.
static bool keptAsIs(FieldType type, int typeId)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return typeId == QMetaType::QString;
    case FieldType::SmallInt:
    case FieldType::Integer:
        return typeId == QMetaType::Int;
    case FieldType::LargeInt:
        return typeId == QMetaType::LongLong;
    case FieldType::Float:
    case FieldType::Numeric:
        return typeId == QMetaType::Double;
    case FieldType::Boolean:
        return typeId == QMetaType::Bool;
    case FieldType::Date:
        return typeId == QMetaType::QDate;
    case FieldType::Time:
        return typeId == QMetaType::QTime;
    case FieldType::DateTime:
        return typeId == QMetaType::QDateTime;
    case FieldType::Blob:
        return typeId == QMetaType::QByteArray;
    }
    return false;
}

// Null or untyped input becomes a null value. A value already of the field's type passes
// unchanged, and blank text clears any field that is not text or blob.
QVariant Field::convert(const QVariant& v) const
{
    const int typeId = v.typeId();
    if (typeId == QMetaType::UnknownType || v.isNull())
        return QVariant();
    if (keptAsIs(m_type, typeId))
        return v;
    // an empty text clears a field that is not a text
    if (typeId == QMetaType::QString && v.toString().trimmed().isEmpty() && m_type != FieldType::String &&
        m_type != FieldType::Memo && m_type != FieldType::Blob)
        return QVariant();
    switch (m_type) {
    case FieldType::String:
    case FieldType::Memo:
        return typeId == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    case FieldType::Blob:
        return typeId == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
    case FieldType::SmallInt:
    case FieldType::Integer: {
        // a number the field cannot hold is refused, never cut down to one it can
        const qint64 n = wholeNumber(v);
        // Only the int range is checked, so 3000000000 throws because it exceeds 2147483647.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            throw DatabaseError(
                QStringLiteral("Število %1 je zunaj obsega polja %2.").arg(n).arg(m_name).toStdString());
        return QVariant(static_cast<int>(n));
    }
    case FieldType::LargeInt:
        return QVariant(static_cast<qlonglong>(wholeNumber(v)));
    case FieldType::Float:
    case FieldType::Numeric:
        return QVariant(realNumber(v));
    case FieldType::Boolean:
        // Unlike asBoolean, the text is not trimmed here, so " 1" is false.
        return QVariant(v.typeId() == QMetaType::QString ? v.toString() == QLatin1String("1") ||
                                                               v.toString().toLower() == QLatin1String("true")
                                                         : v.toBool());
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        QDateTime dt;
        if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (v.typeId() == QMetaType::QTime)
            dt = QDateTime(QDate(1899, 12, 30), v.toTime());
        else if (v.typeId() == QMetaType::QString) {
            // Tries the locale's short date and time, then its short date at midnight, then ISO
            // form. The first valid result wins; if none is valid, notA throws.
            const QString s = v.toString().trimmed();
            dt = QLocale().toDateTime(s, QLocale::ShortFormat);
            if (!dt.isValid())
                dt = QDateTime(QLocale().toDate(s, QLocale::ShortFormat), QTime(0, 0));
            if (!dt.isValid())
                dt = QDateTime::fromString(s, Qt::ISODate);
            if (!dt.isValid())
                notA(QStringLiteral("date and time"), v);
        } else
            dt = v.toDateTime();
        // A Date field keeps only the date part and a Time field only the time part; a DateTime
        // keeps both.
        if (m_type == FieldType::Date)
            return QVariant(dt.date());
        if (m_type == FieldType::Time)
            return QVariant(dt.time());
        return QVariant(dt);
    }
    }
    return v;
}

} // namespace db
