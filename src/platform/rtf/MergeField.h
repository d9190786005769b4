#pragma once

// The letters' merge fields: the report expression stored in the letter, as
// [OBRAZCI."PLACNIK_NAZIV"], and the name the editor shows for it, as "PLAČNIK NAZIV".

#include <QList>
#include <QString>

namespace rtf {

struct LetterMergeField
{
    QString Name;
    QString Text;
};

// The twenty merge fields of the letter editor, in the order of its menu.
const QList<LetterMergeField>& letterMergeFields();

// Whether Text is a merge text: OBRAZCI (in any letter case), a full stop and a column name in
// double quotes, within square brackets.
bool isMergeText(const QString& Text);

// The name shown for a merge text: the editor's name for the twenty; for another column its name
// in capitals with blanks for underscores; Text itself when it is no merge text.
QString mergeFieldName(const QString& Text);

} // namespace rtf
