#pragma once

#include <QMainWindow>
#include <functional>

class QAction;
class QToolButton;
class TExeInfo;
class TWebUpdate;

namespace db {
class Query;
}

namespace ui {
class DataGrid;
class Ribbon;
class RibbonGroup;
} // namespace ui

// The main window: the grid of every payment order under a ribbon that carries the program's
// commands. It owns the start-up work (update check, the orders, the picker lists) and the clean-up
// when it closes, which ends the program.
class Tmainform : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    TExeInfo* ExeInfo1;
    TWebUpdate* WebUpdate1;

    ui::Ribbon* dxRibbon1;
    ui::RibbonGroup* dxBarManager1Bar1; // "Šifranti"
    ui::RibbonGroup* dxBarManager1Bar2; // "Obrazci"
    ui::RibbonGroup* dxBarManager1Bar3; // "Nastavitve"
    QToolButton* dxBarLargeButton1;     // "Partnerji"
    QToolButton* dxBarLargeButton2;     // "Države"
    QToolButton* dxBarLargeButton3;     // "Poštne številke"
    QToolButton* dxBarLargeButton4;     // "Nameni"
    QToolButton* dxBarLargeButton5;     // "Dopisi"
    QToolButton* dxBarLargeButton6;     // "Nov obrazec"
    QToolButton* dxBarLargeButton7;     // "Uredi obrazec"
    QToolButton* dxBarLargeButton8;     // "Briši obrazec"
    QToolButton* dxBarLargeButton12;    // "Duplikat obrazca"
    QToolButton* dxBarSubItem2;         // "Uvozi"
    QAction* dxBarButton5;              // "Obrazci iz datoteke CSV"
    QAction* dxBarButton6;              // "Obrazci iz stare verzije programa"
    QToolButton* dxBarSubItem1;         // "Natisni"
    QAction* dxBarButton2;              // "3 Obrazci na listu"
    QAction* dxBarButton3;              // "1 Obrazec spodaj"
    QAction* dxBarButton4;              // "1 Obrazec z dopisom"
    QToolButton* dxBarLargeButton10;    // "Nastavitve"

    QWidget* cxGrid1;
    ui::DataGrid* cxGrid1DBTableView1; // the orders, newest first

    void FormShow();
    void FormClose();

    void cxGrid1DBTableView1CellDblClick();
    void dxBarLargeButton1Click();  // the partner list
    void dxBarLargeButton2Click();  // the country list
    void dxBarLargeButton3Click();  // the post-office list
    void dxBarLargeButton4Click();  // the payment-purpose list
    void dxBarLargeButton5Click();  // the letters list
    void dxBarLargeButton10Click(); // the settings form
    void dxBarLargeButton6Click();  // new order
    void dxBarLargeButton7Click();  // edit order
    void dxBarLargeButton8Click();  // delete order
    void dxBarLargeButton12Click(); // duplicate order
    void dxBarButton2Click();       // print, three orders on a sheet
    void dxBarButton3Click();       // print, one order at the bottom of a sheet
    void dxBarButton4Click();       // print, one order under a letter
    void dxBarButton5Click();       // import from a CSV file
    void dxBarButton6Click();       // import from the previous version's database

    // The web update's events.
    void WebUpdate1FileProgress(QObject* Sender, const QString& FileName, qint64 Pos, qint64 Size);
    void WebUpdate1DownloadedWhatsNew(QObject* Sender, const QStringList& Text, int& Res);
    void WebUpdate1Success(QObject* Sender);
    void WebUpdate1AppRestart(QObject* Sender, bool& Allow);
    void WebUpdate1AppDoClose(QObject* Sender);

    // What "Nov obrazec", "Uredi obrazec" and the double-click on an order open over the row that
    // Obrazci is inserting or editing: the entry form, which posts and commits the row or cancels it
    // and rolls back. Tests can put a stand-in here; an empty function puts the entry form back.
    using EntryForm = std::function<void()>;
    static void setEntryForm(EntryForm form);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createRibbon();
    void createGrid();
    void createKeys();
    void openEntryForm();
    void openForm(db::Query* orders);
    // Asks whether a newer version exists and offers it in the prompt.
    void createWebUpdate();
    void checkForUpdate();

    bool m_started = false;
    bool m_closedForUpdate = false; // the update closed the window to restart the program
};

extern Tmainform* mainform;
