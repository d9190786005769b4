/*
 * Sets up the purpose-code list on dbform->KodeNameniSrc with code and name columns and OPIS as a
 * preview line. Its edit form lands in SKode_namena_vpis.
 */
#include "kode_namena.h"

#include "app/dbfrm.h"
#include "kode_namena_vpis.h"

TSKode_namena* SKode_namena = nullptr;

TSKode_namena::TSKode_namena(QWidget* parent) : ui::ListForm(parent)
{
    setObjectName(QStringLiteral("SKode_namena"));
    setWindowTitle(QStringLiteral("Trivelnik - KODE NAMENOV"));
    setFormVariable(SKode_namena);
    setRegister(dbform->KodeNameniSrc, {
                                           {QStringLiteral("KODA"), QStringLiteral("Koda")},
                                           {QStringLiteral("NAZIV"), QStringLiteral("Naziv")},
                                       });
    // OPIS shows under each row rather than as a column.
    cxGrid1DBTableView1->setPreviewField(QStringLiteral("OPIS"), true);
}

QDialog* TSKode_namena::createEditForm()
{
    return SKode_namena_vpis = new TSKode_namena_vpis(this);
}
