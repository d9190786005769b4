/*
 * Prints the orders selected in a grid. The IDs of the selected rows are split into "Select ... in
 * (...)" statements of at most kMaxIdsPerStatement IDs each, and the report's Obrazci dataset is
 * pointed at them. The layout's printer, bin and margins are read from the "tiskanje" settings,
 * and the prepared sheets go to the print system as a temporary PDF. DirectPrint runs these steps
 * in a fixed order: settings, selection, prepare, submit. The preview's print button reaches the
 * same SubmitSheets. endRequested() is checked between the steps, and the file-local submitter is
 * a single shared function that setJobSubmitter replaces.
 */
#include "printcommands.h"

#include "app/EndRequest.h"
#include "app/dbfrm.h"
#include "chainedquery.h"
#include "common/settings.h"
#include "dbprn.h"
#include "platform/db/Field.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <stdexcept>

namespace {

JobSubmitter& submitter()
{
    static JobSubmitter s;
    return s;
}

// A whole number of a setting; the fallback when it is empty or not a whole number.
int wholeNumberSetting(const QString& key, int fallback)
{
    bool number = false;
    // toInt reports failure for "" or "abc", and those give the fallback; "-3" gives -3, so
    // negative values pass through.
    const int value = ReadSetting(QStringLiteral("tiskanje"), key).toInt(&number);
    return number ? value : fallback;
}

// Gives callers a reference to the page named Page1, or throws a runtime_error that names the
// report.
report::Page& page1(report::Report& report)
{
    auto* page = report.find<report::Page>(QStringLiteral("Page1"));
    if (!page)
        throw std::runtime_error(
            QStringLiteral("Poročilo %1 nima strani Page1.").arg(report.name()).toStdString());
    return *page;
}

} // namespace

QStringList selectedFieldValues(ui::DataGrid& view, const QString& fieldName)
{
    db::DataSet* data = view.dataSet();
    if (!data)
        throw std::runtime_error(
            QStringLiteral("Mreža %1 ni povezana s podatki.").arg(view.objectName()).toStdString());
    // The grid must show the field as a column even when its dataset holds the field; otherwise
    // this throws before any value is read.
    const int column = view.dataModel()->columnOfField(fieldName);
    if (column < 0)
        throw std::runtime_error(
            QStringLiteral("Mreža %1 nima stolpca %2.").arg(view.objectName(), fieldName).toStdString());
    const std::vector<int> rows = view.selectedDataSetRows();
    // With no selection the result is one value, from the current record, so it is never empty and
    // selectOrdersStatements always gets at least one ID.
    if (rows.empty())
        return {data->fieldByName(fieldName).asString()};

    const db::Field& field = data->fieldByName(fieldName);
    QStringList values;
    values.reserve(static_cast<qsizetype>(rows.size()));
    // Each selected dataset row is read by its row number and field index, then turned into text
    // by the field's data type.
    for (int row : rows)
        values << db::Field::toText(data->valueAt(row, field.index()), field.dataType());
    return values;
}

QString GetSelectedFieldValues(ui::DataGrid& view, const QString& fieldName)
{
    return selectedFieldValues(view, fieldName).join(u',');
}

QStringList selectOrdersStatements(const QStringList& ids)
{
    QStringList statements;
    qsizetype from = 0;
    // do-while, so at least one statement always comes out and statements.first() below is valid.
    // With 3200 IDs, from goes 0, 1500, 3000 and the statements hold 1500, 1500 and 200 IDs. With
    // exactly 1500 IDs, from becomes 1500, which is not below 1500, so there is one statement.
    do {
        statements << QStringLiteral("Select * From DObrazci Where ID in (") +
                          ids.mid(from, kMaxIdsPerStatement).join(u',') + u')';
        from += kMaxIdsPerStatement;
    } while (from < ids.size());
    return statements;
}

void SelectOrdersToPrint(report::Report& report, ui::DataGrid& view)
{
    report::ReportDataSet* orders = report.findDataSet(QStringLiteral("Obrazci"));
    if (!orders)
        throw std::runtime_error(
            QStringLiteral("Poročilo %1 nima podatkovnega niza Obrazci.").arg(report.name()).toStdString());
    const QStringList statements = selectOrdersStatements(selectedFieldValues(view, QStringLiteral("ID")));
    // The report's dataset always runs the first statement; any further ones can only be handed to
    // a ChainedQuery.
    orders->setSql(statements.first());
    auto* chained = dynamic_cast<ChainedQuery*>(orders->dataSet());
    if (chained)
        chained->setFollowing(statements.mid(1));
    else if (statements.size() > 1)
        throw std::runtime_error(QStringLiteral("Poročilo %1 ne more natisniti več kot %2 obrazcev hkrati.")
                                     .arg(report.name())
                                     .arg(kMaxIdsPerStatement)
                                     .toStdString());
}

