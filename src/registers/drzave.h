/*
 * Declares the countries list form and the global SDrzave handed to setFormVariable.
 */
#pragma once

#include "forms/ListForm.h"

// The list of countries.
class TSDrzave : public ui::ListForm
{
    Q_OBJECT
public:
    explicit TSDrzave(QWidget* parent = nullptr);

protected:
    QDialog* createEditForm() override;
};

extern TSDrzave* SDrzave;
