// The two direct prints of the main window, chosen from its "Natisni" menu as a user chooses them:
// the selected orders, the print layout's settings and the job the printer gets from the tests' own
// print server.

#include "PdfProbe.h"
#include "PrintFixture.h"
#include "TestDatabase.h"
#include "app/ProgramMain.h"
#include "app/dbfrm.h"
#include "common/settings.h"
#include "orders/mainfrm.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataGrid.h"
#include "printing/chainedquery.h"
#include "printing/dbprn.h"
#include "printing/printcommands.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <optional>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// An order as it stands on a printed sheet: its payer's name (the first word of the receipt part),
// the sheet and the top of that word in mm.
struct PrintedOrder
{
    QString payer;
    int page;
    qreal top;
    qreal left;
};

// The orders of a document in the order they are printed.
std::vector<PrintedOrder> printedOrders(const PdfText& text)
{
    static const QRegularExpression payer(QStringLiteral("^Nalog\\d{4}$"));
    std::vector<PrintedOrder> orders;
    for (const PdfWord& w : text.words)
        if (w.box.left() < 40 && payer.match(w.text).hasMatch())
            orders.push_back({w.text, w.page, w.box.top(), w.box.left()});
    std::stable_sort(orders.begin(), orders.end(), [](const PrintedOrder& a, const PrintedOrder& b) {
        return a.page != b.page ? a.page < b.page : a.top < b.top;
    });
    return orders;
}

QStringList payers(const std::vector<PrintedOrder>& orders)
{
    QStringList out;
    for (const PrintedOrder& o : orders)
        out << o.payer;
    return out;
}

QString payer(int number)
{
    return QStringLiteral("Nalog%1").arg(number, 4, 10, QLatin1Char('0'));
}

class PrintCommands : public MainWindowPrintTest
{
protected:
    // What a direct print handed to the print system: the job, whether its file was there then, and
    // what the server accepted (nothing while the jobs go to files).
    struct Sent
    {
        print::PdfJob job;
        bool fileThere = false;
        print::SubmittedJob submitted;
        QString copy; // the file's copy, while jobs go to files
    };

    print::SubmittedJob submit(const print::PdfJob& job) override
    {
        sent.push_back({job, QFile::exists(job.fileName), {}, {}});
        if (m_toFiles) {
            sent.back().copy = m_folder.filePath(QStringLiteral("job%1.pdf").arg(sent.size()));
            EXPECT_TRUE(QFile::copy(job.fileName, sent.back().copy));
            return {};
        }
        sent.back().submitted = print::submitPdf(job);
        return sent.back().submitted;
    }
    // From here on the direct prints write their PDF files into the test's folder instead of
    // sending them to the print server.
    void printToFiles() { m_toFiles = true; }

    // The document the printer received for the last job.
    TestCups::Job lastJob()
    {
        if (sent.empty() || sent.back().submitted.id <= 0)
            throw std::runtime_error("no job was sent");
        return server().waitForJob(sent.back().submitted.id);
    }

    // More orders, named on from the last ("Nalog0001", "Nalog0002", ...), each made a minute after
    // the one before: the grid, newest first, shows the last one at the top.
    void addOrders(int count)
    {
        db::Query* insert = dbform->SQL;
        insert->close();
        insert->setSql(QStringLiteral("insert into DOBRAZCI (ID, DATE_CREATE, PLACNIK_NAZIV, "
                                      "PREJEMNIK_NAZIV, NAMEN, ZNESEK, POLOG, DVIG, "
                                      "NUJNO, IZJAVA) values (gen_id(DOBRAZCI_ID_GEN, 1), :CREATED, :PAYER, "
                                      "'Prejemnik', 'Namen', 12.5, "
                                      "0, 0, 0, 0)"));
        const QDateTime first(QDate(2025, 1, 1), QTime(8, 0));
        for (int n = m_orders + 1; n <= m_orders + count; ++n) {
            insert->paramByName(QStringLiteral("CREATED")).setValue(first.addSecs(60 * n));
            insert->paramByName(QStringLiteral("PAYER")).setAsString(payer(n));
            insert->execute();
        }
        dbform->Server->commitRetaining();
        m_orders += count;
        dbform->Obrazci->refresh();
    }
    QString idOf(int number) const
    {
        db::DataSet* orders = dbform->Obrazci;
        const int name = orders->fieldByName(QStringLiteral("PLACNIK_NAZIV")).index();
        const int id = orders->fieldByName(QStringLiteral("ID")).index();
        for (int row = 0; row < orders->recordCount(); ++row)
            if (orders->valueAt(row, name).toString() == payer(number))
                return orders->valueAt(row, id).toString();
        return {};
    }

