/*
 * Keeps a report template's pages, bands, objects, named data sets, variables and event handlers,
 * and runs it into a PreparedReport. Names are matched without regard to case throughout. validate
 * checks names and references and throws TemplateError at the first problem. prepare checks the
 * handlers, opens the data sets, runs the report, closes what it opened and puts back what
 * handlers changed; it collects its errors instead of throwing them, and each run replaces
 * m_prepared with a new prepared report.
 */
#include "Report.h"

#include "Expression.h"
#include "Prepare.h"
#include "TemplateReader.h"
#include "platform/db/Query.h"

#include <QFile>

#include <set>

namespace report {

// m_prepared is never null, even before the first run.
Report::Report(QString name) : m_name(std::move(name)), m_prepared(std::make_shared<PreparedReport>()) {}

Report::~Report() = default;

std::unique_ptr<Report> Report::load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TemplateError(QStringLiteral("Predloge %1 ni mogoče prebrati: %2")
                                .arg(fileName, file.errorString())
                                .toStdString());
    // The whole file is read as UTF-8, and its name is passed on as the source, as fromText does
    // with its own.
    return readTemplate(QString::fromUtf8(file.readAll()), fileName);
}

std::unique_ptr<Report> Report::fromText(const QString& text, const QString& source)
{
    return readTemplate(text, source);
}

// --- components ------------------------------------------------------------------------------

Component* Report::findObject(const QString& name) const
{
    // The search goes through pages, then each page's bands, then each band's objects, then the
    // data sets; the first match wins.
    auto same = [&](const Component& c) { return c.name().compare(name, Qt::CaseInsensitive) == 0; };
    for (const auto& page : m_pages) {
        if (same(*page))
            return page.get();
        for (const auto& band : page->bands()) {
            if (same(*band))
                return band.get();
            for (const auto& object : band->objects())
                if (same(*object))
                    return object.get();
        }
    }
    return findDataSet(name);
}

Page& Report::addPage(const QString& name)
{
    // The pages are held by unique_ptr, so the reference returned stays valid as the vector grows.
    m_pages.push_back(std::make_unique<Page>(name, this));
    return *m_pages.back();
}

ReportDataSet& Report::addDataSet(const QString& name)
{
    m_dataSets.push_back(std::make_unique<ReportDataSet>(name, this));
    return *m_dataSets.back();
}

ReportDataSet* Report::findDataSet(const QString& name) const
{
    for (const auto& d : m_dataSets)
        if (d->name().compare(name, Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}

void Report::setDataSet(const QString& name, db::DataSet* dataSet)
{
    ReportDataSet* d = findDataSet(name);
    // A name with no entry gets one, so a data set can be bound to a name the template never
    // declared.
    if (!d)
        d = &addDataSet(name);
    d->setDataSet(dataSet);
}

db::DataSet* Report::dataSet(const QString& name) const
{
    const ReportDataSet* d = findDataSet(name);
    return d ? d->dataSet() : nullptr;
}

// --- variables and handlers ------------------------------------------------------------------

void Report::declareVariable(const QString& name, const QVariant& value)
{
    setVariable(name, value);
}

void Report::setVariable(const QString& name, const QVariant& value)
{
    // The first spelling of a name is kept; a later set with other letter cases only replaces the
    // value.
    for (Variable& v : m_variables) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.value = value;
            return;
        }
    }
    m_variables.push_back(Variable{name, value});
}

