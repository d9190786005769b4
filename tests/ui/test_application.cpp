// What the application object gives every window: standard buttons in Slovenian whatever the
// machine's language, and Enter pressing the focused push button.

#include "platform/ui/Application.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Application, StandardButtonsSpeakSlovenian)
{
    // Expected captions for each standard button, with mnemonic ampersands removed before
    // comparing.
    const struct
    {
        QMessageBox::StandardButton button;
        const char* text;
    } cases[] = {
        {QMessageBox::Ok, "V redu"},       {QMessageBox::Yes, "Da"},      {QMessageBox::No, "Ne"},
        {QMessageBox::Cancel, "Prekliči"}, {QMessageBox::Close, "Zapri"}, {QMessageBox::Save, "Shrani"},
    };
    // One message box holds all six buttons, so each caption is read from the same dialog.
    QMessageBox box;
    for (const auto& c : cases)
        box.addButton(c.button);
    for (const auto& c : cases)
        EXPECT_EQ(box.button(c.button)->text().remove(u'&'), QString::fromUtf8(c.text)) << c.text;

    // The captions are also checked on QDialogButtonBox, which builds its standard buttons
    // separately from QMessageBox.
    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text().remove(u'&'), "Da");
    EXPECT_EQ(buttons.button(QDialogButtonBox::No)->text().remove(u'&'), "Ne");
}

TEST(Application, EnterPressesTheFocusedPushButtonOnly)
{
    QWidget window;
    auto* first = new QPushButton("Prvi", &window);
    auto* second = new QPushButton("Drugi", &window);
    second->move(0, 40);
    int firstClicks = 0, secondClicks = 0;
    QObject::connect(first, &QPushButton::clicked, [&] { ++firstClicks; });
    QObject::connect(second, &QPushButton::clicked, [&] { ++secondClicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The focus is on the second button, so the first button's count shows that Enter does not
    // reach a default or other button.
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Return);
    // Both Return and the keypad's Enter count as Enter, which makes two clicks in all.
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(secondClicks, 2);
    EXPECT_EQ(firstClicks, 0);
    QTest::keyClick(second, Qt::Key_Return, Qt::ControlModifier); // not a plain Enter
    EXPECT_EQ(secondClicks, 2);
    // A disabled focused button must ignore Enter, so the count stays at 2.
    second->setEnabled(false);
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(secondClicks, 2);
}

} // namespace
