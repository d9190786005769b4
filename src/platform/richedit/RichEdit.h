#pragma once

// A rich-text editor for letters: an A4 page view (zoom following the editor's width, vertical
// scroll bar only), rulers with the page and its margins (the margins changed by dragging them),
// merge fields shown by name in red as one unit the caret cannot enter, tables, pictures, undo and
// redo, and RTF on the clipboard both ways. Its ready-made editing actions are bound to it and
// enabled or disabled by it.

#include "platform/rtf/Document.h"

#include <QByteArray>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextListFormat>
#include <QWidget>

class QAction;
class QTextDocument;
class QTextEdit;

namespace ui {

class RichEdit : public QWidget
{
    Q_OBJECT
public:
    // The editing actions, each a QAction owned by the editor (object name as given in actionName()).
    enum class Action
    {
        Cut,
        Copy,
        Paste,
        Undo,
        Redo,
        Bold,
        Italic,
        Underline,
        StrikeOut,
        Subscript,
        Superscript,
        Bullets,
        Numbering,
        IndentLess,
        IndentMore,
        AlignLeft,
        AlignCenter,
        AlignRight,
        Justify,
        CreateTable,
        InsertRow,
        DeleteRow,
        InsertColumn,
        DeleteColumn,
        MergeCells,
        SplitCell,
        BordersAll,
        BordersNone,
        BordersOuter,
        BordersInner,
        BordersLeft,
        BordersRight,
        BordersTop,
        BordersBottom,
        PictureProperties,
        WrapBoth,
        WrapNone,
        WrapRight,
        WrapLeft,
        InsertDate,
    };

    explicit RichEdit(QWidget* parent = nullptr);
    ~RichEdit() override;

    QAction* action(Action which) const;
    // The object name of an action: "act" and its name, as "actBold".
    static QString actionName(Action which);

    // The rulers, to be placed by the window (above and left of the editor).
    QWidget* horizontalRuler() const;
    QWidget* verticalRuler() const;

    // The document as RTF, and a document read from RTF (an empty text gives an empty letter with
    // the default page). Loading clears undo and the modified state. Returns a sentence in
    // Slovenian for each picture of the RTF that could not be read and is left out.
    QByteArray rtf() const;
    QStringList setRtf(const QByteArray& rtf);

    QTextDocument* document() const;
    QTextEdit* textEdit() const;

    // The page and its margins in twips.
    rtf::PageLayout pageLayout() const;
    void setPageLayout(const rtf::PageLayout& layout);

    // Inserts at the caret a merge field shown as Name and stored as Text.
    void insertMergeField(const QString& name, const QString& text);

    // Inserts the picture file at the caret; false with a Slovenian reason in error when it cannot.
    bool insertPictureFile(const QString& path, QString* error);

    // The font at the caret (or of the selection's start) and what is about to be typed.
    QString fontFamily() const;
    qreal fontSize() const;
    // Applied to the selected text and to the text about to be typed.
    void setFontFamily(const QString& family);
    void setFontSize(qreal points);

    // The zoom the page is shown at (1.0: 96 pixels per inch).
    qreal zoom() const;

signals:
    // The character attributes at the caret changed (the caret moved or the format changed).
    void characterAttrChanged();
    void marginsChanged();
    // Pictures of pasted RTF could not be read and were left out: a sentence in Slovenian for each.
    void picturesUnreadable(const QStringList& problems);

private:
    friend class RichEditRuler;

    QTextCharFormat caretFormat() const;
    void cleanTypingFormat();
    void setList(bool on, QTextListFormat::Style style);
    void indent(int step);
    void updateActions();
    void updateRulers();

    struct Private;
    Private* d;
};

} // namespace ui
