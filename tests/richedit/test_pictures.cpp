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
    QTemporaryDir dir;

    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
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
        editor.resize(800, 600);
        trigger(A::AlignCenter);
        QString error;
        ASSERT_TRUE(editor.insertPictureFile(write("p.bmp", bmp(40, 20)), &error)) << error.toStdString();
    }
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
        editor.setRtf({});
        EXPECT_FALSE(editor.action(A::PictureProperties)->isEnabled());
        QString error;
        ASSERT_TRUE(editor.insertPictureFile(write(c.Name, c.Bytes), &error)) << error.toStdString();
        EXPECT_TRUE(formatAt(0).isImageFormat());
        EXPECT_EQ(pictureSize(), c.Size);
        EXPECT_TRUE(editor.action(A::PictureProperties)->isEnabled()); // the picture is at the caret
        editor.setRtf(editor.rtf());
        EXPECT_TRUE(formatAt(0).isImageFormat());
        EXPECT_NEAR(pictureSize().width(), c.Size.width(), 1);
        EXPECT_NEAR(pictureSize().height(), c.Size.height(), 1);
    }

    editor.setRtf({});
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
    select(2, 2);
    EXPECT_FALSE(editor.action(A::PictureProperties)->isEnabled());
    const QRectF rect = edit()->pictureRect(0);
    ASSERT_EQ(rect.size(), QSizeF(40, 20));
    QTest::mouseClick(edit()->viewport(), Qt::LeftButton, {}, rect.center().toPoint());
    EXPECT_EQ(edit()->selectedPicture(), 0);
    ASSERT_EQ(edit()->pictureHandles().size(), 4);

    // the bottom right corner dragged 40 to the right and 5 down: the larger share decides
    const QPoint corner = edit()->pictureHandles()[2].center().toPoint();
    QTest::mousePress(edit()->viewport(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(edit()->viewport(), corner + QPoint(40, 5));
    QTest::mouseRelease(edit()->viewport(), Qt::LeftButton, {}, corner + QPoint(40, 5));
    EXPECT_NEAR(pictureSize().width(), 80, 1);
    EXPECT_DOUBLE_EQ(pictureSize().width(), 2 * pictureSize().height());
    EXPECT_EQ(edit()->selectedPicture(), 0);

    // the top left corner dragged inwards makes it smaller, never below a few pixels
    const QPoint topLeft = edit()->pictureHandles()[0].center().toPoint();
    QTest::mousePress(edit()->viewport(), Qt::LeftButton, {}, topLeft);
    QTest::mouseMove(edit()->viewport(), topLeft + QPoint(20, 4));
    QTest::mouseRelease(edit()->viewport(), Qt::LeftButton, {}, topLeft + QPoint(20, 4));
    EXPECT_NEAR(pictureSize().width(), 72, 1);
    EXPECT_DOUBLE_EQ(pictureSize().width(), 2 * pictureSize().height());
    ASSERT_EQ(edit()->pictureHandles().size(), 4);
    const QPoint nearCorner = edit()->pictureHandles()[2].center().toPoint() - QPoint(1, 1);
    QTest::mousePress(edit()->viewport(), Qt::LeftButton, {}, edit()->pictureHandles()[0].center().toPoint());
    QTest::mouseMove(edit()->viewport(), nearCorner);
    QTest::mouseRelease(edit()->viewport(), Qt::LeftButton, {}, nearCorner);
    EXPECT_GE(pictureSize().height(), 8);
    EXPECT_DOUBLE_EQ(pictureSize().width(), 2 * pictureSize().height());

    trigger(A::Undo);
    trigger(A::Undo);
    trigger(A::Undo);
    EXPECT_EQ(pictureSize(), QSizeF(40, 20));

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
        EXPECT_NEAR(width->value(), 40 * 25.4 / 96, 0.05);
        width->setValue(50.8); // two inches
        EXPECT_NEAR(height->value(), 25.4, 0.05);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("btnOk"), Qt::LeftButton);
    });
    trigger(A::PictureProperties);
    EXPECT_NEAR(pictureSize().width(), 192, 0.01);
    EXPECT_NEAR(pictureSize().height(), 96, 0.01);
}

TEST_F(PictureTest, WrapChoiceIsStoredWithThePicture)
{
    insertBitmap();
    const std::pair<A, rtf::PictureWrap> cases[] = {
        {A::WrapBoth, rtf::PictureWrap::Both},
        {A::WrapNone, rtf::PictureWrap::None},
        {A::WrapRight, rtf::PictureWrap::Right},
        {A::WrapLeft, rtf::PictureWrap::Left},
    };
    for (const auto& [which, wrap] : cases) {
        SCOPED_TRACE(ui::RichEdit::actionName(which).toStdString());
        trigger(which);
        EXPECT_EQ(formatAt(0).intProperty(rtf::PictureWrapProperty), int(wrap));
        editor.setRtf(editor.rtf());
        EXPECT_EQ(formatAt(0).intProperty(rtf::PictureWrapProperty), int(wrap));
        select(0, 1);
        EXPECT_TRUE(editor.action(which)->isChecked());
    }
}

} // namespace
