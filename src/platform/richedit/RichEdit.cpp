/*
 * Builds the rich-text editor widget: a PageTextEdit shown inside a PageView, two rulers, and a
 * QAction for each row of the Specs table. It wires those actions to edits of the text's
 * characters, paragraphs, lists, tables and pictures. Every change reported by the text edit, its
 * document or the clipboard ends in updateActions, which sets which actions are enabled and
 * checked from the caret's format, block, list, table and picture. cleanTypingFormat runs after
 * each caret or format change, so that typing beside a merge field or picture yields plain text.
 * setRtf and setPageLayout reset or change the document, then resize the sheet and redraw the
 * rulers.
 */
#include "platform/richedit/RichEdit.h"

#include "platform/richedit/PictureEdit.h"
#include "platform/richedit/RichEditPrivate.h"
#include "platform/richedit/TableEdit.h"
#include "platform/rtf/MergeField.h"
#include "platform/rtf/Picture.h"
#include "platform/rtf/Reader.h"
#include "platform/rtf/Writer.h"
#include "platform/ui/DBDateEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

using A = RichEdit::Action;

// One row of the action table: Name becomes the object name after the prefix act, Text becomes
// both the shown text and the tool tip, and UnknownKey means no shortcut.
struct ActionSpec
{
    A Which;
    const char* Name;
    const char* Text;
    const char* Icon; // a freedesktop theme name, or empty
    QKeySequence::StandardKey Key;
    bool Checkable;
};

// The constructor walks this table in order to create the actions; specOf looks up each Action's
// row here.
const ActionSpec Specs[] = {
    {A::Cut, "Cut", "Izreži", "edit-cut", QKeySequence::Cut, false},
    {A::Copy, "Copy", "Kopiraj", "edit-copy", QKeySequence::Copy, false},
    {A::Paste, "Paste", "Prilepi", "edit-paste", QKeySequence::Paste, false},
    {A::Undo, "Undo", "Razveljavi", "edit-undo", QKeySequence::Undo, false},
    {A::Redo, "Redo", "Uveljavi", "edit-redo", QKeySequence::Redo, false},
    {A::Bold, "Bold", "Krepko", "format-text-bold", QKeySequence::Bold, true},
    {A::Italic, "Italic", "Ležeče", "format-text-italic", QKeySequence::Italic, true},
    {A::Underline, "Underline", "Podčrtano", "format-text-underline", QKeySequence::Underline, true},
    {A::StrikeOut, "StrikeOut", "Prečrtano", "format-text-strikethrough", QKeySequence::UnknownKey, true},
    {A::Subscript, "Subscript", "Podpisano", "format-text-subscript", QKeySequence::UnknownKey, true},
    {A::Superscript, "Superscript", "Nadpisano", "format-text-superscript", QKeySequence::UnknownKey, true},
    {A::Bullets, "Bullets", "Označevanje", "format-list-unordered", QKeySequence::UnknownKey, true},
    {A::Numbering, "Numbering", "Oštevilčevanje", "format-list-ordered", QKeySequence::UnknownKey, true},
    {A::IndentLess, "IndentLess", "Zmanjšaj zamik", "format-indent-less", QKeySequence::UnknownKey, false},
    {A::IndentMore, "IndentMore", "Povečaj zamik", "format-indent-more", QKeySequence::UnknownKey, false},
    {A::AlignLeft, "AlignLeft", "Poravnaj levo", "format-justify-left", QKeySequence::UnknownKey, true},
    {A::AlignCenter, "AlignCenter", "Poravnaj na sredino", "format-justify-center", QKeySequence::UnknownKey,
     true},
    {A::AlignRight, "AlignRight", "Poravnaj desno", "format-justify-right", QKeySequence::UnknownKey, true},
    {A::Justify, "Justify", "Obojestranska poravnava", "format-justify-fill", QKeySequence::UnknownKey, true},
    {A::CreateTable, "CreateTable", "Vstavi tabelo", "insert-table", QKeySequence::UnknownKey, false},
    {A::InsertRow, "InsertRow", "Vstavi vrstico", "edit-table-insert-row-below", QKeySequence::UnknownKey,
     false},
    {A::DeleteRow, "DeleteRow", "Izbriši vrstico", "edit-table-delete-row", QKeySequence::UnknownKey, false},
    {A::InsertColumn, "InsertColumn", "Vstavi stolpec", "edit-table-insert-column-right",
     QKeySequence::UnknownKey, false},
    {A::DeleteColumn, "DeleteColumn", "Izbriši stolpec", "edit-table-delete-column", QKeySequence::UnknownKey,
     false},
    {A::MergeCells, "MergeCells", "Združi celice", "edit-table-cell-merge", QKeySequence::UnknownKey, false},
    {A::SplitCell, "SplitCell", "Razdeli celico", "edit-table-cell-split", QKeySequence::UnknownKey, false},
    {A::BordersAll, "BordersAll", "Vse obrobe", "", QKeySequence::UnknownKey, false},
    {A::BordersNone, "BordersNone", "Brez obrob", "", QKeySequence::UnknownKey, false},
    {A::BordersOuter, "BordersOuter", "Zunanje obrobe", "", QKeySequence::UnknownKey, false},
    {A::BordersInner, "BordersInner", "Notranje obrobe", "", QKeySequence::UnknownKey, false},
    {A::BordersLeft, "BordersLeft", "Leva obroba", "", QKeySequence::UnknownKey, false},
    {A::BordersRight, "BordersRight", "Desna obroba", "", QKeySequence::UnknownKey, false},
    {A::BordersTop, "BordersTop", "Zgornja obroba", "", QKeySequence::UnknownKey, false},
    {A::BordersBottom, "BordersBottom", "Spodnja obroba", "", QKeySequence::UnknownKey, false},
    {A::PictureProperties, "PictureProperties", "Lastnosti slike", "document-properties",
     QKeySequence::UnknownKey, false},
    {A::WrapBoth, "WrapBoth", "Besedilo na obeh straneh slike", "", QKeySequence::UnknownKey, true},
    {A::WrapNone, "WrapNone", "Besedilo nad in pod sliko", "", QKeySequence::UnknownKey, true},
    {A::WrapRight, "WrapRight", "Besedilo desno od slike", "", QKeySequence::UnknownKey, true},
    {A::WrapLeft, "WrapLeft", "Besedilo levo od slike", "", QKeySequence::UnknownKey, true},
    {A::InsertDate, "InsertDate", "Vstavi datum", "x-office-calendar", QKeySequence::UnknownKey, false},
};

