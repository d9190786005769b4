// The print with a letter as a user goes through it: the main window's grid of orders, the dialog
// that picks the letter, the preview it opens, and the preview's print reaching the tests' own print
// server with the paper bin of the layout's settings.

#include "ModalHelper.h"
#include "PrintFixture.h"
#include "WindowTest.h"
#include "app/ProgramMain.h"
#include "common/settings.h"
#include "orders/mainfrm.h"
#include "platform/report/Preview.h"
#include "platform/report/PreviewPages.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetUse.h"
#include "platform/ui/LookupCombo.h"
#include "printing/obrazci_tiskdopis.h"
#include "printing/printcommands.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Drives the letter print through the main window: it creates letters and orders, clicks grid rows
// and works the modal dialog from callbacks. It records every job its submit() is handed.
class LetterDialog : public MainWindowPrintTest
{
protected:
    // Passes each job on to print::submitPdf, so it reaches the tests' print server. It also keeps
    // the result in jobs, so a test can wait for that job by its id or see that none was sent.
    print::SubmittedJob submit(const print::PdfJob& job) override
    {
        jobs.push_back(print::submitPdf(job));
        return jobs.back();
    }

    // Two letters, stored and committed, with the letters dataset closed again as the program starts.
    void addLetters()
    {
        // The greeting takes the payer's name from the order, so a page shows whose order it is.
        // The four numbers are this letter's margins, which the preview test traces into Rich1's
        // bounds.
        opomin = addLetter({QString::fromUtf8("Spoštovani «[OBRAZCI.\"PLACNIK_NAZIV\"]»,"),
                            QStringLiteral("prosimo za plačilo [Obrazci.\"ZNESEK\"] EUR.")},
                           QStringLiteral("Opomin"), {1.0, 0.5, 2.0, 1.5});
        zahvala = addLetter({QStringLiteral("Hvala.")}, QStringLiteral("Zahvala"));
        // Closing Dopisi matters: the first test checks that the dialog leaves it inactive when no
        // list holds it.
        dbform->Server->commitRetaining();
        dbform->Dopisi->close();
    }

    // Orders paid by these payers, committed; the grid shows them.
    void addOrders(const QStringList& payers)
    {
        // Each payer becomes one order with only its payer's name given. The refresh rereads
        // Obrazci after the commit so the grid shows the new rows.
        for (const QString& p : payers)
            addOrder({{"PLACNIK_NAZIV", p}});
        dbform->Server->commitRetaining();
        dbform->Obrazci->refresh();
    }

    // A click on the grid row of the payer; with Ctrl another row into the selection.
    void clickOrder(const QString& payer, Qt::KeyboardModifiers modifiers = {})
    {
        // The row is found by the payer's text, so payers must differ among the orders of a test.
        const int column = grid->columnByName(QStringLiteral("PLACNIK_NAZIV"));
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex index = grid->model()->index(row, column);
            if (index.data().toString() == payer) {
                // The row is scrolled into view first, so the centre of its visual rect lies in
                // the viewport and the click lands on it.
                grid->scrollTo(index);
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                                  grid->visualRect(index).center());
                return;
            }
        }
        // A nonfatal failure, so the test goes on with the selection the grid already had.
        ADD_FAILURE() << "no order of " << payer.toStdString();
    }

    // Opens the dialog as "1 Obrazec z dopisom" does; the steps run once it shows, and the call returns
    // when it has closed.
    void openDialog(std::function<void(TDObrazci_tiskDopis*)> steps)
    {
        // The steps run inside the dialog's modal loop, so they must end by closing the dialog or
        // ShowObrazciTiskDopis does not return. ran shows the dialog did appear.
        bool ran = false;
        whenModalShown(QStringLiteral("DObrazci_tiskDopis"), [&](QWidget* dialog) {
            ran = true;
            steps(qobject_cast<TDObrazci_tiskDopis*>(dialog));
        });
        ShowObrazciTiskDopis(mainform, *grid);
        EXPECT_TRUE(ran);
        // Pending deferred deletions are delivered first, so a dialog released with deleteLater is
        // gone before its global pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(DObrazci_tiskDopis, nullptr) << "the dialog is released when it closes";
    }

    // Chooses a letter in the dialog's box by its name, as a user types it.
    static void chooseLetter(TDObrazci_tiskDopis* dialog, const QString& name)
    {
        // The check compares the box's shown text, so a name that matches no letter fails here.
        choose(dialog->cxLookupComboBox1, name);
        ASSERT_EQ(dialog->cxLookupComboBox1->currentText(), name);
    }

    // Every job given to submit(), in order; cleared by a test between its cases.
    std::vector<print::SubmittedJob> jobs;
    // IDs of the two letters made by addLetters(); zero until it runs.
    int opomin = 0;
    int zahvala = 0;
};

