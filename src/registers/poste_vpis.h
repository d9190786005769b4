#pragma once

#include "forms/EditForm.h"
#include "platform/ui/Editors.h"
#include "platform/ui/LookupCombo.h"

// The edit form of a post office: its country, post code and place, all three required.
class TSPoste_vpis : public ui::EditForm
{
    Q_OBJECT
public:
    explicit TSPoste_vpis(QWidget* parent = nullptr);

    ui::DBLookupComboBox* cxDBLookupComboBox1; // DRZAVA
    ui::DBTextEdit* cxDBTextEdit4;             // POSTNA
    ui::DBTextEdit* cxDBTextEdit1;             // KRAJ
};

extern TSPoste_vpis* SPoste_vpis;
