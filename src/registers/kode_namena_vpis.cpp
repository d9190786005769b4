/*
 * Builds the purpose-code edit form: KODA in capitals, NAZIV, and OPIS in a memo, with code and
 * name required.
 */
#include "kode_namena_vpis.h"

#include "app/dbfrm.h"

TSKode_namena_vpis* SKode_namena_vpis = nullptr;

TSKode_namena_vpis::TSKode_namena_vpis(QWidget* parent) : ui::EditForm(dbform->KodeNameniSrc, parent)
{
    setObjectName(QStringLiteral("SKode_namena_vpis"));
    setWindowTitle(QStringLiteral("Trivelnik - KODE NAMENOV"));
    setFormVariable(SKode_namena_vpis);
    setClientSize(553, 134);
    cxDBTextEdit1 = new ui::DBTextEdit(this);
    cxDBTextEdit1->setObjectName(QStringLiteral("cxDBTextEdit1"));
    // The code is forced to capitals and limited to 20 characters.
    cxDBTextEdit1->setUpperCase(true);
    cxDBTextEdit1->setMaxLength(20);
    cxDBTextEdit1->bind(dbform->KodeNameniSrc, QStringLiteral("KODA"));
    cxDBTextEdit2 = new ui::DBTextEdit(this);
    cxDBTextEdit2->setObjectName(QStringLiteral("cxDBTextEdit2"));
    cxDBTextEdit2->setMaxLength(20);
    cxDBTextEdit2->bind(dbform->KodeNameniSrc, QStringLiteral("NAZIV"));
    cxDBMemo1 = new ui::DBMemo(this);
    cxDBMemo1->setObjectName(QStringLiteral("cxDBMemo1"));
    cxDBMemo1->bind(dbform->KodeNameniSrc, QStringLiteral("OPIS"));
    // Three text lines plus 10 pixels high; with a line spacing of 16 that is 58.
    cxDBMemo1->resize(cxDBMemo1->width(), 3 * cxDBMemo1->fontMetrics().lineSpacing() + 10);
    addRow({{QStringLiteral("Koda :"), cxDBTextEdit1}});
    addRow({{QStringLiteral("Naziv :"), cxDBTextEdit2}});
    addRow({{QStringLiteral("Opis :"), cxDBMemo1}});
    // Only the code and the name are required; the description may stay empty.
    setRequired({cxDBTextEdit1, cxDBTextEdit2});
}
