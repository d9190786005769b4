/*
 * Builds the payment-purpose edit form: one text editor bound to TEKST, captioned "Naziv".
 */
#include "nameni_vpis.h"

#include "app/dbfrm.h"

TSNameni_vpis* SNameni_vpis = nullptr;

TSNameni_vpis::TSNameni_vpis(QWidget* parent) : ui::EditForm(dbform->NameniSrc, parent)
{
    setObjectName(QStringLiteral("SNameni_vpis"));
    setWindowTitle(QStringLiteral("Trivelnik - NAMENI"));
    setFormVariable(SNameni_vpis);
    setClientSize(554, 61);
    cxDBTextEdit1 = new ui::DBTextEdit(this);
    cxDBTextEdit1->setObjectName(QStringLiteral("cxDBTextEdit1"));
    cxDBTextEdit1->bind(dbform->NameniSrc, QStringLiteral("TEKST"));
    addRow({{QStringLiteral("Naziv :"), cxDBTextEdit1}});
    // The form requires the text before the purpose is saved.
    setRequired({cxDBTextEdit1});
}
