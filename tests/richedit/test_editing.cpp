/*
 * Drives a ui::RichEdit with keys and actions as a user would, then checks the document, the saved
 * RTF and the clipboard. A merge field is one object character whose format carries its stored
 * text. Text typed after a field stays plain, the caret steps over the field as a single unit, and
 * the field is drawn as its name in red. Other tests cover character and paragraph actions and the
 * checked state shown at the caret, RTF copy and paste, undo that restarts with each loaded
 * letter, the date action, unreadable pictures, and font family and size.
 */
#include "EditorFixture.h"

#include "platform/rtf/Document.h"

#include <QClipboard>
#include <QDate>
#include <QImage>
#include <QLocale>
#include <QMimeData>
#include <QSignalSpy>

namespace {

// The name is what a field shows; the bracketed text is what it stores.
const QString PayerName = QStringLiteral("PLAČNIK NAZIV");
const QString PayerText = QStringLiteral(R"([OBRAZCI."PLACNIK_NAZIV"])");

// Plain text with each merge field written out as its stored text, so a whole field compares as
// one string.
QString text(const QTextDocument& document)
{
    return rtf::textWithMergeFields(document);
}

TEST_F(EditorTest, MergeFieldIsOneUnitTheCaretCannotEnter)
{
    // After "ab" the field sits at position 2 and "c" at 3.
    type("ab");
    editor.insertMergeField(PayerName, PayerText);
    type("c");
    EXPECT_EQ(text(*editor.document()), "ab" + PayerText + "c");
    EXPECT_TRUE(editor.rtf().contains(PayerText.toUtf8()));
    // what is typed after a field is text, not a piece of the field
    EXPECT_FALSE(formatAt(3).hasProperty(rtf::MergeFieldTextProperty));
    EXPECT_TRUE(rtf::isMergeField(formatAt(2)));

    // The caret goes from 4 to 3 before "c", then to 2 before the field in one step, and back to
    // 3, so no position falls inside the field.
    key(Qt::Key_Left);
    EXPECT_EQ(position(), 3);
    key(Qt::Key_Left);
    EXPECT_EQ(position(), 2);
    key(Qt::Key_Right);
    EXPECT_EQ(position(), 3);

    // Backspace at 3 removes the whole field. Undo restores it, and Delete at 2 removes it
    // forwards.
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(*editor.document()), "abc");
    QTest::keySequence(edit(), QKeySequence::Undo);
    EXPECT_EQ(text(*editor.document()), "ab" + PayerText + "c");
    select(2, 2);
    key(Qt::Key_Delete);
    EXPECT_EQ(text(*editor.document()), "abc");
}

TEST_F(EditorTest, MergeFieldIsDrawnByNameInRed)
{
    // The editor needs a size before its sheet can be laid out and grabbed.
    editor.resize(800, 600);
    editor.insertMergeField(PayerName, PayerText);
    EXPECT_EQ(ui::MergeFieldDrawer::label(formatAt(0)), PayerName);
    // a field read from a letter shows the name of its text
    QTextCharFormat read;
    read.setObjectType(rtf::MergeFieldObject);
    read.setProperty(rtf::MergeFieldTextProperty, PayerText);
    EXPECT_EQ(ui::MergeFieldDrawer::label(read), PayerName);

    // The field starts the first line, so its name falls in the top-left 200 by 40 pixels. More
    // than 20 clearly red pixels there means it was painted red.
    const QImage sheet = edit()->viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (const QColor c = sheet.pixelColor(x, y); c.red() > 200 && c.green() < 100 && c.blue() < 100)
                ++red;
    EXPECT_GT(red, 20);
}

