// The web update as the program's start meets it: the main window's check, the prompt, the download
// with its progress, the what's-new window and the restart question, with an update server of the
// test's own on loopback and a temporary program folder.

#include "ModalHelper.h"
#include "TestDatabase.h"
#include "UpdateSite.h"
#include "WindowTest.h"
#include "app/ExeInfo.h"
#include "app/ProgramMain.h"
#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "common/picklists.h"
#include "orders/mainfrm.h"
#include "platform/ui/Application.h"
#include "platform/webupdate/WebUpdate.h"
#include "update/update.h"
#include "update/update_novosti.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Lets gtest print QString values in failed expectations as quoted UTF-8 text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The prompt label's exact text, including its CR LF line breaks.
const QString promptText =
    QStringLiteral("Nova verzija programa je na voljo !\r\n\r\nAli posodobim program ?");
// The main window's title once the start has gone on, with the version that SetUp gives the
// program.
const QString caption = QStringLiteral("Veltrano - Trivelnik v.4.0.0.32");

// Clicks a button found by object name; a missing button fails the test and the failed ASSERT
// returns from this helper only, skipping the click.
void press(QWidget* window, const char* button)
{
    auto* found = window->findChild<QAbstractButton*>(QLatin1String(button));
    ASSERT_NE(found, nullptr) << button;
    QTest::mouseClick(found, Qt::LeftButton);
}

