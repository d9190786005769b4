// The amount and date editors of the entry form: how they read what is typed under Slovenian and
// other settings, the locale the program chooses, what they show, what the user's typing, pasting
// and the drop-down calendar store, and text that does not read staying as typed.

#include "LocaleScope.h"
#include "platform/db/MemTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCurrencyEdit.h"
#include "platform/ui/DBDateEdit.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// Lets gtest show a QString in a failed expectation as quoted UTF-8 text; static keeps this
// overload local to the file.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The three settings the readers are tried under. Slovenian and German use the comma as decimal
// mark and the dot for thousands; American uses the reverse.
const QLocale slovenian(QLocale::Slovenian, QLocale::Slovenia);
const QLocale german(QLocale::German, QLocale::Germany);
const QLocale american(QLocale::English, QLocale::UnitedStates);

// --- reading ---------------------------------------------------------------------------------------

TEST(ProgramLocale, SlovenianUnlessTheSystemNamesARealLocale)
{
    // Each pair gives the locale name the system reports and the one the program should choose. C,
    // POSIX, C.UTF-8 and the empty name fall back to sl_SI, and a real locale is kept.
    const struct
    {
        const char* system;
        const char* chosen;
    } cases[] = {
        {"C", "sl_SI"},           {"POSIX", "sl_SI"},       {"C.UTF-8", "sl_SI"},     {"", "sl_SI"},
        {"sl_SI.UTF-8", "sl_SI"}, {"de_DE.UTF-8", "de_DE"}, {"en_US.UTF-8", "en_US"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(ui::programLocale(QLocale(QString::fromLatin1(c.system))).name(), c.chosen);
    }
    // With the default locale set to C, applyProgramLocale must make the default the same locale
    // that programLocale picks from the system's.
    LocaleScope scope(QLocale::c());
    ui::applyProgramLocale();
    EXPECT_EQ(QLocale(), ui::programLocale(QLocale::system()));
}

// An amount as typed and what it reads as: a number, nothing (an empty text) or no reading at all.
struct AmountCase
{
    const char* typed;
    // Reads means value holds the number, Empty means parse gives a null QVariant, and Refused
    // means parse gives no value at all.
    enum
    {
        Reads,
        Empty,
        Refused
    } result;
    // Compared only for Reads. The values are whole cents, so an exact double comparison holds.
    double value = 0;
};

// Runs parse on each case in the given locale. A wrong has-value fails the ASSERT and ends the
// whole function, so read is never dereferenced when it is empty.
void expectAmounts(const QLocale& locale, std::initializer_list<AmountCase> cases)
{
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(locale.name().toStdString() + " \"" + c.typed + "\"");
        const std::optional<QVariant> read = ui::DBCurrencyEdit::parse(QString::fromUtf8(c.typed), locale);
        ASSERT_EQ(read.has_value(), c.result != AmountCase::Refused);
        if (c.result == AmountCase::Empty) {
            EXPECT_TRUE(read->isNull());
        } else if (c.result == AmountCase::Reads) {
            // The reading must be a double even for a whole amount such as 1234, not a string or
            // an integer.
            EXPECT_EQ(read->typeId(), QMetaType::Double);
            EXPECT_EQ(read->toDouble(), c.value); // whole cents, exactly
        }
    }
}

