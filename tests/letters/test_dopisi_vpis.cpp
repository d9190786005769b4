// The letter editor's ribbon and what its boxes and items do to the text: the font boxes with the
// rules of when they apply, the size shown in the locale's format, the twenty merge-field items and
// the picture command.

#include "LocaleScope.h"
#include "ModalHelper.h"
#include "WindowTest.h"
#include "app/dbfrm.h"
#include "letters/dopisi_vpis.h"
#include "platform/richedit/RichEdit.h"
#include "platform/rtf/Document.h"
#include "platform/rtf/MergeField.h"
#include "platform/ui/DataSetUse.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

// Texts in failure messages as text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Action = ui::RichEdit::Action;

// The editor over a new letter, shown and active, as "Dodaj" leaves it (without waiting in exec()).
class LetterEditorTest : public WindowTest
{
protected:
    // The order matters: the Dopisi data set is acquired and given a new appended record before
    // the editor is built, and the editor is shown and made active so that focus and key clicks
    // reach it; the test stops at once if the window never becomes active.
    void SetUp() override
    {
        WindowTest::SetUp();
        ui::DataSetUse::acquire(dbform->Dopisi);
        dbform->Dopisi->append();
        form = new TSDopisi_vpis;
        form->show();
        QApplication::setActiveWindow(form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void TearDown() override
    {
        // The QPointer turns null once the form is deleted, so cxButton1 is clicked only while the
        // form still exists, and always before the data set use is released.
        if (form)
            click(form->cxButton1);
        ui::DataSetUse::release(dbform->Dopisi);
        WindowTest::TearDown();
    }

    QTextEdit* text() const { return form->DBWPRichText1->textEdit(); }
    void typeText(const QString& typed)
    {
        form->DBWPRichText1->setFocus();
        QTest::keyClicks(text(), typed);
    }
    void select(int from, int to)
    {
        QTextCursor cursor = text()->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        text()->setTextCursor(cursor);
    }
    // The font size of the character at the position.
    qreal sizeAt(int position) const
    {
        // QTextCursor::charFormat gives the format of the character before the cursor, so the
        // cursor goes to position + 1; sizeAt(0) reads the 'a' of "abc". A format without its own
        // point size falls back to the document's default font.
        QTextDocument* document = form->DBWPRichText1->document();
        QTextCursor cursor(document);
        cursor.setPosition(position + 1);
        const QTextCharFormat format = cursor.charFormat();
        return format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize()
                                                              : document->defaultFont().pointSizeF();
    }
    // Enters the box as the user does, types the text over what it shows and presses Enter.
    void typeIntoBox(QComboBox* box, const QString& typed)
    {
        // Focusing the box is what sets form->user; clearing the line edit with select-all and
        // Backspace makes the typed text replace what the box showed, and Return commits it.
        box->setFocus();
        EXPECT_TRUE(form->user) << "entering the box";
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(box->lineEdit(), typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }

    QPointer<TSDopisi_vpis> form;
};

// Whole numbers from the list or typed, even with surrounding spaces (" 13 " gives 13), are
// applied. A fraction with either separator, text, an empty entry, zero, a negative value and
// 99999 all give 11.
TEST_F(LetterEditorTest, TheSizeBoxAppliesAWholeNumberOfPointsAndElevenForAnythingElse)
{
    const struct
    {
        const char* typed;
        qreal size;
    } cases[] = {{"14", 14}, {"9", 9},  {"10,5", 11}, {"10.5", 11},  {"abc", 11}, {" 13 ", 13},
                 {"", 11},   {"0", 11}, {"-4", 11},   {"99999", 11}, {"72", 72}};
    typeText("abc def");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        form->DBWPRichText1->setFontSize(20); // a size none of the cases gives
        select(0, 3);                         // "abc"
        typeIntoBox(form->dxBarCombo2, QString::fromUtf8(c.typed));
        // Committing with Return clears the user flag, so a later change that the user did not
        // make applies nothing.
        EXPECT_FALSE(form->user);
        EXPECT_EQ(sizeAt(0), c.size);
        EXPECT_EQ(sizeAt(2), c.size);
        // The box shows the applied size through QString::number, so "10,5" leaves it showing
        // "11", not what was typed.
        EXPECT_EQ(form->dxBarCombo2->currentText(), QString::number(c.size)); // the box shows what applies
        EXPECT_TRUE(form->DBWPRichText1->hasFocus()) << "typing goes on in the text";
    }
    // In "abc def" position 4 is the 'd'; only 0 to 3 were ever selected, so it keeps the default
    // 11.
    EXPECT_EQ(sizeAt(4), 11) << "the text outside the selection keeps its size";

    // the size is also that of the text about to be typed
    QTextCursor end = text()->textCursor();
    // With the caret at the end and no selection, the size goes to the caret's format; the 'x'
    // typed next lands at index 7 and carries 16.
    end.movePosition(QTextCursor::End);
    text()->setTextCursor(end);
    typeIntoBox(form->dxBarCombo2, "16");
    QTest::keyClicks(text(), "x");
    EXPECT_EQ(sizeAt(7), 16);
}

TEST_F(LetterEditorTest, TheFontBoxesActOnlyWhenTheUserEnteredThemAndChangedThem)
{
    typeText("aaa bbb");
    select(0, 3);
    form->DBWPRichText1->setFontSize(20);

    // a change the user did not make does nothing
    form->user = false;
    form->dxBarCombo2->setEditText("30");
    form->dxBarCombo2Change();
    EXPECT_EQ(sizeAt(0), 20);

    // Entering a box and leaving it unchanged applies nothing, nor does the caret's font shown in the
    // boxes afterwards: selecting text of two sizes leaves both as they are.
    form->dxBarCombo2->setFocus();
    form->dxBarFontNameCombo1->setFocus();
    form->DBWPRichText1->setFocus();
    EXPECT_TRUE(form->user);
    select(0, 7);
    EXPECT_EQ(sizeAt(0), 20);
    EXPECT_EQ(sizeAt(5), 11);

    // picking an entry of the list applies it
    select(4, 7);
    form->dxBarCombo2->setFocus();
    // The index is set to the entry before "12" (the list holds 11 there), so the Down key moves
    // the box onto "12" as a user's pick would.
    const int next = form->dxBarCombo2->findText("12");
    form->dxBarCombo2->setCurrentIndex(next - 1);
    QTest::keyClick(form->dxBarCombo2, Qt::Key_Down);
    EXPECT_EQ(sizeAt(5), 12);
    EXPECT_EQ(sizeAt(0), 20);

    // a font name typed into the name box
    QString family;
    // A family is picked only if the box lists it; the loop keeps the last one found, so DejaVu
    // Sans Mono wins when both are installed. With neither installed, the first listed family is
    // used.
    for (const QString& f : {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")})
        if (form->dxBarFontNameCombo1->findText(f) >= 0)
            family = f;
    if (family.isEmpty())
        family = form->dxBarFontNameCombo1->itemText(0);
    select(0, 3);
    typeIntoBox(form->dxBarFontNameCombo1, family);
    EXPECT_FALSE(form->user);
    EXPECT_EQ(form->DBWPRichText1->fontFamily(), family);
    EXPECT_EQ(form->dxBarFontNameCombo1->currentText(), family);
}

TEST_F(LetterEditorTest, TheBoxesShowTheCaretsFontWithTheLocalesDecimalSeparator)
{
    // A new letter starts in Arial at 11 points, and the size list holds sixteen entries from 8 to
    // 72.
    EXPECT_EQ(form->dxBarFontNameCombo1->currentText(), "Arial");
    EXPECT_EQ(form->dxBarCombo2->currentText(), "11");
    EXPECT_EQ(form->dxBarFontNameCombo1->maxVisibleItems(), 12);
    QStringList sizes;
    for (int i = 0; i < form->dxBarCombo2->count(); ++i)
        sizes << form->dxBarCombo2->itemText(i);
    EXPECT_EQ(sizes.join(' '), "8 9 10 11 12 14 16 18 20 22 24 26 28 36 48 72");

    const struct
    {
        QLocale locale;
        qreal size;
        const char* shown;
    } cases[] = {
        {QLocale(QLocale::Slovenian, QLocale::Slovenia), 10.5, "10,5"},
        {QLocale(QLocale::Slovenian, QLocale::Slovenia), 12, "12"},
        {QLocale(QLocale::Slovenian, QLocale::Slovenia), 7.25, "7,25"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 10.5, "10.5"},
    };
    typeText("abc");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        LocaleScope scope(c.locale);
        select(0, 3);
        form->DBWPRichText1->setFontSize(c.size);
        // Collapsing the selection to position 1 puts the caret after the 'a', whose format now
        // has the case's size, and so makes the boxes show it: 7.25 under the Slovenian locale
        // reads "7,25".
        select(1, 1); // the caret inside the text of that size
        EXPECT_EQ(form->dxBarCombo2->currentText(), c.shown);
    }
}

TEST_F(LetterEditorTest, TheRibbonHasOneTabOfSixGroupsWithTheEditorsActions)
{
    ASSERT_EQ(form->dxRibbon1->count(), 1);
    EXPECT_EQ(form->dxRibbon1->tabText(0), "Oblikovanje");
    QList<ui::RibbonGroup*> groups = form->dxRibbon1->widget(0)->findChildren<ui::RibbonGroup*>();
    // findChildren gives no layout order, so the groups are sorted by x to read them left to
    // right.
    std::sort(groups.begin(), groups.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    QStringList captions;
    for (ui::RibbonGroup* g : groups)
        captions << g->caption();
    EXPECT_EQ(captions.join(','), "Odlagališče,Pisava,Odstavek,Tabela,Podatki,Elementi");
    // Checked after the captions so that a wrong count still prints which captions were found.
    ASSERT_EQ(groups.size(), 6);

    const QList<QList<Action>> expected = {
        {Action::Cut, Action::Copy, Action::Paste, Action::Undo, Action::Redo},
        {Action::Bold, Action::Italic, Action::Underline, Action::StrikeOut, Action::Subscript,
         Action::Superscript},
        {Action::Bullets, Action::Numbering, Action::IndentLess, Action::IndentMore, Action::AlignLeft,
         Action::AlignCenter, Action::AlignRight, Action::Justify},
        {Action::CreateTable, Action::InsertRow, Action::DeleteRow, Action::InsertColumn,
         Action::DeleteColumn, Action::MergeCells, Action::SplitCell, Action::BordersAll, Action::BordersNone,
         Action::BordersOuter, Action::BordersInner, Action::BordersLeft, Action::BordersRight,
         Action::BordersTop, Action::BordersBottom},
        {},
        {Action::PictureProperties, Action::WrapBoth, Action::WrapNone, Action::WrapRight, Action::WrapLeft,
         Action::InsertDate},
    };
    QSet<QAction*> editorActions;
    // Every action from the first value up to InsertDate is collected, so that menu items which
    // are not editor actions can be told apart.
    for (int a = 0; a <= int(Action::InsertDate); ++a)
        editorActions << form->DBWPRichText1->action(Action(a));
    for (int g = 0; g < 6; ++g) {
        SCOPED_TRACE(captions.value(g).toStdString());
        QSet<QAction*> shown;
        // A group shows the default action of each tool button plus the editor actions found in
        // its drop-down menus; other menu items, such as the merge fields, are left out, which
        // keeps the Podatki set empty.
        for (QToolButton* b : groups[g]->findChildren<QToolButton*>()) {
            if (b->defaultAction())
                shown << b->defaultAction();
            if (b->menu()) // a drop-down of the editor's actions
                for (QAction* a : b->menu()->actions())
                    if (editorActions.contains(a))
                        shown << a;
        }
        QSet<QAction*> wanted;
        for (Action a : expected[g])
            wanted << form->DBWPRichText1->action(a);
        // Comparing sets ignores order and counts each action once, even if several buttons carry
        // it.
        EXPECT_EQ(shown, wanted);
    }
    EXPECT_EQ(form->DBWPRichText1->action(Action::CreateTable)->text(), "Ustvari tabelo");
    EXPECT_TRUE(groups[1]->isAncestorOf(form->dxBarFontNameCombo1));
    EXPECT_TRUE(groups[1]->isAncestorOf(form->dxBarCombo2));
    for (QToolButton* menu : {form->dxBarSubItem1, form->dxBarSubItem2, form->dxBarSubItem3})
        EXPECT_TRUE(groups[4]->isAncestorOf(menu));
    EXPECT_TRUE(groups[5]->isAncestorOf(form->dxBarButton65));
    EXPECT_EQ(form->dxBarButton65->text(), "Vstavi sliko");
    QStringList elements;
    for (Action a : expected[5])
        elements << form->DBWPRichText1->action(a)->text();
    EXPECT_EQ(elements.join(','), "Lastnosti slike,Ovij povsod,Ne ovij,Ovij desno,Ovij levo,Vstavi datum");
}

TEST_F(LetterEditorTest, TheTwentyMergeFieldItemsInsertTheirFieldsInMenuOrder)
{
    // each menu as its items and separators show it: object name and caption, "-" for a separator
    const struct
    {
        QToolButton* menu;
        const char* caption;
        const char* items;
    } menus[] = {
        {form->dxBarSubItem1, "Plačnik",
         "dxBarButton44 Ime|dxBarButton45 Naslov|dxBarButton46 Poštna št.|dxBarButton47 Kraj|-|"
         "dxBarButton49 IBAN|-|dxBarButton50 Ref. model|dxBarButton48 Referenca"},
        {form->dxBarSubItem2, "Prejemnik",
         "dxBarButton51 Ime|dxBarButton52 Naslov|dxBarButton54 Država|dxBarButton55 Poštna št.|"
         "dxBarButton59 Kraj|-|dxBarButton58 BIC|dxBarButton57 IBAN|-|dxBarButton56 Ref. model|"
         "dxBarButton53 Referenca"},
        {form->dxBarSubItem3, "Nalog",
         "dxBarButton60 Koda namena|dxBarButton62 Namen|dxBarButton63 Znesek|dxBarButton61 Datum plačila"},
    };
    // what the items insert, in menu order
    const char* fields[] = {
        "PLACNIK_NAZIV",
        "PLACNIK_NASLOV",
        "PLACNIK_POSTNA",
        "PLACNIK_KRAJ",
        "PLACNIK_IBAN",
        "PLACNIK_REFERENCA_MODEL",
        "PLACNIK_REFERENCA",
        "PREJEMNIK_NAZIV",
        "PREJEMNIK_NASLOV",
        "PREJEMNIK_DRZAVA",
        "PREJEMNIK_POSTNA",
        "PREJEMNIK_KRAJ",
        "PREJEMNIK_BIC",
        "PREJEMNIK_IBAN",
        "PREJEMNIK_REFERENCA_MODEL",
        "PREJEMNIK_REFERENCA",
        "NAMEN_KODA",
        "NAMEN",
        "ZNESEK",
        "DATUM_PLACILA",
    };
    const char* names[] = {
        "PLAČNIK NAZIV",     "PLAČNIK NASLOV",     "PLAČNIK POŠTNA",       "PLAČNIK KRAJ",
        "PLAČNIK IBAN",      "PLAČNIK REF. MODEL", "PLAČNIK REFERENCA",    "PREJEMNIK NAZIV",
        "PREJEMNIK NASLOV",  "PREJEMNIK DRŽAVA",   "PREJEMNIK POŠTNA",     "PREJEMNIK KRAJ",
        "PREJEMNIK BIC",     "PREJEMNIK IBAN",     "PREJEMNIK REF. MODEL", "PREJEMNIK REFERENCA",
        "NALOG KODA NAMENA", "NALOG NAMEN",        "NALOG ZNESEK",         "NALOG DATUM PLAČILA",
    };

    typeText("<");
    // The document already holds the typed "<", so the expected full text starts with it.
    QString inserted = "<";
    int n = 0;
    for (const auto& m : menus) {
        SCOPED_TRACE(m.caption);
        EXPECT_EQ(m.menu->text(), QString::fromUtf8(m.caption));
        QStringList shown;
        for (QAction* item : m.menu->menu()->actions())
            shown << (item->isSeparator() ? QStringLiteral("-") : item->objectName() + ' ' + item->text());
        EXPECT_EQ(shown.join('|'), QString::fromUtf8(m.items));

        // Separators are skipped without advancing n, so n runs across all three menus and indexes
        // fields and names in menu order, from 0 to 19.
        for (QAction* item : m.menu->menu()->actions()) {
            if (item->isSeparator())
                continue;
            SCOPED_TRACE(item->objectName().toStdString());
            item->trigger();
            // For the first item this gives [OBRAZCI."PLACNIK_NAZIV"].
            const QString field = QStringLiteral("[OBRAZCI.\"%1\"]").arg(QLatin1String(fields[n]));
            QTextCursor caret(form->DBWPRichText1->document());
            caret.setPosition(text()->textCursor().position());
            const QTextCharFormat format = caret.charFormat(); // of the character before the caret
            EXPECT_TRUE(rtf::isMergeField(format));
            EXPECT_EQ(rtf::mergeFieldText(format), field);
            // The shown name is not a plain rewrite of the column: NAMEN_KODA appears as "NALOG
            // KODA NAMENA".
            EXPECT_EQ(rtf::mergeFieldName(field), QString::fromUtf8(names[n]));
            EXPECT_TRUE(form->DBWPRichText1->hasFocus());
            inserted += field;
            ++n;
        }
    }
    EXPECT_EQ(n, 20);
    // The whole text, read with its fields, must be "<" followed by the twenty fields in order, so
    // each item inserted at the caret left after the previous one.
    EXPECT_EQ(rtf::textWithMergeFields(*form->DBWPRichText1->document()), inserted);
}

TEST_F(LetterEditorTest, VstaviSlikoInsertsTheChosenPictureAndReportsAFileThatIsNone)
{
    EXPECT_EQ(form->OpenPictureDialog1->filter, "Bitmap|*.bmp|Vector|*.wmf");
    QTemporaryDir dir;
    const QString picture = dir.filePath("slika.bmp");
    // A real 24 by 12 bitmap goes beside a .bmp file that holds only text, so both the good and
    // the failing case go through the same dialog filter.
    QImage image(24, 12, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture, "BMP"));
    const QString broken = dir.filePath("pokvarjena.bmp");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("to ni slika");
    file.close();

    // Each image sits in the text as a fragment with an image format, and its length counts one
    // character per picture.
    auto images = [this] {
        int count = 0;
        for (QTextBlock b = form->DBWPRichText1->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                count += it.fragment().charFormat().isImageFormat() ? it.fragment().length() : 0;
        return count;
    };
    typeText("Logo: ");

    ui::FileDialog::setNextFileName(QString()); // Cancel
    // With no file chosen, clicking the button must open no modal window and insert nothing.
    expectNoModal([&] { click(form->dxBarButton65); });
    EXPECT_EQ(images(), 0);

    ui::FileDialog::setNextFileName(picture);
    click(form->dxBarButton65);
    EXPECT_EQ(images(), 1);

    QString message;
    // The answer is registered before the click because the report of the broken file comes up as
    // a modal message; its text is captured and the dialog is closed with bitbtn2.
    answerMessage("bitbtn2", &message);
    ui::FileDialog::setNextFileName(broken);
    click(form->dxBarButton65);
    EXPECT_FALSE(message.isEmpty());
    // The broken file adds no picture, so the count stays at the one inserted before.
    EXPECT_EQ(images(), 1);
}

} // namespace
