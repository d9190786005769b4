#pragma once

// Orders stored as the entry form stores them, printed with a report of the report module as the
// print commands set it up, to a PDF file that the tests read back; and the main window started as
// the program starts it, printing to the suite's print server.

#include "../print/PrintServer.h"
#include "CompleteOrder.h"
#include "LocaleScope.h"
#include "PdfProbe.h"
#include "TestDatabase.h"
#include "app/ProgramMain.h"
#include "app/dbfrm.h"
#include "common/misc.h"
#include "orders/mainfrm.h"
#include "platform/print/PrintJob.h"
#include "platform/rtf/Document.h"
#include "platform/rtf/Writer.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataGrid.h"
#include "printing/dbprn.h"
#include "printing/printcommands.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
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

// Stores the complete order (CompleteOrder.h) with a payer IBAN and reference, the flags set to 0
// as a new order has them, and the given columns changed; with its QR code, as the entry form's
// Potrdi stores it. Its ID.
inline int addOrder(std::initializer_list<OrderChange> changes = {})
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

// Stores a letter as the letter editor stores it: its name, its paragraphs as RTF and its four
// margins as twips / 1000. In a paragraph, a merge text between « and » is a merge field (as the
// editor inserts it); any other text, square brackets too, is plain text. Its ID.
inline int addLetter(const QStringList& paragraphs, const QString& name = QStringLiteral("Opomin"),
                     const QList<double>& margins = {1.882, 1.44, 1.882, 1.44})
{
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor cursor(&document);
    static const QRegularExpression field(QStringLiteral("«([^»]*)»"));
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        qsizetype at = 0;
        for (const QRegularExpressionMatch& m : field.globalMatch(paragraphs[i])) {
            cursor.insertText(paragraphs[i].mid(at, m.capturedStart() - at));
            rtf::insertMergeField(cursor, m.captured(1));
            at = m.capturedEnd();
        }
        cursor.insertText(paragraphs[i].mid(at));
    }
    db::Query* letters = dbform->Dopisi;
    if (!letters->active())
        letters->open();
    letters->append();
    letters->fieldByName(QStringLiteral("NAZIV")).setValue(name);
    letters->fieldByName(QStringLiteral("VSEBINA")).setValue(rtf::writeRtf(document));
    const char* const columns[] = {"ODMIK_LEVO", "ODMIK_ZGORAJ", "ODMIK_DESNO", "ODMIK_SPODAJ"};
    for (int i = 0; i < 4; ++i)
        letters->fieldByName(QLatin1String(columns[i])).setValue(margins.value(i));
    letters->post();
    return letters->fieldByName(QStringLiteral("ID")).asInteger();
}

class PrintFixture : public ::testing::Test
{
protected:
    PrintFixture() { dbprint = new Tdbprint; }
    ~PrintFixture() override { delete dbprint; }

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

// The program started as it starts, in a program folder of the test's own with a copy of the test
// database, its main window shown; what its print commands hand to the print system goes to
// submit(). The messages it would show are kept in errors: a test that leaves any fails.
class MainWindowPrintTest : public PrintServerTest
{
protected:
    void SetUp() override
    {
        PrintServerTest::SetUp();
        if (HasFatalFailure())
            return;
        Tdbform::setProgramFolderForTesting(m_folder.path());
        ui::setErrorSink([this](const QString& m) { errors << m; });
        TestDatabase::copyTemplate(m_folder.filePath(QStringLiteral("Database.GDB")));
        CreateStartObjects();
        mainform->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainform));
        grid = mainform->cxGrid1DBTableView1;
        setJobSubmitter([this](const print::PdfJob& job) { return submit(job); });
    }
    void TearDown() override
    {
        setJobSubmitter({});
        if (mainform)
            mainform->close();
        FreeStartObjects();
        ui::setErrorSink(nullptr);
        Tdbform::setProgramFolderForTesting(QString());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }

    // Takes a job of a print command in place of the print system; what the server accepted.
    virtual print::SubmittedJob submit(const print::PdfJob& job) = 0;

    QTemporaryDir m_folder;
    QStringList errors;
    ui::DataGrid* grid = nullptr;
};