void ApplyPrintSettings(report::Report& report, const QString& layout, int defaultOffset)
{
    report::Page& page = page1(report);
    // The key carries the layout, e.g. "tiskalnik_3na1".
    report.printerName = ReadSetting(QStringLiteral("tiskanje"), QStringLiteral("tiskalnik_") + layout);
    // The stored value counts from 0 and the page's bin from 1: stored 2 gives bin 3, and an empty
    // setting gives 0 + 1 = 1. The first and the following pages get the same bin.
    const int bin = wholeNumberSetting(QStringLiteral("predal_") + layout, 0) + 1;
    page.firstPageBin = bin;
    page.otherPagesBin = bin;
    // The margins fall back to defaultOffset; DirectPrint passes 0.
    page.setTopMargin(wholeNumberSetting(QStringLiteral("zamik_zgoraj_") + layout, defaultOffset));
    page.setLeftMargin(wholeNumberSetting(QStringLiteral("zamik_levo_") + layout, defaultOffset));
}

void DirectPrint(const QString& layout, ui::DataGrid& view)
{
    // An empty orders dataset ends the command before any report is looked up.
    if (dbform->Obrazci->isEmpty())
        return;
    // dbprint may be null; that gives no report, and the throw below.
    report::Report* report = dbprint ? dbprint->reportForLayout(layout) : nullptr;
    if (!report)
        throw std::runtime_error(
            QStringLiteral("Predloga za tiskanje \"%1\" ni naložena, zato ni mogoče tiskati.")
                .arg(layout)
                .toStdString());

    // The settings and the SQL must be in place before prepare(), which runs the statements.
    ApplyPrintSettings(*report, layout, 0);
    SelectOrdersToPrint(*report, view);
    // Errors of the run are shown by the report; what it prepared until then is printed.
    report->prepare();
    if (endRequested()) // the program is ending: what was prepared is not printed
        return;
    // Held through a shared_ptr so the sheets stay alive while SubmitSheets reads them.
    const std::shared_ptr<const report::PreparedReport> sheets = report->preparedShared();
    // a blank sheet of the pre-printed form would only be wasted: no sheets, no job
    SubmitSheets(*sheets, report->printerName, report->title);
}

void SubmitSheets(const report::PreparedReport& sheets, const QString& printer, const QString& title,
                  int from, int to)
{
    // The range is clamped to the sheets. With 5 sheets, from 2 and to 10 give sheets 2..4, and to
    // = -1 gives the last one. With 0 sheets, last is -1, so from 0 > -1 and nothing is sent.
    const int last = to < 0 ? sheets.pageCount() - 1 : std::min(to, sheets.pageCount() - 1);
    from = std::max(from, 0);
    if (from > last || endRequested())
        return;

    // QTemporaryFile replaces XXXXXX with a unique part and removes the file when pdf goes out of
    // scope.
    QTemporaryFile pdf(QDir::tempPath() + QStringLiteral("/trivelnik-XXXXXX.pdf"));
    if (!pdf.open())
        throw std::runtime_error(QStringLiteral("Začasne datoteke za tiskanje ni mogoče ustvariti: %1")
                                     .arg(pdf.errorString())
                                     .toStdString());
    // Closed so that exportPdf can write the file by its name; the object still owns the file's
    // removal.
    pdf.close();
    // The program may be asked to end while the sheets are written: it then stops between two of them
    // and sends nothing; the temporary file goes with this function.
    if (!sheets.exportPdf(pdf.fileName(), title, from, last, endRequested))
        return;

    print::PdfJob job;
    job.printer = printer;
    job.fileName = pdf.fileName();
    job.title = title;
    // the page's bin code counts the queue's bins from 1; 0 leaves the bin to the printer
    job.binPosition = sheets.paperBin(from) - 1;
    if (endRequested()) // the sheets took long to write, and the program is ending meanwhile
        return;
    if (const JobSubmitter& standIn = submitter())
        standIn(job);
    else
        print::submitPdf(job);
}

void PreviewWithJobPrinting(const report::Report& report, QWidget* parent)
{
    // The sheets of the report's last run; the shared_ptr keeps them alive for the whole modal
    // preview.
    const std::shared_ptr<const report::PreparedReport> sheets = report.preparedShared();
    report::PreviewOptions options{report.title, report.printerName, report.previewZoom, {}};
    // Printer and title are copied when the preview opens, so every print from it goes where the
    // report pointed at that moment.
    options.printSheets = [printer = report.printerName,
                           title = report.title](const report::PreparedReport& prepared, int from, int to) {
        SubmitSheets(prepared, printer, title, from, to);
    };
    report::showPreview(*sheets, parent, options);
}

// Moves s into the shared static; an empty function puts print::submitPdf back.
void setJobSubmitter(JobSubmitter s)
{
    submitter() = std::move(s);
}