TEST_F(LetterDialog, ListsTheLettersAndLeavesWithoutALetterOnlyByPreklici)
{
    addLetters();
    addOrders({QStringLiteral("Ana Kos")});
    // once alone, once while a letters list holds the dataset at its second letter
    for (const bool listOpen : {false, true}) {
        SCOPED_TRACE(listOpen ? "a letters list open" : "no letters list");
        db::DataSet* letters = dbform->Dopisi;
        if (listOpen) {
            // The acquire counts as a list holding the dataset, which must then stay open after
            // the dialog closes. Standing on the second letter lets the test see that choosing in
            // the dialog does not move it.
            ui::DataSetUse::acquire(letters);
            ASSERT_TRUE(letters->locate(QStringLiteral("ID"), zahvala));
        }
        openDialog([&](TDObrazci_tiskDopis* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Trivelnik - OBRAZEC"));
            // 353 x 62, wider only by what the caption needs in the font on hand, which it never cuts
            EXPECT_EQ(dialog->height(), 62);
            EXPECT_GE(dialog->width(), 353);
            EXPECT_GE(dialog->Label1->width(), dialog->Label1->sizeHint().width());
            EXPECT_LE(dialog->Label1->geometry().right(), dialog->cxLookupComboBox1->x());
            EXPECT_LE(dialog->cxLookupComboBox1->geometry().right(), dialog->width() - 4);
            // With no close or min/max buttons, the dialog is left only through its own two
            // buttons.
            EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
            EXPECT_EQ(dialog->Label1->text(), QStringLiteral("Izberite obrazec :"));
            EXPECT_EQ(dialog->cxLookupComboBox1->width(), 253);
            EXPECT_EQ(dialog->cxButton2->text(), QStringLiteral("Potrdi"));
            EXPECT_EQ(dialog->cxButton1->text(), QString::fromUtf8("Prekliči"));
            QStringList names;
            for (int i = 0; i < dialog->cxLookupComboBox1->count(); ++i)
                names << dialog->cxLookupComboBox1->itemText(i);
            EXPECT_EQ(names, (QStringList{QStringLiteral("Opomin"), QStringLiteral("Zahvala")}));
            // Nothing is chosen when the dialog opens; the user must pick a letter.
            EXPECT_TRUE(dialog->cxLookupComboBox1->currentText().isEmpty());

            // "Potrdi" without a letter does nothing
            QTest::mouseClick(dialog->cxButton2, Qt::LeftButton);
            // With no letter chosen, the dialog stays shown and remains the global instance.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(DObrazci_tiskDopis, dialog);

            chooseLetter(dialog, QStringLiteral("Opomin"));
            // The box's value is the chosen letter's ID, not its name.
            EXPECT_EQ(dialog->cxLookupComboBox1->value().toInt(), opomin);
            if (listOpen) {
                EXPECT_EQ(letters->fieldByName(QStringLiteral("ID")).asInteger(), zahvala)
                    << "the list's current letter stays";
            }
            // Prekliči closes the dialog, which lets openDialog return.
            QTest::mouseClick(dialog->cxButton1, Qt::LeftButton);
        });
        // The report's IDDopis stays unset, so cancelling prepared no letter.
        EXPECT_EQ(dbprint->frxObrazec1onDopis->variable(QStringLiteral("IDDopis")), QVariant())
            << "nothing was prepared";
        // The dataset's holders go back to the list's one hold or to none, and it is active only
        // while held.
        EXPECT_EQ(ui::DataSetUse::count(letters), listOpen ? 1 : 0);
        EXPECT_EQ(letters->active(), listOpen);
        if (listOpen) {
            EXPECT_EQ(letters->recordCount(), 2) << "the letters list keeps its rows";
            // Balances the acquire above.
            ui::DataSetUse::release(letters);
        }
    }
}

