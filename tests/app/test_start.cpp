// Program start in this process: the start objects, the main window's start-up work and its close.

#include "TestDatabase.h"
#include "app/ProgramMain.h"
#include "app/dbfrm.h"
#include "common/picklists.h"
#include "orders/mainfrm.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test runs with an empty temporary folder as the program folder and collects error messages
// in `errors` instead of showing them. TearDown frees the start objects while that sink is still
// set, so errors reported while freeing also land in the list.
class StartTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    QStringList errors;

    void SetUp() override
    {
        Tdbform::setProgramFolderForTesting(folder.path());
        ui::setErrorSink([this](const QString& m) { errors << m; });
    }
    void TearDown() override
    {
        FreeStartObjects();
        ui::setErrorSink(nullptr);
        Tdbform::setProgramFolderForTesting(QString());
    }
};

TEST_F(StartTest, WithoutTheDatabaseTheErrorShowsOnceAndTheWindowStillOpens)
{
    CreateStartObjects();
    ASSERT_EQ(errors.size(), 1);
    // With no Database.GDB in the empty folder, start reports exactly one error, which names the
    // full path and carries the system's text, and the server stays unconnected.
    EXPECT_TRUE(errors[0].startsWith("Podatkovne zbirke " + folder.path() + "/Database.GDB ni mogoče najti"))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("No such file or directory")) << errors[0].toStdString();
    EXPECT_FALSE(dbform->Server->connected());

    // the main window's first look at the orders fails the same way and says nothing more
    mainform->show();
    // Processing events lets the main window's start-up work run; its failed read of the orders
    // must not add a second message.
    QApplication::processEvents();
    EXPECT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(mainform->isVisible());
    EXPECT_TRUE(dbform->Obrazci->isEmpty());
    ASSERT_NE(PickValues, nullptr); // a picker opened later still finds its lists
    ASSERT_NE(PickFields, nullptr);
    mainform->close();
    // Closing the main window releases the picker lists that showing it created.
    EXPECT_EQ(PickValues, nullptr);

    // what the user does later is told again, and once the file is there it works
    try {
        // A later open without the file throws, and the exception's text equals the first message
        // word for word.
        dbform->Obrazci->open();
        ADD_FAILURE() << "opened without a file";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), errors[0]);
    }
    TestDatabase::copyTemplate(folder.filePath("Database.GDB"));
    // Once the template is copied in, the same query opens and connects without creating the start
    // objects again.
    EXPECT_NO_THROW(dbform->Obrazci->open());
    EXPECT_TRUE(dbform->Server->connected());
}

TEST_F(StartTest, StartAndCloseOwnTheOrdersAndThePickerLists)
{
    TestDatabase::copyTemplate(folder.filePath("Database.GDB"));
    CreateStartObjects();
    EXPECT_TRUE(dbform->Server->connected());
    // Start alone does not make the picker lists: showing the window creates them, and closing it
    // frees both and deactivates the orders.
    EXPECT_EQ(PickValues, nullptr);

    mainform->show();
    QApplication::processEvents();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(dbform->Obrazci->active());
    ASSERT_NE(PickValues, nullptr);
    EXPECT_TRUE(PickValues->isEmpty());
    ASSERT_NE(PickFields, nullptr);
    // the test executable carries no version information
    EXPECT_EQ(mainform->windowTitle(), "Veltrano - Trivelnik v.Updated at run-time");
    EXPECT_EQ(mainform->size(), QSize(1115, 677));

    mainform->close();
    EXPECT_EQ(PickValues, nullptr);
    EXPECT_EQ(PickFields, nullptr);
    EXPECT_FALSE(dbform->Obrazci->active());
}

TEST_F(StartTest, AnExceptionLeavingAnEventHandlerIsShownAndTheProgramGoesOn)
{
    struct Thrower : QObject
    {
        // Dispatching the posted User event throws from inside the event loop; the error must
        // reach the sink exactly once, with the exception's text.
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User)
                throw std::runtime_error("Napaka v obdelavi dogodka");
            return QObject::event(e);
        }
    } thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Napaka v obdelavi dogodka");
}

TEST_F(StartTest, TheErrorBoxSaysOkInSlovenianWhateverTheMachinesLanguage)
{
    // Without a sink, showError opens a real modal box. The zero-delay timer runs inside that
    // box's own loop, reads its buttons and clicks Ok so showError returns.
    ui::setErrorSink(nullptr);
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), "ErrorMessageBox");
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        box->button(QMessageBox::Ok)->click();
    });
    ui::showError("Napaka");
    EXPECT_EQ(buttons, QStringList{"V redu"});
}

} // namespace
