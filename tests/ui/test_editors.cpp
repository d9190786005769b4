// The data-aware editors: what the user types reaches the field under the editor's rules, a value
// set in code shows at once and unchanged, and the editors follow the current record and state.

#include "platform/db/MemTable.h"
#include "platform/ui/Editors.h"
#include "platform/ui/LookupCombo.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.setObjectName("Partnerji");
        table.addFieldDef("NAZIV", db::FieldType::String, 100);
        table.addFieldDef("RACUN", db::FieldType::String, 42);
        table.addFieldDef("POLOG", db::FieldType::Integer);
        table.addFieldDef("OPIS", db::FieldType::Memo);
        table.addFieldDef("DRZAVA", db::FieldType::String, 10);
        table.open();
        for (const char* name : {"Prvi", "Drugi"}) {
            table.append();
            table.fieldByName("NAZIV").setValue(name);
            table.post();
        }
        table.first();

        countries.setObjectName("Drzave");
        countries.addFieldDef("KODA2", db::FieldType::String, 10);
        countries.addFieldDef("NAZIV", db::FieldType::String, 100);
        countries.open();
        for (auto [code, name] : {std::pair{"SI", "Slovenija"}, {"HR", "Hrvaška"}, {"AT", "Avstrija"}}) {
            countries.append();
            countries.fieldByName("KODA2").setValue(code);
            countries.fieldByName("NAZIV").setValue(name);
            countries.post();
        }
    }

    // Shows an editor in a window of its own, with the keyboard focus.
    template <class Editor>
    Editor* make()
    {
        auto* editor = new Editor(&window);
        editor->resize(250, 24);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        editor->setFocus();
        return editor;
    }
    QString field(const char* name) { return table.fieldByName(name).asString(); }

    db::MemTable table;
    db::DataSource source{&table};
    db::MemTable countries;
    db::DataSource countrySource{&countries};
    QWidget window;
};

