#pragma once

#include "forms/ListForm.h"
#include "platform/ui/LookupCombo.h"

class QLabel;

// The list of post offices of one country, chosen in the filter above the grid. Every opening
// starts on Slovenia ("SI").
class TSPoste : public ui::ListForm
{
    Q_OBJECT
public:
    explicit TSPoste(QWidget* parent = nullptr);

    QLabel* Label1;
    ui::LookupComboBox* cxLookupComboBox1; // the country filter: its value is a country code

    void cxLookupComboBox1PropertiesChange();

protected:
    QDialog* createEditForm() override;
    void FormShow() override;
};

extern TSPoste* SPoste;
