#pragma once

#include "forms/ListForm.h"

// The list of partners, payers and recipients; the note shows as a line under each row.
class TSPartnerji : public ui::ListForm
{
    Q_OBJECT
public:
    explicit TSPartnerji(QWidget* parent = nullptr);

protected:
    QDialog* createEditForm() override;
};

extern TSPartnerji* SPartnerji;
