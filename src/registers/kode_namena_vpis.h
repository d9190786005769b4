#pragma once

#include "forms/EditForm.h"
#include "platform/ui/Editors.h"

// The edit form of a purpose code: the code (capitals), its name and a description; code and name
// are required.
class TSKode_namena_vpis : public ui::EditForm
{
    Q_OBJECT
public:
    explicit TSKode_namena_vpis(QWidget* parent = nullptr);

    ui::DBTextEdit* cxDBTextEdit1; // KODA
    ui::DBTextEdit* cxDBTextEdit2; // NAZIV
    ui::DBMemo* cxDBMemo1;         // OPIS
};

extern TSKode_namena_vpis* SKode_namena_vpis;