const ActionSpec& specOf(A which)
{
    // The search result is used as found, so every Action passed here must have a row in Specs.
    return *std::find_if(std::begin(Specs), std::end(Specs),
                         [which](const ActionSpec& s) { return s.Which == which; });
}

// The properties of a merge field or a picture, which text typed beside one must not take on.
void clearObjectProperties(QTextCharFormat& format)
{
    // Clearing covers the image and merge-field data as well as the object type and index, so the
    // format left behind describes plain text.
    for (const int property :
         {int(QTextFormat::ObjectType), int(QTextFormat::ObjectIndex), int(QTextFormat::ImageName),
          int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight), int(QTextFormat::ImageQuality),
          rtf::MergeFieldTextProperty, MergeFieldNameProperty, rtf::PictureDataProperty,
          rtf::PictureKindProperty, rtf::PictureWrapProperty})
        format.clearProperty(property);
}

bool hasObjectProperties(const QTextCharFormat& format)
{
    // Any one of these marks a format as carrying an object; without one, cleanTypingFormat does
    // nothing.
    return format.objectType() != QTextFormat::NoObject || format.hasProperty(rtf::MergeFieldTextProperty) ||
           format.hasProperty(rtf::PictureDataProperty) || format.hasProperty(QTextFormat::ImageName);
}

bool isBulletStyle(QTextListFormat::Style style)
{
    // Disc, circle and square count as bullets; every other style, decimal among them, counts as
    // numbering in updateActions.
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

// The blocks from the selection's start to its end (the caret's block without a selection).
QList<QTextBlock> selectedBlocks(const QTextCursor& cursor)
{
    QList<QTextBlock> blocks;
    const QTextDocument* document = cursor.document();
    // The block holding selectionEnd is included even when the selection ends at its very start; a
    // selection from block 2 into block 4 gives blocks 2, 3 and 4.
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid();
         block = block.next()) {
        blocks.append(block);
        if (block == last)
            break;
    }
    return blocks;
}

} // namespace