TEST(AmountReading, SlovenianMarksAndTheDotOfOtherSettings)
{
    const auto R = AmountCase::Reads;
    const auto X = AmountCase::Refused;
    // A dot is read by what follows it: one or two digits make decimals (12.5), three make
    // thousands (1.234), and 1.234.5 reads as 1234.5 through its last dot. Refused are stray
    // letters, a third decimal, groups not of three digits, mixed marks, signs out of place, a
    // plus sign and 14 digits.
    expectAmounts(slovenian, {
                                 {"1.234,56", R, 1234.56},
                                 {"1234,5", R, 1234.5},
                                 {"12,5", R, 12.5},
                                 {"12.5", R, 12.5}, // a dot before one or two final digits: decimals
                                 {"12.50", R, 12.5},
                                 {".5", R, 0.5},
                                 {"1.234", R, 1234}, // before three: thousands
                                 {"1.234.567,8", R, 1234567.8},
                                 {"1.234.5", R, 1234.5},
                                 {"1 234,56", R, 1234.56},
                                 {"1\u00a0234\u00a0567", R, 1234567},
                                 {",5", R, 0.5},
                                 {"12,", R, 12},
                                 {"007", R, 7},
                                 {"-3,25", R, -3.25},
                                 {"\u22123,25", R, -3.25}, // the minus sign of Slovenian settings
                                 {" - 3,25 ", R, -3.25},
                                 {"-0,00", R, 0},
                                 {"1.234,50 €", R, 1234.5}, // as the editor shows it
                                 {"9999999999999,99", R, 9999999999999.99},
                                 {"", AmountCase::Empty},
                                 {"   ", AmountCase::Empty},
                                 {"12,3x", X},
                                 {"1a2.3", X},
                                 {"x", X},
                                 {"12,345", X}, // a third decimal
                                 {"1.234,567", X},
                                 {"12.", X},
                                 {"12.3456", X}, // misplaced thousands marks
                                 {"1.23.456", X},
                                 {"1.2345,6", X},
                                 {"12 5", X},
                                 {".234,5", X},
                                 {"1.234 567", X}, // two kinds of thousands marks
                                 {"1,2,3", X},     // two decimal marks
                                 {"1,234.5", X},   // a thousands mark among the decimals
                                 {"12,5.0", X},
                                 {"--5", X}, // signs out of place
                                 {"5-", X},
                                 {"+5", X},
                                 {"-", X},
                                 {",", X},
                                 {"€", X},
                                 {"99999999999999", X}, // 14 digits: more than a double holds to the cent
                             });
}

TEST(AmountReading, GermanAndAmericanSettings)
{
    const auto R = AmountCase::Reads;
    const auto X = AmountCase::Refused;
    // German follows the Slovenian rules. American swaps the marks, yet a comma before one or two
    // final digits still reads as decimals (12,5 gives 12.5), while 12.345 is refused as three
    // decimals rather than read as thousands.
    expectAmounts(german, {{"1.234,56", R, 1234.56}, {"12.5", R, 12.5}, {"1.234", R, 1234}, {"12,345", X}});
    expectAmounts(american, {
                                {"1,234.56", R, 1234.56},
                                {"12.5", R, 12.5},
                                {"12,5", R, 12.5}, // the comma of other settings before final decimals
                                {"1,234", R, 1234},
                                {"-1,234.5", R, -1234.5},
                                {"1 234.56", R, 1234.56},
                                {"1.234,56", X},
                                {"12.345", X},
                                {"12,345.678", X},
                            });
}

// A date reads from three numbers in the locale's day and month order, separated by dots or
// slashes with spaces allowed and a trailing dot accepted. The year has two or four digits (24
// gives 2024, 202 and 12024 are refused), and a day that does not exist gives an invalid QDate.
TEST(DateReading, ThreeNumbersInTheOrderOfTheSettingsMakingARealDate)
{
    const struct
    {
        QLocale locale;
        const char* typed;
        QDate date; // invalid: does not read
    } cases[] = {
        {slovenian, "1.3.2024", QDate(2024, 3, 1)},
        {slovenian, "01. 03. 2024", QDate(2024, 3, 1)},
        {slovenian, "1. 3. 2024.", QDate(2024, 3, 1)},
        {slovenian, "1/3/2024", QDate(2024, 3, 1)},
        {slovenian, "29.2.24", QDate(2024, 2, 29)},
        {slovenian, "31.2.2025", QDate()},
        {slovenian, "29.2.2025", QDate()},
        {slovenian, "32.13.2025", QDate()},
        {slovenian, "1.13.2025", QDate()},
        {slovenian, "0.1.2025", QDate()},
        {slovenian, "1.3", QDate()},
        {slovenian, "1.3.2024.5", QDate()},
        {slovenian, "1.3.202", QDate()},
        {slovenian, "1.3.12024", QDate()},
        {slovenian, "1.3.2024x", QDate()},
        {slovenian, "1a3.2024", QDate()},
        {slovenian, "", QDate()},
        {german, "01.03.2024", QDate(2024, 3, 1)},
        {american, "3/1/2024", QDate(2024, 3, 1)},
        {american, "13/1/2024", QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " \"" + c.typed + "\"");
        EXPECT_EQ(ui::DBDateEdit::parse(QString::fromUtf8(c.typed), c.locale), c.date);
    }
    // The typing hint follows the locale's order, day first for Slovenian and month first for
    // American. The example is the same date written with leading zeros.
    EXPECT_EQ(ui::DBDateEdit::typingPattern(slovenian), "dd.mm.llll");
    EXPECT_EQ(ui::DBDateEdit::typingExample(slovenian), "01.03.2024");
    EXPECT_EQ(ui::DBDateEdit::typingPattern(american), "mm/dd/llll");
    EXPECT_EQ(ui::DBDateEdit::typingExample(american), "03/01/2024");
}

