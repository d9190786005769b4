#include "SpinEdit.h"

#include <limits>

namespace ui {

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent)
{
    // The C locale: "-5" and "1200", no group separators and no typographic minus sign.
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(plain);
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
}

QString SpinEdit::valueText()
{
    interpretText();
    return QString::number(value());
}

QValidator::State SpinEdit::validate(QString& input, int& pos) const
{
    // Only digits after an optional leading minus: a typed point or comma is refused, rather than
    // dropped from the number while it still shows ("4.5" would otherwise be read as 45).
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && c == u'-'))
            return QValidator::Invalid;
    }
    return QSpinBox::validate(input, pos);
}

} // namespace ui
