// The entry form from the keyboard: F4 and Alt+Down open the picker of every ellipsis field and Esc
// closes it with the focus back in the field; Ctrl+Enter confirms from any editor, Esc cancels.

#include "EntryFixture.h"

namespace entry {
namespace {

using EntryKeysTest = EntryFormTest;

TEST_F(EntryKeysTest, F4AndAltDownOpenThePickerOfEveryEllipsisField)
{
    struct Case
    {
        ui::DBButtonEdit* TDObrazci_vpis::*field;
        const char* picker;
    };
    const Case cases[] = {
        {&TDObrazci_vpis::cxDBButtonEdit1, "SPartnerji"}, {&TDObrazci_vpis::cxDBButtonEdit2, "SPoste"},
        {&TDObrazci_vpis::cxDBButtonEdit3, "SPoste"},     {&TDObrazci_vpis::cxDBButtonEdit4, "SKode_namena"},
        {&TDObrazci_vpis::cxDBButtonEdit5, "SNameni"},    {&TDObrazci_vpis::cxDBButtonEdit6, "SPartnerji"},
        {&TDObrazci_vpis::cxDBButtonEdit7, "SDrzave"},    {&TDObrazci_vpis::cxDBButtonEdit8, "SPoste"},
        {&TDObrazci_vpis::cxDBButtonEdit9, "SPoste"},
    };
    newOrder([&](TDObrazci_vpis* form) {
        for (const Case& c : cases) {
            ui::DBButtonEdit* field = form->*c.field;
            SCOPED_TRACE(field->objectName().toStdString());
            EXPECT_EQ(pickerOpenedBy(field, Qt::Key_F4), c.picker);
            EXPECT_EQ(pickerOpenedBy(field, Qt::Key_Down, Qt::AltModifier), c.picker);
        }
        EXPECT_EQ(form->cxDBButtonEdit1->text(), ""); // nothing was picked
        form->cxButton1Click();
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Ctrl+Enter presses "Potrdi" from an editor that is not a button's neighbour; Esc presses
// "Prekliči" and leaves nothing behind.
TEST_F(EntryKeysTest, CtrlEnterConfirmsAndEscCancels)
{
    newOrder([](TDObrazci_vpis* form) {
        typeInto(form->cxDBButtonEdit1, "Plačnik Esc");
        QTest::keyClick(form->cxDBButtonEdit1, Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible());
    });
    EXPECT_EQ(committedText("select count(*) from DOBRAZCI"), "0");

    newOrder([](TDObrazci_vpis* form) {
        typeInto(form->cxDBButtonEdit1, "Plačnik Enter");
        typeInto(form->cxDBButtonEdit5, "Najemnina");
        pressCtrlEnter(form->cxDBButtonEdit5);
        EXPECT_FALSE(form->isVisible());
    });
    EXPECT_EQ(committedText("select PLACNIK_NAZIV from DOBRAZCI"), "Plačnik Enter");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Leaving an IBAN editor for "Potrdi" with a wrong IBAN says so; Ctrl+Enter then stops there, as a
// mouse click on the button does, and nothing is saved.
TEST_F(EntryKeysTest, CtrlEnterStopsAtTheMessageOfAWrongIban)
{
    newOrder([this](TDObrazci_vpis* form) {
        typeInto(form->cxDBButtonEdit1, "Plačnik IBAN");
        typeInto(form->cxDBButtonEdit5, "Najemnina");
        typeInto(form->cxDBMaskEdit2, "SI561910");
        pressCtrlEnter(form->cxDBMaskEdit2);
        EXPECT_EQ(messages, QStringList{"IBAN ni pravilen!"});
        ASSERT_TRUE(form && form->isVisible()) << "the form closed";
        form->cxButton1Click();
    });
    EXPECT_EQ(committedText("select count(*) from DOBRAZCI"), "0");
}

} // namespace
} // namespace entry