// --- the editors -----------------------------------------------------------------------------------

class AmountDateTest : public ::testing::Test
{
protected:
    // Sets Slovenian as the default before the editors are made, gives the table an amount with
    // two decimals and a date, and appends a row so the editors are writable. It also binds both
    // editors through source and adds a third line edit to take the focus away. Waiting for the
    // window to be exposed lets focus and key events reach the widgets.
    void SetUp() override
    {
        QLocale::setDefault(slovenian);
        table.addFieldDef("ZNESEK", db::FieldType::Numeric, 0, 2);
        table.addFieldDef("DATUM_PLACILA", db::FieldType::Date);
        table.open();
        // The row stays in insert state; posting it makes both editors read-only, as the last two
        // tests show.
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
    // Restores C so that later tests do not run under Slovenian settings.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The value as the table keeps it, not as the editor shows it.
    QVariant value(const char* field) { return table.fieldByName(field).value(); }

    // Replaces the editor's text by typing it key by key.
    static void type(QLineEdit* editor, const char* text)
    {
        editor->setFocus();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        // keyClicks sends each character as its own key, so the editor reacts after every one as
        // it does for a user. Selecting all and pressing Delete first empties it.
        QTest::keyClicks(editor, QString::fromUtf8(text));
    }
    // Replaces the editor's text by pasting it at once.
    static void paste(QLineEdit* editor, const char* text)
    {
        editor->setFocus();
        editor->selectAll();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
        // Ctrl+V puts the whole text in at once, so the editor never sees the partial texts that
        // typing passes through.
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    }

    db::MemTable table;
    db::DataSource source{&table};
    // Declared after table and source, window is destroyed first, so the editors it owns go before
    // the data they are bound to.
    QWidget window;
    ui::DBCurrencyEdit* amount;
    ui::DBDateEdit* date;
    QLineEdit* other;
};

// Out of focus the amount shows two decimals, dots for thousands and a trailing euro sign. In
// focus it drops the marks and the sign but keeps two decimals, so 1234567.891 shows 1.234.567,89
// € and edits as 1234567,89. A null is empty both ways.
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
        // The focus is moved away before the value is set, so the first text read is the
        // out-of-focus one.
        other->setFocus();
        table.fieldByName("ZNESEK").setValue(c.stored);
        EXPECT_EQ(amount->text(), c.shown);
        amount->setFocus();
        EXPECT_EQ(amount->text(), c.edited);
        other->setFocus();
        EXPECT_EQ(amount->text(), c.shown);
    }
}

