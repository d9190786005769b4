#pragma once

#include "platform/report/Report.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// The report module: the three reports of the printed payment order, read from their template files
// (built into the program under :/reports/) when the module is made; the datasets they print from,
// queries on dbform->Server; and the handlers their templates name. It lives for the whole run; what
// a print command sets in a report stays there until the next command sets it again.
class Tdbprint : public QObject
{
    Q_OBJECT
public:
    // dbform must exist. A template that cannot be read raises report::TemplateError.
    explicit Tdbprint(QObject* parent = nullptr);
    ~Tdbprint() override;

    report::Report* frxObrazec3on1;     // print layout "3na1": three orders on a sheet
    report::Report* frxObrazec1on1;     // "1na1": one order at the bottom of each sheet
    report::Report* frxObrazec1onDopis; // "1nadopis": the chosen letter above one order on each sheet

    // The report of a print layout ("3na1", "1na1", "1nadopis"); null for any other name.
    report::Report* reportForLayout(const QString& layout) const;

    // The handlers the templates name; each receives the object, band or page it runs for.
    void ObrazciPOLOGOnBeforePrint(report::Component& sender);
    void ObrazciDVIGOnBeforePrint(report::Component& sender);
    void ObrazciNUJNOOnBeforePrint(report::Component& sender);
    void MasterData1OnBeforePrint(report::Component& sender);
    void Page1OnBeforePrint(report::Component& sender);
    void Page1OnAfterPrint(report::Component& sender);
    void Child1OnBeforePrint(report::Component& sender);

    // The three-on-a-sheet counter: orders since the last one printed without the gap after it.
    int stevec = 0;

private:
    report::Report* load(const QString& name);

    std::vector<std::unique_ptr<report::Report>> m_reports;
};

extern Tdbprint* dbprint;
