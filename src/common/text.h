#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// Small text and amount helpers shared by the payment checks, the UPN QR payload, the entry form
// and the CSV import. All are pure functions of their arguments.

// Where PadText adds its fill text.
enum class PadMode
{
    Append,
    Prepend
};

// An entered or imported amount as a number. Every "." and every blank is dropped first (a "." is
// always a thousands mark), then the rest is read with the decimal separator of the program's
// locale: an optional sign, digits with at most one decimal separator, an optional exponent.
// Anything else, and a number too large to hold, gives 0.
double ParseAmountText(const QString& text);

// Adds the whole fill text, at the end or in front, while the text is shorter than width. An empty
// fill leaves the source as it is; a fill of several characters may overshoot the width.
QString PadText(const QString& source, const QString& fill, PadMode mode, int width);

// Removes every occurrence of each listed character (case counts).
QString RemoveChars(QString text, const QList<QChar>& characters);

// Cuts the text at every occurrence of the delimiter, keeping empty pieces. An empty text gives no
// element; a text without the delimiter (or an empty delimiter) gives the text alone.
QStringList SplitText(const QString& text, const QString& delimiter);

// Whether the text equals one of the list's texts exactly, case included.
bool IsTextInList(const QString& text, const QStringList& list);

// The text without any blank or "-".
QString StripSpacesAndDashes(const QString& text);

// The text without blanks and control characters at either end.
QString TrimBlanksAndControls(const QString& text);
