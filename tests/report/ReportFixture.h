#pragma once

// Reports over an in-memory table, read from template texts, and what their prepared sheets hold.

#include "LocaleScope.h"
#include "platform/db/MemTable.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A table Rows with ID, NAME, AMOUNT, DAY and PIC (a blob).
class RowsTable
{
public:
    RowsTable()
    {
        table.setObjectName(QStringLiteral("Rows"));
        table.addFieldDef(QStringLiteral("ID"), db::FieldType::Integer);
        table.addFieldDef(QStringLiteral("NAME"), db::FieldType::String, 200);
        table.addFieldDef(QStringLiteral("AMOUNT"), db::FieldType::Float);
        table.addFieldDef(QStringLiteral("DAY"), db::FieldType::Date);
        table.addFieldDef(QStringLiteral("PIC"), db::FieldType::Blob);
        table.open();
    }

    void add(int id, const QString& name, const QVariant& amount = QVariant(),
             const QVariant& day = QVariant(), const QByteArray& picture = QByteArray())
    {
        table.append();
        table.fieldByName(QStringLiteral("ID")).setValue(id);
        table.fieldByName(QStringLiteral("NAME")).setValue(name);
        table.fieldByName(QStringLiteral("AMOUNT")).setValue(amount);
        table.fieldByName(QStringLiteral("DAY")).setValue(day);
        if (!picture.isEmpty())
            table.fieldByName(QStringLiteral("PIC")).setValue(picture);
        table.post();
    }

    db::MemTable table;
};

// A template's text from lines.
inline QString templateText(std::initializer_list<const char*> lines)
{
    QString text;
    for (const char* line : lines)
        text += QString::fromUtf8(line) + u'\n';
    return text;
}

// The report of a template text run over the table.
inline std::unique_ptr<report::Report> reportOver(RowsTable& rows, const QString& text)
{
    std::unique_ptr<report::Report> r = report::Report::fromText(text, QStringLiteral("test"));
    r->setDataSet(QStringLiteral("Rows"), &rows.table);
    return r;
}

struct PlacedText
{
    int page;
    QString text;
    QPointF origin; // mm: the left end of the baseline
    qreal top;      // mm: the top of the line
};

// Every line of text of the prepared sheets, in drawing order.
inline std::vector<PlacedText> placedTexts(const report::PreparedReport& prepared)
{
    std::vector<PlacedText> out;
    for (int p = 0; p < prepared.pageCount(); ++p)
        for (const report::PageItem& item : prepared.page(p)->items)
            if (const auto* t = std::get_if<report::TextRun>(&item))
                out.push_back(PlacedText{p, t->text, t->origin, t->origin.y() - t->ascent});
    return out;
}
