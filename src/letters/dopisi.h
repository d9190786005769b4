#pragma once

#include "forms/ListForm.h"

// The list of letters: their names, and the commands that add, change and delete them in the
// letter editor.
class TSDopisi : public ui::ListForm
{
    Q_OBJECT
public:
    explicit TSDopisi(QWidget* parent = nullptr);

protected:
    QDialog* createEditForm() override;
};

extern TSDopisi* SDopisi;

// Shows the list of letters beside the parent window, modeless; when it is open already, brings it to
// the front.
void ShowSDopisi(QWidget* parent);
