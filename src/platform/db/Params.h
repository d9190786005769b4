#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

// A named parameter of a statement. Parameters carry no type of their own: the value assigned
// decides how it is sent.
class Param
{
public:
    explicit Param(QString name) : m_name(std::move(name)) {}
    const QString& name() const { return m_name; }
    const QVariant& value() const { return m_value; }
    void setValue(const QVariant& value) { m_value = value; }
    bool isNull() const { return m_value.isNull(); }
    void clear() { m_value = QVariant(); }
    QString asString() const { return m_value.toString(); }
    void setAsString(const QString& v) { m_value = v; }
    void setAsInteger(int v) { m_value = v; }

private:
    QString m_name;
    QVariant m_value;
};

class Params
{
public:
    int count() const { return static_cast<int>(m_params.size()); }
    Param& at(int i) { return *m_params.at(i); }
    const Param& at(int i) const { return *m_params.at(i); }
    Param* find(const QString& name) const;   // case-insensitive
    Param& byName(const QString& name) const; // throws DatabaseError when there is none
    Param& add(const QString& name);          // the existing one when the name is there already
    void clear() { m_params.clear(); }

private:
    std::vector<std::unique_ptr<Param>> m_params;
};

// A statement with its ":name" parameters replaced by "?" for the engine, and the name of each
// placeholder in order (a name may stand at several places). Quoted text, quoted names and
// comments are left alone.
struct ParsedSql
{
    QString text;
    std::vector<QString> names;
};
ParsedSql parseSqlParams(const QString& sql);

} // namespace db
