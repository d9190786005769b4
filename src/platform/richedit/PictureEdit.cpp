/*
 * Finds, measures and changes the pictures of a QTextDocument, each a single character with an
 * image format, addressed by its position. isPicture and pictureFormat read the character at a
 * position through a cursor placed just after it. pictureAt turns a cursor into such a position,
 * and setPictureSize merges a new width and height onto that one character. askPictureSize runs a
 * modal dialog in millimetres and gives back pixels.
 */
#include "platform/richedit/PictureEdit.h"
#include "platform/richedit/DialogButtons.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

namespace ui::pictures {

namespace {

// A cursor spanning exactly the one character at Position, so a format can be merged onto it.
QTextCursor selectPicture(QTextDocument* document, int position)
{
    QTextCursor cursor(document);
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return cursor;
}

} // namespace

bool isPicture(QTextDocument* document, int position)
{
    // The document's last character is its closing paragraph separator, so picture positions run
    // from 0 to characterCount() - 2. A position of -1, which pictureAt may pass, is refused here.
    if (position < 0 || position >= document->characterCount() - 1)
        return false;
    QTextCursor cursor(document);
    // A cursor's charFormat is that of the character before it, so standing at Position + 1 reads
    // the character at Position.
    cursor.setPosition(position + 1);
    return cursor.charFormat().isImageFormat();
}

QTextImageFormat pictureFormat(QTextDocument* document, int position)
{
    // Not a picture: an empty image format, whose width and height read as 0.
    if (!isPicture(document, position))
        return {};
    QTextCursor cursor(document);
    cursor.setPosition(position + 1);
    return cursor.charFormat().toImageFormat();
}

int pictureAt(const QTextCursor& cursor)
{
    QTextDocument* document = cursor.document();
    if (document == nullptr)
        return -1;
    // A selection counts only when it is exactly one character and that character is a picture; a
    // wider selection gives -1 even if it holds pictures.
    if (cursor.hasSelection()) {
        const int start = cursor.selectionStart();
        return cursor.selectionEnd() - start == 1 && isPicture(document, start) ? start : -1;
    }
    // Without a selection the character before the caret wins: with pictures at 4 and 5 and the
    // caret at 5, the result is 4.
    for (const int position : {cursor.position() - 1, cursor.position()})
        if (isPicture(document, position))
            return position;
    return -1;
}

void setPictureSize(QTextDocument* document, int position, const QSizeF& size)
{
    // Only width and height are set, so the merge leaves the picture's name, data and wrap as they
    // were.
    QTextImageFormat format;
    format.setWidth(size.width());
    format.setHeight(size.height());
    selectPicture(document, position).mergeCharFormat(format);
}

int setPictureWrap(QTextDocument* document, int position, rtf::PictureWrap wrap)
{
    return rtf::setPictureWrap(document, position, wrap);
}

bool askPictureSize(QWidget* parent, QSizeF* pixels)
{
    // A side of zero or less gives no usable ratio, so no dialog is shown and the size is left
    // unchanged.
    if (pixels->width() <= 0 || pixels->height() <= 0)
        return false;
    // Height per unit of width, e.g. 0.5 for a 200 by 100 picture; both boxes and the result
    // follow it.
    const qreal ratio = pixels->height() / pixels->width();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgPicture"));
    dialog.setWindowTitle(QStringLiteral("Lastnosti slike"));
    auto* form = new QFormLayout(&dialog);
    const auto sizeBox = [&](const char* name, qreal pixelValue) {
        auto* box = new QDoubleSpinBox(&dialog);
        box->setObjectName(QString::fromLatin1(name));
        box->setDecimals(1);
        box->setRange(1, 2000);
        box->setSuffix(QStringLiteral(" mm"));
        // Pixels are shown in millimetres at 96 per inch, so 96 pixels show as 25.4 mm. The box
        // clamps values to 1 through 2000 mm.
        box->setValue(pixelValue * MillimetresPerPixel);
        return box;
    };
    QDoubleSpinBox* widthBox = sizeBox("spinWidth", pixels->width());
    QDoubleSpinBox* heightBox = sizeBox("spinHeight", pixels->height());
    form->addRow(QStringLiteral("Širina:"), widthBox);
    form->addRow(QStringLiteral("Višina:"), heightBox);
    // the sides keep their ratio: changing one changes the other
    QObject::connect(widthBox, &QDoubleSpinBox::valueChanged, &dialog, [=](double width) {
        // Blocking the other box's signals keeps its change from calling back into the other
        // handler and setting this box again.
        const QSignalBlocker block(heightBox);
        heightBox->setValue(width * ratio);
    });
    QObject::connect(heightBox, &QDoubleSpinBox::valueChanged, &dialog, [=](double height) {
        const QSignalBlocker block(widthBox);
        widthBox->setValue(height / ratio);
    });
    addConfirmButtons(dialog, *form);
    // Cancelling leaves *pixels as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // the width decides; the height follows the ratio exactly, not its rounded millimetres
    const qreal width = widthBox->value() / MillimetresPerPixel;
    *pixels = QSizeF(width, width * ratio);
    // For 200 by 100 pixels left untouched, the width box shows 52.9 mm, which comes back as about
    // 199.94 by 99.97 pixels.
    return true;
}

} // namespace ui::pictures
