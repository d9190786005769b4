#pragma once

// One new payment order of the CSV import, built from the mapping texts and a line of the file:
// the values cut and converted as the order's columns take them, the reference corrections, and
// the UPN QR code these values give. Pure routines: no database, no window, callable from any
// thread.

#include "common/upnqrstore.h"
#include "import/importtemplate.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The values of one imported order, named after the columns of DOBRAZCI.
struct ImportedOrder
{
    int POLOG = 0;
    int DVIG = 0;
    int NUJNO = 0;
    int IZJAVA = 0;
    std::optional<double> ZNESEK = 0.0; // whole cents; none when its text could not be read
    QString NAMEN_KODA;
    QString NAMEN;
    QDate DATUM_PLACILA; // invalid (null in the order) when its text could not be read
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

    // The texts of an amount and a date that could not be read (empty when they were read).
    QString UnreadAmount;
    QString UnreadDate;

    bool operator==(const ImportedOrder&) const = default;
};

// The first Count characters of the text (a character outside the basic plane counts once and is
// never split).
QString CutText(const QString& Text, int Count);

// An imported amount, read as the amount editor reads a typed one ("1.234,56", "1 234,56",
// "1234.56" and "12.5" with a "." before one or two final digits as the decimal point, "1.234" as
// 1234); 0 for an empty text; none for a text that does not read.
std::optional<double> ImportAmount(const QString& Text);

// An imported date in the program's short date format ("1. 3. 2024", also "01.03.2024") or as
// yyyy-mm-dd ("2024-03-01"); Today for an empty text; none for a text that is no date or a day that
// does not exist ("31. 2. 2024").
std::optional<QDate> ImportDate(const QString& Text, const QDate& Today);

// A reference that carries its own model ("RF18539007547034" under model "RF", "SI12 123455" under
// model "SI12"): the model's letters, "RF" or "SI", followed by two digits at its start (those of
// the model when the model has them) are taken as the model and cut from the reference. Other pairs
// stay as they are.
void TakeModelFromReference(QString& Model, QString& Reference);

// Builds the order from the mapping: each text goes through Expand (which replaces its column
// placeholders and may raise the errors of a bad placeholder), then is cut or converted as its
// column needs. Texts are expanded in the order the columns are set; Today is the date of an order
// whose date text is empty. An amount or a date that does not read stays empty, its text kept in
// UnreadAmount or UnreadDate.
ImportedOrder BuildImportedOrder(const ImportTemplate& Mapping,
                                 const std::function<QString(const QString&)>& Expand, const QDate& Today);

// The reference corrections of one order, recipient first, then payer. A reference that
// IsValidReference refuses is completed when its model is exactly "SI12" and it has fewer than 13
// characters (the MOD 11 check digit appended), or when its model is exactly "RF" (the two check
// digits put in front) unless the result would not fit the 22 characters of the column. The
// findings, one per corrected or uncorrectable reference.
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
// The finding of an amount or a date that could not be read, naming the line of the file (counted
// from 1 as an editor shows it) and the text.
QString UnreadAmountFindingText(const QString& Id, int FileLine, const QString& Text);
QString UnreadDateFindingText(const QString& Id, int FileLine, const QString& Text);

// The order's values as the QR rule and payload read them.
UpnQrOrder ImportedUpnQrOrder(const ImportedOrder& Order);

// The order's QR code as StoreUpnQrCode would store it (empty for an order without one), made ahead
// on any thread. Raises EUpnQrCharacter or EBarcodeError as that routine does.
UpnQrCode RenderImportedUpnQr(const ImportedOrder& Order);
