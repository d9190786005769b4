#pragma once

#include "forms/FormSupport.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>

class QFrame;
class QLabel;
class QPushButton;

namespace report {
class Report;
}
namespace ui {
class DataGrid;
class LookupComboBox;
} // namespace ui

// The print with a letter: the user picks a letter, and "Potrdi" shows the preview of the orders
// selected in the main window's grid, each on a sheet of its own under that letter, printed in the
// settings of print layout "1nadopis"; when the preview closes, so does the dialog. "Prekliči" closes
// it. The letters dataset is held while the dialog is open (a letters list open at the same time
// keeps its rows), and the dialog is released when it closes.
class TDObrazci_tiskDopis : public QDialog
{
    Q_OBJECT
public:
    // ordersGrid: the grid whose selected orders are printed; it must outlive the dialog's showing.
    explicit TDObrazci_tiskDopis(ui::DataGrid& ordersGrid, QWidget* parent = nullptr);
    ~TDObrazci_tiskDopis() override;

    QLabel* Label1;                        // "Izberite obrazec :"
    ui::LookupComboBox* cxLookupComboBox1; // the letters by name, the value a letter's ID
    QFrame* Bevel1;
    QPushButton* cxButton2; // "Potrdi"
    QPushButton* cxButton1; // "Prekliči"

    void FormCreate();
    void FormClose();
    void cxButton2Click(); // Potrdi
    void cxButton1Click(); // Prekliči

    // Places the letter view of the report as the chosen letter's four margins say (in hundreds of the
    // template's design units, 96 to an inch). The template lets the letter fill its band whatever
    // these bounds are; within the band the letter's text keeps the margins of its own page, as the
    // letter's RTF gives them (the same margins the editor stores in these columns).
    static void placeLetter(report::Report& report, const QVariant& letterId);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void releaseLetters();

    QPointer<ui::DataGrid> m_grid;
    ui::FormVariable m_variable;
    bool m_lettersHeld = false;
    bool m_closed = false;
};

extern TDObrazci_tiskDopis* DObrazci_tiskDopis;

// "1 Obrazec z dopisom": while the orders dataset has a current record, creates the dialog into
// DObrazci_tiskDopis and shows it modally; returns when it has closed.
void ShowObrazciTiskDopis(QWidget* parent, ui::DataGrid& ordersGrid);
