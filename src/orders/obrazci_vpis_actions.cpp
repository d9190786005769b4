// The entry form's checks, its two buttons and its pickers.

#include "obrazci_vpis.h"

#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "common/clock.h"
#include "common/misc.h"
#include "common/picklists.h"
#include "forms/FormSupport.h"
#include "platform/ui/DBCurrencyEdit.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/Editors.h"
#include "registers/drzave.h"
#include "registers/kode_namena.h"
#include "registers/nameni.h"
#include "registers/partnerji.h"
#include "registers/poste.h"

#include <QApplication>
#include <utility>
#include <vector>

namespace {

const QString si12 = QStringLiteral("SI12");
const QString rf = QStringLiteral("RF");

void setColumn(const QString& column, const QString& value)
{
    dbform->Obrazci->fieldByName(column).setAsString(value);
}

// One answer of a pick: the order's column and the position of its value in PickValues.
struct Target
{
    const char* column;
    int source;
};

// Opens a register's list as a picker for the columns asked for and writes the answer into the
// order's columns, cut to their editors' limits as typing would be; a list closed without a choice
// changes nothing. Whether something was picked.
template <class Form>
bool pick(Form*& variable, ui::DBButtonEdit* editor, const QStringList& request,
          const std::vector<Target>& targets)
{
    if (!ui::pickFromRegister(variable, editor->window(), request) || !dbform->Obrazci->editing())
        return false;
    for (const Target& t : targets)
        ui::writePicked(editor->window(), dbform->Obrazci, QLatin1String(t.column),
                        PickValues->value(t.source));
    return true;
}

// The partner's columns, in the order every partner pick asks for them.
const QStringList partnerRequest = {"NAZIV", "NASLOV", "POSTNA", "KRAJ",        "DRZAVA",
                                    "RACUN", "SKLIC",  "SWIFT",  "PREFIX_SKLIC"};
const QStringList postOfficeRequest = {"POSTNA", "KRAJ"};

} // namespace

// --- the checks ------------------------------------------------------------------------------------

void TDObrazci_vpis::cxDBMaskEdit1Exit()
{
    checkIban(cxDBMaskEdit1);
}

void TDObrazci_vpis::cxDBMaskEdit2Exit()
{
    checkIban(cxDBMaskEdit2);
}

void TDObrazci_vpis::checkIban(ui::DBMaskEdit* iban)
{
    if (!IsValidIban(iban->valueText()))
        SOpozorilo->print(false, QStringLiteral("IBAN ni pravilen!"));
}

void TDObrazci_vpis::cxDBMaskEdit3PropertiesChange()
{
    chooseReferenceMask(cxDBMaskEdit3, cxDBMaskEdit4);
}

void TDObrazci_vpis::cxDBMaskEdit5PropertiesChange()
{
    chooseReferenceMask(cxDBMaskEdit5, cxDBMaskEdit6);
}

void TDObrazci_vpis::chooseReferenceMask(ui::DBMaskEdit* model, ui::DBMaskEdit* reference)
{
    reference->setRegExpMask(model->text().toUpper() == si12 ? QStringLiteral("[0-9]{0,13}")
                                                             : QStringLiteral("[A-Za-z0-9\\-]{0,22}"));
}

void TDObrazci_vpis::cxDBMaskEdit4Exit()
{
    checkReference(cxDBMaskEdit3, cxDBMaskEdit4);
}

void TDObrazci_vpis::cxDBMaskEdit6Exit()
{
    checkReference(cxDBMaskEdit5, cxDBMaskEdit6);
}

void TDObrazci_vpis::checkReference(ui::DBMaskEdit* model, ui::DBMaskEdit* reference)
{
    const QString m = model->text();
    const QString r = reference->valueText();
    if (IsValidReference(m, r)) {
        markReference(model, reference, true);
        return;
    }
    const QString column = reference->link().fieldName();
    const bool editing = dbform->Obrazci->editing();
    QString completed;
    if (m == si12 && r.size() < 13) {
        // One check digit completes a reference of digits; a reference that one digit cannot
        // make valid (a dash, a letter) is left as it is rather than filled up with digits.
        completed = r + QString::number(ComputeMod11CheckDigit(r));
        if (!IsValidReference(m, completed))
            completed.clear();
    } else if (m == rf) {
        // The check digits of the reference as the check reads it, without blanks and dashes, go
        // in front of the reference as it stands; they stay even when the reference is still
        // invalid (too long).
        const int digits = ComputeRfCheckDigits(StripSpacesAndDashes(r));
        completed = PadText(QString::number(digits), QStringLiteral("0"), PadMode::Prepend, 2) + r;
    }
    if (!completed.isEmpty() && editing) {
        setColumn(column, completed);
        markReference(model, reference, IsValidReference(m, completed));
        return;
    }
    markReference(model, reference, false);
}

void TDObrazci_vpis::markReference(ui::DBMaskEdit* model, ui::DBMaskEdit* reference, bool valid)
{
    for (ui::DBMaskEdit* e : {model, reference}) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Text,
                     valid ? QApplication::palette().color(QPalette::WindowText) : invalidColour);
        e->setPalette(pal);
        QFont font = e->font();
        font.setBold(!valid);
        e->setFont(font);
    }
}

// --- the amount and the date ----------------------------------------------------------------------

