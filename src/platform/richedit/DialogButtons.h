#pragma once

class QDialog;
class QFormLayout;

namespace ui {

// Adds the "V redu" and "Prekliči" buttons (objects btnOk and btnCancel) as the last row of a small
// dialog's form, accepting and rejecting the dialog.
void addConfirmButtons(QDialog& dialog, QFormLayout& form);

} // namespace ui
