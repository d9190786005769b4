#pragma once

#include <QLocale>

// Pins the program's locale for the life of the object.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale& locale) : m_saved(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};