// Each test runs the program's start-up objects over a temporary program folder whose update URL,
// key and launcher point at the test's own update site.
class UpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes the temporary folder the program folder and collects reported errors into errors,
        // which TearDown expects to find empty.
        TestDatabase::useProgramFolder(folder, errors);
        // The program's file, whose contents show afterwards whether an update replaced it.
        write("trivelnik", "the old program");
        CreateStartObjects();
        mainform->ExeInfo1->SetFileVersion("4.0.0.32");
        TWebUpdate* update = mainform->WebUpdate1;
        update->URL = QUrl(site.controlFileUrl());
        update->ProgramFileName = "trivelnik";
        update->setPublicKeyForTesting(site.keys.publicKey);
        // A 1000 ms limit per file keeps a stalled download from holding the test up.
        update->setFileTimeoutForTesting(1000);
        // Records the program a restart would start instead of starting it, and reports success.
        update->setLauncherForTesting([this](const QString& program) {
            launched << program;
            return true;
        });
        // What the prompt's progress bar shows at each step of a download.
        auto progress = update->OnFileProgress;
        // The original handler runs first, so the progress bar has already taken this step when
        // its value and maximum are recorded.
        update->OnFileProgress = [this, progress](QObject* sender, const QString& name, qint64 pos,
                                                  qint64 size) {
            progress(sender, name, pos, size);
            // A failed ASSERT here returns only from this lambda and fails the test.
            ASSERT_NE(OUpdate, nullptr);
            bars.push_back({name, OUpdate->ProgressBar1->value(), OUpdate->ProgressBar1->maximum(), size});
        };
    }
    // A test that expects an error must clear errors before this runs, or the final check fails.
    void TearDown() override
    {
        if (mainform)
            mainform->close();
        FreeStartObjects();
        TestDatabase::leaveProgramFolder();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }

    // Shows the main window as the program does; its start-up work runs the check.
    void start()
    {
        mainform->show();
        // Deletes objects released with deleteLater during the start, so a released window's
        // pointer can be checked afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Shows that the start went on past the update: the main window is shown with its title, the
    // Obrazci data set is open and both pick lists exist.
    bool startWentOn() const
    {
        return mainform->isVisible() && mainform->windowTitle() == caption && dbform->Obrazci->active() &&
               PickValues && PickFields;
    }

    void write(const QString& name, const QByteArray& contents)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QByteArray read(const QString& name)
    {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // One sample of the prompt's progress bar per progress callback, with the size of the file
    // being downloaded.
    struct Bar
    {
        QString file;
        int value;
        int maximum;
        qint64 size;
    };

    QTemporaryDir folder;
    UpdateSite site;
    QStringList errors;
    QStringList launched;
    std::vector<Bar> bars;
};

TEST_F(UpdateTest, NoNewerVersionShowsNoPrompt)
{
    site.publish("4.0.0.32", {{"trivelnik", "the same program"}}, {"Novo"});
    expectNoModal([this] { start(); });
    EXPECT_EQ(OUpdate, nullptr) << "the prompt was not released";
    EXPECT_TRUE(startWentOn());
    EXPECT_FALSE(QFile::exists(folder.filePath("changes.log")));
    // Only the control file is fetched when there is nothing newer.
    EXPECT_EQ(site.server.requests(), QStringList{webupdate::ControlFilePath});
}

TEST_F(UpdateTest, PromptOffersTheNewVersionAndPrezriLetsTheStartGoOn)
{
    site.publish("4.0.0.33", {{"trivelnik", "the new program"}},
                 {"Nova verzija:", "", "- tiskanje pisem čšž"});
    whenModalShown("OUpdate", [this](QWidget* prompt) {
        EXPECT_EQ(prompt->windowTitle(), "Trivelnik - [Nadgradnja]");
        EXPECT_EQ(prompt->findChild<QLabel*>("Label1")->text(), promptText);
        EXPECT_EQ(prompt->findChild<QGroupBox*>("GroupBox1")->title(), " Sporočilo ");
        EXPECT_EQ(prompt->findChild<QPushButton*>("cxButton1")->text(), "&Posodobi");
        EXPECT_EQ(prompt->findChild<QPushButton*>("cxButton5")->text(), "Pre&zri");
        // The what's-new text is saved at the check already.
        EXPECT_EQ(read("changes.log"), "Nova verzija:\n\n- tiskanje pisem čšž\n");
        // Esc must not close the prompt; only its buttons do.
        QTest::keyClick(prompt, Qt::Key_Escape);
        EXPECT_TRUE(prompt->isVisible()) << "Esc left the prompt";
        press(prompt, "cxButton5");
    });
    start();
    EXPECT_TRUE(startWentOn());
    EXPECT_EQ(OUpdate, nullptr);
    // Pressing "Prezri" leaves the program's file untouched, though changes.log was already
    // written.
    EXPECT_EQ(read("trivelnik"), "the old program");
    EXPECT_EQ(read("changes.log"), "Nova verzija:\n\n- tiskanje pisem čšž\n");
}

// Posodobi: the files arrive with their progress, the what's-new window shows the text, and the
// restart question is answered No or Yes.
TEST_F(UpdateTest, UpdateInstallsShowsWhatsNewAndAsksToRestart)
{
    // The first pass answers No to the restart question and the second answers Yes.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "restart: Da" : "restart: Ne");
        // Rebuilds the start-up objects over the same folder: SetUp writes the old program back,
        // and the recordings and the files the No pass downloaded are cleared first.
        if (yes) { // a fresh start over the old program
            TearDown();
            launched.clear();
            bars.clear();
            QFile::remove(folder.filePath("readme.txt"));
            QFile::remove(folder.filePath("changes.log"));
            SetUp();
        }
        // A 100 KiB program file, far larger than readme.txt's 10 bytes.
        const QByteArray program(100 * 1024, 'p');
        site.publish("4.0.0.33", {{"trivelnik", program}, {"readme.txt", "preberi me"}}, {"Novo:", "- čšž"});
        QString shownText;
        QStringList restartButtons;
        bool promptOpenAfterNo = false;
        // The handlers nest in the order the windows appear: prompt, what's-new window, restart
        // question and, after No, the prompt again.
        whenModalShown("OUpdate", [&](QWidget* prompt) {
            whenModalShown("OUpdate_novosti", [&](QWidget* novosti) {
                shownText = novosti->findChild<QPlainTextEdit*>("cxMemo1")->toPlainText();
                whenModalShown("WebUpdate1AppRestart", [&](QWidget* box) {
                    auto* question = qobject_cast<QMessageBox*>(box);
                    ASSERT_NE(question, nullptr);
                    EXPECT_EQ(question->text(),
                              "Za dokončanje posodobitve je treba zapreti program, ali ga takoj ?");
                    EXPECT_EQ(question->icon(), QMessageBox::Question);
                    for (QAbstractButton* b : question->buttons())
                        restartButtons << b->text();
                    if (!yes) {
                        // After No, the prompt shows again, and "Prezri" there lets the start go
                        // on.
                        whenModalShown("OUpdate", [&](QWidget* stillOpen) {
                            promptOpenAfterNo = true;
                            press(stillOpen, "cxButton5");
                        });
                    }
                    QTest::mouseClick(question->button(yes ? QMessageBox::Yes : QMessageBox::No),
                                      Qt::LeftButton);
                });
                QTest::keyClick(novosti, Qt::Key_Escape); // "Zapri - Esc"
            });
            // "cxButton1" ("Posodobi") starts the download that leads to the what's-new window.
            press(prompt, "cxButton1");
        });
        start();

        EXPECT_EQ(read("trivelnik"), program);
        EXPECT_EQ(read("readme.txt"), "preberi me");
        // changes.log holds the lines joined with newlines plus a final newline, while the memo
        // shows them without the last one.
        EXPECT_EQ(read("changes.log"), "Novo:\n- čšž\n");
        EXPECT_EQ(shownText, "Novo:\n- čšž");
        restartButtons.sort();
        EXPECT_EQ(restartButtons, QStringList({"&Da", "&Ne"}));
        // Each file's progress is shown against that file's own size.
        ASSERT_FALSE(bars.empty());
        for (const Bar& bar : bars) {
            // Each sample's maximum is the size of the file then downloading, so the bar restarts
            // for each file.
            EXPECT_EQ(bar.maximum, bar.size) << bar.file.toStdString();
            EXPECT_LE(bar.value, bar.maximum);
        }
        EXPECT_EQ(bars.back().value, bars.back().maximum);
        // "preberi me" is 10 bytes, so a first maximum of 10 shows that readme.txt was downloaded
        // before the program.
        EXPECT_EQ(bars.front().maximum, 10) << "readme.txt comes first";
        if (yes) {
            // Yes launches the program's file from the program folder and ends the start.
            EXPECT_EQ(launched, QStringList{folder.filePath("trivelnik")});
            EXPECT_FALSE(mainform->isVisible()) << "the main window stayed open";
            EXPECT_NE(mainform->windowTitle(), caption) << "the start went on";
            EXPECT_EQ(PickValues, nullptr);
        } else {
            EXPECT_TRUE(promptOpenAfterNo);
            EXPECT_TRUE(launched.isEmpty());
            EXPECT_TRUE(startWentOn());
        }
    }
}

