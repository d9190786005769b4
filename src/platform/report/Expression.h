#pragma once

#include "Template.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace report {

class Report;

// What an expression in square brackets names: a column of a dataset of the report, as in
// Obrazci."PLACNIK_NAZIV" or Obrazci.PLACNIK_NAZIV, or a report variable, as in IDDopis.
struct Reference
{
    QString dataSet; // empty for a variable
    QString field;
    QString variable;
};

// The reference an expression's text (without its brackets) makes; nothing when it is neither form.
std::optional<Reference> parseReference(QStringView expression);

// The value of a reference for the current rows, and its plain text (null gives ""). Throws
// std::runtime_error with a Slovenian message for a dataset, column or variable the report lacks.
struct ReferenceValue
{
    QVariant value;
    QString plain;
};
ReferenceValue evaluate(const Report& report, const Reference& reference);

// Whether the report holds what the reference names; references to anything else are left as text
// where a text is not ours (rich text written by the user).
bool resolves(const Report& report, const Reference& reference);

// A text object's text with every expression in square brackets replaced by its value under the
// format. Throws std::runtime_error naming the object for an expression that cannot be evaluated.
QString expandText(const Report& report, const QString& text, const DisplayFormat& format,
                   const QString& objectName);

} // namespace report