TEST_F(EditorTest, TypingFollowsTheLengthLimitAndCapitals)
{
    struct Case
    {
        int maxLength;
        bool upperCase;
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {0, false, "Ljubljana 1", "Ljubljana 1"}, // no rules: as typed
        {3, false, "abcdef", "abc"},              // the rest is refused
        {0, true, "si56 ab-c", "SI56 AB-C"},
        {4, true, "si12x", "SI12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* edit = make<ui::DBTextEdit>();
        edit->bind(&source, "NAZIV");
        edit->setMaxLength(c.maxLength);
        edit->setUpperCase(c.upperCase);
        table.append();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(field("NAZIV"), c.stored); // written as the user types
        EXPECT_EQ(edit->text(), c.stored);
        table.cancel();
        delete edit;
    }
}

TEST_F(EditorTest, TextSetInCodeShowsAtOnceUncutAndUnchanged)
{
    auto* edit = make<ui::DBTextEdit>();
    edit->bind(&source, "NAZIV");
    edit->setMaxLength(5);
    edit->setUpperCase(true);
    table.edit();
    table.fieldByName("NAZIV").setValue("picked name, longer than five");
    EXPECT_EQ(edit->text(), "picked name, longer than five");

    // the user can still shorten it, but not make it longer
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(field("NAZIV"), "picked name, longer than fiv");
    QTest::keyClicks(edit, "xy");
    EXPECT_EQ(field("NAZIV"), "picked name, longer than fiv");
    // typing replaces a selection, in capitals, and then takes nothing more while too long
    edit->setSelection(0, 6);
    QTest::keyClicks(edit, "chosen");
    EXPECT_EQ(field("NAZIV"), "C name, longer than fiv");
    edit->selectAll();
    QTest::keyClicks(edit, "abcdefgh");
    EXPECT_EQ(field("NAZIV"), "ABCDE");
}

TEST_F(EditorTest, EditorsFollowTheCurrentRecordAndAreReadOnlyWhileBrowsing)
{
    auto* edit = make<ui::DBTextEdit>();
    edit->bind(&source, "NAZIV");
    EXPECT_EQ(edit->text(), "Prvi");
    table.next();
    EXPECT_EQ(edit->text(), "Drugi");
    EXPECT_TRUE(edit->isReadOnly());
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(field("NAZIV"), "Drugi");

    table.edit();
    EXPECT_FALSE(edit->isReadOnly());
    edit->end(false);
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(field("NAZIV"), "Drugix");
    table.cancel(); // the stored value shows again
    EXPECT_EQ(edit->text(), "Drugi");

    table.close();
    EXPECT_EQ(edit->text(), "");
    EXPECT_TRUE(edit->isReadOnly());
}

TEST_F(EditorTest, MaskEditKeepsItsLiteralBlanksInTheStoredText)
{
    auto* edit = make<ui::DBMaskEdit>();
    edit->bind(&source, "RACUN");
    edit->setUpperCase(true);
    edit->setEditMask("LL00\\ 0000\\ 0000\\ 0000\\ 000");
    table.edit();
    EXPECT_EQ(edit->displayText(), "____ ____ ____ ____ ___");
    EXPECT_EQ(edit->valueText(), ""); // nothing filled: nothing stored
    edit->home(false);

    QTest::keyClicks(edit, "si56");
    EXPECT_EQ(field("RACUN"), "SI56");
    QTest::keyClicks(edit, "19");
    EXPECT_EQ(field("RACUN"), "SI56 19");
    QTest::keyClicks(edit, "1000000123438");
    EXPECT_EQ(field("RACUN"), "SI56 1910 0000 0123 438");
    EXPECT_EQ(field("RACUN").size(), 23);

    // a stored value shows in the mask, with or without its blanks
    table.fieldByName("RACUN").setValue("SI56 0203 1001 2345 678");
    EXPECT_EQ(edit->displayText(), "SI56 0203 1001 2345 678");
    table.fieldByName("RACUN").setValue("SI56020310012345678");
    EXPECT_EQ(edit->valueText(), "SI56 0203 1001 2345 678");
    EXPECT_EQ(ui::editorText(edit), "SI56 0203 1001 2345 678");
}

TEST_F(EditorTest, AClickIntoAnEmptyMaskStartsTypingAtItsFirstPosition)
{
    auto* edit = make<ui::DBMaskEdit>();
    edit->bind(&source, "RACUN");
    edit->setUpperCase(true);
    edit->setEditMask("LL00\\ 0000\\ 0000\\ 0000\\ 000");
    edit->resize(200, edit->sizeHint().height());
    table.edit();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(120, edit->height() / 2));
    EXPECT_EQ(edit->cursorPosition(), 0);
    QTest::keyClicks(edit, "si56");
    EXPECT_EQ(field("RACUN"), "SI56");

    // once something is filled in, a click puts the caret where it lands, as usual
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(120, edit->height() / 2));
    EXPECT_GT(edit->cursorPosition(), 0);
}

TEST_F(EditorTest, EditMaskNotationTranslatesToQtMasks)
{
    struct Case
    {
        const char* mask;
        bool upperCase;
        const char* qt;
    };
    const Case cases[] = {
        {"LL00\\ 0000", true, ">AA99\\ 9999;_"},
        {"ll99", false, "aa00;_"},
        {"AaCc#", false, "NnXx#;_"},
        {"00-00", false, "99-99;_"},
        {"0D0;1;_", false, "9\\D9;_"}, // a literal that Qt reads as a mask character is escaped
        {">LL<ll", true, ">AAaa;_"},   // capitals stay on when the editor is upper case
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::DBMaskEdit::toInputMask(c.mask, c.upperCase), c.qt) << c.mask;
}

TEST_F(EditorTest, MaskEditWithARegularExpressionTakesOnlyMatchingInput)
{
    auto* edit = make<ui::DBMaskEdit>();
    edit->bind(&source, "NAZIV");
    edit->setUpperCase(true);
    edit->setRegExpMask("[0-9]{0,13}");
    EXPECT_EQ(edit->regExpMask(), "[0-9]{0,13}");
    table.append();
    QTest::keyClicks(edit, "12a34567890123456");
    EXPECT_EQ(field("NAZIV"), "1234567890123");

    // a new mask governs typing from then on and leaves the value as it is
    edit->setRegExpMask("[A-Za-z0-9\\-]{0,22}");
    EXPECT_EQ(field("NAZIV"), "1234567890123");
    QTest::keyClicks(edit, "-ab");
    EXPECT_EQ(field("NAZIV"), "1234567890123-AB");
}

