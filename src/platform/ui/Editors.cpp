/*
 * Line editors that apply typing rules (capitals, a length limit, a pattern) to what the user
 * types, and widgets bound to a dataset field through a FieldLink. Each bound widget gives its
 * link a function that shows the field's text and its read-only state, and writes the user's
 * changes back through the same link. The masked editor turns an edit mask into a Qt input mask
 * and reads the value back without blanks. The button editor adds a square button on the right
 * that F4 or Alt+Down also presses.
 */
#include "Editors.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QValidator>

namespace ui {

// --- typing rules ----------------------------------------------------------------------------------

// Checks each change the user makes: capitals for the inserted characters, the length limit and the
// pattern. Text set in code passes unchanged.
class LineEdit::Rules : public QValidator
{
public:
    explicit Rules(LineEdit* edit) : QValidator(edit), m_edit(edit) {}

    QRegularExpression pattern;

    State validate(QString& input, int& pos) const override
    {
        // m_inEvent is nonzero only inside event(), so text set in code passes unchecked; when an
        // input mask is set, the mask governs instead.
        if (m_edit->m_inEvent == 0 || !m_edit->inputMask().isEmpty())
            return Acceptable;
        const QString& before = m_edit->m_before;
        // The changed stretch: what lies between the common beginning and the common end.
        qsizetype head = 0;
        // Example: before "abc", input "abXc" gives head 2 and tail 1, so the inserted stretch is
        // "X". Tail is bounded by size minus head so the common start and end never overlap.
        while (head < before.size() && head < input.size() && before[head] == input[head])
            ++head;
        qsizetype tail = 0;
        while (tail < before.size() - head && tail < input.size() - head &&
               before[before.size() - 1 - tail] == input[input.size() - 1 - tail])
            ++tail;
        const qsizetype insertedLength = input.size() - head - tail;
        if (insertedLength <= 0)
            return Acceptable; // deleting is always allowed
        QString inserted = input.mid(head, insertedLength);
        if (m_edit->m_upperCase)
            inserted = inserted.toUpper();
        const qsizetype kept = input.size() - insertedLength;
        const qsizetype limit = m_edit->m_maxLength;
        // The allowed length is the larger of the limit and the old length, so a longer text set
        // in code can still be edited. Example: limit 5, before "abcd", pasting "xyz" at the end
        // keeps 4 and trims the insert to "x".
        if (limit > 0 && kept + inserted.size() > std::max(limit, before.size()))
            inserted.truncate(std::max<qsizetype>(std::max(limit, before.size()) - kept, 0));
        QString result = input.left(head) + inserted + input.right(tail);
        // The pattern is checked only when the text really changes, so a text set in code that
        // never matched does not lock the editor.
        if (pattern.isValid() && !pattern.pattern().isEmpty() && result != before &&
            !pattern.match(result).hasMatch())
            return Invalid;
        // The whole input is rewritten with the capitalized or trimmed insert, and the cursor goes
        // right after it.
        input = result;
        pos = static_cast<int>(head + inserted.size());
        return Acceptable;
    }

private:
    LineEdit* m_edit;
};

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent), m_rules(new Rules(this))
{
    setValidator(m_rules);
    // m_before follows every change, including code's setText, so the next user edit is compared
    // with what was really shown.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_before = text; });
}

void LineEdit::setMaxLength(int length)
{
    // Zero means no limit; the rules apply it rather than QLineEdit.
    m_maxLength = std::max(length, 0);
}

void LineEdit::setRegExpMask(const QString& pattern)
{
    // Anchoring makes the whole text match, not just part of it.
    m_rules->pattern =
        QRegularExpression(pattern.isEmpty() ? QString() : QRegularExpression::anchoredPattern(pattern));
}

QString LineEdit::regExpMask() const
{
    const QString anchored = m_rules->pattern.pattern();
    // anchoredPattern() wraps the pattern in "\A(?:" and ")\z"
    return anchored.isEmpty() ? QString() : anchored.mid(5, anchored.size() - 8);
}

void LineEdit::showText(const QString& text)
{
    // Setting the same text again would move the cursor to the end and reset undo, so it is
    // skipped.
    if (text != valueText())
        setText(text);
}