TEST_F(EditorTest, CharacterActionsApplyToSelectionAndShowTheCaretsFormat)
{
    const struct
    {
        A Which;
        std::function<bool(const QTextCharFormat&)> IsOn;
    } cases[] = {
        {A::Bold, [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; }},
        {A::Italic, [](const QTextCharFormat& f) { return f.fontItalic(); }},
        {A::Underline, [](const QTextCharFormat& f) { return f.fontUnderline(); }},
        {A::StrikeOut, [](const QTextCharFormat& f) { return f.fontStrikeOut(); }},
        {A::Subscript,
         [](const QTextCharFormat& f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; }},
        {A::Superscript,
         [](const QTextCharFormat& f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
    };
    type("abc");
    // Applying an action to "b" alone leaves "a" and "c" unchanged. The action shows checked with
    // the caret at 2, after "b", but not at 1, after "a". Triggering it again on "b" turns the
    // attribute off.
    for (const auto& c : cases) {
        SCOPED_TRACE(ui::RichEdit::actionName(c.Which).toStdString());
        select(1, 2);
        trigger(c.Which);
        EXPECT_TRUE(editor.action(c.Which)->isChecked());
        EXPECT_FALSE(c.IsOn(formatAt(0)));
        EXPECT_TRUE(c.IsOn(formatAt(1)));
        EXPECT_FALSE(c.IsOn(formatAt(2)));
        select(1, 1);
        EXPECT_FALSE(editor.action(c.Which)->isChecked());
        select(2, 2);
        EXPECT_TRUE(editor.action(c.Which)->isChecked());
        select(1, 2);
        trigger(c.Which);
        EXPECT_FALSE(c.IsOn(formatAt(1)));
    }
}

TEST_F(EditorTest, BoldThenTypingGivesBoldText)
{
    QSignalSpy attributes(&editor, &ui::RichEdit::characterAttrChanged);
    type("a");
    EXPECT_GT(attributes.count(), 0);
    // Bold with no selection sets the format for what is typed next, so "bc" is bold. The second
    // trigger returns "d" to normal weight.
    trigger(A::Bold);
    type("bc");
    trigger(A::Bold);
    type("d");
    EXPECT_NE(formatAt(0).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(1).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(2).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(3).fontWeight(), QFont::Bold);
    EXPECT_TRUE(editor.rtf().contains("\\b"));
}

TEST_F(EditorTest, ParagraphActions)
{
    type("one");
    key(Qt::Key_Return);
    type("two");
    // Positions 0 to 5 reach into the second paragraph, so the numbered list gets both items.
    select(0, 5);
    trigger(A::Numbering);
    ASSERT_NE(edit()->textCursor().currentList(), nullptr);
    EXPECT_EQ(edit()->textCursor().currentList()->count(), 2);
    EXPECT_TRUE(editor.action(A::Numbering)->isChecked());
    EXPECT_FALSE(editor.action(A::Bullets)->isChecked());
    // Bullets turns the numbered list into a disc list. IndentMore inside a list raises the list's
    // indent level rather than a margin.
    trigger(A::Bullets);
    EXPECT_EQ(edit()->textCursor().currentList()->format().style(), QTextListFormat::ListDisc);
    trigger(A::IndentMore);
    EXPECT_EQ(edit()->textCursor().currentList()->format().indent(), 2);
    // A second Bullets removes the list, and its indent goes with it.
    editor.action(A::Bullets)->trigger(); // off
    EXPECT_EQ(edit()->textCursor().currentList(), nullptr);
    EXPECT_EQ(editor.document()->firstBlock().blockFormat().indent(), 0);

    select(0, 0);
    trigger(A::IndentMore);
    trigger(A::IndentMore);
    trigger(A::IndentLess);
    // a step is half an inch: 48 pixels of the page, 720 twips in the letter
    EXPECT_EQ(editor.document()->firstBlock().blockFormat().leftMargin(), 48);
    EXPECT_TRUE(editor.rtf().contains("\\li720 ")) << editor.rtf().toStdString();
    // Going below zero stops at a margin of 0.
    trigger(A::IndentLess);
    trigger(A::IndentLess);
    EXPECT_EQ(editor.document()->firstBlock().blockFormat().leftMargin(), 0);

    const std::pair<A, Qt::Alignment> alignments[] = {
        {A::AlignCenter, Qt::AlignHCenter},
        {A::AlignRight, Qt::AlignRight},
        {A::Justify, Qt::AlignJustify},
        {A::AlignLeft, Qt::AlignLeft},
    };
    for (const auto& [which, align] : alignments) {
        trigger(which);
        EXPECT_EQ(editor.document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  align);
        EXPECT_TRUE(editor.action(which)->isChecked());
    }
}

TEST_F(EditorTest, ClipboardCarriesRtfWithFormatsAndMergeFields)
{
    // Bold "A", the field and plain "B" give the copied range all three kinds of character. Copy
    // and Cut stay disabled while nothing is selected.
    type("A");
    select(0, 1);
    trigger(A::Bold);
    select(1, 1);
    editor.insertMergeField(PayerName, PayerText);
    type("B");
    EXPECT_FALSE(editor.action(A::Copy)->isEnabled());
    EXPECT_FALSE(editor.action(A::Cut)->isEnabled());
    select(0, 3);
    trigger(A::Copy);

    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat("text/rtf"));
    EXPECT_TRUE(mime->hasFormat("application/rtf"));
    EXPECT_EQ(mime->text(), "A" + PayerText + "B");
    EXPECT_TRUE(editor.action(A::Paste)->isEnabled());

    select(3, 3);
    trigger(A::Paste);
    EXPECT_EQ(text(*editor.document()), "A" + PayerText + "BA" + PayerText + "B");
    // Each pasted character has its source's weight, and only the middle one is a field.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(formatAt(3 + i).fontWeight(), formatAt(i).fontWeight()) << i;
        EXPECT_EQ(rtf::isMergeField(formatAt(3 + i)), i == 1) << i;
    }
    EXPECT_EQ(formatAt(3).fontWeight(), QFont::Bold);

    // cut takes the text away and pastes it back as it was
    select(0, 3);
    trigger(A::Cut);
    EXPECT_EQ(text(*editor.document()), "A" + PayerText + "B");
    trigger(A::Paste);
    EXPECT_EQ(text(*editor.document()), "A" + PayerText + "BA" + PayerText + "B");
}

