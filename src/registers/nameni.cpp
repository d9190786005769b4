/*
 * Sets up the payment-purpose list on dbform->NameniSrc with its single TEKST column; its edit
 * form lands in SNameni_vpis.
 */
#include "nameni.h"

#include "app/dbfrm.h"
#include "nameni_vpis.h"

TSNameni* SNameni = nullptr;

TSNameni::TSNameni(QWidget* parent) : ui::ListForm(parent)
{
    setObjectName(QStringLiteral("SNameni"));
    setWindowTitle(QStringLiteral("Trivelnik - NAMENI"));
    setFormVariable(SNameni);
    setRegister(dbform->NameniSrc, {{QStringLiteral("TEKST"), QStringLiteral("Tekst"), 0, true, true}});
}

QDialog* TSNameni::createEditForm()
{
    return SNameni_vpis = new TSNameni_vpis(this);
}