TEST_F(LetterDialog, PotrdiShowsTheSelectedOrdersUnderTheLetterAndClosesWithThePreview)
{
    addLetters();
    addOrders({QStringLiteral("Ana Kos"), QStringLiteral("Bor Lah"), QStringLiteral("Cene Mur")});
    // With Ctrl, Cene Mur joins Ana Kos and Bor Lah stays out, so two orders are printed.
    clickOrder(QStringLiteral("Ana Kos"));
    clickOrder(QStringLiteral("Cene Mur"), Qt::ControlModifier);
    report::Report* r = dbprint->frxObrazec1onDopis;
    int previewPages = -1;
    openDialog([&](TDObrazci_tiskDopis* dialog) {
        chooseLetter(dialog, QStringLiteral("Opomin"));
        // Registered before Potrdi, which opens the preview modally from within its click. That is
        // why the dialog is still shown while the preview is.
        whenModalShown(QStringLiteral("Preview"), [&](QWidget* preview) {
            EXPECT_TRUE(dialog->isVisible()) << "the dialog waits for the preview";
            EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
            previewPages = static_cast<report::Preview*>(preview)->pages()->pageCount();
            // Closing the preview ends its modal loop; the dialog then closes on its own, ending
            // openDialog.
            preview->findChild<QAction*>(QStringLiteral("actClose"))->trigger();
        });
        QTest::mouseClick(dialog->cxButton2, Qt::LeftButton);
    });
    // One page for each selected order.
    EXPECT_EQ(previewPages, 2);

    // the layout's settings, nothing stored: bin code 1, offsets of 5 mm
    EXPECT_EQ(r->page()->firstPageBin, 1);
    EXPECT_EQ(r->page()->margins.top(), 5);
    EXPECT_EQ(r->page()->margins.left(), 5);
    EXPECT_EQ(r->variable(QStringLiteral("IDDopis")).toInt(), opomin);
    // the letter view as the letter's margins 1.0, 0.5, 2.0 and 1.5 say, in design units of 96 to an
    // inch; the letter fills its band all the same
    const QRectF letter = r->find<report::RichObject>(QStringLiteral("Rich1"))->bounds();
    // Millimetres per design unit: 25.4 / 96 ≈ 0.2646, so a left of 100 units is about 26.46 mm.
    constexpr qreal unit = 25.4 / 96;
    EXPECT_NEAR(letter.left(), 100 * unit, 1e-6);
    EXPECT_NEAR(letter.top(), 50 * unit, 1e-6);
    EXPECT_NEAR(letter.width(), 1800 * unit, 1e-6);
    EXPECT_NEAR(letter.height(), 1830 * unit, 1e-6);

    // The prepared report is exported to a PDF in the test's folder so its text can be read
    // without a print.
    const QString file = m_folder.filePath(QStringLiteral("predogled.pdf"));
    r->prepared().exportPdf(file);
    const PdfText text = readPdfText(file);
    ASSERT_EQ(text.pages.size(), 2u);
    const struct
    {
        int page;
        // The greeting prints as the words "Spoštovani", the first name and the surname with the
        // template's comma. So page 0 holds "Kos," and page 1 holds "Mur,".
        const char* payer;
    } sheets[] = {{0, "Kos,"}, {1, "Mur,"}};
    for (const auto& s : sheets) {
        EXPECT_EQ(text.find(s.page, QString::fromUtf8("Spoštovani")).size(), 1u) << s.page;
        EXPECT_EQ(text.find(s.page, QLatin1String(s.payer)).size(), 1u) << s.payer;
    }
    // Showing the preview submits nothing.
    EXPECT_TRUE(jobs.empty()) << "the preview prints only when asked";
}