// When RTF and plain text are both offered, the RTF is pasted and "y" keeps its bold. Plain text
// alone is inserted at the caret.
TEST_F(EditorTest, PastesRtfFromOtherProgramsBeforePlainText)
{
    auto* mime = new QMimeData;
    mime->setData("text/rtf", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs22 x{\b y}z})");
    mime->setText("plain");
    QGuiApplication::clipboard()->setMimeData(mime);
    trigger(A::Paste);
    EXPECT_EQ(text(*editor.document()), "xyz");
    EXPECT_EQ(formatAt(1).fontWeight(), QFont::Bold);

    QGuiApplication::clipboard()->setText("plain");
    trigger(A::Paste);
    EXPECT_EQ(text(*editor.document()), "xyzplain");
}

TEST_F(EditorTest, UndoAndRedo)
{
    EXPECT_FALSE(editor.action(A::Undo)->isEnabled());
    type("abc");
    EXPECT_TRUE(editor.action(A::Undo)->isEnabled());
    EXPECT_FALSE(editor.action(A::Redo)->isEnabled());
    QTest::keySequence(edit(), QKeySequence::Undo);
    EXPECT_EQ(editor.document()->toPlainText(), "");
    EXPECT_TRUE(editor.action(A::Redo)->isEnabled());
    QTest::keySequence(edit(), QKeySequence::Redo);
    EXPECT_EQ(editor.document()->toPlainText(), "abc");
    trigger(A::Undo);
    EXPECT_EQ(editor.document()->toPlainText(), "");
    trigger(A::Redo);
    EXPECT_EQ(editor.document()->toPlainText(), "abc");

    // a letter loaded is where undo starts, unmodified
    editor.setRtf(editor.rtf());
    EXPECT_FALSE(editor.action(A::Undo)->isEnabled());
    EXPECT_FALSE(editor.document()->isModified());
    EXPECT_EQ(editor.document()->toPlainText(), "abc");
}

TEST_F(EditorTest, InsertsTodaysDateWithItsFourDigitYear)
{
    const QLocale saved;
    // The default locale is changed only around the action. The expected date has an unpadded day,
    // a month padded to two digits, and a four-digit year.
    QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia));
    type("Ljubljana, ");
    trigger(A::InsertDate);
    QLocale::setDefault(saved);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(editor.document()->toPlainText(), QStringLiteral("Ljubljana, %1. %2. %3")
                                                    .arg(today.day())
                                                    .arg(today.month(), 2, 10, QLatin1Char('0'))
                                                    .arg(today.year()));
}

// A picture that cannot be read, in a letter loaded or in RTF pasted, is named, not lost unsaid.
TEST_F(EditorTest, PicturesThatCannotBeReadAreNamed)
{
    const QByteArray rtf = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Slika: {\pict\jpegblip ffd8ffe000}})";
    const QStringList expected{
        QStringLiteral("Slike št. 1 v besedilu (JPEG) ni mogoče prebrati, zato je v dopisu ni.")};
    // setRtf returns one message for each picture it cannot read, naming the picture by number and
    // kind.
    EXPECT_EQ(editor.setRtf(rtf), expected);
    // Paste reports the same list once, through picturesUnreadable. In both cases the text around
    // the picture is kept.
    QSignalSpy told(&editor, &ui::RichEdit::picturesUnreadable);
    auto* mime = new QMimeData;
    mime->setData("text/rtf", rtf);
    QGuiApplication::clipboard()->setMimeData(mime);
    trigger(A::Paste);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.front().front().toStringList(), expected);
    EXPECT_EQ(editor.document()->toPlainText(), "Slika: Slika: ");
}

TEST_F(EditorTest, FontOfTheSelectionAndOfTyping)
{
    // A new editor starts at Arial 11. fontFamily and fontSize report the format of the selection
    // or the caret.
    EXPECT_EQ(editor.fontFamily(), "Arial");
    EXPECT_EQ(editor.fontSize(), 11);
    type("ab");
    select(0, 1);
    editor.setFontSize(14);
    editor.setFontFamily("Liberation Serif");
    EXPECT_EQ(formatAt(0).fontPointSize(), 14);
    EXPECT_NE(formatAt(1).fontPointSize(), 14);
    EXPECT_EQ(editor.fontFamily(), "Liberation Serif");
    EXPECT_EQ(editor.fontSize(), 14);

    select(2, 2);
    // With no selection the size applies to the next text typed. At position 2 the family is back
    // to Arial, from the unchanged "b".
    editor.setFontSize(20);
    EXPECT_EQ(editor.fontSize(), 20);
    type("c");
    EXPECT_EQ(formatAt(2).fontPointSize(), 20);
    EXPECT_EQ(editor.fontFamily(), "Arial");
}

} // namespace