// Each typed text must stay exactly as typed while the editor has the focus and must store the
// number it reads as. After leaving, the editor shows what displayText makes of the stored value.
// An empty text stores a null.
TEST_F(AmountDateTest, TypedAmountIsStoredAsANumberAndShownAsStored)
{
    struct Case
    {
        const char* typed;
        QVariant stored;
        const char* shown;
    };
    const Case cases[] = {
        {"1234,5", 1234.5, "1.234,50 €"},
        {"1.234,56", 1234.56, "1.234,56 €"},
        {"12.5", 12.5, "12,50 €"},
        {"1.234", 1234.0, "1.234,00 €"},
        {"-3,25", -3.25, "-3,25 €"},
        {",5", 0.5, "0,50 €"},
        {"", QVariant(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The field starts at 99 in each case, so every stored value, the null included, is seen
        // to replace it.
        table.fieldByName("ZNESEK").setValue(99.0);
        type(amount, c.typed);
        EXPECT_EQ(amount->text(), c.typed); // every key went into the text
        EXPECT_EQ(value("ZNESEK"), c.stored);
        EXPECT_FALSE(amount->hasUnreadableText());
        EXPECT_EQ(amount->refusalMessage(), "");
        other->setFocus();
        EXPECT_EQ(amount->text(), c.shown);
        EXPECT_EQ(amount->text(), ui::DBCurrencyEdit::displayText(value("ZNESEK")));
    }
}

TEST_F(AmountDateTest, TheKeypadsDecimalKeyTypesTheDecimalMarkOfTheSettings)
{
    // With the keypad modifier both the dot key and the comma key type the locale's decimal mark.
    // So 12, the keypad key and 5 give 12.5 under either setting.
    for (const QLocale& locale : {slovenian, american})
        for (const Qt::Key key : {Qt::Key_Period, Qt::Key_Comma}) {
            SCOPED_TRACE(locale.name().toStdString() + (key == Qt::Key_Period ? " ." : " ,"));
            LocaleScope scope(locale);
            type(amount, "12");
            QTest::keyClick(amount, key, Qt::KeypadModifier);
            QTest::keyClick(amount, Qt::Key_5);
            EXPECT_EQ(amount->text(), "12" + locale.decimalPoint() + "5");
            EXPECT_EQ(value("ZNESEK"), 12.5);
        }
    // the comma and the dot of the main keyboard stay what they are
    type(amount, "1.234,5");
    // The main keyboard's keys are not replaced, so the text is exactly what was typed.
    EXPECT_EQ(amount->text(), "1.234,5");
}

// Pasted in one step, text that does not read leaves the field at 99. It stays in the editor when
// the focus leaves and comes back, and it sets hasUnreadableText and a message that names the
// text.
TEST_F(AmountDateTest, TextThatDoesNotReadStaysAsTypedAndTheFieldAsItWas)
{
    const char* cases[] = {"12,3x", "1a2.3", "12,345", "1.23.4", "--5", "€"};
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        table.fieldByName("ZNESEK").setValue(99.0);
        paste(amount, c);
        EXPECT_EQ(amount->text(), QString::fromUtf8(c));
        EXPECT_EQ(value("ZNESEK"), 99.0);
        other->setFocus();
        EXPECT_EQ(amount->text(), QString::fromUtf8(c)); // leaving does not put the old amount back
        EXPECT_TRUE(amount->hasUnreadableText());
        EXPECT_EQ(amount->refusalMessage(),
                  QString::fromUtf8("Zneska \"%1\" ni mogoče prebrati. Vpišite ga na "
                                    "primer kot 1.234,56.")
                      .arg(QString::fromUtf8(c)));
        amount->setFocus();
        EXPECT_EQ(amount->text(), QString::fromUtf8(c)); // nor does coming back
    }
    // typed key by key, the field holds the last amount that read: "12,34" of "12,345"
    type(amount, "12,345");
    // Each prefix that reads is stored as it is typed, so the final 5 only marks the text
    // unreadable.
    EXPECT_EQ(value("ZNESEK"), 12.34);
    EXPECT_TRUE(amount->hasUnreadableText());
    // correcting the text stores it
    QTest::keyClick(amount, Qt::Key_Backspace);
    QTest::keyClick(amount, Qt::Key_Backspace);
    // Two backspaces turn 12,345 into 12,3, which reads, so the field becomes 12.3 and the mark is
    // cleared.
    EXPECT_EQ(value("ZNESEK"), 12.3);
    EXPECT_FALSE(amount->hasUnreadableText());
}

// Setting a field to the value it already holds leaves the unreadable texts in place. A different
// value replaces the text in that field's editor only, and cancelling the appended row empties
// both editors.
TEST_F(AmountDateTest, UnreadableTextOutlivesChangesElsewhereInTheRowButNotANewValue)
{
    table.fieldByName("ZNESEK").setValue(5.0);
    table.fieldByName("DATUM_PLACILA").setValue(QDate(2024, 3, 1));
    paste(amount, "12,3x");
    paste(date, "31.2.2025");
    other->setFocus();
    // a pick that fills other columns of the row leaves both texts
    table.fieldByName("DATUM_PLACILA").setValue(QDate(2024, 3, 1));
    table.fieldByName("ZNESEK").setValue(5.0);
    EXPECT_EQ(amount->text(), "12,3x");
    EXPECT_EQ(date->text(), "31.2.2025");
    // a new value of the field, the end of the editing, another row replace them
    table.fieldByName("ZNESEK").setValue(7.0);
    EXPECT_EQ(amount->text(), "7,00 €");
    // The date editor keeps its text, since only the amount field got a new value.
    EXPECT_EQ(date->text(), "31.2.2025");
    table.cancel();
    EXPECT_EQ(amount->text(), "");
    EXPECT_EQ(date->text(), "");
}

// A two-digit year is stored with its century (24 gives 2024). After the focus leaves, the editor
// shows the stored date in dateFormat; an empty text stores a null.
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
        {"", QDate()},
    };
    EXPECT_EQ(ui::DBDateEdit::dateFormat(), "d. MM. yyyy");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        table.fieldByName("DATUM_PLACILA").setValue(QDate(2000, 1, 1));
        type(date, c.typed);
        EXPECT_EQ(value("DATUM_PLACILA").toDate(), c.stored);
        EXPECT_EQ(value("DATUM_PLACILA").isNull(), c.stored.isNull());
        EXPECT_FALSE(date->hasUnreadableText());
        other->setFocus(); // leaving shows the stored date in the editor's own format
        EXPECT_EQ(date->text(), c.stored.isNull() ? QString() : QLocale().toString(c.stored, "d. MM. yyyy"));
    }
}

