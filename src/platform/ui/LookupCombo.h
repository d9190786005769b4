#pragma once

#include "FieldLink.h"

#include <QComboBox>
#include <QPointer>

namespace ui {

// A drop-down list over the rows of a list data source: the value is a key (the list's key
// field), the box shows the shown field of the row with that key, and nothing when the key is not
// in the list. The list follows its dataset (opened, closed, changed).
class LookupComboBase : public QComboBox
{
    Q_OBJECT
public:
    explicit LookupComboBase(QWidget* parent = nullptr);

    void setListSource(db::DataSource* source, const QString& keyField, const QString& listField);
    db::DataSource* listSource() const { return m_listSource; }
    QString keyField() const { return m_keyField; }
    QString listField() const { return m_listField; }

    QVariant value() const { return m_value; }

protected:
    // Shows the value: selects the row with that key, or none.
    void showValue(const QVariant& value);
    // The key of a row of the list.
    QVariant keyAt(int index) const;
    // Called when the user chooses a row.
    virtual void chosen(const QVariant& key) = 0;

private:
    void reload();

    QPointer<db::DataSource> m_listSource;
    QPointer<db::DataSet> m_listSet;
    std::vector<QMetaObject::Connection> m_connections;
    QString m_keyField;
    QString m_listField;
    QVariant m_value;
};

// An unbound lookup box. valueChanged() follows every change of the value, the user's and the
// code's alike.
class LookupComboBox : public LookupComboBase
{
    Q_OBJECT
public:
    explicit LookupComboBox(QWidget* parent = nullptr);
    void setValue(const QVariant& value);

signals:
    void valueChanged();

protected:
    void chosen(const QVariant& key) override { setValue(key); }
};

// A lookup box bound to a field that holds the key.
class DBLookupComboBox : public LookupComboBase
{
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& fieldName) { m_link.bind(source, fieldName); }
    FieldLink& link() { return m_link; }

protected:
    void chosen(const QVariant& key) override;

private:
    FieldLink m_link;
};

} // namespace ui