RichEdit::RichEdit(QWidget* parent) : QWidget(parent), d(new Private)
{
    // The text edit is created without a parent and handed to the view.
    d->Edit = new PageTextEdit;
    d->Edit->setObjectName(QStringLiteral("richText"));
    d->View = new PageView(d->Edit, this);
    d->View->setObjectName(QStringLiteral("pageView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->View);
    // Focus given to this widget goes on to the view.
    setFocusProxy(d->View);

    QTextDocument* doc = document();
    // Properties left unset in a character format resolve against this default, which fontFamily
    // and fontSize rely on.
    doc->setDefaultFont(QFont(QStringLiteral("Arial"), 11));
    doc->setDocumentMargin(0);
    // The default page layout; setRtf sets it again before each read.
    rtf::setPageLayout(*doc, rtf::PageLayout());
    // Characters of the merge-field object type are sized and drawn by MergeFieldDrawer, whose
    // parent is the document.
    doc->documentLayout()->registerHandler(rtf::MergeFieldObject, new MergeFieldDrawer(doc));
    // Setting up the document leaves nothing on the undo stack, and the editor starts unmodified.
    doc->clearUndoRedoStacks();
    doc->setModified(false);

    d->HRuler = new RichEditRuler(this, Qt::Horizontal);
    d->VRuler = new RichEditRuler(this, Qt::Vertical);

    d->Alignments = new QActionGroup(this);
    d->Wraps = new QActionGroup(this);
    for (const ActionSpec& spec : Specs) {
        auto* act = new QAction(QString::fromUtf8(spec.Text), this);
        act->setObjectName(actionName(spec.Which));
        act->setToolTip(act->text());
        // Only the first character is tested: an empty Icon string leaves the action without an
        // icon.
        if (*spec.Icon)
            act->setIcon(QIcon::fromTheme(QString::fromLatin1(spec.Icon)));
        if (spec.Key != QKeySequence::UnknownKey)
            act->setShortcut(spec.Key);
        act->setCheckable(spec.Checkable);
        // Actions are kept by their enum for action(), and are also added to this widget.
        d->Actions.insert(spec.Which, act);
        addAction(act);
    }
    // The alignment group is exclusive by default, so checking one alignment unchecks the others.
    for (const A which : {A::AlignLeft, A::AlignCenter, A::AlignRight, A::Justify})
        d->Alignments->addAction(action(which));
    for (const A which : {A::WrapBoth, A::WrapNone, A::WrapRight, A::WrapLeft})
        d->Wraps->addAction(action(which));
    // Unlike the alignments, the wrap actions may all be unchecked, which is how an inline picture
    // shows; clicking the checked one unchecks it.
    d->Wraps->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    PageTextEdit* edit = d->Edit;
    // Connects an action's triggered signal; handlers taking a bool receive whether the action is
    // now checked.
    const auto on = [this](A which, auto handler) {
        connect(action(which), &QAction::triggered, this, handler);
    };
    // Turns a change of one character property into a handler. The format holds only that
    // property, so merging it leaves the rest of the caret's or selection's format alone.
    const auto charFormat = [this](auto change) {
        return [this, change](bool checked) {
            QTextCharFormat format;
            change(format, checked);
            d->Edit->mergeCurrentCharFormat(format);
        };
    };
    on(A::Cut, [edit] { edit->cut(); });
    on(A::Copy, [edit] { edit->copy(); });
    on(A::Paste, [edit] { edit->paste(); });
    on(A::Undo, [edit] { edit->undo(); });
    on(A::Redo, [edit] { edit->redo(); });
    on(A::Bold,
       charFormat([](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); }));
    on(A::Italic, charFormat([](QTextCharFormat& f, bool on) { f.setFontItalic(on); }));
    on(A::Underline, charFormat([](QTextCharFormat& f, bool on) { f.setFontUnderline(on); }));
    on(A::StrikeOut, charFormat([](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); }));
    on(A::Subscript, charFormat([](QTextCharFormat& f, bool on) {
           f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
       }));
    on(A::Superscript, charFormat([](QTextCharFormat& f, bool on) {
           f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
       }));
    on(A::Bullets, [this](bool checked) { setList(checked, QTextListFormat::ListDisc); });
    on(A::Numbering, [this](bool checked) { setList(checked, QTextListFormat::ListDecimal); });
    on(A::IndentLess, [this] { indent(-1); });
    on(A::IndentMore, [this] { indent(+1); });
    on(A::AlignLeft, [edit] { edit->setAlignment(Qt::AlignLeft); });
    on(A::AlignCenter, [edit] { edit->setAlignment(Qt::AlignHCenter); });
    on(A::AlignRight, [edit] { edit->setAlignment(Qt::AlignRight); });
    on(A::Justify, [edit] { edit->setAlignment(Qt::AlignJustify); });
    // The dialog starts from two by two; cancelling inserts nothing.
    on(A::CreateTable, [this, edit] {
        int rows = 2;
        int columns = 2;
        if (!tables::askTableSize(this, &rows, &columns))
            return;
        QTextCursor cursor = edit->textCursor();
        tables::insertTable(cursor, rows, columns);
        // The cursor insertTable worked with becomes the caret again.
        edit->setTextCursor(cursor);
    });
    on(A::InsertRow, [edit] { tables::insertRow(edit->textCursor()); });
    on(A::DeleteRow, [edit] { tables::deleteRows(edit->textCursor()); });
    on(A::InsertColumn, [edit] { tables::insertColumn(edit->textCursor()); });
    on(A::DeleteColumn, [edit] { tables::deleteColumns(edit->textCursor()); });
    on(A::MergeCells, [edit] { tables::mergeCells(edit->textCursor()); });
    on(A::SplitCell, [edit] { tables::splitCell(edit->textCursor()); });
    const std::pair<A, tables::Borders> borders[] = {
        {A::BordersAll, tables::Borders::All},     {A::BordersNone, tables::Borders::None},
        {A::BordersOuter, tables::Borders::Outer}, {A::BordersInner, tables::Borders::Inner},
        {A::BordersLeft, tables::Borders::Left},   {A::BordersRight, tables::Borders::Right},
        {A::BordersTop, tables::Borders::Top},     {A::BordersBottom, tables::Borders::Bottom},
    };
    // choice = choice copies the structured binding, because a C++17 lambda cannot capture a
    // structured binding by name.
    for (const auto& [which, choice] : borders)
        on(which, [edit, choice = choice] { tables::applyBorders(edit->textCursor(), choice); });
    on(A::PictureProperties, [this, edit] {
        const int picture = pictures::pictureAt(edit->textCursor());
        if (picture < 0)
            return;
        const QTextImageFormat format = pictures::pictureFormat(document(), picture);
        // A picture with no width or height set reads as 0 here, and askPictureSize then returns
        // false without showing a dialog.
        QSizeF size(format.width(), format.height());
        if (pictures::askPictureSize(this, &size))
            pictures::setPictureSize(document(), picture, size);
    });
    const std::pair<A, rtf::PictureWrap> wraps[] = {
        {A::WrapBoth, rtf::PictureWrap::Both},
        {A::WrapNone, rtf::PictureWrap::None},
        {A::WrapRight, rtf::PictureWrap::Right},
        {A::WrapLeft, rtf::PictureWrap::Left},
    };
    for (const auto& [which, wrap] : wraps) {
        // Checking a wrap applies it; unchecking the checked one, which the optional group allows,
        // puts the picture back in line.
        on(which, [this, edit, wrap = wrap](bool checked) {
            const int picture = pictures::pictureAt(edit->textCursor());
            if (picture < 0)
                return;
            // the picture stays selected where it now stands
            const int placed =
                pictures::setPictureWrap(document(), picture, checked ? wrap : rtf::PictureWrap::InLine);
            // When no position comes back, the caret is left where it stands.
            if (placed >= 0) {
                QTextCursor cursor(document());
                cursor.setPosition(placed);
                cursor.setPosition(placed + 1, QTextCursor::KeepAnchor);
                edit->setTextCursor(cursor);
            }
            // Called directly, so the wrap checks follow the picture's new format at once.
            updateActions();
        });
    }
    on(A::InsertDate,
       [edit] { edit->insertPlainText(QLocale().toString(QDate::currentDate(), DBDateEdit::dateFormat())); });

    connect(edit, &QTextEdit::cursorPositionChanged, this, [this] {
        // The typing format is cleaned before updateActions reads the caret's format.
        cleanTypingFormat();
        d->View->showCaret();
        updateActions();
        emit characterAttrChanged();
    });
    connect(edit, &QTextEdit::currentCharFormatChanged, this, [this] {
        cleanTypingFormat();
        updateActions();
        emit characterAttrChanged();
    });
    connect(edit, &QTextEdit::selectionChanged, this, [this] {
        d->Edit->viewport()->update();
        updateActions();
    });
    connect(edit, &PageTextEdit::pictureSelectionChanged, this, &RichEdit::updateActions);
    connect(doc, &QTextDocument::undoAvailable, this, &RichEdit::updateActions);
    connect(doc, &QTextDocument::redoAvailable, this, &RichEdit::updateActions);
    connect(doc, &QTextDocument::contentsChanged, this, &RichEdit::updateActions);
    // Paste's enabled state depends on the clipboard, so clipboard changes trigger updateActions
    // too.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &RichEdit::updateActions);
    // A document that grows or shrinks resizes the sheet.
    connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, d->View,
            &PageView::updateSheet);
    connect(d->View, &PageView::sheetMoved, this, &RichEdit::updateRulers);
    connect(edit, &PageTextEdit::picturesUnreadable, this, &RichEdit::picturesUnreadable);
    // Rulers are redrawn when the sheet moves on screen or the margins change.
    connect(this, &RichEdit::marginsChanged, this, &RichEdit::updateRulers);

    // Sizes the sheet and sets the actions once, since no signal has fired yet.
    d->View->updateSheet();
    updateActions();
}

