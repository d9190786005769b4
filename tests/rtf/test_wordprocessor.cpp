// RTF that word processors write: a letter saved by LibreOffice Writer (tests/rtf/data), with its
// page in a section of its own, a header and a footer, a tab stop, a list and a table.

#include "platform/rtf/Document.h"
#include "platform/rtf/Reader.h"
#include "platform/rtf/Writer.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace rtf;

namespace {

QByteArray fixture()
{
    QFile file(QStringLiteral(RTF_FIXTURES "/dopis-libreoffice.rtf"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The block whose text starts with Text.
QTextBlock blockStarting(const QTextDocument& Document, const QString& Text)
{
    for (QTextBlock block = Document.begin(); block.isValid(); block = block.next())
        if (block.text().startsWith(Text))
            return block;
    return {};
}

// Where the character after the block's first tab stands from the left margin, in pixels, the
// document laid out as the letter is, at the width of the text between its margins.
qreal afterTab(QTextDocument& Document, const QString& Paragraph)
{
    const PageLayout page = pageLayout(Document);
    Document.setDocumentMargin(0);
    Document.setTextWidth((page.PaperWidth - page.MarginLeft - page.MarginRight) / 15.0);
    const QTextBlock block = blockStarting(Document, Paragraph);
    EXPECT_TRUE(block.isValid()) << Paragraph.toStdString();
    const qreal left = Document.documentLayout()->blockBoundingRect(block).left(); // lays the block out
    const int tab = int(block.text().indexOf(u'\t'));
    const QTextLine line = block.layout()->lineForTextPosition(tab + 1);
    EXPECT_TRUE(line.isValid());
    return line.isValid() ? left + line.cursorToX(tab + 1) : -1;
}

TEST(RtfWordProcessor, KeepsTheSectionsPageTabStopsHeadersAndFooters)
{
    const QByteArray original = fixture();
    QTextDocument document;
    readRtf(original, document);

    // the section's margins hold over the document's (\margt1417 \margb1134)
    PageLayout section;
    section.MarginLeft = 1871;
    section.MarginRight = 1417;
    section.MarginTop = 1700;
    section.MarginBottom = 1417;
    EXPECT_EQ(pageLayout(document), section);

    // "Znesek:\tab" with a tab stop at 8 cm (\tx4535)
    EXPECT_NEAR(afterTab(document, QStringLiteral("Znesek:")), 4535 / 15.0, 0.5);

    // the header and the footer are not shown, and are written back as they stood
    EXPECT_FALSE(document.toPlainText().contains(QStringLiteral("Podjetje")));
    const qsizetype header = original.indexOf("{\\header");
    const qsizetype footerEnd = original.indexOf("\\par }", original.indexOf("{\\footer")) + 6;
    ASSERT_GT(header, 0);
    const QByteArray groups = original.mid(header, footerEnd - header);
    const QByteArray written = writeRtf(document);
    EXPECT_TRUE(written.contains(groups)) << written.left(2000).toStdString();
    EXPECT_TRUE(written.contains("\\tx4535"));
    QTextDocument again;
    readRtf(written, again);
    EXPECT_EQ(writeRtf(again), written);
    EXPECT_EQ(pageLayout(again), section);

    // what was read before still is: the text with its letters, the list and the table
    EXPECT_TRUE(
        document.toPlainText().startsWith(QString::fromUtf8("Spoštovani [OBRAZCI.\"PLACNIK_NAZIV\"],")));
    const QTextBlock item = blockStarting(document, QStringLiteral("prva"));
    ASSERT_NE(item.textList(), nullptr);
    EXPECT_EQ(item.textList()->count(), 2);
    int tables = 0;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            ++tables;
            EXPECT_EQ(table->rows(), 2);
            EXPECT_EQ(table->columns(), 2);
            EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(),
                      QStringLiteral("20. 12. 2026"));
            EXPECT_GT(table->cellAt(0, 0).format().toTableCellFormat().leftBorder(), 0);
        }
    EXPECT_EQ(tables, 1);
}

// A list item as other converters write it: its mark, then a tab to the item's indent.
TEST(RtfWordProcessor, AListItemsTextStandsAtItsTabStop)
{
    QTextDocument document;
    readRtf(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs22 \pard\li360\fi-360 \bullet\tx360\tab Prva\par})",
            document);
    EXPECT_NEAR(afterTab(document, QStringLiteral("\u2022")), 360 / 15.0, 0.5);
}

} // namespace
