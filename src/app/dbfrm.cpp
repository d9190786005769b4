/*
 * Builds the data module that the windows share. The constructor creates the Server connection,
 * one query per table with its data source, the SQL statements, the in-memory table with its
 * source, the file dialogs, the JPEG export, and a second connection with its query. Each object
 * has the module as its Qt parent, so it is deleted with the module. Server gets no database here:
 * DataModuleCreate must run afterwards to point it at the file under programFolder and connect,
 * before any query is opened.
 */
#include "dbfrm.h"

#include <QCoreApplication>
#include <QDir>

Tdbform* dbform = nullptr;

namespace {
// An empty value means no override, so giving setProgramFolderForTesting an empty folder goes back
// to the executable's folder.
QString& folderOverride()
{
    static QString f;
    return f;
}

// The database user's password, kept out of plain sight in the executable.
QString databasePassword()
{
    // Each stored byte is XORed with one fixed constant to give one character of the text; Server
    // and UvozDB both log in with the result.
    static const unsigned char scrambled[] = {0x37, 0x3b, 0x29, 0x2e, 0x3f, 0x28, 0x31, 0x3f, 0x23};
    QString s;
    for (unsigned char c : scrambled)
        s += QChar(c ^ 0x5a);
    return s;
}
} // namespace

// Adds the separator only when it is missing, so "/opt/app" and "/opt/app/" both give "/opt/app/",
// and callers can append a file name directly.
QString Tdbform::programFolder()
{
    QString folder = folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

void Tdbform::setProgramFolderForTesting(const QString& folder)
{
    folderOverride() = folder;
}

// Creates a query on Server with its key field and key generator, and a data source over it named
// after the query plus "Src" ("Partnerji" gives "PartnerjiSrc"). The source is returned through
// the reference parameter, and all texts are read as Latin-1.
db::Query* Tdbform::tableDataset(const char* name, const char* sql, const char* keyField,
                                 const char* generator, db::DataSource*& source)
{
    auto* q = new db::Query(Server, this);
    q->setObjectName(QLatin1String(name));
    q->setSql(QLatin1String(sql));
    q->setKeyFields(QLatin1String(keyField));
    q->setKeyGenerator(QLatin1String(generator));
    source = new db::DataSource(q, this);
    source->setObjectName(QLatin1String(name) + QLatin1String("Src"));
    return q;
}

// Unlike tableDataset, the statement may run on any connection, its SQL is read as UTF-8, and it
// gets no key field, generator or data source.
db::Query* Tdbform::statement(const char* name, db::Connection* connection, const char* sql)
{
    auto* q = new db::Query(connection, this);
    q->setObjectName(QLatin1String(name));
    q->setSql(QString::fromUtf8(sql));
    return q;
}

Tdbform::Tdbform(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dbform"));
    Server = new db::Connection(this);
    Server->setObjectName(QStringLiteral("Server"));
    Server->setPort(3050);
    Server->setUsername(QStringLiteral("sysdba"));
    Server->setPassword(databasePassword());
    Server->setLoginPrompt(false);
    // Another program's Firebird database in our file's place is left before anything of ours runs
    // on it.
    Server->setRequiredTables(
        {QStringLiteral("DOBRAZCI"), QStringLiteral("SDOPISI"), QStringLiteral("SDRZAVE"),
         QStringLiteral("SKODE_NAMENA"), QStringLiteral("SNAMENI"), QStringLiteral("SPARTNERJI"),
         QStringLiteral("SPOSTE"), QStringLiteral("XSERVICE"), QStringLiteral("SIBAN_FMT")});

    Partnerji =
        tableDataset("Partnerji", "Select * From SPARTNERJI", "ID", "SPARTNERJI_ID_GEN", PartnerjiSrc);
    // Its :Drzava parameter must be set before the query is opened; the match uses like, so the
    // value may carry SQL wildcards.
    Poste = tableDataset("Poste", "Select * From SPoste\nWhere Drzava like :Drzava", "ID", "SPOSTE_ID_GEN",
                         PosteSrc);
    Drzave = tableDataset("Drzave", "Select * From SDrzave", "ID", "SDRZAVE_ID_GEN", DrzaveSrc);
    Nameni = tableDataset("Nameni", "Select * From SNameni", "ID", "SNAMENI_ID_GEN", NameniSrc);
    Dopisi = tableDataset("Dopisi", "Select * From SDopisi", "id", "SDOPISI_ID_GEN", DopisiSrc);
    Obrazci = tableDataset("Obrazci", "Select * From DObrazci", "ID", "DOBRAZCI_ID_GEN", ObrazciSrc);
    KodeNameni =
        tableDataset("KodeNameni", "Select * From SKode_namena", "ID", "SKODE_NAMENA_ID_GEN", KodeNameniSrc);

    // The setting statements work on XService rows found by Naziv: ViewSetting reads Niz,
    // EditSetting overwrites it, and AddSetting inserts a new row with an explicit ID.
    AddSetting =
        statement("AddSetting", Server, "Insert into XService (ID, Naziv, Niz)\nValues (:ID, :Naziv, :Niz)");
    EditSetting = statement("EditSetting", Server, "Update XService Set Niz=:Niz\nWhere Naziv=:Naziv");
    ViewSetting = statement("ViewSetting", Server, "Select Niz From XSERVICE\nWhere Naziv=:Naziv");
    getIBANFormat = statement("getIBANFormat", Server, "Select * From SIBAN_FMT\nWhere Oznaka=:Oznaka");
    ObrazciDuplikat = statement("ObrazciDuplikat", Server, "Select * From DObrazci\nWhere id=:id");
    ObrazciIzbrisiVse = statement("ObrazciIzbrisiVse", Server, "Delete From DObrazci");
    SQL = new db::Query(Server, this);
    SQL->setObjectName(QStringLiteral("SQL"));

    RAMTbl = new db::MemTable(this);
    RAMTbl->setObjectName(QStringLiteral("RAMTbl"));
    RAMTblSrc = new db::DataSource(RAMTbl, this);
    RAMTblSrc->setObjectName(QStringLiteral("RAMTblSrc"));

    OpenDialog1 = new ui::FileDialog(ui::FileDialog::Mode::Open, this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->defaultExt = QStringLiteral("*.csv");
    OpenDialog1->filter = QStringLiteral("Comma seperated file|*.csv");
    OpenDialog1->title = QStringLiteral("Uvoz datoteke");
    SaveDialog1 = new ui::FileDialog(ui::FileDialog::Mode::Save, this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));

    frxJPEGExport1 = new report::JpegExport(this);
    frxJPEGExport1->setObjectName(QStringLiteral("frxJPEGExport1"));
    frxJPEGExport1->useFileCache = true;
    frxJPEGExport1->showProgress = true;
    frxJPEGExport1->overwritePrompt = false;
    frxJPEGExport1->dataOnly = false;

    // A second connection, fixed to localhost; its database is not set here, and UvozTBL is its
    // only query.
    UvozDB = new db::Connection(this);
    UvozDB->setObjectName(QStringLiteral("UvozDB"));
    UvozDB->setServer(QStringLiteral("localhost"));
    UvozDB->setPort(3050);
    UvozDB->setUsername(QStringLiteral("sysdba"));
    UvozDB->setPassword(databasePassword());
    UvozDB->setLoginPrompt(false);
    UvozTBL = new db::Query(UvozDB, this);
    UvozTBL->setObjectName(QStringLiteral("UvozTBL"));
}

// Clears the global only when it points to this instance, so deleting any other Tdbform leaves
// dbform as it was.
Tdbform::~Tdbform()
{
    if (dbform == this)
        dbform = nullptr;
}

// With programFolder "/opt/app/", the database is "/opt/app/Database.GDB"; errors from connect
// propagate to the caller.
void Tdbform::DataModuleCreate()
{
    Server->setDatabase(programFolder() + QStringLiteral("Database.GDB"));
    Server->connect();
}
