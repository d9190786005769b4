/*
 * Reads and writes settings through the data module's ViewSetting, AddSetting and EditSetting
 * queries, finding a row by the scrambled name built from the section and key. Each routine closes
 * ViewSetting first, so a query left open elsewhere is run again with the new parameter.
 * CloseOnExit closes it again on every way out, including exceptions.
 */
#include "common/settings.h"

#include "app/dbfrm.h"
#include "common/scramble.h"
#include "platform/db/Field.h"

namespace {

QString settingName(const QString& section, const QString& key)
{
    // Section "A" and key "b" give "Nastavitve_A_b"; with the fixed seed the same pair always
    // scrambles to the same stored name.
    return QStringLiteral("Nastavitve_") + section + QLatin1Char('_') + key;
}

// Closes the query however the routine is left, so a failed insert or update does not leave
// ViewSetting open for the next caller.
class CloseOnExit
{
public:
    explicit CloseOnExit(db::Query* query) : m_query(query) {}
    ~CloseOnExit() { m_query->close(); }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    db::Query* m_query;
};

} // namespace

QString ReadSetting(const QString& section, const QString& key)
{
    db::Query* view = dbform->ViewSetting;
    view->close();
    CloseOnExit closer(view);
    view->paramByName(QStringLiteral("Naziv"))
        .setValue(ScrambleSetting(settingName(section, key), SettingsSeed));
    view->open();
    if (view->isEmpty())
        return QString();
    return UnscrambleSetting(view->fieldByName(QStringLiteral("NIZ")).asString(), SettingsSeed);
}

void WriteSetting(const QString& section, const QString& key, const QString& value)
{
    const QString name = ScrambleSetting(settingName(section, key), SettingsSeed);
    const QString scrambled = ScrambleSetting(value, SettingsSeed);
    {
        db::Query* view = dbform->ViewSetting;
        view->close();
        CloseOnExit closer(view);
        view->paramByName(QStringLiteral("Naziv")).setValue(name);
        view->open();
        // An existing row is updated and a missing one inserted; both statements take the same two
        // parameters.
        db::Query* write = view->isEmpty() ? dbform->AddSetting : dbform->EditSetting;
        write->paramByName(QStringLiteral("Naziv")).setValue(name);
        write->paramByName(QStringLiteral("Niz")).setValue(scrambled);
        write->execute();
    }
    // The block ends first, so ViewSetting is already closed when the transaction is committed.
    dbform->Server->commitRetaining();
}
