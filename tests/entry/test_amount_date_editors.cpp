// The amount and date editors of the entry form: what they show with Slovenian settings, what the
// user's typing and the drop-down calendar store, and an empty editor storing null.

#include "platform/db/MemTable.h"
#include "platform/ui/DBCurrencyEdit.h"
#include "platform/ui/DBDateEdit.h"

#include <QCalendarWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class AmountDateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia));
        table.addFieldDef("ZNESEK", db::FieldType::Numeric, 0, 2);
        table.addFieldDef("DATUM_PLACILA", db::FieldType::Date);
        table.open();
        table.append();
        amount = new ui::DBCurrencyEdit(&window);
        amount->bind(&source, "ZNESEK");
        date = new ui::DBDateEdit(&window);
        date->bind(&source, "DATUM_PLACILA");
        other = new QLineEdit(&window);
        amount->setGeometry(0, 0, 150, 24);
        date->setGeometry(0, 30, 150, 24);
        other->setGeometry(0, 60, 150, 24);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QVariant value(const char* field) { return table.fieldByName(field).value(); }

    db::MemTable table;
    db::DataSource source{&table};
    QWidget window;
    ui::DBCurrencyEdit* amount;
    ui::DBDateEdit* date;
    QLineEdit* other;
};

TEST_F(AmountDateTest, AmountShowsWithTwoDecimalsThousandsMarkAndEuroOutOfFocus)
{
    struct Case
    {
        QVariant stored;
        const char* shown;
        const char* edited;
    };
    const Case cases[] = {
        {1234.5, "1.234,50 €", "1234,50"}, {-1234.5, "-1.234,50 €", "-1234,50"},
        {0.07, "0,07 €", "0,07"},          {1234567.891, "1.234.567,89 €", "1234567,89"},
        {0.0, "0,00 €", "0,00"},           {QVariant(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        other->setFocus();
        table.fieldByName("ZNESEK").setValue(c.stored);
        EXPECT_EQ(amount->text(), c.shown);
        amount->setFocus();
        EXPECT_EQ(amount->text(), c.edited);
        other->setFocus();
        EXPECT_EQ(amount->text(), c.shown);
    }
}

TEST_F(AmountDateTest, TypedAmountIsStoredAsANumberAndEmptyAsNull)
{
    struct Case
    {
        const char* typed;
        QVariant stored;
        const char* shown;
    };
    const Case cases[] = {
        {"1234,5", 1234.5, "1.234,50 €"},
        {"-3,25", -3.25, "-3,25 €"},
        {",5", 0.5, "0,50 €"},
        {"12,345", 12.34, "12,34 €"}, // a third decimal is refused
        {"1a2.3", 123.0, "123,00 €"}, // letters and the thousands mark are refused
        {"", QVariant(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        table.fieldByName("ZNESEK").setValue(99.0);
        amount->setFocus();
        amount->selectAll();
        QTest::keyClick(amount, Qt::Key_Delete);
        QTest::keyClicks(amount, c.typed);
        EXPECT_EQ(value("ZNESEK"), c.stored);
        other->setFocus();
        EXPECT_EQ(amount->text(), c.shown);
    }
}

TEST_F(AmountDateTest, TypedDateIsStoredAndShownWithAFourDigitYear)
{
    struct Case
    {
        const char* typed;
        QDate stored;
    };
    const Case cases[] = {
        {"1.3.2024", QDate(2024, 3, 1)},
        {"01. 03. 2024", QDate(2024, 3, 1)},
        {"29.2.24", QDate(2024, 2, 29)},
        {"31.2.2024", QDate()}, // no such day: nothing is taken after the editor was emptied
        {"", QDate()},
    };
    EXPECT_EQ(ui::DBDateEdit::dateFormat(), "d. MM. yyyy");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        table.fieldByName("DATUM_PLACILA").setValue(QDate(2000, 1, 1));
        date->setFocus();
        date->selectAll();
        QTest::keyClick(date, Qt::Key_Delete);
        QTest::keyClicks(date, c.typed);
        EXPECT_EQ(value("DATUM_PLACILA").toDate(), c.stored);
        EXPECT_EQ(value("DATUM_PLACILA").isNull(), c.stored.isNull());
        other->setFocus(); // leaving shows the stored date in the editor's own format
        EXPECT_EQ(date->text(), c.stored.isNull() ? QString() : QLocale().toString(c.stored, "d. MM. yyyy"));
    }
}

TEST_F(AmountDateTest, CalendarDropsDownFromTheButtonAndStoresTheClickedDay)
{
    table.fieldByName("DATUM_PLACILA").setValue(QDate(2024, 3, 1));
    QTest::mouseClick(date->button(), Qt::LeftButton);
    ASSERT_TRUE(date->calendarShown());
    QCalendarWidget* calendar = date->calendar();
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 1));
    // the user moves to the 15th with the keyboard and takes it with Enter
    for (int i = 0; i < 14; ++i)
        QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Right);
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
    EXPECT_FALSE(date->calendarShown());
    EXPECT_EQ(value("DATUM_PLACILA").toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(date->text(), "15. 03. 2024");

    // F4 drops it down too; a read-only editor (the row not being edited) keeps it closed
    date->setFocus();
    QTest::keyClick(date, Qt::Key_F4);
    EXPECT_TRUE(date->calendarShown());
    QTest::keyClick(calendar, Qt::Key_Escape);
    EXPECT_FALSE(date->calendarShown());
    table.post();
    QTest::mouseClick(date->button(), Qt::LeftButton);
    EXPECT_FALSE(date->calendarShown());
}

TEST_F(AmountDateTest, BothAreReadOnlyWhileTheRowIsNotEdited)
{
    table.fieldByName("ZNESEK").setValue(5.0);
    table.post();
    other->setFocus();
    EXPECT_TRUE(amount->isReadOnly());
    EXPECT_TRUE(date->isReadOnly());
    QTest::keyClicks(amount, "7");
    EXPECT_EQ(value("ZNESEK"), 5.0);
    table.edit();
    EXPECT_FALSE(amount->isReadOnly());
    EXPECT_FALSE(date->isReadOnly());
}

} // namespace
