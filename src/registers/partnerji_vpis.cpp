/*
 * Builds the partner edit form on dbform->PartnerjiSrc. The constructor acquires dbizbira->Drzave
 * for the country box. releaseCountries gives it back at most once, on FormClose or in the
 * destructor, whichever comes first, guarded by m_countriesHeld. Both button editors open the same
 * post-office picker, which writes the picked POSTNA and KRAJ into the partner only while the
 * record is being edited.
 */
#include "partnerji_vpis.h"

#include "app/dbfrm.h"
#include "app/dbizb.h"
#include "common/picklists.h"
#include "platform/ui/DataSetUse.h"
#include "poste.h"

TSPartnerji_vpis* SPartnerji_vpis = nullptr;

const QString TSPartnerji_vpis::ibanMask = QStringLiteral("LL00\\ 0000\\ 0000\\ 0000\\ 000");

namespace {
// Works for any editor type that has setMaxLength, setUpperCase and bind; every editor it creates
// is bound to dbform->PartnerjiSrc and owned by the form.
template <class Editor>
Editor* editor(QWidget* form, const char* name, const char* field, int maxLength, bool upperCase)
{
    auto* edit = new Editor(form);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    edit->setUpperCase(upperCase);
    edit->bind(dbform->PartnerjiSrc, QLatin1String(field));
    return edit;
}
} // namespace

TSPartnerji_vpis::TSPartnerji_vpis(QWidget* parent) : ui::EditForm(dbform->PartnerjiSrc, parent)
{
    setObjectName(QStringLiteral("SPartnerji_vpis"));
    setWindowTitle(QStringLiteral("Trivelnik - PARTNERJI"));
    setFormVariable(SPartnerji_vpis);
    setClientSize(550, 140);

    // The list of the country box, held while the form is open.
    ui::DataSetUse::acquire(dbizbira->Drzave);
    // The flag makes the one matching release happen exactly once.
    m_countriesHeld = true;

    cxDBTextEdit1 = editor<ui::DBTextEdit>(this, "cxDBTextEdit1", "NAZIV", 33, false);
    cxDBTextEdit2 = editor<ui::DBTextEdit>(this, "cxDBTextEdit2", "NASLOV", 33, false);
    cxDBLookupComboBox1 = new ui::DBLookupComboBox(this);
    cxDBLookupComboBox1->setObjectName(QStringLiteral("cxDBLookupComboBox1"));
    // The box lists country names and stores the KODA2 code into the partner's DRZAVA.
    cxDBLookupComboBox1->setListSource(dbizbira->DrzaveSrc, QStringLiteral("KODA2"), QStringLiteral("NAZIV"));
    cxDBLookupComboBox1->bind(dbform->PartnerjiSrc, QStringLiteral("DRZAVA"));
    cxDBButtonEdit1 = editor<ui::DBButtonEdit>(this, "cxDBButtonEdit1", "POSTNA", 0, false);
    cxDBButtonEdit2 = editor<ui::DBButtonEdit>(this, "cxDBButtonEdit2", "KRAJ", 33, false);
    // Upper case keeps the IBAN's two leading letters in capitals.
    cxDBMaskEdit1 = editor<ui::DBMaskEdit>(this, "cxDBMaskEdit1", "RACUN", 0, true);
    cxDBMaskEdit1->setEditMask(ibanMask);
    cxDBTextEdit5 = editor<ui::DBTextEdit>(this, "cxDBTextEdit5", "SWIFT", 8, true);
    cxDBTextEdit6 = editor<ui::DBTextEdit>(this, "cxDBTextEdit6", "PREFIX_SKLIC", 4, true);
    cxDBTextEdit7 = editor<ui::DBTextEdit>(this, "cxDBTextEdit7", "SKLIC", 22, true);

    addRow({{QStringLiteral("Naziv :"), cxDBTextEdit1}});
    addRow({{QStringLiteral("Naslov :"), cxDBTextEdit2}});
    addRow({{QStringLiteral("Država :"), cxDBLookupComboBox1, 130},
            {QStringLiteral("Poštna št. :"), cxDBButtonEdit1, 70},
            {QStringLiteral("Kraj :"), cxDBButtonEdit2}});
    addRow({{QStringLiteral("IBAN :"), cxDBMaskEdit1, 190},
            {QStringLiteral("BIC Banke prejemnika :"), cxDBTextEdit5}});
    // The reference prefix, 50 wide, and the reference itself share one line under a single
    // caption.
    addRow({{QStringLiteral("Referenca :"), cxDBTextEdit6, 50}, {QString(), cxDBTextEdit7}});

    // Both buttons lead to the same pick, so either fills both the post code and the place.
    connect(cxDBButtonEdit1, &ui::ButtonEdit::buttonClicked, this,
            &TSPartnerji_vpis::cxDBButtonEdit1PropertiesButtonClick);
    connect(cxDBButtonEdit2, &ui::ButtonEdit::buttonClicked, this,
            &TSPartnerji_vpis::cxDBButtonEdit2PropertiesButtonClick);
}

TSPartnerji_vpis::~TSPartnerji_vpis()
{
    releaseCountries(); // a form released without closing still gives its list back
}

void TSPartnerji_vpis::FormClose()
{
    releaseCountries();
}

void TSPartnerji_vpis::releaseCountries()
{
    // A second call finds the flag cleared and does nothing; the release is also skipped when
    // dbizbira is null.
    if (m_countriesHeld && dbizbira) {
        m_countriesHeld = false;
        ui::DataSetUse::release(dbizbira->Drzave);
    }
}

void TSPartnerji_vpis::cxDBButtonEdit1PropertiesButtonClick()
{
    pickPostOffice();
}

void TSPartnerji_vpis::cxDBButtonEdit2PropertiesButtonClick()
{
    pickPostOffice();
}

// Picks a post code and its place from the post-office list into the partner being edited; the
// partner's country stays as it is.
void TSPartnerji_vpis::pickPostOffice()
{
    // Requests POSTNA and KRAJ in that order; when nothing is picked, the partner is left
    // untouched.
    if (!ui::pickFromRegister(SPoste, this, {QStringLiteral("POSTNA"), QStringLiteral("KRAJ")}))
        return;
    db::DataSet* partner = dbform->Partnerji;
    // The pick is dropped unless the partner record is in edit mode.
    if (!partner->editing())
        return;
    // The field names come from the editors' bindings; PickValues 0 and 1 follow the order
    // requested above.
    ui::writePicked(this, partner, cxDBButtonEdit1->link().fieldName(), PickValues->value(0));
    ui::writePicked(this, partner, cxDBButtonEdit2->link().fieldName(), PickValues->value(1));
}
