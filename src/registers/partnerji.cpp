/*
 * Sets up the partner list on dbform->PartnerjiSrc with eight columns, from name and address to
 * account, reference and SWIFT. OPOMBA shows as a preview line, and columns are sized to their
 * content. Its edit form lands in SPartnerji_vpis.
 */
#include "partnerji.h"

#include "app/dbfrm.h"
#include "partnerji_vpis.h"

TSPartnerji* SPartnerji = nullptr;

TSPartnerji::TSPartnerji(QWidget* parent) : ui::ListForm(parent)
{
    setObjectName(QStringLiteral("SPartnerji"));
    setWindowTitle(QStringLiteral("Trivelnik - PARTNERJI"));
    setFormVariable(SPartnerji);
    setRegister(dbform->PartnerjiSrc, {
                                          {QStringLiteral("NAZIV"), QStringLiteral("Naziv")},
                                          {QStringLiteral("NASLOV"), QStringLiteral("Naslov")},
                                          {QStringLiteral("POSTNA"), QStringLiteral("Poštna št.")},
                                          {QStringLiteral("KRAJ"), QStringLiteral("Kraj")},
                                          {QStringLiteral("DRZAVA"), QStringLiteral("Država")},
                                          {QStringLiteral("RACUN"), QStringLiteral("Račun")},
                                          {QStringLiteral("SKLIC"), QStringLiteral("Sklic")},
                                          {QStringLiteral("SWIFT"), QStringLiteral("Swift")},
                                      });
    // The note is shown under each row instead of taking a column.
    cxGrid1DBTableView1->setPreviewField(QStringLiteral("OPOMBA"));
    // long names and streets, short codes: each column as wide as what it shows
    cxGrid1DBTableView1->setFitToContent(true);
}

QDialog* TSPartnerji::createEditForm()
{
    return SPartnerji_vpis = new TSPartnerji_vpis(this);
}
