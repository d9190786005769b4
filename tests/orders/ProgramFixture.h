#pragma once

// The program started as it starts (data modules, main window shown and active) over a fresh copy of
// the test database in a folder of the test's own, with no print server to be found; errors shown by
// the default error display are kept. The test's own steps come after ProgramTest::SetUp().

#include "TestDatabase.h"
#include "WindowTest.h"
#include "app/ProgramMain.h"
#include "app/dbfrm.h"
#include "orders/mainfrm.h"
#include "platform/ui/Application.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDatabase::useProgramFolder(folder, errors);
        m_cups = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", folder.filePath("no-server.sock").toLocal8Bit());
        CreateStartObjects();
        mainform->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainform));
    }
    void TearDown() override
    {
        if (mainform)
            mainform->close();
        FreeStartObjects();
        TestDatabase::leaveProgramFolder();
        qputenv("CUPS_SERVER", m_cups);
        // the settings say at each opening that there is no print server
        errors.removeIf(
            [](const QString& e) { return e.startsWith("Tiskalniški strežnik CUPS ni dosegljiv."); });
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }

    // An order as stored, made by a statement of the test's own; the grid shows it at once.
    static void addOrder(const QString& created, const QString& recipient)
    {
        execAndCommit(QString("insert into DOBRAZCI (ID, DATE_CREATE, PREJEMNIK_NAZIV, PLACNIK_NAZIV, NAMEN)"
                              " values (gen_id(DOBRAZCI_ID_GEN, 1), '%1', '%2', 'Plačnik', 'Namen')")
                          .arg(created, recipient));
        dbform->Obrazci->refresh();
    }
    int committed(const QString& sql) { return committedCount(folder.filePath("Database.GDB"), sql); }

    QTemporaryDir folder;
    QStringList errors;

private:
    QByteArray m_cups;
};
