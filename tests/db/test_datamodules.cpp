// The two data modules hold every component under its name, with the statements they run.

#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "app/dbizb.h"
#include "platform/report/ExportFilter.h"

#include <gtest/gtest.h>

namespace {

// Statements may span several lines; replacing each newline with a space lets them be compared
// with the one-line texts below.
QString oneLine(QString sql)
{
    return sql.replace('\n', ' ');
}

TEST(DataModules, EveryComponentIsThereUnderItsName)
{
    TestDatabase database(false);
    const char* const names[] = {"Server",        "Partnerji",       "Poste",
                                 "Drzave",        "Nameni",          "Dopisi",
                                 "Obrazci",       "KodeNameni",      "PartnerjiSrc",
                                 "PosteSrc",      "DrzaveSrc",       "NameniSrc",
                                 "DopisiSrc",     "ObrazciSrc",      "KodeNameniSrc",
                                 "AddSetting",    "EditSetting",     "ViewSetting",
                                 "getIBANFormat", "ObrazciDuplikat", "ObrazciIzbrisiVse",
                                 "SQL",           "RAMTbl",          "RAMTblSrc",
                                 "OpenDialog1",   "SaveDialog1",     "frxJPEGExport1",
                                 "UvozDB",        "UvozTBL"};
    // Components are found by object name among the module's direct children only, so one nested
    // deeper would not count.
    for (const char* name : names)
        EXPECT_NE(dbform->findChild<QObject*>(name, Qt::FindDirectChildrenOnly), nullptr) << name;
    // The second module holds its own Drzave and Poste, apart from dbform's.
    for (const char* name : {"Drzave", "Poste", "DrzaveSrc", "PosteSrc"})
        EXPECT_NE(dbizbira->findChild<QObject*>(name, Qt::FindDirectChildrenOnly), nullptr) << name;

    struct Statement
    {
        db::Query* query;
        const char* sql;
        const char* key;
        const char* generator;
    };
    // Key and generator are empty for the statements that take none; Dopisi's key is the
    // lower-case "id", and comparison is exact.
    const Statement statements[] = {
        {dbform->Partnerji, "Select * From SPARTNERJI", "ID", "SPARTNERJI_ID_GEN"},
        {dbform->Poste, "Select * From SPoste Where Drzava like :Drzava", "ID", "SPOSTE_ID_GEN"},
        {dbform->Drzave, "Select * From SDrzave", "ID", "SDRZAVE_ID_GEN"},
        {dbform->Nameni, "Select * From SNameni", "ID", "SNAMENI_ID_GEN"},
        {dbform->Dopisi, "Select * From SDopisi", "id", "SDOPISI_ID_GEN"},
        {dbform->Obrazci, "Select * From DObrazci", "ID", "DOBRAZCI_ID_GEN"},
        {dbform->KodeNameni, "Select * From SKode_namena", "ID", "SKODE_NAMENA_ID_GEN"},
        {dbform->AddSetting, "Insert into XService (ID, Naziv, Niz) Values (:ID, :Naziv, :Niz)", "", ""},
        {dbform->EditSetting, "Update XService Set Niz=:Niz Where Naziv=:Naziv", "", ""},
        {dbform->ViewSetting, "Select Niz From XSERVICE Where Naziv=:Naziv", "", ""},
        {dbform->getIBANFormat, "Select * From SIBAN_FMT Where Oznaka=:Oznaka", "", ""},
        {dbform->ObrazciDuplikat, "Select * From DObrazci Where id=:id", "", ""},
        {dbform->ObrazciIzbrisiVse, "Delete From DObrazci", "", ""},
        {dbizbira->Drzave, "Select * From SDrzave", "", ""},
        {dbizbira->Poste, "Select * From SPoste", "", ""},
    };
    for (const Statement& s : statements) {
        EXPECT_EQ(oneLine(s.query->sql()), s.sql);
        EXPECT_EQ(s.query->keyFields(), s.key) << s.sql;
        EXPECT_EQ(s.query->keyGenerator(), s.generator) << s.sql;
        // Every one of these statements runs on dbform->Server.
        EXPECT_EQ(s.query->connection(), dbform->Server) << s.sql;
    }
    EXPECT_EQ(dbform->AddSetting->params().count(), 3);
    // UvozTBL runs on its own connection, UvozDB, not on Server.
    EXPECT_EQ(dbform->UvozTBL->connection(), dbform->UvozDB);
    EXPECT_EQ(dbform->UvozDB->connectString(), "localhost/3050:");
    EXPECT_EQ(dbform->OpenDialog1->title, "Uvoz datoteke");
    EXPECT_EQ(dbform->OpenDialog1->filter, "Comma seperated file|*.csv");
    EXPECT_EQ(dbform->OpenDialog1->defaultExt, "*.csv");
    // frxJPEGExport1 must appear among the registered export filters.
    const auto& exports = report::ExportFilter::registered();
    EXPECT_NE(std::find(exports.begin(), exports.end(), dbform->frxJPEGExport1), exports.end());
}

TEST(DataModules, TheDatabaseIsTheFileInTheProgramsFolder)
{
    TestDatabase database;
    // The connection's database is Database.GDB in the TestDatabase folder; it is connected and
    // asks for no login.
    EXPECT_EQ(dbform->Server->database(), database.folder() + "Database.GDB");
    EXPECT_TRUE(dbform->Server->connected());
    EXPECT_FALSE(dbform->Server->loginPrompt());
}

} // namespace
