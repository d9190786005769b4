/*
 * Lists the letters of dbform->DopisiSrc by their NAZIV column, titled "Naziv", and opens the
 * letter editor, kept in SDopisi_vpis, to edit them.
 */
#include "dopisi.h"

#include "app/dbfrm.h"
#include "dopisi_vpis.h"

TSDopisi* SDopisi = nullptr;

TSDopisi::TSDopisi(QWidget* parent) : ui::ListForm(parent)
{
    setObjectName(QStringLiteral("SDopisi"));
    setWindowTitle(QStringLiteral("Trivelnik - DOPISI"));
    setFormVariable(SDopisi);
    setRegister(dbform->DopisiSrc, {{QStringLiteral("NAZIV"), QStringLiteral("Naziv")}});
}

QDialog* TSDopisi::createEditForm()
{
    return SDopisi_vpis = new TSDopisi_vpis(this);
}

void ShowSDopisi(QWidget* parent)
{
    // A visible list is brought to the front; otherwise a new form replaces whatever SDopisi held.
    if (SDopisi && SDopisi->isVisible()) {
        SDopisi->raise();
        SDopisi->activateWindow();
        return;
    }
    auto* form = new TSDopisi(parent);
    SDopisi = form;
    form->Tag = 0;
    form->show();
}
