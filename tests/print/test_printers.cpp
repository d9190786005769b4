/*
 * Tests the printer queries against the shared test print server: the listed queues and the
 * default, paper bins read from each queue's PPD, and the errors for a duplicate bin keyword, a
 * printer that is not installed, an unreadable PPD and an unreachable server. Failures are checked
 * as print::PrintError, with the Slovenian message the user sees and, where one applies, a detail
 * giving the underlying reason.
 */
#include "PrintServer.h"

#include "platform/print/PrintJob.h"
#include "platform/print/Printers.h"

#include <QTemporaryDir>
#include <functional>

using print::PaperBin;

namespace {

using PrintersTest = PrintServerTest;

TEST_F(PrintersTest, ListsTheQueuesInTheServersOrderAndItsDefault)
{
    // Added Testni first; the server lists by name.
    EXPECT_EQ(print::installedPrinters(),
              QStringList({"Brez", "Dolgi", "Nedosledni", "Pokvarjeni", "Surovi", "Testni"}));
    EXPECT_EQ(print::defaultPrinter(), QStringLiteral("Testni"));
}

// Positions count from 0 in the order the PPD lists its InputSlot choices; PPD-less and bin-less
// queues give an empty list.
TEST_F(PrintersTest, PaperBinsComeFromThePpdsInputSlotInItsOrder)
{
    const struct
    {
        const char* printer;
        QList<PaperBin> bins;
    } cases[] = {
        {"Testni",
         {{QStringLiteral("Zgornji pladenj"), "Upper", 0},
          {QStringLiteral("Spodnji pladenj"), "Lower", 1},
          {QStringLiteral("Ročni podajalnik"), "Manual", 2}}},
        {"Brez", {}},
        {"Surovi", {}},
        // Cut to 24 characters, not bytes (č takes two in UTF-8); 24 characters stay whole.
        {"Dolgi",
         {{QStringLiteral("Ročni podajalnik na zadn"), "Rear", 0},
          {QStringLiteral("Spodnji pladenj za UPN 2"), "Tray2", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        const QList<PaperBin> bins = print::paperBins(QString::fromUtf8(c.printer));
        // Asserted first so the loop below never indexes past either list.
        ASSERT_EQ(bins.size(), c.bins.size());
        for (qsizetype i = 0; i < bins.size(); ++i) {
            EXPECT_EQ(bins[i].name, c.bins[i].name);
            EXPECT_EQ(bins[i].keyword, c.bins[i].keyword);
            EXPECT_EQ(bins[i].position, c.bins[i].position);
        }
    }
}

// Nedosledni lists three bin names but only two keywords, since two of them are Lower, so the
// mismatch reports 3 names and 2 bins.
TEST_F(PrintersTest, TwoBinsWithOneKeywordAreAMismatchOfNamesAndBins)
{
    try {
        print::paperBins(QStringLiteral("Nedosledni"));
        FAIL() << "no error";
    } catch (const print::BinListMismatch& e) {
        EXPECT_EQ(e.names(), 3);
        EXPECT_EQ(e.bins(), 2);
    }
}

// Letter case counts in the name, so testni is not Testni. Only the broken PPD of Pokvarjeni
// carries a detail.
TEST_F(PrintersTest, BinsOfAPrinterThatIsNotInstalledOrWhosePpdIsBrokenAreAnError)
{
    const struct
    {
        const char* printer;
        const char* message;
        bool detail; // the reason the PPD reader gave
    } cases[] = {
        {"Ni ga", "Tiskalnik \"Ni ga\" ni nameščen.", false},
        {"testni", "Tiskalnik \"testni\" ni nameščen.", false}, // letter case counts
        {"Pokvarjeni", "Opisa tiskalnika \"Pokvarjeni\" (PPD) ni mogoče prebrati.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        try {
            print::paperBins(QString::fromUtf8(c.printer));
            ADD_FAILURE() << "no error";
        } catch (const print::PrintError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            // Compares only whether a detail is present, and shows the detail when that fails.
            EXPECT_EQ(!e.detail().isEmpty(), c.detail) << e.detail().toStdString();
        }
    }
}

TEST_F(PrintersTest, AServerThatCannotBeReachedIsReportedInSlovenianWithTheSystemsReason)
{
    QTemporaryDir dir;
    const QString nowhere = dir.filePath(QStringLiteral("no-server.sock"));
    // An empty file that exists, so submitPdf gets past reading it and fails on the server.
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The detail each call is expected to report begins with this socket path, which is never
    // created.
    const CupsServerScope scope(nowhere);

    const struct
    {
        const char* operation;
        // std::function lets the lambdas with and without a capture share one array.
        std::function<void()> call;
    } cases[] = {
        {"installedPrinters", [] { print::installedPrinters(); }},
        {"defaultPrinter", [] { print::defaultPrinter(); }},
        {"paperBins", [] { print::paperBins(QStringLiteral("Testni")); }},
        {"submitPdf",
         [&] {
             print::submitPdf({QStringLiteral("Testni"), pdf, QStringLiteral("Obrazci"), 0});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const print::PrintError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tiskalniški strežnik CUPS ni dosegljiv."));
            EXPECT_TRUE(e.detail().startsWith(nowhere + QStringLiteral(": "))) << e.detail().toStdString();
            // More than the path and ": ", so the system's reason follows the path.
            EXPECT_GT(e.detail().size(), nowhere.size() + 2) << "no reason given";
            // what() is the message and the detail on two lines.
            EXPECT_EQ(QString::fromUtf8(e.what()), e.message() + QLatin1Char('\n') + e.detail());
        }
    }
}

} // namespace