RichEdit::~RichEdit()
{
    // Slots are cut first, so signals raised while the view, the sheet and the document are
    // destroyed cannot reach updateActions or the other slots, which use d.
    disconnect(d->Edit, nullptr, this, nullptr);
    disconnect(document(), nullptr, this, nullptr);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    disconnect(d->View, nullptr, this, nullptr);
    // rulers the window never took are the editor's own; those it placed are the window's
    for (RichEditRuler* ruler : {d->HRuler.data(), d->VRuler.data()})
        if (ruler != nullptr && ruler->parent() == nullptr)
            delete ruler;
    // The view goes first, while d still holds the pointer to it.
    delete d->View;
    delete d;
}

QString RichEdit::actionName(Action which)
{
    // For Bold this gives actBold.
    return QStringLiteral("act") + QString::fromLatin1(specOf(which).Name);
}

QAction* RichEdit::action(Action which) const
{
    // An Action without an entry gives nullptr.
    return d->Actions.value(which);
}

QWidget* RichEdit::horizontalRuler() const
{
    return d->HRuler;
}

QWidget* RichEdit::verticalRuler() const
{
    return d->VRuler;
}

QByteArray RichEdit::rtf() const
{
    return rtf::writeRtf(*document());
}

QStringList RichEdit::setRtf(const QByteArray& rtf)
{
    QStringList problems;
    QTextDocument* doc = document();
    // the reader keeps what the text does not set: start from the letter's default page
    rtf::setPageLayout(*doc, rtf::PageLayout());
    // The problems the reader adds to this list are returned to the caller as they are.
    rtf::readRtf(rtf, *doc, &problems);
    // Set to 0 again after reading, whatever value the read left.
    doc->setDocumentMargin(0);
    // Loading is not undoable and leaves the document unmodified; the caret goes to the start.
    doc->clearUndoRedoStacks();
    doc->setModified(false);
    d->Edit->moveCursor(QTextCursor::Start);
    d->View->updateSheet();
    updateRulers();
    updateActions();
    return problems;
}

