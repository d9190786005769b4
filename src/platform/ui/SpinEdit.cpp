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

} // namespace ui
