#pragma once

// One new payment order of the CSV import, built from the mapping texts and a line of the file:
// the values cut and converted as the order's columns take them, the reference corrections, and
// the UPN QR code these values give. Pure routines: no database, no window, callable from any
// thread.

#include "common/upnqr.h"
#include "import/importtemplate.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

// The values of one imported order, named after the columns of DOBRAZCI.
struct ImportedOrder
{
    int POLOG = 0;
    int DVIG = 0;
    int NUJNO = 0;
    int IZJAVA = 0;
    double ZNESEK = 0; // whole cents
    QString NAMEN_KODA;
    QString NAMEN;
    QDate DATUM_PLACILA;
    QString PREJEMNIK_BIC;
    QString PREJEMNIK_IBAN;
    QString PREJEMNIK_NAZIV;
    QString PREJEMNIK_NASLOV;
    QString PREJEMNIK_POSTNA;
    QString PREJEMNIK_KRAJ;
    QString PREJEMNIK_DRZAVA;
    QString PREJEMNIK_REFERENCA_MODEL;
    QString PREJEMNIK_REFERENCA;
    QString PLACNIK_IBAN;
    QString PLACNIK_NAZIV;
    QString PLACNIK_NASLOV;
    QString PLACNIK_POSTNA;
    QString PLACNIK_KRAJ;
    QString PLACNIK_REFERENCA_MODEL;
    QString PLACNIK_REFERENCA;

    bool operator==(const ImportedOrder&) const = default;
};

// The first Count characters of the text (a character outside the basic plane counts once and is
// never split).
QString CutText(const QString& Text, int Count);

// An imported amount: the number ParseAmountText reads (0 for text that is no number), rounded to
// whole cents on its decimal form.
double ImportAmount(const QString& Text);

// An imported date in the program's short date format ("1. 3. 2024", also "01.03.2024"); Today for
// text that is no such date.
QDate ImportDate(const QString& Text, const QDate& Today);

// Builds the order from the mapping: each text goes through Expand (which replaces its column
// placeholders and may raise the errors of a bad placeholder), then is cut or converted as its
// column needs. Texts are expanded in the order the columns are set; Today is the date of an order
// without a date.
ImportedOrder BuildImportedOrder(const ImportTemplate& Mapping,
                                 const std::function<QString(const QString&)>& Expand, const QDate& Today);

// The reference corrections of one order, recipient first, then payer. A reference that
// IsValidReference refuses is completed when its model is exactly "SI12" and it has fewer than 13
// characters (the MOD 11 check digit appended), or when its model is exactly "RF" (the two check
// digits put in front) unless the result would not fit the 22 characters of the column. The
// findings, one per corrected or uncorrectable reference, each followed by the order's ID.
enum class ReferenceFinding
{
    RecipientCorrected,
    RecipientRfCorrected,
    RecipientRfTooLong,
    PayerCorrected,
    PayerRfCorrected,
    PayerRfTooLong,
};
QList<ReferenceFinding> CorrectReferences(ImportedOrder& Order);

// The text of a finding line for the order with this ID.
QString ReferenceFindingText(ReferenceFinding Finding, const QString& Id);
QString RecipientIbanFindingText(const QString& Id);
QString PayerIbanFindingText(const QString& Id);

// Whether the order gets a QR code: its sixteen QR columns present (the reference may be missing
// under model SI99) and an amount the code can hold.
bool ImportedOrderHasUpnQr(const ImportedOrder& Order);
UpnQrOrder ImportedUpnQrOrder(const ImportedOrder& Order);

// The QR payload and symbol of an order, as StoreUpnQrCode stores them: empty for an order without
// a code. Raises EUpnQrCharacter or EBarcodeError as that routine does.
struct ImportedUpnQr
{
    QString Payload;
    QByteArray Symbol;
};
ImportedUpnQr RenderImportedUpnQr(const ImportedOrder& Order);
