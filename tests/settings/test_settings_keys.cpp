// The settings form from the keyboard, as a user without the mouse drives it: its pickers open with
// F4 and Alt+Down, Ctrl+Enter confirms and Esc cancels, the BIC takes capitals and an offset takes
// only a whole number; a close button the window manager shows works as "Prekliči".

#include "ModalHelper.h"
#include "TestCups.h"
#include "WindowTest.h"
#include "common/settings.h"
#include "platform/ui/Editors.h"
#include "platform/ui/SpinEdit.h"
#include "settings/nastavitve.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The settings form over a fresh database, with no print server to be found (the form says so once
// and goes on without printers).
class SettingsKeysTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        nowhere = std::make_unique<CupsServerScope>(dir.filePath("no-server.sock"));
        WriteSetting("podjetje", "naziv", "Trivelnik d.o.o.");
        WriteSetting("podjetje", "bic", "");
    }
    void TearDown() override
    {
        delete ONastavitve;
        nowhere.reset();
        data->errors().clear(); // the missing print server, said at every opening
        WindowTest::TearDown();
    }
    TONastavitve* open()
    {
        ONastavitve = new TONastavitve;
        ONastavitve->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(ONastavitve));
        return ONastavitve;
    }
    static bool closed()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ONastavitve == nullptr;
    }
    static void typeOver(QWidget* editor, const QString& text)
    {
        focusInWindow(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
    }

    QTemporaryDir dir;
    std::unique_ptr<CupsServerScope> nowhere;
};

TEST_F(SettingsKeysTest, TheBicIsTypedInCapitalsAndCtrlEnterStoresIt)
{
    TONastavitve* form = open();
    typeOver(form->cxTextEdit5, "ljbasi2x");
    EXPECT_EQ(form->cxTextEdit5->text(), "LJBASI2X");
    pressCtrlEnter(form->cxTextEdit5);
    ASSERT_TRUE(closed()) << "Ctrl+Enter did not press \"Potrdi\"";
    EXPECT_EQ(ReadSetting("podjetje", "bic"), "LJBASI2X");
}

// A character a whole number cannot hold is refused as it is typed, so that what the offset shows is
// what is stored.
TEST_F(SettingsKeysTest, AnOffsetRefusesWhatAWholeNumberCannotHold)
{
    struct Case
    {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {{"4.", "4"},  {"4.5", "45"}, {"4,5", "45"},
                          {"-3", "-3"}, {"1e2", "12"}, {"7 mm", "7"}};
    TONastavitve* form = open();
    form->RzGroup1Items1->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeOver(form->cxSpinEdit1, QString::fromLatin1(c.typed));
        EXPECT_EQ(form->cxSpinEdit1->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(form->cxSpinEdit1->valueText(), QString::fromLatin1(c.shown));
    }
    pressCtrlEnter(form->cxSpinEdit1, true);
    ASSERT_TRUE(closed());
    EXPECT_EQ(ReadSetting("tiskanje", "zamik_zgoraj_3na1"), "7");
}

// Esc, and the close button where the window manager shows one, leave as "Prekliči": nothing is
// written. The window asks for no minimise or maximise button.
TEST_F(SettingsKeysTest, EscAndClosingTheWindowWorkAsPreklici)
{
    for (const bool byEsc : {true, false}) {
        SCOPED_TRACE(byEsc ? "Esc" : "close");
        TONastavitve* form = open();
        EXPECT_FALSE(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(form->windowFlags() & Qt::CustomizeWindowHint);
        typeOver(form->cxTextEdit1, "Drugo podjetje");
        if (byEsc)
            QTest::keyClick(form->cxTextEdit1, Qt::Key_Escape);
        else
            form->close();
        ASSERT_TRUE(closed()) << "the form stayed open";
        EXPECT_EQ(ReadSetting("podjetje", "naziv"), "Trivelnik d.o.o.");
    }
}

TEST_F(SettingsKeysTest, TheButtonsTooltipsNameTheirKeys)
{
    TONastavitve* form = open();
    EXPECT_EQ(form->cxButton2->toolTip(),
              "Potrdi (" + QKeySequence(Qt::CTRL | Qt::Key_Enter).toString(QKeySequence::NativeText) + ")");
    EXPECT_EQ(form->cxButton1->toolTip(),
              "Prekliči (" + QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText) + ")");
}

// F4 and Alt+Down open the picker of each ellipsis field; Esc closes it and the focus is back.
TEST_F(SettingsKeysTest, F4AndAltDownOpenEachFieldsPicker)
{
    struct Case
    {
        ui::ButtonEdit* TONastavitve::*field;
        const char* picker;
    };
    const Case cases[] = {{&TONastavitve::cxButtonEdit3, "SDrzave"},
                          {&TONastavitve::cxButtonEdit1, "SPoste"},
                          {&TONastavitve::cxButtonEdit2, "SPoste"}};
    TONastavitve* form = open();
    for (const Case& c : cases) {
        ui::ButtonEdit* field = form->*c.field;
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_EQ(pickerOpenedBy(field, Qt::Key_F4), c.picker);
        EXPECT_EQ(pickerOpenedBy(field, Qt::Key_Down, Qt::AltModifier), c.picker);
    }
    EXPECT_EQ(PickValues->size(), 0); // closed without a pick
    QTest::keyClick(form->cxButtonEdit3, Qt::Key_Escape);
    EXPECT_TRUE(closed());
}

} // namespace
