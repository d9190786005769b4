#pragma once

#include "platform/db/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

namespace ui {

// Binds an editor to a field of a data source's dataset. The editor gives a function that shows
// the field's current value; the link calls it whenever the current record, its values or the
// dataset's state change (not while the editor itself writes). The editor writes what the user
// enters with write(), which needs the dataset in edit or insert state.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    FieldLink(QObject* editor, std::function<void()> show);

    void bind(db::DataSource* source, const QString& fieldName);
    db::DataSource* dataSource() const { return m_source; }
    db::DataSet* dataSet() const { return m_dataSet; }
    QString fieldName() const { return m_fieldName; }

    // The bound field while the dataset is open and has it; null otherwise.
    db::Field* field() const;
    QVariant value() const;
    QString text() const; // the field's value as text, "" without one
    // Whether the user's input can go to the field now.
    bool canWrite() const;
    // Writes the user's input to the field (nothing when canWrite() is false).
    void write(const QVariant& value);
    // Shows the field again.
    void show();

private:
    QPointer<db::DataSource> m_source;
    QPointer<db::DataSet> m_dataSet;
    QString m_fieldName;
    std::function<void()> m_show;
    std::vector<QMetaObject::Connection> m_connections;
    bool m_writing = false;
};

} // namespace ui