QVariant Report::variable(const QString& name) const
{
    for (const Variable& v : m_variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return v.value;
    // An unknown name gives an invalid QVariant; hasVariable tells that apart from a variable set
    // to one.
    return QVariant();
}

bool Report::hasVariable(const QString& name) const
{
    for (const Variable& v : m_variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Report::setHandler(const QString& name, Handler handler)
{
    // Keys are lower-cased, so handler() finds them in any letter case; an empty handler removes
    // the entry.
    if (handler)
        m_handlers[name.toLower()] = std::move(handler);
    else
        m_handlers.erase(name.toLower());
}

const Report::Handler* Report::handler(const QString& name) const
{
    const auto it = m_handlers.find(name.toLower());
    return it == m_handlers.end() ? nullptr : &it->second;
}

// --- checks ----------------------------------------------------------------------------------

void Report::validate(const QString& source) const
{
    // Throwing ends the check at the first problem found.
    auto fail = [&](const QString& message) {
        throw TemplateError(QStringLiteral("Predloga %1: %2").arg(source, message).toStdString());
    };
    if (m_pages.empty())
        fail(QStringLiteral("nima strani"));
    // One set for all components, so a band may not share its name with a data set or an object on
    // another page either.
    std::set<QString> names;
    auto unique = [&](const Component& c) {
        if (!names.insert(c.name().toLower()).second)
            fail(QStringLiteral("ime %1 je uporabljeno večkrat").arg(c.name()));
    };
    for (const auto& d : m_dataSets)
        unique(*d);
    for (const auto& page : m_pages) {
        unique(*page);
        for (const auto& band : page->bands()) {
            unique(*band);
            if (band->type == Band::Type::MasterData && !findDataSet(band->dataSetName))
                fail(QStringLiteral("pas %1 nima podatkovnega niza").arg(band->name()));
            if (band->type == Band::Type::GroupHeader) {
                // The condition has to parse as a reference that names a registered data set; a
                // column of no data set is rejected.
                const auto ref = parseReference(band->condition);
                if (!ref || ref->dataSet.isEmpty() || !findDataSet(ref->dataSet))
                    fail(QStringLiteral("pogoj skupine %1 ni stolpec podatkovnega niza").arg(band->name()));
            }
            if (!band->childName.isEmpty()) {
                const Band* child = nullptr;
                // With several bands of that name the last one counts; it has to be a Child band
                // and not the band itself.
                for (const auto& b : page->bands())
                    if (b->name().compare(band->childName, Qt::CaseInsensitive) == 0)
                        child = b.get();
                if (!child || child->type != Band::Type::Child || child == band.get())
                    fail(
                        QStringLiteral("pas %1 nima podrejenega pasu %2").arg(band->name(), band->childName));
            }
            for (const auto& object : band->objects()) {
                unique(*object);
                QString dataSetName;
                // Only pictures and rich objects name a data set here; a named one has to exist,
                // and a picture also needs a column.
                if (auto* p = dynamic_cast<const PictureObject*>(object.get()))
                    dataSetName = p->dataSetName;
                else if (auto* r = dynamic_cast<const RichObject*>(object.get()))
                    dataSetName = r->dataSetName;
                if (!dataSetName.isEmpty() && !findDataSet(dataSetName))
                    fail(QStringLiteral("objekt %1: podatkovnega niza %2 ni")
                             .arg(object->name(), dataSetName));
                if (auto* p = dynamic_cast<const PictureObject*>(object.get()); p && p->fieldName.isEmpty())
                    fail(QStringLiteral("slika %1 nima stolpca").arg(object->name()));
            }
        }
    }
}

// --- a run -----------------------------------------------------------------------------------

namespace {
// What handlers may change during a run, to be put back when it ends.
struct RunState
{
    // Taken at the start of a run: the texts only of text objects, and the visibility of every
    // object and band.
    std::vector<std::pair<TextObject*, QString>> texts;
    std::vector<std::pair<ReportObject*, bool>> objects;
    std::vector<std::pair<Band*, bool>> bands;

    explicit RunState(const Report& report)
    {
        for (const auto& page : report.pages()) {
            for (const auto& band : page->bands()) {
                bands.emplace_back(band.get(), band->visible());
                for (const auto& object : band->objects()) {
                    objects.emplace_back(object.get(), object->visible());
                    if (auto* t = dynamic_cast<TextObject*>(object.get()))
                        texts.emplace_back(t, t->text());
                }
            }
        }
    }
    void restore() const
    {
        // The texts, the objects' visibility and the bands' visibility are each put back as they
        // were when the run began.
        for (const auto& [t, text] : texts)
            t->setText(text);
        for (const auto& [o, on] : objects)
            o->setVisible(on);
        for (const auto& [b, on] : bands)
            b->setVisible(on);
    }
};

void checkHandler(const Report& report, const Component& c, const QString& name)
{
    // An empty name means no handler and passes; a name with none registered stops the run.
    if (!name.isEmpty() && !report.handler(name))
        throw std::runtime_error(
            QStringLiteral("Obdelovalec dogodka %1 (%2) ni na voljo.").arg(name, c.name()).toStdString());
}
} // namespace

bool Report::prepare()
{
    // A new object for each run, so a holder of the previous shared prepared report keeps it
    // unchanged.
    m_prepared = std::make_shared<PreparedReport>();
    m_errors.clear();
    // Captured before anything runs, so that restore() can undo what the handlers change.
    const RunState state(*this);
    std::vector<db::DataSet*> opened;
    try {
        // Every handler is checked before any data set is opened, so a missing one fails before
        // any query runs.
        for (const auto& page : m_pages) {
            checkHandler(*this, *page, page->beforePrintHandler);
            checkHandler(*this, *page, page->afterPrintHandler);
            for (const auto& band : page->bands()) {
                checkHandler(*this, *band, band->beforePrintHandler);
                for (const auto& object : band->objects())
                    checkHandler(*this, *object, object->beforePrintHandler);
            }
        }
        for (const auto& d : m_dataSets) {
            db::DataSet* ds = d->dataSet();
            if (!ds)
                continue;
            if (db::Query* q = d->query()) {
                // Parameters are filled from variables; a name the query does not have is skipped.
                for (const auto& [param, variableName] : d->paramVariables)
                    if (db::Param* p = q->params().find(param))
                        p->setValue(variable(variableName));
                // Closed and opened again, so the query runs with the new parameter values even if
                // it was open; it is listed before opening, so a failed open is still closed.
                q->close();
                opened.push_back(q);
                q->open();
            } else if (!ds->active()) {
                opened.push_back(ds);
                ds->open();
            }
            ds->first();
        }
        runReport(*this, *m_prepared);
    } catch (const std::exception& e) {
        m_errors << QString::fromStdString(e.what());
    }
    for (db::DataSet* ds : opened) {
        // Each data set is closed even when another fails to close; those errors are collected
        // too.
        try {
            ds->close();
        } catch (const std::exception& e) {
            m_errors << QString::fromStdString(e.what());
        }
    }
    state.restore();
    // All errors go to m_errorDisplay at once, one per line; the result is true only when there
    // were none.
    if (!m_errors.isEmpty() && m_errorDisplay)
        m_errorDisplay(m_errors.join(u'\n'));
    return m_errors.isEmpty();
}

} // namespace report
