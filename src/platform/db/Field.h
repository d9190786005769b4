#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {

class DataSet;

enum class FieldType
{
    String,   // text up to size() characters
    Memo,     // large text (a text blob in the database)
    Blob,     // bytes (a binary blob in the database)
    SmallInt, // 16-bit whole number
    Integer,  // 32-bit whole number
    LargeInt, // 64-bit whole number
    Float,    // floating-point number
    Numeric,  // decimal number with scale() decimals
    Date,
    Time,
    DateTime,
    Boolean,
};

// A column of a dataset, read and written through the dataset's current record. Values travel as
// QVariant: int for SmallInt/Integer, qlonglong for LargeInt, double for Float/Numeric, QDate,
// QTime, QDateTime, bool, QString for String/Memo and QByteArray for Blob; null is an invalid or
// null QVariant.
class Field
{
public:
    Field(DataSet* dataSet, int index, QString name, FieldType type, int size, int scale);

    DataSet* dataSet() const { return m_dataSet; }
    int index() const { return m_index; }
    const QString& fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int size() const { return m_size; }
    int scale() const { return m_scale; }
    bool isBlob() const { return m_type == FieldType::Memo || m_type == FieldType::Blob; }
    bool isNumeric() const;

    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    bool isNull() const;
    QVariant value() const;
    QString asString() const; // null gives ""
    int asInteger() const;    // null gives 0; text that is not a number raises DatabaseError
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Writes go to the current record, which must be in edit or insert state.
    void setValue(const QVariant& value);
    void setAsString(const QString& value) { setValue(value); }
    void setAsInteger(int value) { setValue(value); }
    void setAsFloat(double value) { setValue(value); }
    void setAsDateTime(const QDateTime& value) { setValue(value); }
    void clear() { setValue(QVariant()); }

    // Converts a value to this field's kind; throws DatabaseError when it cannot.
    QVariant convert(const QVariant& value) const;
    // What asString, asFloat and asDateTime give for a value, without a field.
    static QString toText(const QVariant& value, FieldType type);
    static double toFloat(const QVariant& value);
    static QDateTime toDateTime(const QVariant& value);

private:
    DataSet* m_dataSet;
    int m_index;
    QString m_name;
    FieldType m_type;
    int m_size;
    int m_scale;
    QString m_label;
    bool m_readOnly = false;
};

} // namespace db
