#pragma once

// A reader's values as a plain table, for the CSV tests.

#include "import/CSV.h"

#include <QString>
#include <ostream>
#include <vector>

// Readable QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using Table = std::vector<std::vector<QString>>;

// Every value of the reader, line by line, in the import's order.
inline Table ReadAll(TCsv& csv)
{
    Table table;
    for (qint32 i = 0; i < csv.LineCount(); ++i) {
        std::vector<QString> line;
        for (qint32 j = 0; j < csv.FieldCount(i); ++j) {
            line.push_back(csv.Fields(i, j));
        }
        table.push_back(line);
    }
    return table;
}
