#pragma once

#include "FieldLink.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <vector>

class QToolButton;

namespace ui {

// A one-line text editor with typing rules: a limit on the length of what the user types, capitals
// as the user types, and optionally a regular expression the typed text must keep matching. The
// rules bind typing only: text set in code shows as it is, and the user can always delete.
class LineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEdit(QWidget* parent = nullptr);

    void setMaxLength(int length); // 0: no limit
    int maxLength() const { return m_maxLength; }
    void setUpperCase(bool on) { m_upperCase = on; }
    bool upperCase() const { return m_upperCase; }
    // A pattern the whole text must match after each insertion (an empty pattern: none).
    void setRegExpMask(const QString& pattern);
    QString regExpMask() const;

    // The text the editor stands for (with an edit mask: see DBMaskEdit).
    virtual QString valueText() const { return text(); }
    // Shows a text set in code: the typing rules leave it as it is.
    void showText(const QString& text);

protected:
    bool event(QEvent* event) override;

private:
    class Rules;
    Rules* m_rules;
    QString m_before; // the text before the change being checked
    int m_maxLength = 0;
    bool m_upperCase = false;
    int m_inEvent = 0; // the user acts through events; text set in code arrives outside them
    friend class Rules;
};

// A text editor bound to a field.
class DBTextEdit : public LineEdit
{
    Q_OBJECT
public:
    explicit DBTextEdit(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& fieldName) { m_link.bind(source, fieldName); }
    FieldLink& link() { return m_link; }

private:
    FieldLink m_link;
};

// A text editor bound to a field with an edit mask in the usual edit-mask notation: L a letter,
// l an optional letter, A a letter or digit, a an optional one, C any character, c an optional one,
// 0 a digit, 9 an optional digit, # an optional digit or sign, \ the next character literally, >
// and < capitals and small letters from there on. Literal characters are kept in the stored text
// ("LL00\ 0000" stores "SI56 1910"); a position not yet filled shows "_", and nothing stored when no
// position is filled. Without an edit mask it is a text editor with the typing rules of LineEdit.
class DBMaskEdit : public LineEdit
{
    Q_OBJECT
public:
    explicit DBMaskEdit(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& fieldName) { m_link.bind(source, fieldName); }
    FieldLink& link() { return m_link; }

    void setEditMask(const QString& mask); // an empty mask: none
    QString editMask() const { return m_editMask; }
    // The text stored: with an edit mask, the filled positions and the literals between them.
    QString valueText() const override;
    // Translates an edit mask into Qt's input-mask notation; literals (if given) gets, for each
    // position of the shown text, whether it is a literal.
    static QString toInputMask(const QString& editMask, bool upperCase,
                               std::vector<bool>* literals = nullptr);

    void setUpperCase(bool on);

protected:
    // A click into an editor whose mask has nothing filled in yet puts the caret at the first
    // position, where typing begins, rather than among the blanks.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyMask();
    FieldLink m_link;
    QString m_editMask;
    std::vector<bool> m_literals;
};

// A text editor with an ellipsis button at its right end; the button emits buttonClicked(), and so
// do F4 and Alt+Down, the keys that open a drop-down list.
class ButtonEdit : public LineEdit
{
    Q_OBJECT
public:
    explicit ButtonEdit(QWidget* parent = nullptr);
    QToolButton* button() const { return m_button; }

    // Whether the key is one that opens the editor's picker (F4, Alt+Down).
    static bool opensPicker(const QKeyEvent* event);

signals:
    void buttonClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QToolButton* m_button;
};

// A button editor bound to a field.
class DBButtonEdit : public ButtonEdit
{
    Q_OBJECT
public:
    explicit DBButtonEdit(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& fieldName) { m_link.bind(source, fieldName); }
    FieldLink& link() { return m_link; }

private:
    FieldLink m_link;
};

// A check box bound to a field: ticked stores 1, unticked 0; the value 1 shows ticked.
class DBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& fieldName) { m_link.bind(source, fieldName); }
    FieldLink& link() { return m_link; }

protected:
    void nextCheckState() override;

private:
    FieldLink m_link;
};

// A multi-line text editor bound to a field.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& fieldName) { m_link.bind(source, fieldName); }
    FieldLink& link() { return m_link; }

private:
    FieldLink m_link;
    bool m_showing = false;
};

// The text of an editor as a required-field test reads it: a line editor's value text, a combo
// box's shown text, a memo's text.
QString editorText(const QWidget* editor);

} // namespace ui
