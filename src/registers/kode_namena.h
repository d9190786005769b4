#pragma once

#include "forms/ListForm.h"

// The list of purpose codes; opened only as a picker.
class TSKode_namena : public ui::ListForm
{
    Q_OBJECT
public:
    explicit TSKode_namena(QWidget* parent = nullptr);

protected:
    QDialog* createEditForm() override;
};

extern TSKode_namena* SKode_namena;