void TDObrazci_vpis::cxDBCurrencyEdit1Exit()
{
    refuse(cxDBCurrencyEdit1->refusalMessage());
}

void TDObrazci_vpis::cxDBDateEdit1Exit()
{
    refuse(cxDBDateEdit1->refusalMessage());
}

// Shows the message refusing what an amount or date editor holds; false when there is none.
bool TDObrazci_vpis::refuse(const QString& message)
{
    if (message.isEmpty())
        return false;
    SOpozorilo->print(false, message);
    return true;
}

// --- the buttons -----------------------------------------------------------------------------------

void TDObrazci_vpis::cxButton2Click()
{
    // An amount or a date that does not read is not saved as anything: the form stays open with the
    // text as typed and the focus in its editor.
    if (refuse(cxDBCurrencyEdit1->refusalMessage())) {
        cxDBCurrencyEdit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (refuse(cxDBDateEdit1->refusalMessage())) {
        cxDBDateEdit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (const std::optional<ui::OverlongText> overlong = ui::findOverlongText(this)) {
        SOpozorilo->print(false, overlong->message);
        overlong->editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Errors (a character the QR code cannot hold, the database refusing the row) end the command
    // here: the default error display shows them, and the form stays open on the row still being
    // edited.
    StoreUpnQrCode();
    dbform->Obrazci->fieldByName(QStringLiteral("DATE_CHANGE")).setAsDateTime(Now());
    dbform->Obrazci->post();
    dbform->Server->commitRetaining();
    leave(Accepted);
}

void TDObrazci_vpis::cxButton1Click()
{
    dbform->Obrazci->cancel();
    dbform->Server->rollbackRetaining();
    leave(Rejected);
}

// --- the pickers -----------------------------------------------------------------------------------

void TDObrazci_vpis::cxDBButtonEdit1PropertiesButtonClick()
{
    if (pick(SPartnerji, cxDBButtonEdit1, partnerRequest,
             {{"PLACNIK_NAZIV", 0},
              {"PLACNIK_NASLOV", 1},
              {"PLACNIK_POSTNA", 2},
              {"PLACNIK_KRAJ", 3},
              {"PLACNIK_IBAN", 5},
              {"PLACNIK_REFERENCA_MODEL", 8},
              {"PLACNIK_REFERENCA", 6}}))
        checkPickedPartner(cxDBMaskEdit2, cxDBMaskEdit3, cxDBMaskEdit4);
}

void TDObrazci_vpis::cxDBButtonEdit2PropertiesButtonClick()
{
    pick(SPoste, cxDBButtonEdit2, postOfficeRequest, {{"PLACNIK_POSTNA", 0}, {"PLACNIK_KRAJ", 1}});
}

void TDObrazci_vpis::cxDBButtonEdit3PropertiesButtonClick()
{
    pick(SPoste, cxDBButtonEdit3, postOfficeRequest, {{"PLACNIK_POSTNA", 0}, {"PLACNIK_KRAJ", 1}});
}

void TDObrazci_vpis::cxDBButtonEdit4PropertiesButtonClick()
{
    pick(SKode_namena, cxDBButtonEdit4, {QStringLiteral("KODA")}, {{"NAMEN_KODA", 0}});
}

void TDObrazci_vpis::cxDBButtonEdit5PropertiesButtonClick()
{
    pick(SNameni, cxDBButtonEdit5, {QStringLiteral("TEKST")}, {{"NAMEN", 0}});
}

void TDObrazci_vpis::cxDBButtonEdit6PropertiesButtonClick()
{
    if (pick(SPartnerji, cxDBButtonEdit6, partnerRequest,
             {{"PREJEMNIK_NAZIV", 0},
              {"PREJEMNIK_NASLOV", 1},
              {"PREJEMNIK_POSTNA", 2},
              {"PREJEMNIK_KRAJ", 3},
              {"PREJEMNIK_DRZAVA", 4},
              {"PREJEMNIK_IBAN", 5},
              {"PREJEMNIK_REFERENCA_MODEL", 8},
              {"PREJEMNIK_BIC", 7},
              {"PREJEMNIK_REFERENCA", 6}}))
        checkPickedPartner(cxDBMaskEdit1, cxDBMaskEdit5, cxDBMaskEdit6);
}

// A partner's IBAN and reference brought in by a pick are checked and marked as typed ones are.
void TDObrazci_vpis::checkPickedPartner(ui::DBMaskEdit* iban, ui::DBMaskEdit* model,
                                        ui::DBMaskEdit* reference)
{
    checkIban(iban);
    checkReference(model, reference);
}

void TDObrazci_vpis::cxDBButtonEdit7PropertiesButtonClick()
{
    pick(SDrzave, cxDBButtonEdit7, {QStringLiteral("NAZIV")}, {{"PREJEMNIK_DRZAVA", 0}});
}

void TDObrazci_vpis::cxDBButtonEdit8PropertiesButtonClick()
{
    pick(SPoste, cxDBButtonEdit8, postOfficeRequest, {{"PREJEMNIK_POSTNA", 0}, {"PREJEMNIK_KRAJ", 1}});
}

void TDObrazci_vpis::cxDBButtonEdit9PropertiesButtonClick()
{
    pick(SPoste, cxDBButtonEdit9, postOfficeRequest, {{"PREJEMNIK_POSTNA", 0}, {"PREJEMNIK_KRAJ", 1}});
}
