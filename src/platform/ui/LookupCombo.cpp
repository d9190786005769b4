/*
 * Fills a combo box from a list dataset, one item per row holding the shown field's text with the
 * key as item data, and rebuilds it whenever that dataset signals a change. The chosen key lives
 * in m_value, apart from the items, so it survives rebuilds and is reselected by comparing key
 * texts. Subclasses decide what a user's choice does: LookupComboBox stores it and emits
 * valueChanged(), and DBLookupComboBox writes it through its FieldLink and then shows what the
 * field holds.
 */
#include "LookupCombo.h"

namespace ui {

namespace {
// Keys compare as the text they show, so a stored "SI" finds the list's "SI" whatever the columns'
// types.
QString keyText(const QVariant& key)
{
    return key.isNull() ? QString() : key.toString();
}
} // namespace

LookupComboBase::LookupComboBase(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // Only the user's choice reaches chosen(); the index changes made in code go through
    // showValue() instead.
    connect(this, &QComboBox::activated, this, [this](int index) { chosen(keyAt(index)); });
}

void LookupComboBase::setListSource(db::DataSource* source, const QString& keyField, const QString& listField)
{
    // Rebinding drops the old list's connections, so that list no longer rebuilds this box.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_listSource = source;
    m_listSet = source ? source->dataSet() : nullptr;
    m_keyField = keyField;
    m_listField = listField;
    if (db::DataSet* ds = m_listSet) {
        auto again = [this] { reload(); };
        m_connections = {
            connect(ds, &db::DataSet::dataReset, this, again),
            connect(ds, &db::DataSet::rowInserted, this, again),
            connect(ds, &db::DataSet::rowRemoved, this, again),
            connect(ds, &db::DataSet::rowChanged, this, again),
        };
    }
    reload();
}

void LookupComboBase::reload()
{
    // Stops clear() and addItem() from emitting index-change signals while the list is rebuilt.
    const QSignalBlocker quiet(this);
    clear();
    db::DataSet* ds = m_listSet;
    // A closed dataset or a missing field leaves the list empty, but m_value is kept for the next
    // reload.
    const db::Field* key = ds && ds->active() ? ds->findField(m_keyField) : nullptr;
    const db::Field* shown = ds && ds->active() ? ds->findField(m_listField) : nullptr;
    if (key && shown) {
        for (int row = 0; row < ds->recordCount(); ++row)
            addItem(db::Field::toText(ds->valueAt(row, shown->index()), shown->dataType()),
                    ds->valueAt(row, key->index()));
    }
    // Reselects the remembered key in the new rows; if it is gone, nothing is selected.
    showValue(m_value);
}

void LookupComboBase::showValue(const QVariant& value)
{
    // Stored even when no row holds it, so it shows once a reload brings that row.
    m_value = value;
    const QSignalBlocker quiet(this);
    int found = -1;
    if (!value.isNull()) {
        const QString wanted = keyText(value);
        // With duplicate keys the first matching row is selected.
        for (int i = 0; i < count() && found < 0; ++i)
            if (keyText(itemData(i)) == wanted)
                found = i;
    }
    setCurrentIndex(found);
}

QVariant LookupComboBase::keyAt(int index) const
{
    return index >= 0 && index < count() ? itemData(index) : QVariant();
}

LookupComboBox::LookupComboBox(QWidget* parent) : LookupComboBase(parent) {}

void LookupComboBox::setValue(const QVariant& value)
{
    // Texts decide, so 1 and "1" count as equal, and nullness is checked too, so a null and an
    // empty string count as different.
    const bool changed = keyText(value) != keyText(this->value()) || value.isNull() != this->value().isNull();
    showValue(value);
    if (changed)
        emit valueChanged();
}

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : LookupComboBase(parent), m_link(this, [this] { showValue(m_link.value()); })
{
}

void DBLookupComboBox::chosen(const QVariant& key)
{
    if (m_link.canWrite())
        m_link.write(key);
    showValue(m_link.value()); // a choice that could not be stored does not show
}

} // namespace ui