bool LineEdit::event(QEvent* event)
{
    // Counts the events being handled, nested ones included, and lowers the count even when the
    // base handler throws.
    struct Count
    {
        int& n;
        explicit Count(int& counter) : n(counter) { ++n; }
        ~Count() { --n; }
    } inEvent(m_inEvent);
    return QLineEdit::event(event);
}

// --- the line editors bound to a field -------------------------------------------------------------

namespace {
// The one binding of a line editor: shows the field's text, takes the user's edits to the field,
// and is read-only while the dataset is not being edited.
void bindLine(LineEdit* edit, FieldLink& link)
{
    // textEdited fires only on user edits, so showing the field's text never writes it back.
    QObject::connect(edit, &QLineEdit::textEdited, &link, [edit, &link] { link.write(edit->valueText()); });
}

void showLine(LineEdit* edit, const FieldLink& link)
{
    edit->setReadOnly(!link.canWrite());
    edit->showText(link.text());
}
} // namespace

DBTextEdit::DBTextEdit(QWidget* parent) : LineEdit(parent), m_link(this, [this] { showLine(this, m_link); })
{
    bindLine(this, m_link);
}

DBButtonEdit::DBButtonEdit(QWidget* parent)
    : ButtonEdit(parent), m_link(this, [this] { showLine(this, m_link); })
{
    bindLine(this, m_link);
}

DBMaskEdit::DBMaskEdit(QWidget* parent) : LineEdit(parent), m_link(this, [this] { showLine(this, m_link); })
{
    bindLine(this, m_link);
}

void DBMaskEdit::setEditMask(const QString& mask)
{
    m_editMask = mask;
    applyMask();
}

void DBMaskEdit::setUpperCase(bool on)
{
    LineEdit::setUpperCase(on);
    applyMask();
}

void DBMaskEdit::applyMask()
{
    // Read before the mask changes, because setInputMask reformats the current text.
    const QString shown = m_link.field() ? m_link.text() : valueText();
    setInputMask(m_editMask.isEmpty() ? QString() : toInputMask(m_editMask, upperCase(), &m_literals));
    if (m_editMask.isEmpty())
        m_literals.clear();
    setText(shown);
}

QString DBMaskEdit::toInputMask(const QString& editMask, bool upperCase, std::vector<bool>* literals)
{
    // our notation -> Qt's: L A, l a, A N, a n, C X, c x, 0 9, 9 0, # #
    static const QString from = QStringLiteral("LlAaCc09#");
    static const QString to = QStringLiteral("AaNnXx90#");
    // A leading ">" puts the whole Qt mask in capitals; the edit mask's own ">" and "<" are then
    // dropped, and "!" always is.
    QString mask = upperCase ? QStringLiteral(">") : QString();
    std::vector<bool> lit;
    for (qsizetype i = 0; i < editMask.size(); ++i) {
        const QChar c = editMask[i];
        // An escaped character stays escaped and takes one literal position.
        if (c == u'\\' && i + 1 < editMask.size()) {
            mask += c;
            mask += editMask[++i];
            lit.push_back(true);
        } else if (c == u';') {
            // Example: "!00.00" gives "99.99;_" with literals false, false, true, false, false.
            break; // the stored-literals and blank-character sections: ours are fixed
        } else if (c == u'>' || c == u'<' || c == u'!') {
            if (!upperCase && c != u'!')
                mask += c; // an upper-case editor stays in capitals
        } else if (const qsizetype k = from.indexOf(c); k >= 0) {
            mask += to[k];
            lit.push_back(false);
        } else {
            // Qt treats its own mask characters specially: keep any other character literal
            if (QStringLiteral("ANXaxnn90DdHhBb#<>!;\\").contains(c))
                mask += u'\\';
            mask += c;
            lit.push_back(true);
        }
    }
    if (literals)
        *literals = std::move(lit);
    // The blank character "_" is what valueText looks for.
    return mask + QStringLiteral(";_");
}

void DBMaskEdit::mousePressEvent(QMouseEvent* event)
{
    LineEdit::mousePressEvent(event);
    // A click into an empty masked editor starts typing at the first position rather than where
    // the mouse landed.
    if (!m_editMask.isEmpty() && valueText().isEmpty())
        setCursorPosition(0);
}

