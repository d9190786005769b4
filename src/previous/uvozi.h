#pragma once

#include "forms/FormSupport.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace ui {
class FileDialog;
}

// The import from the previous version's database: which registers and orders to take over, and
// whether to empty their tables first. "Uvozi" asks for the old file, connects to it through the
// Firebird server of this computer and copies the ticked tables one after the other, each committed
// on its own; a table that fails is rolled back whole and reported, and the ones before it stay.
// While it runs the window shows a busy cursor and takes no input; closing it from outside (as the
// program does when it ends, on a signal too) stops the import within a breath, the table being
// imported rolled back, and then closes the form. The form stays open after an import; "Izhod" (or
// Esc) closes it, and it is released when it closes.
class TOUvozi : public QDialog
{
    Q_OBJECT
public:
    explicit TOUvozi(QWidget* parent = nullptr);
    ~TOUvozi() override;

    QGroupBox* cxGroupBox1; // " Uvozi "
    QLabel* cxLabel1;
    QCheckBox* ChkDrzave;
    QCheckBox* ChkPoste;
    QCheckBox* ChkNameni;
    QCheckBox* ChkKode;
    QCheckBox* ChkPartnerji;
    QCheckBox* ChkObrazci;
    QCheckBox* ChkBrisanje;
    QPushButton* cxButton2; // "Uvozi"
    QPushButton* cxButton1; // "Izhod"
    ui::FileDialog* OpenFBDialog1;

    void cxButton2Click();
    void cxButton1Click();

    // Whether an import is running.
    bool busy() const { return m_busy; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void setBusy(bool on);

    ui::FormVariable m_variable;
    bool m_busy = false;
    bool m_closeAsked = false; // while busy: the form was closed from outside
    bool m_shown = false;
};

extern TOUvozi* OUvozi;

// The main window's command "Obrazci iz stare verzije programa": creates the form into OUvozi and
// shows it modally; returns when it has closed (it releases itself).
void ShowOUvozi(QWidget* parent);
