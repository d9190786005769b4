#pragma once

#include "forms/ListForm.h"

// The list of payment purposes.
class TSNameni : public ui::ListForm
{
    Q_OBJECT
public:
    explicit TSNameni(QWidget* parent = nullptr);

protected:
    QDialog* createEditForm() override;
};

extern TSNameni* SNameni;