TEST_F(AmountDateTest, ADateThatDoesNotReadStaysAsTypedAndTheFieldAsItWas)
{
    // Each text is typed first to see that no key is dropped, then pasted over a known date to see
    // that the field keeps that date. The message gives the Slovenian pattern and example.
    const char* cases[] = {"31.2.2025", "32.13.2025", "0.1.2025", "1.3", "1.3.2024x", "jutri"};
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        type(date, c);
        EXPECT_EQ(date->text(), c); // every key went into the text, letters included
        // The field is set anew after typing, so the paste is checked against a known date.
        table.fieldByName("DATUM_PLACILA").setValue(QDate(2024, 3, 1));
        paste(date, c);
        EXPECT_EQ(date->text(), c);
        EXPECT_EQ(value("DATUM_PLACILA").toDate(), QDate(2024, 3, 1));
        other->setFocus();
        EXPECT_EQ(date->text(), c);
        EXPECT_TRUE(date->hasUnreadableText());
        EXPECT_EQ(date->refusalMessage(),
                  QString::fromUtf8("Datuma \"%1\" ni mogoče prebrati. Vpišite ga kot "
                                    "dd.mm.llll, na primer 01.03.2024.")
                      .arg(c));
    }
}

// Clicking the button opens the calendar on the stored day. Fourteen presses of Right move from
// the 1st to the 15th, and Enter closes the calendar and stores that day.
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
    // Keys go to the widget in the calendar that has the focus, or to the calendar itself when
    // none has.
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
    EXPECT_FALSE(date->calendarShown());
    EXPECT_EQ(value("DATUM_PLACILA").toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(date->text(), "15. 03. 2024");

    // F4 drops it down too; the day picked replaces a text that did not read, even the stored day
    paste(date, "31.2.2024");
    QTest::keyClick(date, Qt::Key_F4);
    EXPECT_TRUE(date->calendarShown());
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
    EXPECT_EQ(value("DATUM_PLACILA").toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(date->text(), "15. 03. 2024");
    EXPECT_FALSE(date->hasUnreadableText());

    // Escape closes it; a read-only editor (the row not being edited) keeps it closed
    date->setFocus();
    QTest::keyClick(date, Qt::Key_F4);
    EXPECT_TRUE(date->calendarShown());
    QTest::keyClick(calendar, Qt::Key_Escape);
    EXPECT_FALSE(date->calendarShown());
    // Posting ends the editing and makes the editor read-only, so the button no longer opens the
    // calendar.
    table.post();
    QTest::mouseClick(date->button(), Qt::LeftButton);
    EXPECT_FALSE(date->calendarShown());
}

// After a post both editors are read-only and a typed key changes nothing. edit makes them
// writable again.
TEST_F(AmountDateTest, BothAreReadOnlyWhileTheRowIsNotEdited)
{
    table.fieldByName("ZNESEK").setValue(5.0);
    table.post();
    other->setFocus();
    EXPECT_TRUE(amount->isReadOnly());
    EXPECT_TRUE(date->isReadOnly());
    // Keys typed into the read-only amount editor leave the field at 5.
    QTest::keyClicks(amount, "7");
    EXPECT_EQ(value("ZNESEK"), 5.0);
    table.edit();
    EXPECT_FALSE(amount->isReadOnly());
    EXPECT_FALSE(date->isReadOnly());
}

} // namespace
