#pragma once

#include "forms/FormSupport.h"

#include <QDialog>
#include <QLabel>

class QFrame;
class QPushButton;

namespace ui {
class DBButtonEdit;
class DBCheckBox;
class DBCurrencyEdit;
class DBDateEdit;
class DBMaskEdit;
class DBTextEdit;
} // namespace ui

// The entry form of one payment order: the payer's and the recipient's editors, bound to the row
// that dbform->Obrazci is inserting or editing. Leaving an IBAN editor checks the IBAN, a reference
// model chooses the mask of the reference beside it, and leaving a reference editor checks the
// reference and completes missing check digits. Leaving the amount or the date editor with text
// that does not read says so and leaves the text there for correction. "Potrdi" refuses the same
// text; otherwise it stores the UPN QR code, the time of the change, posts and commits; "Prekliči"
// cancels and rolls back. The form is left only through these two buttons (Ctrl+Enter presses
// "Potrdi", Esc and closing the window "Prekliči"), and it is released when it closes.
class TDObrazci_vpis : public QDialog
{
    Q_OBJECT
public:
    explicit TDObrazci_vpis(QWidget* parent = nullptr);
    ~TDObrazci_vpis() override;

    QFrame* Placnik;
    QLabel* cxLabel1;                  // "PLAČNIK"
    ui::DBMaskEdit* cxDBMaskEdit2;     // IBAN
    ui::DBCheckBox* cxDBCheckBox1;     // Polog
    ui::DBCheckBox* cxDBCheckBox2;     // Dvig
    ui::DBCheckBox* cxDBCheckBox3;     // Nujno
    ui::DBMaskEdit* cxDBMaskEdit3;     // reference model
    ui::DBMaskEdit* cxDBMaskEdit4;     // reference
    ui::DBButtonEdit* cxDBButtonEdit1; // name
    ui::DBTextEdit* cxDBTextEdit4;     // address
    ui::DBButtonEdit* cxDBButtonEdit2; // post code
    ui::DBButtonEdit* cxDBButtonEdit3; // place
    ui::DBButtonEdit* cxDBButtonEdit4; // purpose code
    ui::DBButtonEdit* cxDBButtonEdit5; // purpose

    QFrame* Prejemnik;
    QLabel* cxLabel2;                      // "PREJEMNIK"
    ui::DBCurrencyEdit* cxDBCurrencyEdit1; // amount
    ui::DBDateEdit* cxDBDateEdit1;         // date
    ui::DBTextEdit* cxDBTextEdit5;         // BIC
    ui::DBCheckBox* cxDBCheckBox4;         // Izjava
    ui::DBMaskEdit* cxDBMaskEdit1;         // IBAN
    ui::DBMaskEdit* cxDBMaskEdit5;         // reference model
    ui::DBMaskEdit* cxDBMaskEdit6;         // reference
    ui::DBButtonEdit* cxDBButtonEdit6;     // name
    ui::DBTextEdit* cxDBTextEdit9;         // address
    ui::DBButtonEdit* cxDBButtonEdit7;     // country
    ui::DBButtonEdit* cxDBButtonEdit8;     // post code
    ui::DBButtonEdit* cxDBButtonEdit9;     // place

    QFrame* Bevel1;         // the separator line above the legend and the buttons
    QFrame* Shape1;         // the yellow square of the legend
    QLabel* legend;         // "Obvezna polja za QR kodo"
    QPushButton* cxButton2; // "Potrdi"
    QPushButton* cxButton1; // "Prekliči"

    // The colours of the form.
    static const QColor payerColour;     // the panel Placnik
    static const QColor recipientColour; // the panel Prejemnik
    static const QColor captionColour;   // the vertical captions
    static const QColor qrColour;        // the editors whose columns the QR code needs
    static const QColor invalidColour;   // a reference that fails its check

    void FormShow();
    void cxButton2Click(); // Potrdi
    void cxButton1Click(); // Prekliči
    void cxDBMaskEdit1Exit();
    void cxDBMaskEdit2Exit();
    void cxDBMaskEdit3PropertiesChange();
    void cxDBMaskEdit5PropertiesChange();
    void cxDBMaskEdit4Exit();
    void cxDBMaskEdit6Exit();
    void cxDBCurrencyEdit1Exit();
    void cxDBDateEdit1Exit();
    void cxDBButtonEdit1PropertiesButtonClick();
    void cxDBButtonEdit2PropertiesButtonClick();
    void cxDBButtonEdit3PropertiesButtonClick();
    void cxDBButtonEdit4PropertiesButtonClick();
    void cxDBButtonEdit5PropertiesButtonClick();
    void cxDBButtonEdit6PropertiesButtonClick();
    void cxDBButtonEdit7PropertiesButtonClick();
    void cxDBButtonEdit8PropertiesButtonClick();
    void cxDBButtonEdit9PropertiesButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void createPayer();
    void createRecipient();
    void createBottom();
    void setTabOrder();
    void nameEditors();

    void checkIban(ui::DBMaskEdit* iban);
    static void chooseReferenceMask(ui::DBMaskEdit* model, ui::DBMaskEdit* reference);
    void checkReference(ui::DBMaskEdit* model, ui::DBMaskEdit* reference);
    void checkPickedPartner(ui::DBMaskEdit* iban, ui::DBMaskEdit* model, ui::DBMaskEdit* reference);
    static void markReference(ui::DBMaskEdit* model, ui::DBMaskEdit* reference, bool valid);
    bool refuse(const QString& message);
    void leave(int result);

    ui::FormVariable m_variable;
    bool m_leaving = false;
};

extern TDObrazci_vpis* DObrazci_vpis;

// Creates the entry form into DObrazci_vpis and shows it modally over the row that dbform->Obrazci
// is inserting or editing; returns when the form has closed.
void ShowObrazciVpis();