    // A click on a grid row (with Ctrl: another row into the selection, or out of it).
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        const QModelIndex index = grid->model()->index(row, grid->columnByName(QStringLiteral("NAMEN")));
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(index).center());
    }

    // Opens "Natisni" and clicks the item.
    void choose(QAction* item)
    {
        QToolButton* natisni = mainform->dxBarSubItem1;
        ASSERT_TRUE(natisni->isEnabled());
        bool chosen = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            timer.stop();
            chosen = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        timer.start();
        QTest::mouseClick(natisni, Qt::LeftButton);
        timer.stop();
        if (!chosen) {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            FAIL() << "the menu Natisni did not open";
        }
    }

    QString ordersSql(report::Report* report) const
    {
        return report->findDataSet(QStringLiteral("Obrazci"))->sql();
    }

    std::vector<Sent> sent;
    int m_orders = 0;
    bool m_toFiles = false;
};

struct Command
{
    const char* layout;
    QAction* Tmainform::*item;
    report::Report* Tdbprint::*report;
    qreal orderTop; // where an order begins below the top margin: the first of three, or the bottom one
};
const Command kCommands[] = {
    {"3na1", &Tmainform::dxBarButton2, &Tdbprint::frxObrazec3on1, 0},
    {"1na1", &Tmainform::dxBarButton3, &Tdbprint::frxObrazec1on1, 198},
};

// --- what is printed ---------------------------------------------------------------------------------

TEST_F(PrintCommands, TheSelectedOrdersAreNamedInTheGridsOrder)
{
    printToFiles();
    addOrders(4); // the grid shows Nalog0004 to Nalog0001
    clickRow(3);
    clickRow(0, Qt::ControlModifier);
    clickRow(2, Qt::ControlModifier);
    const QString ids = idOf(4) + u',' + idOf(2) + u',' + idOf(1);
    EXPECT_EQ(GetSelectedFieldValues(*grid, QStringLiteral("ID")), ids);

    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.layout);
        choose(mainform->*c.item);
        EXPECT_EQ(ordersSql(dbprint->*c.report),
                  QStringLiteral("Select * From DObrazci Where ID in (") + ids + u')');
        ASSERT_FALSE(sent.empty());
        QStringList printed = payers(printedOrders(readPdfText(sent.back().copy)));
        printed.sort();
        EXPECT_EQ(printed, (QStringList{payer(1), payer(2), payer(4)}));
    }
}

TEST_F(PrintCommands, WithNoRowSelectedTheCurrentOrderPrintsAlone)
{
    printToFiles();
    addOrders(3);
    clickRow(1);
    clickRow(1, Qt::ControlModifier); // the focused row out of the selection
    ASSERT_TRUE(grid->selectedDataSetRows().empty());
    ASSERT_EQ(dbform->Obrazci->fieldByName(QStringLiteral("PLACNIK_NAZIV")).asString(), payer(2));
    EXPECT_EQ(GetSelectedFieldValues(*grid, QStringLiteral("ID")), idOf(2));

    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.layout);
        choose(mainform->*c.item);
        ASSERT_FALSE(sent.empty());
        const PdfText text = readPdfText(sent.back().copy);
        EXPECT_EQ(text.pages.size(), 1u);
        EXPECT_EQ(payers(printedOrders(text)), QStringList{payer(2)});
    }
}

TEST_F(PrintCommands, FiveSelectedOrdersMakeTwoSheetsOfThreeOrFiveOfOne)
{
    addOrders(5);
    clickRow(0);
    clickRow(4, Qt::ShiftModifier);
    ASSERT_EQ(grid->selectedDataSetRows().size(), 5u);
    const struct
    {
        const Command& command;
        std::vector<int> perSheet;
    } cases[] = {{kCommands[0], {3, 2}}, {kCommands[1], {1, 1, 1, 1, 1}}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.layout);
        choose(mainform->*c.command.item);
        const PdfText text = readPdfText(lastJob().document);
        ASSERT_EQ(text.pages.size(), c.perSheet.size());
        const std::vector<PrintedOrder> orders = printedOrders(text);
        std::vector<int> perSheet(c.perSheet.size());
        for (const PrintedOrder& o : orders)
            ++perSheet[size_t(o.page)];
        EXPECT_EQ(perSheet, c.perSheet);
        QStringList names = payers(orders);
        names.sort();
        EXPECT_EQ(names, (QStringList{payer(1), payer(2), payer(3), payer(4), payer(5)}));
    }
}