TEST_F(EditorTest, CheckBoxStoresOneAndZero)
{
    auto* box = make<ui::DBCheckBox>();
    box->setText("Polog");
    box->resize(box->sizeHint());
    box->bind(&source, "POLOG");
    struct Case
    {
        QVariant stored;
        bool checked;
    };
    const Case shown[] = {{1, true}, {0, false}, {QVariant(), false}, {2, false}};
    table.edit();
    for (const Case& c : shown) {
        table.fieldByName("POLOG").setValue(c.stored);
        EXPECT_EQ(box->isChecked(), c.checked) << c.stored.toString().toStdString();
    }
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(table.fieldByName("POLOG").value(), QVariant(1));
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(table.fieldByName("POLOG").value(), QVariant(0));

    table.post(); // browsing: a click changes nothing
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(table.fieldByName("POLOG").value(), QVariant(0));
}

TEST_F(EditorTest, MemoWritesAndShowsSeveralLines)
{
    auto* memo = make<ui::DBMemo>();
    memo->bind(&source, "OPIS");
    table.edit();
    QTest::keyClicks(memo, "prva");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "druga");
    EXPECT_EQ(field("OPIS"), "prva\ndruga");
    table.fieldByName("OPIS").setValue("iz kode");
    EXPECT_EQ(memo->toPlainText(), "iz kode");
    table.cancel();
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_TRUE(memo->isReadOnly());
}

TEST_F(EditorTest, LookupShowsTheNameAndStoresTheKey)
{
    auto* box = make<ui::DBLookupComboBox>();
    box->bind(&source, "DRZAVA");
    box->setListSource(&countrySource, "KODA2", "NAZIV");
    table.edit();
    table.fieldByName("DRZAVA").setValue("SI");
    EXPECT_EQ(box->currentText(), "Slovenija");
    EXPECT_EQ(ui::editorText(box), "Slovenija");

    QTest::keyClick(box, Qt::Key_Down); // the user chooses the next country
    EXPECT_EQ(field("DRZAVA"), "HR");
    EXPECT_EQ(box->currentText(), "Hrvaška");

    table.fieldByName("DRZAVA").setValue("XX"); // a key the list lacks shows no name
    EXPECT_EQ(box->currentText(), "");
    table.fieldByName("DRZAVA").setValue("AT");
    EXPECT_EQ(box->currentText(), "Avstrija");
    countries.close(); // no list, no name; the key stays
    EXPECT_EQ(box->currentText(), "");
    EXPECT_EQ(field("DRZAVA"), "AT");
    countries.open();
    countries.append();
    countries.fieldByName("KODA2").setValue("AT");
    countries.fieldByName("NAZIV").setValue("Austria");
    countries.post();
    EXPECT_EQ(box->currentText(), "Austria");

    table.post(); // browsing: a choice does not reach the field and does not show
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(field("DRZAVA"), "AT");
    EXPECT_EQ(box->currentText(), "Austria");
}

TEST_F(EditorTest, UnboundLookupSignalsEveryChangeOfItsValue)
{
    auto* box = make<ui::LookupComboBox>();
    box->setListSource(&countrySource, "KODA2", "NAZIV");
    QSignalSpy changed(box, &ui::LookupComboBox::valueChanged);
    box->setValue("SI"); // set in code
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(box->currentText(), "Slovenija");
    box->setValue("SI"); // the same value is no change
    EXPECT_EQ(changed.count(), 1);
    QTest::keyClick(box, Qt::Key_Down); // chosen by the user
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(box->value().toString(), "HR");
    box->setValue("ZZ"); // kept although no row has it
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(box->value().toString(), "ZZ");
    EXPECT_EQ(box->currentText(), "");
}

TEST_F(EditorTest, ButtonEditorsSignalTheirEllipsis)
{
    auto* edit = make<ui::DBButtonEdit>();
    edit->bind(&source, "NAZIV");
    edit->setMaxLength(6);
    QSignalSpy clicked(edit, &ui::ButtonEdit::buttonClicked);
    ASSERT_NE(edit->button(), nullptr);
    EXPECT_EQ(edit->button()->text(), "…");
    QTest::mouseClick(edit->button(), Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    table.edit();
    edit->selectAll();
    QTest::keyClicks(edit, "Tretji partner");
    EXPECT_EQ(field("NAZIV"), "Tretji");
    EXPECT_LE(edit->button()->geometry().right(), edit->width());
}

} // namespace
