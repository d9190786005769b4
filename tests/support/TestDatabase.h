#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A fresh copy of the template database (made by the build from the schema and shipped rows) in a
// temporary folder that stands in for the program's folder. While it lives, dbform and dbizbira
// exist and dbform->Server is connected to the copy; the error display records its messages in
// errors() instead of showing message boxes.
class TestDatabase
{
public:
    explicit TestDatabase(bool connect = true);
    ~TestDatabase();

    QString folder() const;       // with the trailing separator
    QString databasePath() const; // folder() + "Database.GDB"
    QStringList& errors() { return m_errors; }

    // The template database's path (from the environment the test runner sets).
    static QString templatePath();
    // A new copy of the template at the given path.
    static void copyTemplate(const QString& path);
    // For a test that starts the program itself: the folder stands in for the program's folder with a
    // new copy of the template in it, and the error display records its messages in errors.
    static void useProgramFolder(const QTemporaryDir& folder, QStringList& errors);
    // Undoes useProgramFolder.
    static void leaveProgramFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_errors;
};
