#pragma once

// Column placeholders of the CSV import's mapping texts: "[Stolpec-N]" stands for field N (from 0)
// of the line being imported.

#include <QString>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <string>

class TCsv;

// The text that opens a placeholder, matched with this exact letter case.
inline constexpr char ColumnPlaceholderStart[] = "[Stolpec-";

// Replaces the placeholders of Text by fields of one line. Scanning goes from left to right; for
// each "[Stolpec-" (exact case) closed by a later "]", the column text between them is read as a
// decimal integer N, and every copy of that whole placeholder in the text, in any letter case and
// also before the found one, is replaced by FieldOf(N). Scanning goes on behind the inserted value.
// Inserted values are never scanned or replaced again, so the expansion always ends and a field
// that holds placeholder-like text is kept as it is. A "[Stolpec-" with no "]" after it stays as
// literal text.
//
// A column text that is not a decimal integer raises std::invalid_argument with a message for the
// user; FieldOf's own errors (a column outside the line) pass through.
QString ExpandColumnPlaceholders(const QString& Text, const std::function<QString(qint32)>& FieldOf);

// A placeholder names a column the line does not have. The message names the placeholder as written,
// the mapping edit that holds it (once known) and the number of columns the line has.
class EPlaceholderColumn : public std::exception
{
public:
    EPlaceholderColumn(qint32 Column, qint32 Columns);
    void SetPlaceholder(const QString& Placeholder);
    void SetEdit(const QString& Edit); // as the user knows it: "Namen", "Ime plačnika"
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    void Compose();
    qint32 m_column;
    qint32 m_columns;
    QString m_placeholder;
    QString m_edit;
    std::string m_what;
};

// The same for line Line of Csv: a column outside that line's fields raises EPlaceholderColumn.
QString ExpandColumnPlaceholders(const QString& Text, TCsv& Csv, qint32 Line);
