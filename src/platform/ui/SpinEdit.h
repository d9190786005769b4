#pragma once

#include <QSpinBox>

namespace ui {

// An editor of a whole number with up and down arrows, without a lower or upper bound of its own
// (the range of int). It reads and shows plain decimal digits with a leading "-" for a negative
// number, whatever the program's locale, so that its text is the number as it is stored. A character
// that is not part of a whole number is refused as it is typed.
class SpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    // The number as text, after taking what the user is typing: the last whole number typed, or
    // the value before when the text is not a number.
    QString valueText();

protected:
    // Refuses any character but digits and a leading minus.
    QValidator::State validate(QString& input, int& pos) const override;
};

} // namespace ui
