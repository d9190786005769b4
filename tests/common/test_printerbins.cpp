// The paper bins of a printer as the settings form lists them, and the current printer that the
// listing selects, against the test print server's queues (PrintServer.h).

#include "PrintServer.h"

#include "common/printerbins.h"

using print::PaperBin;

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// What the caller had in the list before the call.
const PrinterBinList passed = {{QStringLiteral("Prejšnji"), "Before", 0}};

const PrinterBinList testniBins = {{QStringLiteral("Zgornji pladenj"), "Upper", 0},
                                   {QStringLiteral("Spodnji pladenj"), "Lower", 1},
                                   {QStringLiteral("Ročni podajalnik"), "Manual", 2}};
const PrinterBinList dolgiBins = {{QStringLiteral("Ročni podajalnik na zadn"), "Rear", 0},
                                  {QStringLiteral("Spodnji pladenj za UPN 2"), "Tray2", 1}};

class ListPrinterBinsTest : public PrintServerTest
{
protected:
    void SetUp() override
    {
        PrintServerTest::SetUp();
        SetCurrentPrinter(QString()); // the system's default, as when the program starts
    }
};

TEST_F(ListPrinterBinsTest, ListsTheBinsOfANamedPrinterInOrderWithTheirValues)
{
    const struct
    {
        const char* printer;
        const PrinterBinList& bins;
    } cases[] = {{"Testni", testniBins}, {"Dolgi", dolgiBins}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        PrinterBinList list = passed;
        ListPrinterBins(list, QString::fromUtf8(c.printer));
        EXPECT_EQ(list, c.bins);
        EXPECT_EQ(CurrentPrinter(), QString::fromUtf8(c.printer));
    }
}

// No bins, no PPD, a PPD that cannot be read: the printer becomes the current one all the same. Only
// the unreadable PPD says that its bins are not known, in our words.
TEST_F(ListPrinterBinsTest, APrinterWithoutBinsLeavesTheListAsPassed)
{
    const struct
    {
        const char* printer;
        bool listed;
        const char* failure;
    } cases[] = {
        {"Brez", true, ""},
        {"Surovi", true, ""},
        {"Pokvarjeni", false, "Opisa tiskalnika \"Pokvarjeni\" (PPD) ni mogoče prebrati."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        for (const PrinterBinList& before : {PrinterBinList(), passed}) {
            PrinterBinList list = before;
            QString failure;
            EXPECT_EQ(ListPrinterBins(list, QString::fromUtf8(c.printer), &failure), c.listed);
            EXPECT_EQ(failure, QString::fromUtf8(c.failure));
            EXPECT_EQ(list, before);
        }
        EXPECT_EQ(CurrentPrinter(), QString::fromUtf8(c.printer));
    }
}

// A name that is not an installed printer (letter case counts) lists the current printer's bins:
// the default printer's until a listing selects another.
TEST_F(ListPrinterBinsTest, AnUnknownNameKeepsTheCurrentPrinter)
{
    const struct
    {
        const char* selectedBefore; // nullptr: none since the start
        const PrinterBinList& bins;
        const char* current;
    } cases[] = {
        {nullptr, testniBins, "Testni"},
        {"Dolgi", dolgiBins, "Dolgi"},
        {"Brez", passed, "Brez"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        for (const char* unknown : {"Ni ga", "dolgi", "TESTNI", ""}) {
            SCOPED_TRACE(unknown);
            SetCurrentPrinter(QString());
            PrinterBinList list;
            if (c.selectedBefore)
                ListPrinterBins(list, QString::fromUtf8(c.selectedBefore));
            list = passed;
            ListPrinterBins(list, QString::fromUtf8(unknown));
            EXPECT_EQ(list, c.bins);
            EXPECT_EQ(CurrentPrinter(), QString::fromUtf8(c.current));
        }
    }
}

// Two bins share one keyword, whether lpadmin installed the PPD or it was changed behind the
// server's back.
TEST_F(ListPrinterBinsTest, BinNamesAndBinsThatDifferInNumberAreAnErrorAndTheListIsNotTouched)
{
    const QByteArray inconsistent = TestCups::ppd({{"Tray1", QStringLiteral("Pladenj 1")},
                                                   {"Tray1", QStringLiteral("Pladenj 1 drugič")},
                                                   {"Tray2", QStringLiteral("Pladenj 2")}});
    server().addQueue(QStringLiteral("Spremenjeni"), TestCups::ppd({{"Tray1", QStringLiteral("Pladenj 1")}}));
    server().replacePpd(QStringLiteral("Spremenjeni"), inconsistent);
    for (const char* printer : {"Nedosledni", "Spremenjeni"}) {
        SCOPED_TRACE(printer);
        PrinterBinList list = passed;
        try {
            ListPrinterBins(list, QString::fromUtf8(printer));
            ADD_FAILURE() << "no error";
        } catch (const print::PrintError& e) {
            EXPECT_EQ(e.message(), "DeviceCapabilities reports different number of bins and bin names!");
            EXPECT_TRUE(e.detail().contains(QString::fromUtf8(printer))) << e.detail().toStdString();
        }
        EXPECT_EQ(list, passed);
    }
}

} // namespace
