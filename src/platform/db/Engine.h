#pragma once

// Internal to the data layer: the engine's interfaces and the way its errors become ours.

#include "DatabaseError.h"

#include <firebird/Interface.h>

#include <QString>
#include <utility>

namespace db::engine {

// A status wrapper that throws Firebird::FbException, disposed with its scope.
class Status
{
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }

private:
    Firebird::IStatus* m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

// The engine's own text for a failed call.
QString engineText(const Firebird::FbException& e);
// The engine's message for a failed call, with its SQL code; a full disk and a damaged file get a
// sentence for the user in front of it.
DatabaseError toError(const Firebird::FbException& e);

// Runs f and turns the engine's exceptions into DatabaseError.
template <typename F>
auto guarded(F&& f) -> decltype(f())
{
    try {
        return std::forward<F>(f)();
    } catch (const Firebird::FbException& e) {
        throw toError(e);
    }
}

} // namespace db::engine
