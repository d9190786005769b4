#pragma once

#include "forms/FormSupport.h"

#include <QDialog>

#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace ui {
class ButtonEdit;
class DBMaskEdit;
class LineEdit;
class SpinEdit;
} // namespace ui

// The settings form: the company data (section "podjetje") on the page "Podjetje", and per print
// layout the printer, its paper bin and the top and left offsets (section "tiskanje") on the page
// "Tiskanje". It reads every setting while it is created and writes all twenty, one by one, when
// "Potrdi" is pressed; "Prekliči" writes nothing. It checks nothing the user enters. The form is
// left through these two buttons (Ctrl+Enter and Esc press them; a close button the window manager
// shows works as "Prekliči"), and it is released when it closes.
//
// A change of a row's printer empties that row's bin list and fills it with the bins of the new
// printer. An error while listing printers or bins is shown; the form goes on without them (that
// row's bin list stays empty). When the printers could not be listed at all, "Potrdi" leaves the
// stored printers and bins as they are; when only a row's bins could not be listed, it leaves that
// row's stored bin as it is.
class TONastavitve : public QDialog
{
    Q_OBJECT
public:
    explicit TONastavitve(QWidget* parent = nullptr);
    ~TONastavitve() override;

    QFrame* RzGroupBar1;
    QFrame* RzGroup1;            // "Področja"
    QToolButton* RzGroup1Items0; // "Podjetje"
    QToolButton* RzGroup1Items1; // "Tiskanje"
    QStackedWidget* Notebook1;   // the pages "Podjetje" and "Tiskanje"

    QFrame* PodjetjePanel;
    ui::LineEdit* cxTextEdit1;     // Naziv
    ui::LineEdit* cxTextEdit2;     // Naslov
    ui::ButtonEdit* cxButtonEdit3; // Država (country picker)
    ui::ButtonEdit* cxButtonEdit1; // Poštna št. (post-office picker)
    ui::ButtonEdit* cxButtonEdit2; // Kraj (post-office picker)
    ui::DBMaskEdit* cxMaskEdit1;   // IBAN
    ui::LineEdit* cxTextEdit5;     // BIC
    QComboBox* cxImageComboBox1;   // automatic entry: "Ne" 0, "Da" 1

    // Per print layout: printer, paper bin, top offset, left offset.
    QComboBox* cxComboBox1; // 3na1
    QComboBox* cxComboBox2;
    ui::SpinEdit* cxSpinEdit1;
    ui::SpinEdit* cxSpinEdit2;
    QComboBox* cxComboBox3; // 1na1
    QComboBox* cxComboBox4;
    ui::SpinEdit* cxSpinEdit3;
    ui::SpinEdit* cxSpinEdit4;
    QComboBox* cxComboBox5; // 1nadopis
    QComboBox* cxComboBox6;
    ui::SpinEdit* cxSpinEdit5;
    ui::SpinEdit* cxSpinEdit6;

    QFrame* Bevel1;
    QPushButton* cxButton2; // "Potrdi"
    QPushButton* cxButton1; // "Prekliči"

    void FormCreate();
    void FormShow();
    void RzGroup1Items0Click();
    void RzGroup1Items1Click();
    void cxButtonEdit1PropertiesButtonClick();
    void cxButtonEdit2PropertiesButtonClick();
    void cxButtonEdit3PropertiesButtonClick();
    void cxComboBox1PropertiesChange();
    void cxComboBox3PropertiesChange();
    void cxComboBox5PropertiesChange();
    void cxButton2Click(); // Potrdi
    void cxButton1Click(); // Prekliči

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    // One print layout's row of editors and the name its settings carry.
    struct PrintRow
    {
        const char* layout;
        QComboBox* printer;
        QComboBox* bin;
        ui::SpinEdit* top;
        ui::SpinEdit* left;
    };
    PrintRow printRow(int index) const;

    QWidget* createCompanyPage();
    QWidget* createPrintingPage();
    void createPrintSection(QWidget* page, const QString& heading, int n, QComboBox*& printer,
                            QComboBox*& bin, ui::SpinEdit*& top, ui::SpinEdit*& left);
    void printerChanged(int index);
    void pickPostOffice();
    void leave(int result);

    int m_vnosPodatkov = 0;             // the automatic-entry value read, kept when no item shows it
    bool m_printersListed = false;      // false when the print system could not list its printers
    std::array<bool, 3> m_binsListed{}; // per row: its bin list holds its printer's bins
    ui::FormVariable m_variable;
    bool m_leaving = false;
    bool m_shown = false;
};

extern TONastavitve* ONastavitve;