TEST_F(LetterDialog, ThePreviewPrintsThroughThePrintServerFromTheLayoutsBin)
{
    addLetters();
    addOrders({QStringLiteral("Ana Kos"), QStringLiteral("Bor Lah")});
    clickOrder(QStringLiteral("Ana Kos"));
    clickOrder(QStringLiteral("Bor Lah"), Qt::ControlModifier);
    // These settings belong to the 1nadopis layout. The received job below shows the stored bin
    // "1" arriving as the InputSlot "Lower" on the Testni queue.
    WriteSetting(QStringLiteral("tiskanje"), QStringLiteral("tiskalnik_1nadopis"), QStringLiteral("Testni"));
    WriteSetting(QStringLiteral("tiskanje"), QStringLiteral("predal_1nadopis"), QStringLiteral("1"));
    // Read before any print, so each received job's title can be compared with the report's.
    const QString title = dbprint->frxObrazec1onDopis->title;

    const struct
    {
        const char* what;
        std::function<void(QWidget* dialog)> choose; // in the dialog of the sheets to print
        QStringList payers;                          // on the printed sheets; none: nothing printed
    } cases[] = {
        {"all sheets", [](QWidget*) {}, {QStringLiteral("Ana"), QStringLiteral("Bor")}},
        {"the second sheet",
         [](QWidget* d) {
             // Setting both bounds to 2 makes the dialog switch to its range button, which the
             // check expects.
             d->findChild<QSpinBox*>(QStringLiteral("edtFrom"))->setValue(2);
             d->findChild<QSpinBox*>(QStringLiteral("edtTo"))->setValue(2);
             EXPECT_TRUE(d->findChild<QRadioButton*>(QStringLiteral("rbRange"))->isChecked());
         },
         {QStringLiteral("Bor")}},
        {"cancelled", nullptr, {}},
    };
    openDialog([&](TDObrazci_tiskDopis* dialog) {
        chooseLetter(dialog, QStringLiteral("Opomin"));
        whenModalShown(QStringLiteral("Preview"), [&](QWidget* preview) {
            for (const auto& c : cases) {
                SCOPED_TRACE(c.what);
                // Cleared for each case, so it checks only the jobs of that case.
                jobs.clear();
                // Registered before actPrint is triggered, since that opens the print range dialog
                // modally.
                whenModalShown(QStringLiteral("dlgPrintRange"), [&](QWidget* d) {
                    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("lblPrinter"))->text(),
                              QStringLiteral("Testni"));
                    if (c.choose)
                        c.choose(d);
                    const char* button = c.choose ? "btnPrint" : "btnCancel";
                    QTest::mouseClick(d->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
                });
                preview->findChild<QAction*>(QStringLiteral("actPrint"))->trigger();
                // A cancelled print submits nothing.
                if (c.payers.isEmpty()) {
                    EXPECT_TRUE(jobs.empty());
                    continue;
                }
                ASSERT_EQ(jobs.size(), 1u);
                // Blocks until the test server holds the job with that id.
                const TestCups::Job received = server().waitForJob(jobs[0].id);
                EXPECT_EQ(received.queue, QStringLiteral("Testni"));
                EXPECT_EQ(received.options.value(QStringLiteral("InputSlot")), QStringLiteral("Lower"));
                EXPECT_EQ(received.copies, 1);
                EXPECT_EQ(received.title, title);
                const PdfText text = readPdfText(received.document);
                ASSERT_EQ(int(text.pages.size()), c.payers.size());
                for (int page = 0; page < c.payers.size(); ++page) {
                    // Each page begins with the greeting: for Ana Kos the first two words are
                    // "Spoštovani" and "Ana".
                    const QString greeting =
                        text.onPage(page).at(0).text + u' ' + text.onPage(page).at(1).text;
                    EXPECT_EQ(greeting, QString::fromUtf8("Spoštovani ") + c.payers[page])
                        << "sheet " << page;
                }
            }
            // The preview is closed only after all three cases, so the cases share one preview.
            preview->findChild<QAction*>(QStringLiteral("actClose"))->trigger();
        });
        QTest::mouseClick(dialog->cxButton2, Qt::LeftButton);
    });
}

TEST_F(LetterDialog, AFailingPrintServerIsShownAndThePreviewStays)
{
    addLetters();
    addOrders({QStringLiteral("Ana Kos")});
    // The empty temporary folder holds no socket, so the path inside it leads to no server.
    QTemporaryDir nowhere;
    openDialog([&](TDObrazci_tiskDopis* dialog) {
        chooseLetter(dialog, QStringLiteral("Zahvala"));
        whenModalShown(QStringLiteral("Preview"), [&](QWidget* preview) {
            {
                // For this block the print system is pointed at that path. The block ends before
                // the checks, so the preview's close and later steps use the fixture's own print
                // server again.
                const CupsServerScope unreachable(nowhere.filePath(QStringLiteral("ni-streznika.sock")));
                whenModalShown(QStringLiteral("dlgPrintRange"), [](QWidget* d) {
                    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnPrint")), Qt::LeftButton);
                });
                preview->findChild<QAction*>(QStringLiteral("actPrint"))->trigger();
            }
            // After the failed print the preview stays open, so the user can try again.
            EXPECT_TRUE(preview->isVisible());
            // The error message is collected by the fixture in errors rather than shown.
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith(QString::fromUtf8("Tiskalniški strežnik CUPS ni dosegljiv.")))
                << errors[0].toStdString();
            // Cleared once it has been checked.
            errors.clear();
            preview->findChild<QAction*>(QStringLiteral("actClose"))->trigger();
        });
        QTest::mouseClick(dialog->cxButton2, Qt::LeftButton);
    });
    // No job was recorded in jobs.
    EXPECT_TRUE(jobs.empty());
}

} // namespace