TEST_F(PrintCommands, WithoutOrdersNothingIsPrinted)
{
    ASSERT_TRUE(dbform->Obrazci->isEmpty());
    for (const Command& c : kCommands)
        choose(mainform->*c.item);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PrintCommands, AnOrderGoneFromTheDatabasePrintsNoBlankSheet)
{
    addOrders(1);
    dbform->SQL->close();
    dbform->SQL->setSql(QStringLiteral("delete from DOBRAZCI"));
    dbform->SQL->execute(); // behind the grid's back: it still shows the order
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.layout);
        choose(mainform->*c.item);
        EXPECT_EQ((dbprint->*c.report)->prepared().pageCount(), 0);
    }
    EXPECT_TRUE(sent.empty());
}

// --- the settings of the print layout ------------------------------------------------------------------

TEST_F(PrintCommands, TheLayoutsSettingsReachThePrinter)
{
    addOrders(1);
    // Settings as stored; nullptr: never written. The cases run in order, each writing its own.
    struct Settings
    {
        const char* printer;
        const char* bin;
        const char* top;
        const char* left;
    };
    const struct
    {
        const char* what;
        const Command& command;
        std::optional<Settings> settings;
        const char* queue;
        const char* inputSlot; // "": none, the printer's own choice
        int binCode;
        int top, left;
    } cases[] = {
        {"nothing stored: the default printer, its first bin, no offsets",
         kCommands[0],
         {},
         "Testni",
         "Upper",
         1,
         0,
         0},
        {"nothing stored", kCommands[1], {}, "Testni", "Upper", 1, 0, 0},
        {"a printer, its second bin and offsets", kCommands[1], Settings{"Dolgi", "1", "10", "7"}, "Dolgi",
         "Tray2", 2, 10, 7},
        {"a negative top offset", kCommands[0], Settings{"Dolgi", "0", "-1", "3"}, "Dolgi", "Rear", 1, -1, 3},
        {"a printer not installed: the default one", kCommands[0], Settings{"Ni ga", "2", "", "abc"},
         "Testni", "Manual", 3, 0, 0},
        {"no bin chosen in the settings: bin code 0, the printer's own choice", kCommands[1],
         Settings{"", "-1", "5", "x"}, "Testni", "", 0, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.command.layout);
        const QString layout = QLatin1String(c.command.layout);
        if (c.settings) {
            const std::pair<const char*, const char*> stored[] = {{"tiskalnik_", c.settings->printer},
                                                                  {"predal_", c.settings->bin},
                                                                  {"zamik_zgoraj_", c.settings->top},
                                                                  {"zamik_levo_", c.settings->left}};
            for (const auto& [key, value] : stored)
                WriteSetting(QStringLiteral("tiskanje"), QLatin1String(key) + layout,
                             QString::fromUtf8(value));
        }
        choose(mainform->*c.command.item);

        report::Report* report = dbprint->*c.command.report;
        EXPECT_EQ(report->page()->firstPageBin, c.binCode);
        EXPECT_EQ(report->page()->otherPagesBin, c.binCode);
        EXPECT_EQ(report->prepared().paperBin(0), c.binCode);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().job.binPosition, c.binCode - 1);
        EXPECT_EQ(sent.back().submitted.printer, QString::fromUtf8(c.queue));
        EXPECT_EQ(sent.back().submitted.inputSlot, QByteArray(c.inputSlot));

        const TestCups::Job received = lastJob();
        EXPECT_EQ(received.queue, QString::fromUtf8(c.queue));
        EXPECT_EQ(received.copies, 1);
        EXPECT_EQ(received.title, report->title);
        if (*c.inputSlot) {
            EXPECT_EQ(received.options.value(QStringLiteral("InputSlot")), QString::fromUtf8(c.inputSlot));
        }
        const std::vector<PrintedOrder> orders = printedOrders(readPdfText(received.document));
        ASSERT_EQ(orders.size(), 1u);
        // the payer's name stands 2 mm below its band's top, at the band's left edge
        EXPECT_NEAR(orders[0].top, c.top + c.command.orderTop + 2, 0.02);
        EXPECT_NEAR(orders[0].left, c.left, 0.02);
    }
}

