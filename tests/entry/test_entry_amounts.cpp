// Amounts and dates typed into the entry form under the locale the program chooses for the machine:
// what they read as, what is saved and shown, and text that does not read, named on leaving its
// editor and refused by "Potrdi" until it is corrected. The test runs under C.UTF-8 (a machine
// without locale settings) and under sl_SI.UTF-8; both give Slovenian settings.

#include "EntryFixture.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCurrencyEdit.h"
#include "platform/ui/DBDateEdit.h"

#include <clocale>

namespace entry {
namespace {

QString amountRefused(const QString& typed)
{
    return QString::fromUtf8("Zneska \"%1\" ni mogoče prebrati. Vpišite ga na primer kot 1.234,56.")
        .arg(typed);
}

QString dateRefused(const QString& typed)
{
    return QString::fromUtf8(
               "Datuma \"%1\" ni mogoče prebrati. Vpišite ga kot dd.mm.llll, na primer 01.03.2024.")
        .arg(typed);
}

// Presses the decimal key of the numeric keypad.
void keypadDecimal(QWidget* editor)
{
    QTest::keyClick(editor, Qt::Key_Period, Qt::KeypadModifier);
}

class AmountEntryTest : public EntryFormTest
{
protected:
    void SetUp() override
    {
        EntryFormTest::SetUp();
        ui::applyProgramLocale(); // as the program starts
        ASSERT_EQ(QLocale().name(), "sl_SI") << "run under LANG=C.UTF-8 or LANG=sl_SI.UTF-8, as ctest does";
    }

    int orders() { return committedText("select count(*) from DOBRAZCI").toInt(); }
    // The newest order's amount in cents and its date, as committed.
    qint64 savedCents()
    {
        return committedText("select cast(ZNESEK * 100 as bigint) from DOBRAZCI"
                             " where ID = (select max(ID) from DOBRAZCI)")
            .toLongLong();
    }
    QString savedDate()
    {
        return committedText(
            "select extract(year from DATUM_PLACILA) || '-' || extract(month from DATUM_PLACILA)"
            " || '-' || extract(day from DATUM_PLACILA) from DOBRAZCI"
            " where ID = (select max(ID) from DOBRAZCI)");
    }
};

// The run's locale reaches the C library as well (scripts/setup.sh generates sl_SI.UTF-8): without
// it the run under Slovenian settings would be a second run under C.
TEST(EntryAmountsRun, TheCLibraryRunsUnderTheLocaleOfTheRun)
{
    const QByteArray wanted = qgetenv("LC_ALL");
    if (wanted.isEmpty())
        GTEST_SKIP() << "the run names no locale";
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), wanted.constData());
}

