#include "dbprn.h"

#include "app/EndRequest.h"
#include "app/dbfrm.h"
#include "chainedquery.h"
#include "platform/db/Query.h"
#include "platform/rtf/Reader.h"
#include "platform/ui/Application.h"

#include <QTextDocument>

#include <memory>
#include <stdexcept>

Tdbprint* dbprint = nullptr;

namespace {

db::DataSet& obrazci(const report::Component& sender)
{
    db::DataSet* data = sender.report().dataSet(QStringLiteral("Obrazci"));
    if (!data)
        throw std::runtime_error("Poročilo nima podatkovnega niza Obrazci.");
    return *data;
}

template <class T>
T& component(const report::Component& sender, const QString& name)
{
    T* c = sender.report().find<T>(name);
    if (!c)
        throw std::runtime_error(
            QStringLiteral("Poročilo %1 nima objekta %2.").arg(sender.report().name(), name).toStdString());
    return *c;
}

// A mark box: "X" when the order's flag is 1; 0, null or any other value leave the box empty.
void mark(const report::Component& sender, const QString& column, const QString& object)
{
    const bool set = obrazci(sender).fieldByName(column).asInteger() == 1;
    component<report::TextObject>(sender, object).setText(set ? QStringLiteral("X") : QString());
}

} // namespace

Tdbprint::Tdbprint(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dbprint"));
    if (!dbform)
        throw std::logic_error("Tdbprint needs dbform");

    frxObrazec3on1 = load(QStringLiteral("frxObrazec3on1"));
    frxObrazec1on1 = load(QStringLiteral("frxObrazec1on1"));
    frxObrazec1onDopis = load(QStringLiteral("frxObrazec1onDopis"));

    auto* dopisi = new db::Query(dbform->Server, this);
    dopisi->setObjectName(QStringLiteral("Dopisi"));
    frxObrazec1onDopis->setDataSet(QStringLiteral("Dopisi"), dopisi);
    // the letters are stored as RTF; their merge fields become the order's values when it is printed
    frxObrazec1onDopis->setRichTextReader([](const QVariant& value) {
        auto document = std::make_shared<QTextDocument>();
        rtf::readRtf(value.toByteArray(), *document);
        return document;
    });
}

Tdbprint::~Tdbprint()
{
    if (dbprint == this)
        dbprint = nullptr;
}

report::Report* Tdbprint::load(const QString& name)
{
    std::unique_ptr<report::Report> r = report::Report::load(QStringLiteral(":/reports/%1.tmpl").arg(name));
    // each report reads its orders through a query of its own on the program's connection, which may
    // read them by several statements in a row (a selection larger than one statement may name)
    auto* orders = new ChainedQuery(dbform->Server, this);
    orders->setObjectName(QStringLiteral("Obrazci"));
    r->setDataSet(QStringLiteral("Obrazci"), orders);

    using Member = void (Tdbprint::*)(report::Component&);
    const std::pair<const char*, Member> handlers[] = {
        {"ObrazciPOLOGOnBeforePrint", &Tdbprint::ObrazciPOLOGOnBeforePrint},
        {"ObrazciDVIGOnBeforePrint", &Tdbprint::ObrazciDVIGOnBeforePrint},
        {"ObrazciNUJNOOnBeforePrint", &Tdbprint::ObrazciNUJNOOnBeforePrint},
        {"MasterData1OnBeforePrint", &Tdbprint::MasterData1OnBeforePrint},
        {"Page1OnBeforePrint", &Tdbprint::Page1OnBeforePrint},
        {"Page1OnAfterPrint", &Tdbprint::Page1OnAfterPrint},
        {"Child1OnBeforePrint", &Tdbprint::Child1OnBeforePrint},
    };
    for (const auto& [handlerName, member] : handlers)
        r->setHandler(QLatin1String(handlerName),
                      [this, member](report::Component& sender) { (this->*member)(sender); });
    r->setErrorDisplay([](const QString& message) {
        if (!endRequested()) // on the way out nobody is told that the print stopped
            ui::showError(message);
    });

    m_reports.push_back(std::move(r));
    return m_reports.back().get();
}

report::Report* Tdbprint::reportForLayout(const QString& layout) const
{
    if (layout == QLatin1String("3na1"))
        return frxObrazec3on1;
    if (layout == QLatin1String("1na1"))
        return frxObrazec1on1;
    if (layout == QLatin1String("1nadopis"))
        return frxObrazec1onDopis;
    return nullptr;
}

void Tdbprint::ObrazciPOLOGOnBeforePrint(report::Component& sender)
{
    mark(sender, QStringLiteral("Polog"), QStringLiteral("ObrazciPOLOG"));
}

void Tdbprint::ObrazciDVIGOnBeforePrint(report::Component& sender)
{
    mark(sender, QStringLiteral("Dvig"), QStringLiteral("ObrazciDvig"));
}

void Tdbprint::ObrazciNUJNOOnBeforePrint(report::Component& sender)
{
    mark(sender, QStringLiteral("Nujno"), QStringLiteral("ObrazciNujno"));
}

void Tdbprint::MasterData1OnBeforePrint(report::Component& sender)
{
    // A signal asks the program to end: the run stops at the next order, and nothing is printed.
    if (endRequested())
        throw std::runtime_error("Tiskanje je prekinjeno, ker se program zapira.");
    // a null amount reads as empty text and prints nothing; 0 prints with its two decimals
    const bool shown = !obrazci(sender).fieldByName(QStringLiteral("znesek")).asString().isEmpty();
    component<report::TextObject>(sender, QStringLiteral("ObrazciZNESEK")).setVisible(shown);
    component<report::TextObject>(sender, QStringLiteral("ObrazciZNESEK1")).setVisible(shown);
}

void Tdbprint::Page1OnBeforePrint(report::Component& sender)
{
    // once per run, not at later sheets; only the three-on-a-sheet layout counts
    if (&sender.report() == frxObrazec3on1)
        stevec = 0;
}

void Tdbprint::Page1OnAfterPrint(report::Component& sender)
{
    (void)sender;
}

void Tdbprint::Child1OnBeforePrint(report::Component& sender)
{
    // the gap follows the first and the second order of every three
    auto& child = component<report::Band>(sender, QStringLiteral("Child1"));
    ++stevec;
    if (stevec > 2) {
        child.setVisible(false);
        stevec = 0;
    } else {
        child.setVisible(true);
    }
}