TEST_F(PrintCommands, SettingsThatAreEmptyOrNotWholeNumbers)
{
    const struct
    {
        const char* stored; // nullptr: never written
        int binCode;
        int offset; // under the default offset 5 mm
    } cases[] = {
        {nullptr, 1, 5}, {"", 1, 5},  {"abc", 1, 5},     {"2.5", 1, 5},
        {"-1", 0, -1},   {"2", 3, 2}, {"-12", -11, -12},
    };
    report::Report* report = dbprint->frxObrazec1onDopis;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "never written");
        if (c.stored)
            for (const char* key : {"predal_1nadopis", "zamik_zgoraj_1nadopis", "zamik_levo_1nadopis"})
                WriteSetting(QStringLiteral("tiskanje"), QLatin1String(key), QString::fromUtf8(c.stored));
        ApplyPrintSettings(*report, QStringLiteral("1nadopis"), 5);
        EXPECT_EQ(report->page()->firstPageBin, c.binCode);
        EXPECT_EQ(report->page()->otherPagesBin, c.binCode);
        EXPECT_EQ(report->page()->margins.top(), c.offset);
        EXPECT_EQ(report->page()->margins.left(), c.offset);
        EXPECT_EQ(report->page()->margins.right(), 5) << "the right margin is the template's";
    }
}

// --- errors --------------------------------------------------------------------------------------------

TEST_F(PrintCommands, ErrorsOfThePrintSystemAreShownAndTheFileIsRemoved)
{
    addOrders(1);
    QTemporaryDir dir;
    const struct
    {
        const char* what;
        std::function<std::shared_ptr<void>()> scope; // the print system while the command runs
        const char* message;
    } cases[] = {
        {"a print server that cannot be reached",
         [&] { return std::make_shared<CupsServerScope>(dir.filePath(QStringLiteral("ni-streznika.sock"))); },
         "Tiskalniški strežnik CUPS ni dosegljiv."},
        {"a print server without printers", [] { return std::make_shared<TestCups>(); },
         "Privzeti tiskalnik ni nastavljen, zato ni mogoče tiskati."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Command& command : kCommands) {
            SCOPED_TRACE(command.layout);
            const std::shared_ptr<void> scope = c.scope();
            errors.clear();
            sent.clear();
            choose(mainform->*command.item);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_TRUE(sent[0].fileThere);
            EXPECT_FALSE(QFile::exists(sent[0].job.fileName)) << "the temporary PDF is left behind";
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith(QString::fromUtf8(c.message))) << errors[0].toStdString();
            errors.clear();
        }
    }
}

TEST_F(PrintCommands, ThePdfOfAJobIsRemovedOnceTheServerHasIt)
{
    addOrders(1);
    choose(mainform->dxBarButton2);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].fileThere);
    EXPECT_GT(sent[0].submitted.id, 0);
    EXPECT_FALSE(QFile::exists(sent[0].job.fileName));
}

// --- more orders than one statement may name ------------------------------------------------------------

TEST_F(PrintCommands, MoreOrdersThanOneStatementTakesArePrintedAllInTheGridsOrderOfStatements)
{
    printToFiles();
    constexpr int count = 1600;
    addOrders(count);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(grid->selectedDataSetRows().size(), size_t(count));

    choose(mainform->dxBarButton2);
    ASSERT_EQ(sent.size(), 1u);
    const QString sql = ordersSql(dbprint->frxObrazec3on1);
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select * From DObrazci Where ID in (")));
    EXPECT_EQ(sql.count(u','), kMaxIdsPerStatement - 1) << "the first statement names as many as it may";
    const PdfText text = readPdfText(sent[0].copy);
    EXPECT_EQ(int(text.pages.size()), (count + 2) / 3);

    // The grid shows the newest first, so the first 1,500 selected are Nalog1600 down to Nalog0101
    // and the last 100 Nalog0100 to Nalog0001: those follow every one of the others.
    const std::vector<PrintedOrder> orders = printedOrders(text);
    ASSERT_EQ(int(orders.size()), count);
    std::map<QString, int> place;
    for (size_t i = 0; i < orders.size(); ++i)
        place[orders[i].payer] = int(i);
    ASSERT_EQ(int(place.size()), count) << "an order is printed twice";
    int lastOfFirst = -1, firstOfRest = count;
    for (int n = 1; n <= count; ++n) {
        const int at = place.at(payer(n));
        if (n > count - kMaxIdsPerStatement)
            lastOfFirst = std::max(lastOfFirst, at);
        else
            firstOfRest = std::min(firstOfRest, at);
    }
    EXPECT_LT(lastOfFirst, firstOfRest);

    // the next print reads its one statement alone
    clickRow(0);
    choose(mainform->dxBarButton2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(payers(printedOrders(readPdfText(sent[1].copy))), QStringList{payer(count)});
}

} // namespace
