#pragma once

#include "PreparedReport.h"
#include "Template.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

class QTextDocument;

namespace report {

// A template file that cannot be read; the message names the file and the line.
class TemplateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A band report: a template read from a text file (TemplateReader.h describes the format) with the
// datasets, variables and handlers it is run with. prepare() runs it into prepared sheets, which
// every output draws (PreparedReport).
//
// A run: the datasets are opened (a Query is read again, its parameters taken from the variables
// the template names), the page's handler before print runs, the bands are placed from the top margin
// down, one sheet after the other, and the datasets the run opened are closed again. Whatever
// handlers change in the template during a run (texts, visibility) is undone when the run ends; what
// the caller sets between runs (margins, bins, SQL, bounds, variables) stays.
class Report
{
public:
    explicit Report(QString name);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Reads a template file (also from Qt resources, ":/..."); throws TemplateError.
    static std::unique_ptr<Report> load(const QString& fileName);
    // Reads a template from its text; source names it in error messages.
    static std::unique_ptr<Report> fromText(const QString& text, const QString& source);

    const QString& name() const { return m_name; }
    QString title;
    // The printer the report goes to; the templates say "Default", the print commands set a name.
    QString printerName = QStringLiteral("Default");
    // Options for the print commands and the preview; a run is the same whatever they say.
    bool showPrintDialog = false; // printing asks nothing
    bool scaleToSheet = false;    // printing scales nothing: sheets go out at their size
    int previewZoom = 100;        // per cent
    QStringList previewButtons;   // what the preview offers: print, export, zoom, find, ...
    bool doublePass = false;
    bool previewCacheInFile = false;

    // Any component by name, regardless of letter case: Page1, a band, an object, a dataset.
    Component* findObject(const QString& name) const;
    template <class T>
    T* find(const QString& name) const
    {
        return dynamic_cast<T*>(findObject(name));
    }
    Page* page() const { return m_pages.empty() ? nullptr : m_pages.front().get(); }
    const std::vector<std::unique_ptr<Page>>& pages() const { return m_pages; }

    // Datasets by their names in the template, regardless of letter case. Handing in a dataset the
    // template does not declare adds it. The report does not own them.
    void setDataSet(const QString& name, db::DataSet* dataSet);
    db::DataSet* dataSet(const QString& name) const;
    ReportDataSet* findDataSet(const QString& name) const;
    const std::vector<std::unique_ptr<ReportDataSet>>& dataSets() const { return m_dataSets; }

    // Report variables: usable as [Name] in texts and as values of dataset parameters.
    void setVariable(const QString& name, const QVariant& value);
    QVariant variable(const QString& name) const;
    bool hasVariable(const QString& name) const;

    // Handlers by the names the template gives; a run fails when the template names one that is
    // not set.
    using Handler = std::function<void(Component& sender)>;
    void setHandler(const QString& name, Handler handler);

    // Turns the value of a rich-text object's column into a document (the letters' RTF reader).
    using RichTextReader = std::function<std::shared_ptr<QTextDocument>(const QVariant& value)>;
    void setRichTextReader(RichTextReader reader) { m_richTextReader = std::move(reader); }

    // Shows the errors of a failed run, their texts in one message, one per line.
    using ErrorDisplay = std::function<void(const QString& message)>;
    void setErrorDisplay(ErrorDisplay display) { m_errorDisplay = std::move(display); }

    // Runs the report, discarding the sheets of an earlier run. An error (a failing query, an
    // expression that cannot be evaluated, a handler that throws) ends the run: the sheets made until
    // then stay in prepared(), the error's text goes to errors() and to the error display, and the
    // result is false.
    bool prepare();
    const QStringList& errors() const { return m_errors; }
    const PreparedReport& prepared() const { return *m_prepared; }
    std::shared_ptr<const PreparedReport> preparedShared() const { return m_prepared; }

    // Building a template (the reader does this).
    Page& addPage(const QString& name);
    ReportDataSet& addDataSet(const QString& name);
    void declareVariable(const QString& name, const QVariant& value);
    // Checks that names are unique and that bands and objects name what exists; throws TemplateError.
    void validate(const QString& source) const;

    // Used during a run.
    const Handler* handler(const QString& name) const;
    const RichTextReader& richTextReader() const { return m_richTextReader; }

private:
    struct Variable
    {
        QString name;
        QVariant value;
    };

    QString m_name;
    std::vector<std::unique_ptr<Page>> m_pages;
    std::vector<std::unique_ptr<ReportDataSet>> m_dataSets;
    std::vector<Variable> m_variables;
    std::map<QString, Handler> m_handlers;
    RichTextReader m_richTextReader;
    ErrorDisplay m_errorDisplay;
    QStringList m_errors;
    std::shared_ptr<PreparedReport> m_prepared;
};

} // namespace report
