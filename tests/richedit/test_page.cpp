/*
 * Checks the editor in a window with its two rulers. The zoom follows the window's width, dragging
 * ruler markers moves the margins, the margins travel in the saved RTF, and long text is broken
 * into lines and laid out in time. Lengths are in twips, 15 to a pixel at 96 dpi. So A4's width of
 * 11906 is about 794 pixels, and the default side margin of 1882 is about 125.
 */
#include "EditorFixture.h"

#include "MegabyteTexts.h"
#include "platform/richedit/Ruler.h"

#include <QGraphicsView>
#include <QGridLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextLayout>

#include <vector>

namespace {

// The editor as the letter window places it: the rulers above and left of it.
class PageTest : public EditorTest
{
protected:
    QWidget window;

    void SetUp() override
    {
        // With no margins or spacing, the rulers sit flush above and to the left of the editor.
        auto* grid = new QGridLayout(&window);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        grid->addWidget(editor.horizontalRuler(), 0, 1);
        grid->addWidget(editor.verticalRuler(), 1, 0);
        grid->addWidget(&editor, 1, 1);
        window.resize(700, 500);
        window.show();
        // Lets the show and resize take effect before any test measures.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // the editor is the fixture's own: take it out of the window before both go
        editor.setParent(nullptr);
    }
    QGraphicsView* view() const { return editor.findChild<QGraphicsView*>(); }
    ui::RichEditRuler* ruler(Qt::Orientation orientation) const
    {
        return static_cast<ui::RichEditRuler*>(orientation == Qt::Horizontal ? editor.horizontalRuler()
                                                                             : editor.verticalRuler());
    }
    // Presses at From along the ruler, moves to To and releases there, at the ruler's middle
    // across.
    void drag(ui::RichEditRuler* r, qreal from, qreal to)
    {
        const auto at = [r](qreal along) {
            return r->orientation() == Qt::Horizontal ? QPoint(qRound(along), r->height() / 2)
                                                      : QPoint(r->width() / 2, qRound(along));
        };
        QTest::mousePress(r, Qt::LeftButton, {}, at(from));
        QTest::mouseMove(r, at(to));
        QTest::mouseRelease(r, Qt::LeftButton, {}, at(to));
    }
};

TEST_F(PageTest, ZoomFollowsTheWidth)
{
    const qreal narrow = editor.zoom();
    // the sheet (794 pixels of A4 at 96 per inch) fills the view's width
    EXPECT_NEAR(narrow * 11906 / 15, view()->viewport()->width(), 25);
    // A wider window gives a larger zoom. The sheet still fits the width, so only the vertical
    // scroll bar shows.
    window.resize(1100, 500);
    QCoreApplication::processEvents();
    EXPECT_GT(editor.zoom(), narrow);
    EXPECT_NEAR(editor.zoom() * 11906 / 15, view()->viewport()->width(), 25);
    EXPECT_FALSE(view()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(view()->verticalScrollBar()->isVisible());

    // the text is laid out between the margins, whatever the zoom
    EXPECT_EQ(edit()->viewport()->width(), qRound((11906 - 2 * 1882) / 15.0));
}

TEST_F(PageTest, DraggingTheMarginMarkersMovesTheMargins)
{
    const struct
    {
        Qt::Orientation Orientation;
        ui::RichEditRuler::Marker Marker;
        int Pixels; // dragged by, on the screen
        int rtf::PageLayout::*Margin;
        int Sign; // how the margin follows the drag
    } cases[] = {
        {Qt::Horizontal, ui::RichEditRuler::Marker::Start, 30, &rtf::PageLayout::MarginLeft, +1},
        {Qt::Horizontal, ui::RichEditRuler::Marker::End, -20, &rtf::PageLayout::MarginRight, -1},
        {Qt::Vertical, ui::RichEditRuler::Marker::Start, 25, &rtf::PageLayout::MarginTop, +1},
        {Qt::Vertical, ui::RichEditRuler::Marker::End, -15, &rtf::PageLayout::MarginBottom, -1},
    };
    // Each drag starts from a fresh letter. Screen pixels become twips as Pixels / zoom × 15, so
    // at zoom 1.5 a 30-pixel drag adds 300 twips to the left margin. End markers move their margin
    // the opposite way. The tolerance allows a pixel of rounding.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Orientation) * 10 + int(c.Marker));
        editor.setRtf({});
        QSignalSpy changed(&editor, &ui::RichEdit::marginsChanged);
        const rtf::PageLayout before = editor.pageLayout();
        ui::RichEditRuler* r = ruler(c.Orientation);
        const qreal marker = r->markerPosition(c.Marker);
        drag(r, marker, marker + c.Pixels);
        const int expected = before.*c.Margin + c.Sign * qRound(c.Pixels / editor.zoom() * 15);
        EXPECT_NEAR(editor.pageLayout().*c.Margin, expected, 15 / editor.zoom() + 1);
        EXPECT_GE(changed.count(), 1);
        // A drag counts as an edit, and the marker ends where the mouse was released.
        EXPECT_TRUE(editor.document()->isModified());
        EXPECT_NEAR(r->markerPosition(c.Marker), marker + c.Pixels, 1);
    }
    EXPECT_EQ(edit()->viewport()->width(),
              qRound((11906 - editor.pageLayout().MarginLeft - editor.pageLayout().MarginRight) / 15.0));

    // a margin stops short of the other one and of the paper's edge
    editor.setRtf({});
    ui::RichEditRuler* r = ruler(Qt::Horizontal);
    drag(r, r->markerPosition(ui::RichEditRuler::Marker::Start),
         r->markerPosition(ui::RichEditRuler::Marker::End) + 50);
    // Dragging the start past the end stops 567 twips short of the right margin: 11906 − 1882 −
    // 567 = 9457.
    EXPECT_EQ(editor.pageLayout().MarginLeft, 11906 - 1882 - 567);
    EXPECT_EQ(editor.pageLayout().MarginRight, 1882);
    drag(r, r->markerPosition(ui::RichEditRuler::Marker::Start),
         r->markerPosition(ui::RichEditRuler::Marker::Start) - 2000);
    // Dragging far left clamps the margin at 0.
    EXPECT_EQ(editor.pageLayout().MarginLeft, 0);
}

TEST_F(PageTest, PageLayoutTravelsWithTheLetter)
{
    rtf::PageLayout layout;
    layout.MarginLeft = 1000;
    layout.MarginRight = 1100;
    layout.MarginTop = 800;
    layout.MarginBottom = 900;
    QSignalSpy changed(&editor, &ui::RichEdit::marginsChanged);
    editor.setPageLayout(layout);
    EXPECT_EQ(changed.count(), 1);
    edit()->insertPlainText("Spoštovani,");
    const QByteArray letter = editor.rtf();

    ui::RichEdit other;
    // The second editor reads the layout from the RTF and sizes its text from it: (11906 − 2100) /
    // 15 ≈ 654 pixels.
    other.setRtf(letter);
    EXPECT_EQ(other.pageLayout(), layout);
    EXPECT_EQ(other.document()->toPlainText(), "Spoštovani,");
    EXPECT_EQ(other.textEdit()->viewport()->width(), qRound((11906 - 2100) / 15.0));

    // an empty text is an empty letter on the default page
    other.setRtf({});
    EXPECT_EQ(other.pageLayout(), rtf::PageLayout());
    EXPECT_TRUE(other.document()->isEmpty());
}

// Where each line of the document's first paragraph starts.
std::vector<int> lineStarts(const QTextDocument& document)
{
    std::vector<int> starts;
    // Only the first block is read. A missing layout gives an empty list.
    const QTextLayout* layout = document.begin().layout();
    for (int i = 0; layout && i < layout->lineCount(); ++i)
        starts.push_back(layout->lineAt(i).textStart());
    return starts;
}

// Lines break at word boundaries; a word wider than its line breaks anywhere.
TEST_F(PageTest, AWordWiderThanItsLineBreaksAnywhere)
{
    const QString words = QStringLiteral("Spoštovani gospod, ").repeated(20);
    const QString wide = QString(300, u'x');
    // The text is laid out once with words only and once with a 300-character word first. Every
    // line start past the wide word must follow a blank; starts inside the wide word may fall
    // anywhere.
    for (const QString& text : {words, wide + u' ' + words}) {
        editor.setRtf("{\\rtf1\\ansi\\f0\\fs22 " + text.toUtf8() + "}");
        const QString laid = editor.document()->begin().text();
        const std::vector<int> starts = lineStarts(*editor.document());
        ASSERT_GT(starts.size(), 3u);
        for (std::size_t i = 1; i < starts.size(); ++i) {
            if (starts[i] > wide.size() || !laid.startsWith(wide)) {
                EXPECT_EQ(laid[starts[i] - 1], u' ') << "line " << i << " starts within a word";
            }
        }
    }
    EXPECT_GT(lineStarts(*editor.document())[1], 0) << "the wide word is broken";
}

// A megabyte of any text, a single word included, is laid out in the editor within two seconds.
TEST_F(PageTest, AMegabyteOfAnyTextIsLaidOutInTime)
{
    // The time counted is from making timing until report, which covers setting the RTF and
    // processing the events that follow.
    for (const MegabyteText& c : megabyteTexts()) {
        SCOPED_TRACE(c.Name);
        const LayoutTiming timing;
        editor.setRtf("{\\rtf1\\ansi\\f0\\fs22 " + c.Text.toLatin1() + "}");
        const qreal height = editor.document()->size().height();
        QCoreApplication::processEvents();
        EXPECT_LE(timing.report(c.Name), LayoutAllowedMs);
        // A height over 1000 shows the text was wrapped into many lines.
        EXPECT_GT(height, 1000) << "the text is broken into lines";
    }
}

} // namespace
