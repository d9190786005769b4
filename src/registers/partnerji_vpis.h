#pragma once

#include "forms/EditForm.h"
#include "platform/ui/Editors.h"
#include "platform/ui/LookupCombo.h"

// The edit form of a partner. The post code and the place can be picked from the post-office list
// through the ellipsis buttons of their editors; the account is an IBAN in a masked editor.
class TSPartnerji_vpis : public ui::EditForm
{
    Q_OBJECT
public:
    explicit TSPartnerji_vpis(QWidget* parent = nullptr);
    ~TSPartnerji_vpis() override;

    // The mask of every IBAN editor: two letters, two digits, then groups of four, four, four and
    // three digits, with the blanks between the groups kept in the stored value.
    static const QString ibanMask;

    ui::DBTextEdit* cxDBTextEdit1;             // NAZIV
    ui::DBTextEdit* cxDBTextEdit2;             // NASLOV
    ui::DBLookupComboBox* cxDBLookupComboBox1; // DRZAVA
    ui::DBButtonEdit* cxDBButtonEdit1;         // POSTNA
    ui::DBButtonEdit* cxDBButtonEdit2;         // KRAJ
    ui::DBMaskEdit* cxDBMaskEdit1;             // RACUN
    ui::DBTextEdit* cxDBTextEdit5;             // SWIFT
    ui::DBTextEdit* cxDBTextEdit6;             // PREFIX_SKLIC
    ui::DBTextEdit* cxDBTextEdit7;             // SKLIC

    void cxDBButtonEdit1PropertiesButtonClick();
    void cxDBButtonEdit2PropertiesButtonClick();

protected:
    void FormClose() override;

private:
    void pickPostOffice();
    void releaseCountries();

    bool m_countriesHeld = false;
};

extern TSPartnerji_vpis* SPartnerji_vpis;
