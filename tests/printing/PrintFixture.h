#pragma once

// Orders stored as the entry form stores them, printed with a report of the report module as the
// print commands set it up, to a PDF file that the tests read back.

#include "CompleteOrder.h"
#include "LocaleScope.h"
#include "PdfProbe.h"
#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "common/misc.h"
#include "printing/dbprn.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>

struct OrderChange
{
    const char* column;
    QVariant value;
};

// Where an order begins below the top margin in layout "3na1": 0, 99 and 198 mm on each sheet.
constexpr qreal kOrderTop3on1[] = {0, 99, 198};
// ... and in the one-order layouts, under the 198 mm band above it.
constexpr qreal kOrderTop1on1 = 198;

class PrintFixture : public ::testing::Test
{
protected:
    PrintFixture() { dbprint = new Tdbprint; }
    ~PrintFixture() override { delete dbprint; }

    // Stores the complete order (CompleteOrder.h) with a payer IBAN and reference, the flags set to 0
    // as a new order has them, and the given columns changed; with its QR code, as the entry form's
    // Potrdi stores it. Its ID.
    static int addOrder(std::initializer_list<OrderChange> changes = {})
    {
        db::Query* o = dbform->Obrazci;
        if (!o->active())
            o->open();
        o->append();
        for (const auto& c : kCompleteOrder)
            o->fieldByName(QLatin1String(c.column)).setValue(c.value);
        const OrderChange defaults[] = {{"PLACNIK_IBAN", "SI56 0400 1004 8837 665"},
                                        {"PLACNIK_REFERENCA_MODEL", "SI00"},
                                        {"PLACNIK_REFERENCA", "98765"},
                                        {"POLOG", 0},
                                        {"DVIG", 0},
                                        {"NUJNO", 0},
                                        {"IZJAVA", 0}};
        for (const auto& c : defaults)
            o->fieldByName(QLatin1String(c.column)).setValue(c.value);
        for (const auto& c : changes)
            o->fieldByName(QLatin1String(c.column)).setValue(c.value);
        StoreUpnQrCode();
        o->post();
        return o->fieldByName(QStringLiteral("ID")).asInteger();
    }

    static QVariant column(int id, const char* name)
    {
        EXPECT_TRUE(dbform->Obrazci->locate(QStringLiteral("ID"), id));
        return dbform->Obrazci->fieldByName(QLatin1String(name)).value();
    }

    // Prints the orders with the report, as a print command sets it up, to a new PDF file.
    QString print(report::Report* report, const QList<int>& ids, int top = 0, int left = 0)
    {
        QStringList list;
        for (int id : ids)
            list << QString::number(id);
        report->page()->setTopMargin(top);
        report->page()->setLeftMargin(left);
        report->findDataSet(QStringLiteral("Obrazci"))
            ->setSql(QStringLiteral("Select * From DObrazci Where ID in (") + list.join(u',') + u')');
        EXPECT_TRUE(report->prepare()) << report->errors().join(u'\n').toStdString();
        const QString file = m_dir.filePath(QStringLiteral("%1-%2.pdf").arg(report->name()).arg(++m_printed));
        report->prepared().exportPdf(file);
        return file;
    }

    LocaleScope m_locale{QLocale(QLocale::Slovenian, QLocale::Slovenia)};
    TestDatabase m_db;
    QTemporaryDir m_dir;
    int m_printed = 0;
};
