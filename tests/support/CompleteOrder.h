#pragma once

// An order with every column the UPN QR code needs, the texts in Slovenian letters of both cases; no
// payer IBAN, which the QR code does not need. The QR code tests and the payment figures store it.

#include <QDate>
#include <QString>
#include <QVariant>

struct OrderColumnValue
{
    const char* column;
    QVariant value;
};

inline const OrderColumnValue kCompleteOrder[] = {
    {"PLACNIK_NAZIV", QString::fromUtf8("Čedomir Šuštar Žnidaršič")},
    {"PLACNIK_NASLOV", QString::fromUtf8("Ulica škofa Žiže 5")},
    {"PLACNIK_POSTNA", "1000"},
    {"PLACNIK_KRAJ", "Ljubljana"},
    {"NAMEN_KODA", "GDSV"},
    {"NAMEN", QString::fromUtf8("Plačilo za čevlje, šal in žlico")},
    {"ZNESEK", 1234.5},
    {"DATUM_PLACILA", QDate(2024, 3, 1)},
    {"PREJEMNIK_IBAN", "SI56 1910 0000 0123 438"},
    {"PREJEMNIK_REFERENCA_MODEL", "SI12"},
    {"PREJEMNIK_REFERENCA", "123455"},
    {"PREJEMNIK_NAZIV", QString::fromUtf8("Čevljarstvo Šoštanj")},
    {"PREJEMNIK_NASLOV", QString::fromUtf8("Žalska cesta 3")},
    {"PREJEMNIK_POSTNA", "3325"},
    {"PREJEMNIK_KRAJ", QString::fromUtf8("Šoštanj")},
    {"PREJEMNIK_DRZAVA", "Slovenija"},
};
