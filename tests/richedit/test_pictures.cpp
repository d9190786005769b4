/*
 * Tests the rich editor's picture handling through the EditorTest fixture. It covers inserting
 * bitmaps and metafiles from files, selecting a picture by a click, scaling it by dragging its
 * corner handles, sizing it in millimetres in the properties dialog, and the wrap choices as they
 * survive an RTF round trip, layout and undo. The fixture writes sample files into a temporary
 * directory and inserts them with insertPictureFile. Most tests start from insertBitmap or
 * insertBitmapBeforeText, which resize the editor first so that picture and caret rectangles come
 * from a known layout. Sizes are read from the stored image format, places from pictureRect and
 * cursorRect.
 */
#include "EditorFixture.h"

#include "../rtf/RtfSamples.h"

#include "platform/rtf/Picture.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QTemporaryDir>

namespace {

class PictureTest : public EditorTest
{
protected:
    // Holds the sample files for one test; QTemporaryDir removes the directory and its files when
    // the fixture is destroyed.
    QTemporaryDir dir;

    // Writes the bytes under the given name in the temporary directory and returns the full path,
    // which the tests pass to insertPictureFile.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        // EXPECT rather than ASSERT, because a gtest fatal assertion needs a void function. On
        // failure the path is still returned, and the insertion that follows then reports its own
        // error.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Encodes a single-colour RGB32 image of the given size as BMP bytes in memory, so no picture
    // files have to ship with the tests.
    static QByteArray bmp(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        return bytes;
    }
    // Inserts a 40 x 20 bitmap as the letter's only content, centred (so that no corner of it is at
    // the point QTest takes for "no position").
    void insertBitmap()
    {
        // A fixed widget size gives a fixed text width, so the layout and the pixel positions the
        // tests compare don't depend on the default window size.
        editor.resize(800, 600);
        trigger(A::AlignCenter);
        QString error;
        ASSERT_TRUE(editor.insertPictureFile(write("p.bmp", bmp(40, 20)), &error)) << error.toStdString();
    }
    // The position of the letter's first picture, or -1.
    int picturePosition() const
    {
        // Pictures show up in plain text as the object replacement character. The image-format
        // check skips any other object that uses the same character. The scan is needed because a
        // wrap choice can move the picture away from its inserted position.
        const QString text = editor.document()->toPlainText();
        for (int i = 0; i < text.size(); ++i)
            if (text[i] == QChar::ObjectReplacementCharacter && formatAt(i).isImageFormat())
                return i;
        return -1;
    }
    // A letter 600 pixels wide with a subject and a paragraph of text, the 40 x 20 bitmap at the
    // start of the paragraph, selected.
    void insertBitmapBeforeText()
    {
        editor.resize(800, 600);
        // Counted from the start, "Zadeva" takes positions 0 to 5 and the paragraph break 6, so
        // the picture lands at 7, as the select(7, 8) below expects.
        type("Zadeva");
        key(Qt::Key_Return);
        QString error;
        ASSERT_TRUE(editor.insertPictureFile(write("p.bmp", bmp(40, 20)), &error)) << error.toStdString();
        type("Spostovani, v prilogi vam posiljamo poloznico za placilo clanarine za letosnje leto.");
        select(7, 8);
        ASSERT_EQ(edit()->selectedPicture(), 7);
    }
    // Reads the size stored in the image format rather than the drawn rectangle, so it checks what
    // is saved with the letter.
    QSizeF pictureSize(int position = 0) const
    {
        const QTextImageFormat format = formatAt(position).toImageFormat();
        return {format.width(), format.height()};
    }
};

TEST_F(PictureTest, InsertedFromBitmapsAndMetafiles)
{
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        QSizeF Size;
    } cases[] = {
        {"bitmap.bmp", bmp(40, 20), {40, 20}},
        {"drawing.wmf", rtf_test::placeableHeader(1440, 720, 1440) + rtf_test::wmfRectangle(), {96, 48}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Empties the letter so each case inserts into an empty document, where the properties
        // action must start disabled.
        editor.setRtf({});
        EXPECT_FALSE(editor.action(A::PictureProperties)->isEnabled());
        QString error;
        ASSERT_TRUE(editor.insertPictureFile(write(c.Name, c.Bytes), &error)) << error.toStdString();
        EXPECT_TRUE(formatAt(0).isImageFormat());
        EXPECT_EQ(pictureSize(), c.Size);
        EXPECT_TRUE(editor.action(A::PictureProperties)->isEnabled()); // the picture is at the caret
        // Saves to RTF and loads the result back. After this trip the size is compared within one
        // pixel instead of exactly.
        editor.setRtf(editor.rtf());
        EXPECT_TRUE(formatAt(0).isImageFormat());
        EXPECT_NEAR(pictureSize().width(), c.Size.width(), 1);
        EXPECT_NEAR(pictureSize().height(), c.Size.height(), 1);
    }

    editor.setRtf({});
    // A path that was never written and a file with a BMP-like start but no picture in it. Both
    // must fail with a message and leave the document empty.
    for (const QString& path : {dir.filePath("missing.bmp"), write("broken.bmp", "BM not a picture")}) {
        QString error;
        EXPECT_FALSE(editor.insertPictureFile(path, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(editor.document()->isEmpty());
    }
}

TEST_F(PictureTest, ClickSelectsItAndACornerDragScalesBothSides)
{
    insertBitmap();
    type("x");
    // The picture is at 0 and "x" at 1, so the caret at 2 has only the "x" before it, and the
    // properties action is off.
    select(2, 2);
    EXPECT_FALSE(editor.action(A::PictureProperties)->isEnabled());
    const QRectF rect = edit()->pictureRect(0);
    ASSERT_EQ(rect.size(), QSizeF(40, 20));
    // A click at the centre of the laid-out rectangle selects the picture. The four handles then
    // come in the order used below: 0 for the top left, 2 for the bottom right.
    QTest::mouseClick(edit()->viewport(), Qt::LeftButton, {}, rect.center().toPoint());
    EXPECT_EQ(edit()->selectedPicture(), 0);
    ASSERT_EQ(edit()->pictureHandles().size(), 4);

    // the bottom right corner dragged 40 to the right and 5 down: the larger share decides
    const QPoint corner = edit()->pictureHandles()[2].center().toPoint();
    QTest::mousePress(edit()->viewport(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(edit()->viewport(), corner + QPoint(40, 5));
    QTest::mouseRelease(edit()->viewport(), Qt::LeftButton, {}, corner + QPoint(40, 5));
    // The width grows from 40 to 80, a factor of 2, and the height from 20 to 25, a factor of
    // 1.25. The larger factor is applied to both sides, giving 80 x 40.
    EXPECT_NEAR(pictureSize().width(), 80, 1);
    EXPECT_DOUBLE_EQ(pictureSize().width(), 2 * pictureSize().height());
    EXPECT_EQ(edit()->selectedPicture(), 0);

    // the top left corner dragged inwards makes it smaller, never below a few pixels
    const QPoint topLeft = edit()->pictureHandles()[0].center().toPoint();
    QTest::mousePress(edit()->viewport(), Qt::LeftButton, {}, topLeft);
    QTest::mouseMove(edit()->viewport(), topLeft + QPoint(20, 4));
    QTest::mouseRelease(edit()->viewport(), Qt::LeftButton, {}, topLeft + QPoint(20, 4));
    // Starting from 80 x 40, the drag shrinks the width to 60, a factor of 0.75, and the height to
    // 36, a factor of 0.9. The expected 72 x 36 uses the larger factor, 0.9.
    EXPECT_NEAR(pictureSize().width(), 72, 1);
    EXPECT_DOUBLE_EQ(pictureSize().width(), 2 * pictureSize().height());
    ASSERT_EQ(edit()->pictureHandles().size(), 4);
    // The top left handle is dragged almost onto the bottom right one, which would leave next to
    // nothing. The height must stay at 8 pixels or more and the 2:1 ratio must hold.
    const QPoint nearCorner = edit()->pictureHandles()[2].center().toPoint() - QPoint(1, 1);
    QTest::mousePress(edit()->viewport(), Qt::LeftButton, {}, edit()->pictureHandles()[0].center().toPoint());
    QTest::mouseMove(edit()->viewport(), nearCorner);
    QTest::mouseRelease(edit()->viewport(), Qt::LeftButton, {}, nearCorner);
    EXPECT_GE(pictureSize().height(), 8);
    EXPECT_DOUBLE_EQ(pictureSize().width(), 2 * pictureSize().height());

    // One undo for each of the three drags brings back the inserted 40 x 20.
    trigger(A::Undo);
    trigger(A::Undo);
    trigger(A::Undo);
    EXPECT_EQ(pictureSize(), QSizeF(40, 20));

    // Deleting the selected picture leaves only the typed text.
    select(0, 1);
    key(Qt::Key_Delete);
    EXPECT_EQ(editor.document()->toPlainText(), "x");
}

TEST_F(PictureTest, PropertiesInMillimetresKeepTheRatio)
{
    insertBitmap();
    whenModal([](QWidget* dialog) {
        auto* width = dialog->findChild<QDoubleSpinBox*>("spinWidth");
        auto* height = dialog->findChild<QDoubleSpinBox*>("spinHeight");
        // The dialog shows millimetres at 96 pixels per inch: 40 pixels is 40 x 25.4 / 96, about
        // 10.58 mm.
        EXPECT_NEAR(width->value(), 40 * 25.4 / 96, 0.05);
        width->setValue(50.8); // two inches
        // Setting the width makes the dialog recompute the height with the picture's 2:1 ratio:
        // 50.8 mm gives 25.4 mm.
        EXPECT_NEAR(height->value(), 25.4, 0.05);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("btnOk"), Qt::LeftButton);
    });
    trigger(A::PictureProperties);
    // After OK, the two inches become 2 x 96 = 192 pixels, and the one-inch height becomes 96.
    EXPECT_NEAR(pictureSize().width(), 192, 0.01);
    EXPECT_NEAR(pictureSize().height(), 96, 0.01);
}

TEST_F(PictureTest, WrapChoiceIsStoredWithThePicture)
{
    insertBitmap();
    // Each wrap action with the value it must store in the picture's format under
    // rtf::PictureWrapProperty.
    const std::pair<A, rtf::PictureWrap> cases[] = {
        {A::WrapBoth, rtf::PictureWrap::Both},
        {A::WrapNone, rtf::PictureWrap::None},
        {A::WrapRight, rtf::PictureWrap::Right},
        {A::WrapLeft, rtf::PictureWrap::Left},
    };
    for (const auto& [which, wrap] : cases) {
        SCOPED_TRACE(ui::RichEdit::actionName(which).toStdString());
        trigger(which);
        EXPECT_EQ(formatAt(picturePosition()).intProperty(rtf::PictureWrapProperty), int(wrap));
        // The wrap must survive the RTF round trip. The picture is looked up again because
        // reloading, or the wrap itself, can move it.
        editor.setRtf(editor.rtf());
        EXPECT_EQ(formatAt(picturePosition()).intProperty(rtf::PictureWrapProperty), int(wrap));
        // Reselecting the picture must show the stored wrap as the checked action.
        select(picturePosition(), picturePosition() + 1);
        EXPECT_TRUE(editor.action(which)->isChecked());
    }
}

TEST_F(PictureTest, WrappedPictureStandsWhereTextFlowsAndIsEditedAsAnyOther)
{
    insertBitmapBeforeText();
    // The rectangle of the picture while it is still in line with the text, to compare against the
    // wrapped positions.
    const QRectF inLine = edit()->pictureRect(7);
    const qreal textWidth = edit()->document()->textWidth();
    const struct
    {
        A Action;
        rtf::PictureWrap Wrap;
        bool OnRight; // the picture floats to the right, text on its left
    } cases[] = {
        {A::WrapRight, rtf::PictureWrap::Right, false},
        {A::WrapBoth, rtf::PictureWrap::Both, false},
        {A::WrapLeft, rtf::PictureWrap::Left, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ui::RichEdit::actionName(c.Action).toStdString());
        trigger(c.Action);
        const int at = edit()->selectedPicture();
        // A wrap choice must keep the picture at 7 and keep it selected, even though it now
        // floats.
        ASSERT_EQ(at, 7); // still selected, where it was
        EXPECT_TRUE(editor.action(c.Action)->isChecked());
        const QRectF rect = edit()->pictureRect(at);
        EXPECT_EQ(rect.size(), QSizeF(40, 20));
        // Pictures floating to the left must keep their left edge. The one that floats right must
        // start past the middle of the text width.
        if (c.OnRight)
            EXPECT_GT(rect.left(), textWidth / 2);
        else
            EXPECT_NEAR(rect.left(), inLine.left(), 1);
        // the caret of the paragraph's first line starts beside the picture, not over it
        QTextCursor first(editor.document());
        // Position 8 is the first text after the picture. Its caret must lie beside the floating
        // picture, not under it.
        first.setPosition(8);
        const QRectF caret = edit()->cursorRect(first);
        if (c.OnRight)
            EXPECT_LT(caret.left(), rect.left());
        else
            EXPECT_GE(caret.left(), rect.right());
        ASSERT_EQ(edit()->pictureHandles().size(), 4);
        EXPECT_EQ(edit()->pictureHandles()[0].center(), rect.topLeft());

        // a click elsewhere, then on the picture, selects it
        select(2, 2);
        QTest::mouseClick(edit()->viewport(), Qt::LeftButton, {}, rect.center().toPoint());
        EXPECT_EQ(edit()->selectedPicture(), at);

        // the corner dragged keeps the ratio and the picture floating
        const QPoint corner = edit()->pictureHandles()[c.OnRight ? 3 : 2].center().toPoint();
        const QPoint to = corner + QPoint(c.OnRight ? -40 : 40, 5);
        QTest::mousePress(edit()->viewport(), Qt::LeftButton, {}, corner);
        QTest::mouseMove(edit()->viewport(), to);
        QTest::mouseRelease(edit()->viewport(), Qt::LeftButton, {}, to);
        EXPECT_NEAR(pictureSize(at).width(), 80, 1);
        EXPECT_DOUBLE_EQ(pictureSize(at).width(), 2 * pictureSize(at).height());
        // Resizing must keep the picture in its floating frame, and its drawn size must match the
        // stored one.
        EXPECT_NE(rtf::floatingFrame(editor.document(), at), nullptr);
        EXPECT_EQ(edit()->pictureRect(at).size(), pictureSize(at));
        trigger(A::Undo);
        EXPECT_EQ(pictureSize(at), QSizeF(40, 20));
        // Reselects the picture after the undo, so the next case's wrap action applies to it.
        select(at, at + 1);
    }

    // copied and pasted, the copy floats as well; deleted, the text stays
    trigger(A::Copy);
    QTextCursor end = edit()->textCursor();
    end.movePosition(QTextCursor::End);
    edit()->setTextCursor(end);
    trigger(A::Paste);
    // characterCount includes the document's final paragraph separator, so count - 2 is the last
    // real character: the pasted picture at the end.
    const int copy = editor.document()->characterCount() - 2;
    ASSERT_TRUE(formatAt(copy).isImageFormat());
    EXPECT_EQ(formatAt(copy).intProperty(rtf::PictureWrapProperty), int(rtf::PictureWrap::Left));
    EXPECT_NE(rtf::floatingFrame(editor.document(), copy), nullptr);
    EXPECT_EQ(pictureSize(copy), QSizeF(40, 20));
    select(7, 8);
    // Deletes the original at 7. Exactly one picture, the copy, must remain.
    key(Qt::Key_Delete);
    EXPECT_EQ(editor.document()->toPlainText().count(QChar::ObjectReplacementCharacter), 1);
    QTextCursor start(editor.document());
    start.setPosition(7);
    // The caret at 7, now the start of the paragraph text, must be at the left margin. A frame
    // left behind would push it right.
    EXPECT_LT(edit()->cursorRect(start).left(), 2); // no gap where the picture was
    EXPECT_TRUE(editor.document()->toPlainText().startsWith(QStringLiteral("Zadeva\nSpostovani,")));
}

TEST_F(PictureTest, EachSwitchOfWrapIsOneStepOfUndo)
{
    insertBitmapBeforeText();
    const QString text = editor.document()->toPlainText();
    // WrapNone appears twice so the picture goes to a line of its own and back out of it, each
    // time from a different wrap.
    const A order[] = {A::WrapNone, A::WrapLeft, A::WrapNone, A::WrapRight, A::WrapBoth};
    // wraps and texts record the state before each step, starting with the inserted in-line
    // picture. Index i holds the state after i actions.
    std::vector<int> wraps{int(rtf::PictureWrap::InLine)};
    std::vector<QString> texts{text};
    for (const A which : order) {
        SCOPED_TRACE(ui::RichEdit::actionName(which).toStdString());
        trigger(which);
        const int at = edit()->selectedPicture();
        ASSERT_GE(at, 0);
        wraps.push_back(formatAt(at).intProperty(rtf::PictureWrapProperty));
        texts.push_back(editor.document()->toPlainText());
        EXPECT_EQ(pictureSize(at), QSizeF(40, 20));
        // on a line of its own: the text before it above, the text after it below
        if (which == A::WrapNone) {
            EXPECT_NE(rtf::pictureFrame(editor.document(), at), nullptr);
            const QRectF rect = edit()->pictureRect(at);
            QTextCursor after(editor.document());
            // With WrapNone the plain text changes, because the picture is put on a line of its
            // own. The test takes at + 2 as the first text after the picture, which must start
            // below the picture.
            after.setPosition(at + 2);
            EXPECT_GE(edit()->cursorRect(after).top(), rect.bottom());
        }
    }
    // unchecking the choice puts the picture back in its line
    trigger(A::WrapBoth);
    EXPECT_EQ(editor.document()->toPlainText(), text);
    EXPECT_EQ(edit()->selectedPicture(), 7);
    EXPECT_FALSE(editor.action(A::WrapBoth)->isChecked());
    // Six undos for the six changes. The first undoes the unchecking back to texts[5], and the
    // last returns to the inserted state, texts[0]. Each must restore both the text and the wrap.
    for (int i = int(std::size(order)); i >= 0; --i) {
        SCOPED_TRACE(i);
        trigger(A::Undo);
        EXPECT_EQ(editor.document()->toPlainText(), texts[i]);
        EXPECT_EQ(formatAt(picturePosition()).intProperty(rtf::PictureWrapProperty), wraps[i]);
    }
}

} // namespace
