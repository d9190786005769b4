#pragma once

#include "forms/EditForm.h"
#include "platform/ui/Editors.h"

// The edit form of a payment purpose: one line of text, required.
class TSNameni_vpis : public ui::EditForm
{
    Q_OBJECT
public:
    explicit TSNameni_vpis(QWidget* parent = nullptr);

    ui::DBTextEdit* cxDBTextEdit1; // TEKST
};

extern TSNameni_vpis* SNameni_vpis;