TEST_F(UpdateTest, RefusedUpdateSaysSoAndLeavesTheProgramAsItWas)
{
    site.publish("4.0.0.33", {{"trivelnik", "the new program"}}, {"Novo"});
    // The server now answers with bytes other than the ones published for "trivelnik".
    site.server.put(site.filePath("trivelnik"), "the bad program");
    whenModalShown("OUpdate", [&](QWidget* prompt) {
        press(prompt, "cxButton1");
        EXPECT_EQ(OUpdate_novosti, nullptr);
        EXPECT_TRUE(prompt->isVisible());
        press(prompt, "cxButton5");
    });
    start();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().endsWith("Program ostaja nespremenjen.")) << errors.first().toStdString();
    // The one expected error is cleared so that TearDown's check passes.
    errors.clear();
    EXPECT_EQ(read("trivelnik"), "the old program");
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    // Nothing is left over from the refused download: only the database, changes.log and the
    // untouched program remain.
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()),
              QSet<QString>({"Database.GDB", "changes.log", "trivelnik"}));
    EXPECT_TRUE(startWentOn());
}

TEST_F(UpdateTest, ServerThatNeverAnswersDoesNotHoldUpTheStart)
{
    // The server never answers the control file request.
    site.server.put(webupdate::ControlFilePath, "", TestHttpServer::Answer::Silent);
    QElapsedTimer clock;
    clock.start();
    expectNoModal([this] { start(); });
    // The start must finish within the check's own timeout plus one second.
    EXPECT_LT(clock.elapsed(), TWebUpdate::CheckTimeoutMs + 1000);
    EXPECT_TRUE(startWentOn());
}

// After an update: the what's-new window shows changes.log when it exists (an earlier one too, when
// the update brought no text), says that it cannot read it, or does not open.
TEST_F(UpdateTest, SuccessShowsWhateverChangesLogHolds)
{
    // With an empty URL the start makes no check, and the success handler is called directly
    // below.
    mainform->WebUpdate1->URL = QUrl();
    start();
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        bool opens;
        QString message;
        QString memo;
    };
    const QString changesLog = folder.filePath("changes.log");
    const Case cases[] = {
        {"no changes.log", [&] {}, false, {}, {}},
        {"an earlier text",
         [&] { write("changes.log", "Stare novosti\r\nčšž\r\n"); },
         true,
         {},
         "Stare novosti\nčšž"},
        {"changes.log that cannot be read",
         [&] {
             QFile::remove(changesLog);
             // A directory in place of changes.log exists but cannot be read as a file.
             QDir().mkdir(changesLog);
         },
         true, "Ni povezave do strežnika za posodobitve !", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        QString message;
        QString memo;
        // Arranges for the message box's "bitbtn2" to be pressed and its text to be stored in
        // message.
        if (!c.message.isEmpty())
            answerMessage("bitbtn2", &message);
        if (c.opens) {
            whenModalShown("OUpdate_novosti", [&](QWidget* novosti) {
                memo = novosti->findChild<QPlainTextEdit*>("cxMemo1")->toPlainText();
                press(novosti, "cxButton4");
            });
            mainform->WebUpdate1Success(mainform->WebUpdate1);
        } else {
            expectNoModal([] { mainform->WebUpdate1Success(mainform->WebUpdate1); });
        }
        // Lets the closed what's-new window be deleted, so its pointer reads null below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(memo, c.memo);
        EXPECT_EQ(OUpdate_novosti, nullptr);
    }
}

} // namespace
