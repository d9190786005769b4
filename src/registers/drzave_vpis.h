#pragma once

#include "forms/EditForm.h"
#include "platform/ui/Editors.h"

// The edit form of a country: its name, and its ISO code, two-letter code and currency code on one
// line. Nothing is required.
class TSDrzave_vpis : public ui::EditForm
{
    Q_OBJECT
public:
    explicit TSDrzave_vpis(QWidget* parent = nullptr);

    ui::DBTextEdit* cxDBTextEdit1; // NAZIV
    ui::DBTextEdit* cxDBTextEdit2; // KODAST
    ui::DBTextEdit* cxDBTextEdit3; // KODA2
    ui::DBTextEdit* cxDBTextEdit4; // KODA3
};

extern TSDrzave_vpis* SDrzave_vpis;
