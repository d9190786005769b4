/*
 * Keeps an editor in step with one field of a dataset. bind() drops the connections of any earlier
 * binding, remembers the source, its dataset and the field name, connects the dataset's signals to
 * show() and shows once. The reads return null or empty unless the dataset is open, has the field
 * and has a current record. write() raises m_writing around setValue() so that the dataset's own
 * change signals do not redraw the editor during its own edit.
 */
#include "FieldLink.h"

namespace ui {

FieldLink::FieldLink(QObject* editor, std::function<void()> show) : QObject(editor), m_show(std::move(show))
{
}

void FieldLink::bind(db::DataSource* source, const QString& fieldName)
{
    // Without this a rebound editor would still redraw whenever the old dataset changed.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    m_dataSet = source ? source->dataSet() : nullptr;
    m_fieldName = fieldName;
    if (db::DataSet* ds = m_dataSet) {
        auto showAll = [this] { show(); };
        // Changes to other rows leave the editor alone; only the current record's row redraws it.
        auto showRow = [this](int row) {
            if (m_dataSet && row == m_dataSet->recNo())
                show();
        };
        m_connections = {
            connect(ds, &db::DataSet::dataReset, this, showAll),
            connect(ds, &db::DataSet::currentChanged, this, showAll),
            connect(ds, &db::DataSet::stateChanged, this, showAll),
            connect(ds, &db::DataSet::rowChanged, this, showRow),
        };
    }
    // Shows at once, so the editor reflects the new binding even with no dataset (an empty value).
    show();
}

db::Field* FieldLink::field() const
{
    if (!m_dataSet || !m_dataSet->active())
        return nullptr;
    return m_dataSet->findField(m_fieldName);
}

QVariant FieldLink::value() const
{
    const db::Field* f = field();
    return f && m_dataSet->recNo() >= 0 ? f->value() : QVariant();
}

QString FieldLink::text() const
{
    const db::Field* f = field();
    return f && m_dataSet->recNo() >= 0 ? f->asString() : QString();
}

bool FieldLink::canWrite() const
{
    const db::Field* f = field();
    return f && m_dataSet->editing() && !f->readOnly();
}

void FieldLink::write(const QVariant& value)
{
    if (!canWrite())
        return;
    m_writing = true;
    try {
        field()->setValue(value);
    } catch (...) {
        // Clears the flag before rethrowing; otherwise show() would stay silenced for good.
        m_writing = false;
        throw;
    }
    m_writing = false;
}

void FieldLink::show()
{
    if (!m_writing && m_show)
        m_show();
}

} // namespace ui
