/*
 * Sets up the list of countries: it names the form, hands SDrzave to setFormVariable and binds
 * dbform->DrzaveSrc with four columns. The edit form it creates lands in SDrzave_vpis.
 */
#include "drzave.h"

#include "app/dbfrm.h"
#include "drzave_vpis.h"

TSDrzave* SDrzave = nullptr;

TSDrzave::TSDrzave(QWidget* parent) : ui::ListForm(parent)
{
    setObjectName(QStringLiteral("SDrzave"));
    setWindowTitle(QStringLiteral("Trivelnik - DRŽAVE"));
    setFormVariable(SDrzave);
    // Each pair is a field name and its column caption.
    setRegister(dbform->DrzaveSrc, {
                                       {QStringLiteral("NAZIV"), QStringLiteral("Naziv")},
                                       {QStringLiteral("KODA2"), QStringLiteral("Koda države")},
                                       {QStringLiteral("KODA3"), QStringLiteral("Denarna oznaka")},
                                       {QStringLiteral("KODAST"), QStringLiteral("ISO")},
                                   });
}

QDialog* TSDrzave::createEditForm()
{
    // Every call creates a new edit form parented to this list and overwrites SDrzave_vpis.
    return SDrzave_vpis = new TSDrzave_vpis(this);
}
