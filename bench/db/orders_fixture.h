#pragma once

#include <QString>
#include <QVariant>
#include <vector>

// Realistic payment orders for benchmarks: Slovenian names and places, IBANs, references,
// amounts, dates and the QR payload text, reproducible from the row number.
struct OrderColumn
{
    const char* name;
    QVariant (*make)(int row);
};
const std::vector<OrderColumn>& orderColumns();

// The same order as an SQL literal list for an INSERT statement, and as a CSV line.
QString orderSqlValues(int id, int row);
QString orderCsvLine(int id, int row);

// The CPU time this process has used, every thread counted, in milliseconds.
double processCpuMs();
