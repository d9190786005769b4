#include "ProgramMain.h"

#include "app/SignalExit.h"
#include "app/dbfrm.h"
#include "app/dbizb.h"
#include "app/opozorilo.h"
#include "orders/mainfrm.h"
#include "platform/ui/Application.h"
#include "printing/dbprn.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void CreateStartObjects()
{
    mainform = new Tmainform;
    dbform = new Tdbform;
    try {
        dbform->DataModuleCreate();
    } catch (const std::exception& e) {
        ui::showException(e);
    }
    dbizbira = new Tdbizbira;
    try {
        dbprint = new Tdbprint;
    } catch (const std::exception& e) {
        ui::showException(e); // a template that cannot be read: the program goes on without printing
    }
    SOpozorilo = new TSOpozorilo;
}

void FreeStartObjects()
{
    delete mainform;
    delete SOpozorilo;
    SOpozorilo = nullptr;
    delete dbprint;
    dbprint = nullptr;
    delete dbizbira;
    dbizbira = nullptr;
    delete dbform; // rolls back whatever was not committed
}

int ProgramMain()
{
    // The program reads no command line of its own.
    static int argc = 1;
    static char name[] = "trivelnik";
    static char* argv[] = {name, nullptr};
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trivelnik"));
    ui::applyProgramLocale();

    // Qt's own dialogs and buttons in Slovenian.
    QTranslator qtTranslation;
    if (qtTranslation.load(QLocale(QLocale::Slovenian), QStringLiteral("qt"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);

    SignalExit signalExit; // SIGTERM, SIGINT and SIGHUP end the program as closing the main window does
    CreateStartObjects();
    mainform->show();
    const int rc = QApplication::exec();
    FreeStartObjects();
    return rc;
}
