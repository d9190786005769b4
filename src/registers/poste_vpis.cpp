/*
 * Builds the post-office edit form on dbform->PosteSrc: a country box listing dbizbira's countries
 * and storing KODA2 into DRZAVA, the post code, and the place (up to 33 characters). All three
 * must be filled in.
 */
#include "poste_vpis.h"

#include "app/dbfrm.h"
#include "app/dbizb.h"

TSPoste_vpis* SPoste_vpis = nullptr;

TSPoste_vpis::TSPoste_vpis(QWidget* parent) : ui::EditForm(dbform->PosteSrc, parent)
{
    setObjectName(QStringLiteral("SPoste_vpis"));
    setWindowTitle(QStringLiteral("Trivelnik - POŠTE"));
    setFormVariable(SPoste_vpis);
    setClientSize(457, 87);
    // The country box lists dbizbira's countries, which the post-office list keeps open.
    cxDBLookupComboBox1 = new ui::DBLookupComboBox(this);
    cxDBLookupComboBox1->setObjectName(QStringLiteral("cxDBLookupComboBox1"));
    cxDBLookupComboBox1->setListSource(dbizbira->DrzaveSrc, QStringLiteral("KODA2"), QStringLiteral("NAZIV"));
    // The KODA2 of the chosen country is written into the post office's DRZAVA.
    cxDBLookupComboBox1->bind(dbform->PosteSrc, QStringLiteral("DRZAVA"));
    cxDBTextEdit4 = new ui::DBTextEdit(this);
    cxDBTextEdit4->setObjectName(QStringLiteral("cxDBTextEdit4"));
    cxDBTextEdit4->bind(dbform->PosteSrc, QStringLiteral("POSTNA"));
    cxDBTextEdit1 = new ui::DBTextEdit(this);
    cxDBTextEdit1->setObjectName(QStringLiteral("cxDBTextEdit1"));
    cxDBTextEdit1->setMaxLength(33);
    cxDBTextEdit1->bind(dbform->PosteSrc, QStringLiteral("KRAJ"));
    addRow({{QStringLiteral("Država :"), cxDBLookupComboBox1}});
    // The post code is 80 wide and the place takes the rest of the row.
    addRow({{QStringLiteral("Poštna št. :"), cxDBTextEdit4, 80}, {QStringLiteral("Kraj :"), cxDBTextEdit1}});
    // The country, the post code and the place are all required.
    setRequired({cxDBTextEdit1, cxDBTextEdit4, cxDBLookupComboBox1});
}