QString DBMaskEdit::valueText() const
{
    if (m_editMask.isEmpty())
        return text();
    // The shown text without its unfilled tail; an unfilled position inside stays a blank.
    const QString shown = displayText();
    qsizetype end = -1;
    // Only non-literal positions count. Example with literals F,F,T,F,F: "1_.3_" ends at index 3,
    // giving "1_.3", then "1 .3"; "1_.__" gives "1".
    for (qsizetype i = 0; i < shown.size() && i < static_cast<qsizetype>(m_literals.size()); ++i)
        if (!m_literals[i] && shown[i] != u'_')
            end = i;
    QString value = shown.left(end + 1);
    for (qsizetype i = 0; i < value.size(); ++i)
        if (!m_literals[i] && value[i] == u'_')
            value[i] = u' ';
    return value;
}

// --- the button editor -----------------------------------------------------------------------------

ButtonEdit::ButtonEdit(QWidget* parent) : LineEdit(parent), m_button(new QToolButton(this))
{
    m_button->setObjectName(QStringLiteral("button"));
    m_button->setText(QStringLiteral("…"));
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, &ButtonEdit::buttonClicked);
}

bool ButtonEdit::opensPicker(const QKeyEvent* event)
{
    // The keypad flag is masked off so the keypad's Down arrow works too.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
           (event->key() == Qt::Key_Down && mods == Qt::AltModifier);
}

void ButtonEdit::keyPressEvent(QKeyEvent* event)
{
    if (opensPicker(event)) {
        if (m_button->isEnabled() && m_button->isVisible())
            emit buttonClicked();
        // The key is consumed even when the button is hidden or disabled, so it never reaches the
        // line edit.
        event->accept();
        return;
    }
    LineEdit::keyPressEvent(event);
}

void ButtonEdit::resizeEvent(QResizeEvent* event)
{
    LineEdit::resizeEvent(event);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // The button is a square as tall as the inner height, inside the right frame; the text margin
    // keeps the text from running under it.
    const int side = height() - 2 * frame;
    m_button->setGeometry(width() - frame - side, frame, side, side);
    setTextMargins(0, 0, side, 0);
}

// --- check box and memo ----------------------------------------------------------------------------

DBCheckBox::DBCheckBox(QWidget* parent)
    : QCheckBox(parent), m_link(this, [this] {
          bool isOne = false;
          const QVariant v = m_link.value();
          // A boolean true converts to the text "true", so it is tested apart from the text "1"; "
          // 1 " also checks the box, and null or anything else clears it.
          if (!v.isNull())
              isOne = v.toString().trimmed() == QLatin1String("1") ||
                      (v.typeId() == QMetaType::Bool && v.toBool());
          setChecked(isOne);
      })
{
    // clicked comes only from the user, not from setChecked, so showing the field writes nothing
    // back.
    connect(this, &QCheckBox::clicked, &m_link, [this](bool checked) { m_link.write(checked ? 1 : 0); });
}

void DBCheckBox::nextCheckState()
{
    // With a read-only link, a click leaves the box's state as it was.
    if (m_link.canWrite())
        QCheckBox::nextCheckState();
}

DBMemo::DBMemo(QWidget* parent)
    : QPlainTextEdit(parent), m_link(this, [this] {
          setReadOnly(!m_link.canWrite());
          const QString text = m_link.text();
          if (text != toPlainText()) {
              // m_showing stops the textChanged handler from writing the shown text back to the
              // field.
              m_showing = true;
              setPlainText(text);
              m_showing = false;
          }
      })
{
    // Tab moves the focus instead of inserting a tab character.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, &m_link, [this] {
        if (!m_showing)
            m_link.write(toPlainText());
    });
}

QString editorText(const QWidget* editor)
{
    // LineEdit is tested before QLineEdit so a masked editor returns its value without blanks;
    // unknown widgets give an empty text.
    if (const auto* line = qobject_cast<const LineEdit*>(editor))
        return line->valueText();
    if (const auto* line = qobject_cast<const QLineEdit*>(editor))
        return line->text();
    if (const auto* box = qobject_cast<const QComboBox*>(editor))
        return box->currentText();
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(editor))
        return memo->toPlainText();
    return QString();
}

} // namespace ui
