#include "chainedquery.h"

#include <utility>
#include <vector>

void ChainedQuery::setFollowing(const QStringList& statements)
{
    close();
    m_leading = sql();
    m_following = statements;
}

QStringList ChainedQuery::following() const
{
    return sql() == m_leading ? m_following : QStringList();
}

void ChainedQuery::doOpen()
{
    db::Query::doOpen();
    const QStringList statements = following();
    if (statements.isEmpty())
        return;
    // Each statement is read as this query's own, its rows added behind those read so far: the
    // dataset stays closed until open() has collected them all, so changing the SQL closes nothing.
    // Every statement gets the values of the SQL's parameters by their names, and the SQL gets its own
    // statement back at the end.
    const QString leading = m_leading;
    std::vector<std::pair<QString, QVariant>> values;
    for (int i = 0; i < params().count(); ++i)
        values.emplace_back(params().at(i).name(), params().at(i).value());
    const auto use = [&](const QString& statement) {
        setSql(statement);
        for (const auto& [name, value] : values)
            if (db::Param* p = params().find(name))
                p->setValue(value);
    };
    try {
        for (const QString& statement : statements) {
            use(statement);
            db::Query::doOpen();
        }
    } catch (...) {
        use(leading);
        throw;
    }
    use(leading);
}
