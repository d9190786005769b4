/*
 * Builds the country edit form on dbform->DrzaveSrc: four text editors bound to NAZIV, KODAST,
 * KODA2 and KODA3, in two rows.
 */
#include "drzave_vpis.h"

#include "app/dbfrm.h"

TSDrzave_vpis* SDrzave_vpis = nullptr;

namespace {
// Creates an editor owned by the form as its Qt parent, names it and binds it to one field of
// dbform->DrzaveSrc.
ui::DBTextEdit* textEdit(QWidget* form, const char* name, const char* field)
{
    auto* edit = new ui::DBTextEdit(form);
    edit->setObjectName(QLatin1String(name));
    edit->bind(dbform->DrzaveSrc, QLatin1String(field));
    return edit;
}
} // namespace

TSDrzave_vpis::TSDrzave_vpis(QWidget* parent) : ui::EditForm(dbform->DrzaveSrc, parent)
{
    setObjectName(QStringLiteral("SDrzave_vpis"));
    setWindowTitle(QStringLiteral("Trivelnik - DRŽAVE"));
    setFormVariable(SDrzave_vpis);
    setClientSize(553, 82);
    cxDBTextEdit1 = textEdit(this, "cxDBTextEdit1", "NAZIV");
    cxDBTextEdit2 = textEdit(this, "cxDBTextEdit2", "KODAST");
    cxDBTextEdit3 = textEdit(this, "cxDBTextEdit3", "KODA2");
    cxDBTextEdit4 = textEdit(this, "cxDBTextEdit4", "KODA3");
    addRow({{QStringLiteral("Naziv :"), cxDBTextEdit1}});
    // The first two codes are 70 wide; the last editor is given no width.
    addRow({{QStringLiteral("ISO :"), cxDBTextEdit2, 70},
            {QStringLiteral("Oznaka države :"), cxDBTextEdit3, 70},
            {QStringLiteral("Denarna ozn. :"), cxDBTextEdit4}});
}
