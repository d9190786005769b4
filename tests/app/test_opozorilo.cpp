/*
 * Tests TSOpozorilo, a fixed-size warning window whose print shows a text and returns whether the
 * user confirmed it. Each test creates a window, points the global SOpozorilo at it, arranges with
 * whenModalShown what the simulated user does once it is shown, then calls print. A question
 * (vprasanje true) shows Bitbtn1 "Potrdi" and bitbtn2 "Prekliči", a message shows only bitbtn2 as
 * "Ok", and in every case checked only a showing ended through Bitbtn1 returns true.
 */
#include "app/opozorilo.h"

#include "ModalHelper.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Texts in failure messages as text, not as arrays of characters.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// How the user leaves the dialog.
enum class Act
{
    Enter,
    Escape,
    ClickBitbtn1,
    ClickBitbtn2
};

// Keys go where the user's keys go: to the widget that has the focus.
void press(QWidget* modal, int key)
{
    // Falls back to the window itself when nothing in it has the focus.
    QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
    QTest::keyClick(target, static_cast<Qt::Key>(key));
}

void perform(QWidget* modal, Act act)
{
    switch (act) {
    case Act::Enter:
        press(modal, Qt::Key_Return);
        break;
    case Act::Escape:
        press(modal, Qt::Key_Escape);
        break;
    case Act::ClickBitbtn1:
        // Buttons are found by object name, which differs in case between "Bitbtn1" and "bitbtn2".
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Bitbtn1")), Qt::LeftButton);
        break;
    case Act::ClickBitbtn2:
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("bitbtn2")), Qt::LeftButton);
        break;
    }
}

class OpozoriloTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // print is called through the global SOpozorilo, so it must point at this test's window.
        dialog = std::make_unique<TSOpozorilo>();
        SOpozorilo = dialog.get();
    }
    // TearDown runs before the fixture's unique_ptr destroys the window, so the global never
    // points at a destroyed window.
    void TearDown() override { SOpozorilo = nullptr; }

    std::unique_ptr<TSOpozorilo> dialog;
};

TEST_F(OpozoriloTest, WindowHasItsFixedLayoutAndNoTitleBarButtons)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Trivelnik - [Opozorilo]"));
    EXPECT_EQ(dialog->size(), QSize(399, 129));
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));

    EXPECT_EQ(dialog->Label1->geometry(), QRect(4, 4, 393, 85));
    EXPECT_TRUE(dialog->Label1->wordWrap());
    EXPECT_EQ(dialog->Label1->font().family(), QStringLiteral("Tahoma"));
    EXPECT_TRUE(dialog->Label1->font().bold());
    EXPECT_EQ(dialog->Bevel1->geometry(), QRect(2, 94, 393, 3));
    EXPECT_EQ(dialog->Bitbtn1->geometry(), QRect(244, 100, 75, 25));
    EXPECT_EQ(dialog->bitbtn2->geometry(), QRect(320, 100, 75, 25));
    EXPECT_TRUE(dialog->Bitbtn1->isDefault());
    EXPECT_EQ(dialog->Bitbtn1->nextInFocusChain(), dialog->bitbtn2);
}

struct AnswerCase
{
    const char* name;
    bool vprasanje;
    Act act;
    bool result;
    const char* pressed; // the button whose click ended the showing
};

// The case name is what gtest prints for the parameter.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpozoriloAnswer : public OpozoriloTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(OpozoriloAnswer, ReturnsTrueOnlyForPotrdi)
{
    const AnswerCase& c = GetParam();
    // Counting the clicks of each button shows which one ended the showing, also when it was ended
    // by Enter or Escape.
    QSignalSpy potrdi(dialog->Bitbtn1, &QPushButton::clicked);
    QSignalSpy drugi(dialog->bitbtn2, &QPushButton::clicked);
    whenModalShown([&](QWidget* modal) { perform(modal, c.act); });

    EXPECT_EQ(SOpozorilo->print(c.vprasanje, QStringLiteral("Ali želite izbrisati obrazec?")), c.result);
    EXPECT_FALSE(dialog->isVisible());
    // Exactly one of the two buttons must have been clicked.
    const bool bitbtn1 = QByteArray(c.pressed) == "Bitbtn1";
    EXPECT_EQ(potrdi.count(), bitbtn1 ? 1 : 0);
    EXPECT_EQ(drugi.count(), bitbtn1 ? 0 : 1);
}