TEST_F(AmountEntryTest, AmountsAreReadAsMeantAndSavedAsShown)
{
    const struct
    {
        const char* typed;
        qint64 cents;
        const char* shown;
    } cases[] = {
        {"1.234,56", 123456, "1.234,56 €"}, {"12,5", 1250, "12,50 €"}, {"12.5", 1250, "12,50 €"},
        {"1.234", 123400, "1.234,00 €"},    {"-0,5", -50, "-0,50 €"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        newOrder([&](TDObrazci_vpis* form) {
            typeInto(form->cxDBCurrencyEdit1, c.typed);
            EXPECT_EQ(form->cxDBCurrencyEdit1->text(), c.typed); // every key went into the text
            tabOut(form->cxDBCurrencyEdit1);
            EXPECT_EQ(form->cxDBCurrencyEdit1->text(), c.shown);
            click(form->cxButton2);
        });
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_EQ(savedCents(), c.cents);
        EXPECT_EQ(ui::DBCurrencyEdit::displayText(savedCents() / 100.0), c.shown);
    }
}

TEST_F(AmountEntryTest, TheKeypadsDecimalKeyTypesTheDecimalComma)
{
    newOrder([&](TDObrazci_vpis* form) {
        ui::DBCurrencyEdit* amount = form->cxDBCurrencyEdit1;
        typeInto(amount, "12");
        keypadDecimal(amount);
        typeText(amount, "5");
        EXPECT_EQ(amount->text(), "12,5");
        typeInto(amount, "7");
        QTest::keyClick(amount, Qt::Key_Comma, Qt::KeypadModifier); // the separator key of some keypads
        typeText(amount, "25");
        EXPECT_EQ(amount->text(), "7,25");
        tabOut(amount);
        EXPECT_EQ(amount->text(), "7,25 €");
        click(form->cxButton2);
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(savedCents(), 725);
}

TEST_F(AmountEntryTest, LeavingTextThatDoesNotReadNamesItAndKeepsItForCorrection)
{
    newOrder([&](TDObrazci_vpis* form) {
        const struct
        {
            QLineEdit* editor;
            const char* typed;
            QString message;
        } cases[] = {
            {form->cxDBCurrencyEdit1, "12,3x", amountRefused("12,3x")}, // a letter
            {form->cxDBCurrencyEdit1, "12,345", amountRefused("12,345")},
            {form->cxDBCurrencyEdit1, "1.23.4", amountRefused("1.23.4")},
            {form->cxDBDateEdit1, "31.2.2025", dateRefused("31.2.2025")},
            {form->cxDBDateEdit1, "32.13.2025", dateRefused("32.13.2025")},
            {form->cxDBDateEdit1, "0.1.2025", dateRefused("0.1.2025")},
            {form->cxDBDateEdit1, "1.3.2024x", dateRefused("1.3.2024x")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            messages.clear();
            typeInto(c.editor, c.typed);
            tabOut(c.editor);
            EXPECT_EQ(messages, QStringList{c.message});
            EXPECT_NE(form->focusWidget(), c.editor); // the focus moved on
            EXPECT_EQ(c.editor->text(), c.typed);
        }
        // a date typed over a stored one leaves the stored one
        typeInto(form->cxDBDateEdit1, "1.3.2024");
        focus(form->cxDBDateEdit1);
        form->cxDBDateEdit1->selectAll();
        typeText(form->cxDBDateEdit1, "31.2.2025");
        EXPECT_EQ(dbform->Obrazci->fieldByName("DATUM_PLACILA").value().toDate(), QDate(2024, 3, 1));
        // a partner picked meanwhile fills its columns and leaves the texts
        typeInto(form->cxDBCurrencyEdit1, "12,3x");
        pickFrom(form->cxDBButtonEdit6->button(), "NAZIV", "Kovač d.o.o.");
        EXPECT_EQ(column("PREJEMNIK_NAZIV"), "Kovač d.o.o.");
        EXPECT_EQ(form->cxDBCurrencyEdit1->text(), "12,3x");
        EXPECT_EQ(form->cxDBDateEdit1->text(), "31.2.2025");
        form->cxButton1Click();
    });
}

TEST_F(AmountEntryTest, PotrdiRefusesTextThatDoesNotReadUntilItIsCorrected)
{
    const int before = orders();
    newOrder([&](TDObrazci_vpis* form) {
        ui::DBCurrencyEdit* amount = form->cxDBCurrencyEdit1;
        ui::DBDateEdit* date = form->cxDBDateEdit1;
        typeInto(date, "1.3.2024");
        typeInto(amount, "12,3x");
        click(form->cxButton2); // straight from the editor: one message, from "Potrdi"
        EXPECT_EQ(messages, QStringList{amountRefused("12,3x")});
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->focusWidget(), amount);
        EXPECT_EQ(amount->text(), "12,3x");

        typeInto(amount, "12,35");
        focus(date);
        date->selectAll();
        typeText(date, "31.2.2024");
        messages.clear();
        click(form->cxButton2);
        EXPECT_EQ(messages, QStringList{dateRefused("31.2.2024")});
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->focusWidget(), date);
        EXPECT_EQ(orders(), before);

        typeInto(date, "29.2.2024");
        messages.clear();
        SetNowForTesting(confirmed);
        click(form->cxButton2);
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(orders(), before + 1);
    EXPECT_EQ(savedCents(), 1235);
    EXPECT_EQ(savedDate(), "2024-2-29");
}

TEST_F(AmountEntryTest, LeavingForPrekliciSaysNothingAndDropsTheText)
{
    const int before = orders();
    newOrder([&](TDObrazci_vpis* form) {
        typeInto(form->cxDBCurrencyEdit1, "12,3x");
        click(form->cxButton1);
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(orders(), before);
}

} // namespace
} // namespace entry
