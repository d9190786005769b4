#pragma once

#include "platform/db/Connection.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/report/ExportFilter.h"
#include "platform/ui/FileDialog.h"

#include <QObject>

// The main data module: the connection to "Database.GDB" in the program's folder, one shared
// dataset per table with its data source, the program's own statements, the in-memory table of
// the CSV preview, the two file dialogs and the second connection for a previous version's
// database. Every window works on these objects.
class Tdbform : public QObject
{
    Q_OBJECT
public:
    explicit Tdbform(QObject* parent = nullptr);
    ~Tdbform() override;

    // Points Server at "Database.GDB" in the program's folder and connects. Errors propagate.
    void DataModuleCreate();

    // The folder of the executable with its trailing separator; tests put their own folder here.
    static QString programFolder();
    static void setProgramFolderForTesting(const QString& folder);

    db::Connection* Server;

    db::Query* Partnerji;
    db::Query* Poste;
    db::Query* Drzave;
    db::Query* Nameni;
    db::Query* Dopisi;
    db::Query* Obrazci;
    db::Query* KodeNameni;
    db::DataSource* PartnerjiSrc;
    db::DataSource* PosteSrc;
    db::DataSource* DrzaveSrc;
    db::DataSource* NameniSrc;
    db::DataSource* DopisiSrc;
    db::DataSource* ObrazciSrc;
    db::DataSource* KodeNameniSrc;

    db::Query* AddSetting;
    db::Query* EditSetting;
    db::Query* ViewSetting;
    db::Query* getIBANFormat;
    db::Query* ObrazciDuplikat;
    db::Query* ObrazciIzbrisiVse;
    db::Query* SQL;

    db::MemTable* RAMTbl;
    db::DataSource* RAMTblSrc;

    ui::FileDialog* OpenDialog1;
    ui::FileDialog* SaveDialog1;

    report::JpegExport* frxJPEGExport1;

    db::Connection* UvozDB;
    db::Query* UvozTBL;

private:
    db::Query* tableDataset(const char* name, const char* sql, const char* keyField, const char* generator,
                            db::DataSource*& source);
    db::Query* statement(const char* name, db::Connection* connection, const char* sql);
};

extern Tdbform* dbform;
