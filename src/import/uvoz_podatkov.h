#pragma once

#include "forms/FormSupport.h"
#include "import/importrun.h"

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <array>

class QCalendarWidget;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace ui {
class ButtonEdit;
class DataSetModel;
class LineEdit;
} // namespace ui

// A flag box of the mapping: it starts unset, the first click ticks it, and later clicks tick and
// untick it; the import and the template count the unset state as unticked.
class TImportFlagBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit TImportFlagBox(const QString& text, QWidget* parent = nullptr);
    bool ticked() const { return checkState() == Qt::Checked; }

protected:
    void nextCheckState() override;
};

// The CSV import form: the file, its separator and options, a preview of its first ten data lines
// in dbform->RAMTbl, the mapping of order columns to literal text and column placeholders, the
// import run with its findings and progress, and the import templates. Every import goes into the
// connection's open transaction; "Potrdi" commits it all and "Prekliči" rolls it all back, the
// deletion of the existing orders included. The form is released when it closes.
class TDUvoz_podatkov : public QDialog, private ImportObserver
{
    Q_OBJECT
public:
    explicit TDUvoz_podatkov(QWidget* parent = nullptr);
    ~TDUvoz_podatkov() override;

    int Tag = 0;

    ui::ButtonEdit* edtFilename;
    QComboBox* edtDelimiter; // items ",", ";" and "Tab" with the values ",", ";" and "tab"
    QCheckBox* edtHeader;
    QCheckBox* edtUTF8;
    QPushButton* cxButton1; // "Preberi datoteko"
    QTableView* DBGrid1;    // the preview on dbform->RAMTblSrc
    QLabel* Label26;
    QCheckBox* cxCheckBox1; // delete all orders before importing
    QPushButton* cxButton4; // "Uvoz podatkov"
    QLabel* Label28;
    QProgressBar* ProgressBar1;
    QLabel* Label29;
    QPlainTextEdit* logUvoz;
    QPushButton* cxButton6; // "Naloži predlogo"
    QPushButton* cxButton5; // "Shrani predlogo"
    QFrame* Placnik;
    QFrame* Prejemnik;
    QCalendarWidget* cxDateNavigator1;
    QFrame* Shape1;
    QLabel* Label27;
    QPushButton* cxButton3; // "Potrdi"
    QPushButton* cxButton2; // "Prekliči"

    // The mapping edits, named after the order columns they fill (see the template's keys).
    ui::LineEdit* edtPlacnikIBAN;
    TImportFlagBox* edtPolog;
    TImportFlagBox* edtDvig;
    TImportFlagBox* edtNujno;
    ui::LineEdit* edtPlacnikReferenca1Plain;
    ui::LineEdit* edtPlacnikReferenca2Plain;
    ui::ButtonEdit* edtPlacnikIme;
    ui::LineEdit* edtPlacnikNaslov;
    ui::ButtonEdit* edtPlacnikPostna;
    ui::ButtonEdit* edtPlacnikKraj;
    ui::ButtonEdit* edtKodaNamena;
    ui::ButtonEdit* edtNamen;
    ui::LineEdit* edtZnesekPlain;
    ui::ButtonEdit* edtDatum;
    ui::LineEdit* edtPrejemnikBIC;
    TImportFlagBox* edtIzjava;
    ui::LineEdit* edtPrejemnikIBAN;
    ui::LineEdit* edtPrejemnikReferenca1Plain;
    ui::LineEdit* edtPrejemnikReferenca2Plain;
    ui::ButtonEdit* edtPrejemnikIme;
    ui::LineEdit* edtPrejemnikNaslov;
    ui::ButtonEdit* edtPrejemnikDrzava;
    ui::ButtonEdit* edtPrejemnikPostna;
    ui::ButtonEdit* edtPrejemnikKraj;

    // The mapping edit that last had the focus; none until one had it.
    QLineEdit* lstEdit = nullptr;

    // The threads that render QR symbols ahead of the rows (0: each as its row is stored). Tests
    // compare both ways.
    int renderThreads;

    void FormCreate();
    void cxButtonEdit1PropertiesButtonClick(); // the file dialog
    void cxButton1Click();                     // "Preberi datoteko"
    void DBGrid1TitleClick(int column);
    void edtDatumPropertiesButtonClick();
    void cxDateNavigator1Click(const QDate& date);
    void cxButton4Click(); // "Uvoz podatkov"
    void cxButton5Click(); // "Shrani predlogo"
    void cxButton6Click(); // "Naloži predlogo"
    void cxButton3Click(); // "Potrdi"
    void cxButton2Click(); // "Prekliči"

    // The import run without its closing message: the number of orders imported. Errors propagate.
    // While it runs, "Prekliči" and Esc ask whether to stop it, and closing the form stops it.
    int runImport();
    bool importRunning() const { return m_running; }
    // Whether the last run was stopped before its end (by the user or by closing the form).
    bool importStopped() const { return m_stop; }

    // The mapping as the edits and boxes hold it, and the same put back.
    ImportTemplate mapping() const;
    void setMapping(const ImportTemplate& mapping);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createFile();
    void createPreview();
    void createImport();
    void createPayer();
    void createRecipient();
    void createBottom();
    void createPickers();

    QChar chosenSeparator() const;
    bool separatorChosen();
    void leave(int result);
    void askToStop();
    void showProgress();

    // ImportObserver
    void Started(int last) override;
    void Finding(const QString& line) override;
    void Progress(int line, int last) override;
    void ProcessEvents() override;
    bool StopRequested() override { return m_stop; }

    ui::DataSetModel* m_preview;
    ui::FormVariable m_variable;
    bool m_leaving = false;
    bool m_running = false;
    bool m_stop = false; // asked for during the run: the run ends after its current row
    // The progress and findings not shown yet: the window shows them a few dozen times a second,
    // not for every row.
    int m_line = -1; // -1: no row yet
    int m_last = 0;
    QStringList m_findings;
    QElapsedTimer m_shown;
    QElapsedTimer m_events;
};

extern TDUvoz_podatkov* DUvoz_podatkov;

// Creates the import form into DUvoz_podatkov with Tag 0 and shows it modally; returns when it has
// closed. The caller then closes and opens dbform->Obrazci again and refreshes its grid: the form
// may have imported, deleted, committed or rolled back orders.
void ShowUvozPodatkov(QWidget* parent);
