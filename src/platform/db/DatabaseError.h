#pragma once

#include <stdexcept>
#include <string>

namespace db {

// Every failure of the data layer: the engine's own message text, or one of ours for misuse
// (a field that does not exist, an operation in the wrong state).
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const std::string& message, int sqlCode = 0)
        : std::runtime_error(message), m_sqlCode(sqlCode)
    {
    }
    int sqlCode() const { return m_sqlCode; }

private:
    int m_sqlCode;
};

} // namespace db
