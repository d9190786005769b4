/*
 * Gives a test the program's database: the template that TRIVELNIK_TEMPLATE_DB names is copied
 * into a temporary folder that becomes the program's folder, and error messages go into a list. A
 * TestDatabase does this for its lifetime, making dbform and dbizbira and deleting them in reverse
 * order; useProgramFolder and leaveProgramFolder do the same for a caller's folder and list.
 */
#include "TestDatabase.h"

#include "app/dbfrm.h"
#include "app/dbizb.h"
#include "platform/ui/Application.h"

#include <QFile>
#include <stdexcept>

QString TestDatabase::templatePath()
{
    const QString path = qEnvironmentVariable("TRIVELNIK_TEMPLATE_DB");
    if (path.isEmpty() || !QFile::exists(path))
        throw std::runtime_error("TRIVELNIK_TEMPLATE_DB does not name the template database");
    return path;
}

void TestDatabase::copyTemplate(const QString& path)
{
    // An older file is removed first, since QFile::copy does not overwrite.
    QFile::remove(path);
    if (!QFile::copy(templatePath(), path))
        throw std::runtime_error("cannot copy the template database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void TestDatabase::useProgramFolder(const QTemporaryDir& folder, QStringList& errors)
{
    Tdbform::setProgramFolderForTesting(folder.path());
    // The sink holds errors by reference, so the list must outlive the call to
    // leaveProgramFolder().
    ui::setErrorSink([&errors](const QString& message) { errors << message; });
    copyTemplate(folder.filePath(QStringLiteral("Database.GDB")));
}

void TestDatabase::leaveProgramFolder()
{
    ui::setErrorSink(nullptr);
    Tdbform::setProgramFolderForTesting(QString());
}

TestDatabase::TestDatabase(bool connect) : m_dir(std::make_unique<QTemporaryDir>())
{
    copyTemplate(databasePath());
    Tdbform::setProgramFolderForTesting(folder());
    ui::setErrorSink([this](const QString& message) { m_errors << message; });
    dbform = new Tdbform;
    if (connect)
        dbform->DataModuleCreate();
    dbizbira = new Tdbizbira;
}

TestDatabase::~TestDatabase()
{
    delete dbizbira;
    dbizbira = nullptr;
    delete dbform;
    dbform = nullptr;
    ui::setErrorSink(nullptr);
    Tdbform::setProgramFolderForTesting(QString());
}

QString TestDatabase::folder() const
{
    return m_dir->path() + QLatin1Char('/');
}

QString TestDatabase::databasePath() const
{
    return folder() + QStringLiteral("Database.GDB");
}