QTextDocument* RichEdit::document() const
{
    return d->Edit->document();
}

QTextEdit* RichEdit::textEdit() const
{
    return d->Edit;
}

rtf::PageLayout RichEdit::pageLayout() const
{
    return rtf::pageLayout(*document());
}

void RichEdit::setPageLayout(const rtf::PageLayout& layout)
{
    // An unchanged layout emits nothing, so marginsChanged and the ruler redraw come only on a
    // real change.
    if (layout == pageLayout())
        return;
    rtf::setPageLayout(*document(), layout);
    d->View->updateSheet();
    emit marginsChanged();
}

void RichEdit::insertMergeField(const QString& name, const QString& text)
{
    QTextCursor cursor = d->Edit->textCursor();
    // The field takes the caret's font; clearing first keeps it from inheriting a neighbouring
    // picture's or field's data.
    QTextCharFormat format = cursor.charFormat();
    clearObjectProperties(format);
    // An empty name sets no name property.
    if (!name.isEmpty())
        format.setProperty(MergeFieldNameProperty, name);
    rtf::insertMergeField(cursor, text, format);
    d->Edit->setTextCursor(cursor);
    // Text typed right after the field then gets a plain format rather than the field's.
    cleanTypingFormat();
}

bool RichEdit::insertPictureFile(const QString& path, QString* error)
{
    QTextCursor cursor = d->Edit->textCursor();
    // On failure the caret stays where it was.
    if (!rtf::insertPictureFile(cursor, path, error))
        return false;
    d->Edit->setTextCursor(cursor);
    cleanTypingFormat();
    return true;
}