// In the message cases Enter and Escape both end on bitbtn2, the only button shown, so a message
// always returns false; the last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Opozorilo, OpozoriloAnswer,
    ::testing::Values(AnswerCase{"QuestionEnter", true, Act::Enter, true, "Bitbtn1"},
                      AnswerCase{"QuestionEscape", true, Act::Escape, false, "bitbtn2"},
                      AnswerCase{"QuestionClickPotrdi", true, Act::ClickBitbtn1, true, "Bitbtn1"},
                      AnswerCase{"QuestionClickPreklici", true, Act::ClickBitbtn2, false, "bitbtn2"},
                      AnswerCase{"MessageEnter", false, Act::Enter, false, "bitbtn2"},
                      AnswerCase{"MessageEscape", false, Act::Escape, false, "bitbtn2"},
                      AnswerCase{"MessageClickOk", false, Act::ClickBitbtn2, false, "bitbtn2"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(OpozoriloTest, MessageShowsOnlyOkAndAQuestionAfterItShowsBothButtonsAgain)
{
    struct Seen
    {
        bool potrdiVisible = false;
        bool otherVisible = false;
        QString otherCaption;
        QString text;
    };
    Seen message;
    Seen question;
    // The buttons and text are captured while the window is shown, since the message and the
    // question each set them anew.
    const auto look = [](QWidget* modal, Seen& seen) {
        auto* dlg = static_cast<TSOpozorilo*>(modal);
        seen = {dlg->Bitbtn1->isVisible(), dlg->bitbtn2->isVisible(), dlg->bitbtn2->text(),
                dlg->Label1->text()};
    };

    whenModalShown([&](QWidget* modal) {
        look(modal, message);
        perform(modal, Act::Enter);
    });
    EXPECT_FALSE(SOpozorilo->print(false, QStringLiteral("Shranjeno.")));
    whenModalShown([&](QWidget* modal) {
        look(modal, question);
        perform(modal, Act::Escape);
    });
    EXPECT_FALSE(SOpozorilo->print(true, QStringLiteral("Ali želite izbrisati postavko?")));

    EXPECT_FALSE(message.potrdiVisible);
    EXPECT_TRUE(message.otherVisible);
    EXPECT_EQ(message.otherCaption, QStringLiteral("Ok"));
    EXPECT_EQ(message.text, QStringLiteral("Shranjeno."));
    EXPECT_TRUE(question.potrdiVisible);
    EXPECT_TRUE(question.otherVisible);
    EXPECT_EQ(question.otherCaption, QStringLiteral("Prekliči"));
    EXPECT_EQ(question.text, QStringLiteral("Ali želite izbrisati postavko?"));
    // The message showing leaves no trace: Bitbtn1 still says "Potrdi" and bitbtn2 keeps its
    // place.
    EXPECT_EQ(dialog->Bitbtn1->text(), QStringLiteral("Potrdi"));
    EXPECT_EQ(dialog->bitbtn2->geometry(), QRect(320, 100, 75, 25));
}

// An answer belongs to one showing: closing the window any other way after an earlier "Potrdi"
// gives false.
TEST_F(OpozoriloTest, ClosingWithoutAButtonGivesFalseWhateverTheLastShowingAnswered)
{
    whenModalShown([](QWidget* modal) { perform(modal, Act::ClickBitbtn1); });
    ASSERT_TRUE(SOpozorilo->print(true, QStringLiteral("Prvo vprašanje")));

    whenModalShown([](QWidget* modal) { modal->close(); });
    EXPECT_FALSE(SOpozorilo->print(true, QStringLiteral("Drugo vprašanje")));
}

// Each showing starts on "Potrdi", even when the user had moved to "Prekliči" in the last one.
TEST_F(OpozoriloTest, EnterPressesPotrdiInEveryNewShowing)
{
    whenModalShown([](QWidget* modal) {
        // Tab moves the focus to bitbtn2, so Enter presses it and the answer is false; the next
        // showing must put the focus back on Bitbtn1.
        press(modal, Qt::Key_Tab);
        perform(modal, Act::Enter);
    });
    EXPECT_FALSE(SOpozorilo->print(true, QStringLiteral("Prvo vprašanje")));

    whenModalShown([](QWidget* modal) { perform(modal, Act::Enter); });
    EXPECT_TRUE(SOpozorilo->print(true, QStringLiteral("Drugo vprašanje")));
}

TEST_F(OpozoriloTest, LongTextIsCutAtTheBottomAndTheWindowKeepsItsSize)
{
    const QString shortText = QStringLiteral("Kratko besedilo.");
    QString longText;
    // Forty copies are far more text than the 393 by 85 label can hold.
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("Zelo dolgo besedilo opozorila čez več vrstic. ");

    struct Seen
    {
        QSize window;
        QRect label;
        Qt::Alignment alignment;
    };
    const auto showAndLook = [&](const QString& text) {
        Seen seen;
        whenModalShown([&](QWidget* modal) {
            auto* dlg = static_cast<TSOpozorilo*>(modal);
            seen = {dlg->size(), dlg->Label1->geometry(), dlg->Label1->alignment()};
            perform(modal, Act::Enter);
        });
        SOpozorilo->print(false, text);
        return seen;
    };

    const Seen longSeen = showAndLook(longText);
    EXPECT_EQ(longSeen.window, QSize(399, 129));
    EXPECT_EQ(longSeen.label, QRect(4, 4, 393, 85));
    // Text too long for the label is aligned to the top, so its start shows and its end is cut;
    // short text is centred both ways.
    EXPECT_TRUE(longSeen.alignment.testFlag(Qt::AlignTop));
    EXPECT_EQ(dialog->Label1->text(), longText);

    const Seen shortSeen = showAndLook(shortText);
    EXPECT_TRUE(shortSeen.alignment.testFlag(Qt::AlignVCenter));
    EXPECT_TRUE(shortSeen.alignment.testFlag(Qt::AlignHCenter));
}

// The message is shown as it is, never read as markup.
TEST_F(OpozoriloTest, TextIsShownLiterally)
{
    whenModalShown([](QWidget* modal) { perform(modal, Act::Enter); });
    SOpozorilo->print(false, QStringLiteral("<b>Podjetje & drugi</b>"));
    // A plain-text label shows tags and ampersands as written.
    EXPECT_EQ(dialog->Label1->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->Label1->text(), QStringLiteral("<b>Podjetje & drugi</b>"));
}

} // namespace