QTextCharFormat RichEdit::caretFormat() const
{
    const QTextCursor cursor = d->Edit->textCursor();
    // (while a picture moves into or out of its frame the selection may stand at the end for a
    // moment)
    if (!cursor.hasSelection() || cursor.selectionStart() + 1 >= document()->characterCount())
        return d->Edit->currentCharFormat();
    // With a selection, the format of its first character: a cursor at start + 1 reads the
    // character at start.
    QTextCursor start(document());
    start.setPosition(cursor.selectionStart() + 1);
    return start.charFormat();
}

QString RichEdit::fontFamily() const
{
    // Properties the caret's format leaves unset come from the document's default font, Arial 11
    // unless changed.
    return caretFormat().font().resolve(document()->defaultFont()).family();
}

qreal RichEdit::fontSize() const
{
    return caretFormat().font().resolve(document()->defaultFont()).pointSizeF();
}

void RichEdit::setFontFamily(const QString& family)
{
    QTextCharFormat format;
    format.setFontFamilies({family});
    d->Edit->mergeCurrentCharFormat(format);
}

void RichEdit::setFontSize(qreal points)
{
    // Sizes of zero or less are ignored.
    if (points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    d->Edit->mergeCurrentCharFormat(format);
}

qreal RichEdit::zoom() const
{
    return d->View->zoom();
}

void RichEdit::cleanTypingFormat()
{
    const QTextCursor cursor = d->Edit->textCursor();
    // With a selection, the current format belongs to the selected text and is left alone.
    if (cursor.hasSelection())
        return;
    QTextCharFormat format = d->Edit->currentCharFormat();
    // Nothing to clear returns early, so if setting the format raises currentCharFormatChanged
    // again, that second call ends here.
    if (!hasObjectProperties(format))
        return;
    clearObjectProperties(format);
    d->Edit->setCurrentCharFormat(format);
}

void RichEdit::setList(bool on, QTextListFormat::Style style)
{
    QTextCursor cursor = d->Edit->textCursor();
    // One edit block, so the whole list change is a single undo step.
    cursor.beginEditBlock();
    if (!on) {
        for (const QTextBlock& block : selectedBlocks(cursor)) {
            if (QTextList* list = block.textList()) {
                // A block taken out of its list is also set back to indent 0.
                list->remove(block);
                QTextCursor at(block);
                QTextBlockFormat format = at.blockFormat();
                format.setIndent(0);
                at.setBlockFormat(format);
            }
        }
    } else if (QTextList* list = cursor.currentList()) {
        QTextListFormat format = list->format();
        format.setStyle(style);
        list->setFormat(format);
    } else {
        QTextListFormat format;
        format.setStyle(style);
        // A new list starts at level 1.
        format.setIndent(1);
        cursor.createList(format);
    }
    cursor.endEditBlock();
    updateActions();
}

void RichEdit::indent(int step)
{
    // a list goes a level in or out; another paragraph by half an inch (720 twips; its indent is in
    // the document's pixels, 96 per inch)
    constexpr qreal Step = 48.0;
    QTextCursor cursor = d->Edit->textCursor();
    cursor.beginEditBlock();
    QList<QTextList*> lists;
    for (const QTextBlock& block : selectedBlocks(cursor)) {
        if (QTextList* list = block.textList()) {
            // A list is shifted only once, however many of its blocks are selected.
            if (lists.contains(list))
                continue;
            lists.append(list);
            QTextListFormat format = list->format();
            // Levels stay within 1 to 9: at level 1, a step of -1 leaves 1.
            format.setIndent(std::clamp(format.indent() + step, 1, 9));
            list->setFormat(format);
        } else {
            QTextCursor at(block);
            QTextBlockFormat format = at.blockFormat();
            // The margin never goes below 0: a 24-pixel margin less one step gives 0, not -24.
            format.setLeftMargin(std::max<qreal>(0, format.leftMargin() + step * Step));
            at.setBlockFormat(format);
        }
    }
    cursor.endEditBlock();
}

void RichEdit::updateRulers()
{
    // A ruler that reads as null is skipped.
    for (RichEditRuler* ruler : {d->HRuler.data(), d->VRuler.data()})
        if (ruler != nullptr)
            ruler->update();
}

void RichEdit::updateActions()
{
    const QTextCursor cursor = d->Edit->textCursor();
    const QTextDocument* doc = document();
    const bool editable = !d->Edit->isReadOnly();
    const auto enable = [this](A which, bool on) { action(which)->setEnabled(on); };
    const auto check = [this](A which, bool on) { action(which)->setChecked(on); };

    enable(A::Cut, editable && cursor.hasSelection());
    enable(A::Copy, cursor.hasSelection());
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    // Paste needs an editable sheet, a clipboard offering at least one format, and contents the
    // text edit accepts.
    enable(A::Paste,
           editable && clipboard != nullptr && !clipboard->formats().isEmpty() && d->Edit->canPaste());
    enable(A::Undo, editable && doc->isUndoAvailable());
    enable(A::Redo, editable && doc->isRedoAvailable());

    const QTextCharFormat format = caretFormat();
    // Weights above Medium count as bold, so DemiBold checks Bold too.
    check(A::Bold, format.fontWeight() > QFont::Medium);
    check(A::Italic, format.fontItalic());
    check(A::Underline, format.fontUnderline());
    check(A::StrikeOut, format.fontStrikeOut());
    check(A::Subscript, format.verticalAlignment() == QTextCharFormat::AlignSubScript);
    check(A::Superscript, format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    const QTextList* list = cursor.currentList();
    check(A::Bullets, list != nullptr && isBulletStyle(list->format().style()));
    check(A::Numbering, list != nullptr && !isBulletStyle(list->format().style()));
    const Qt::Alignment align = cursor.blockFormat().alignment();
    // A block with no alignment set reads as 0, so only AlignLeft ends up checked.
    check(A::AlignCenter, align & Qt::AlignHCenter);
    check(A::AlignRight, (align & Qt::AlignRight) != 0);
    check(A::Justify, (align & Qt::AlignJustify) != 0);
    check(A::AlignLeft, !(align & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));

    // Row, column and border actions need the caret in a table; merge and split ask the table
    // helpers whether they apply.
    const bool inTable = cursor.currentTable() != nullptr;
    enable(A::CreateTable, editable);
    for (const A which :
         {A::InsertRow, A::DeleteRow, A::InsertColumn, A::DeleteColumn, A::BordersAll, A::BordersNone,
          A::BordersOuter, A::BordersInner, A::BordersLeft, A::BordersRight, A::BordersTop, A::BordersBottom})
        enable(which, editable && inTable);
    enable(A::MergeCells, editable && tables::canMerge(cursor));
    enable(A::SplitCell, editable && tables::canSplit(cursor));

    const int picture = pictures::pictureAt(cursor);
    // Without a picture the wrap is read as 0, but no wrap action is checked then, because each
    // check also needs picture >= 0.
    const auto wrap = static_cast<rtf::PictureWrap>(
        picture >= 0 ? pictures::pictureFormat(document(), picture).intProperty(rtf::PictureWrapProperty)
                     : 0);
    for (const auto& [which, value] :
         {std::pair{A::WrapBoth, rtf::PictureWrap::Both}, std::pair{A::WrapNone, rtf::PictureWrap::None},
          std::pair{A::WrapRight, rtf::PictureWrap::Right}, std::pair{A::WrapLeft, rtf::PictureWrap::Left}}) {
        enable(which, editable && picture >= 0);
        // At most one wrap matches; when none does, all stay unchecked, which the optional group
        // allows.
        check(which, picture >= 0 && wrap == value);
    }
    enable(A::PictureProperties, editable && picture >= 0);
    enable(A::InsertDate, editable);
}

} // namespace ui
