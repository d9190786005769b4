#pragma once

#include "FormSupport.h"
#include "platform/ui/DataGrid.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <vector>

class QPushButton;

namespace ui {

// The list form of a register: a read-only grid of the register's rows on the left and the
// commands "Dodaj", "Popravi", "Briši" and "Zapri" on the right. Shown modeless from the ribbon
// (Tag 0) or modal as a picker (Tag other than 0), released when it closes.
//
// A register's list form derives from it, gives its data source and columns with setRegister(),
// creates its edit form in createEditForm() and names its global variable with setFormVariable():
//
//     TSNameni::TSNameni(QWidget* parent) : ui::ListForm(parent)
//     {
//         setObjectName("SNameni");
//         setWindowTitle("Trivelnik - NAMENI");
//         setFormVariable(SNameni);
//         setRegister(dbform->NameniSrc, {{"TEKST", "Tekst", 0, true, true}});
//     }
//     QDialog* TSNameni::createEditForm() { return SNameni_vpis = new TSNameni_vpis(this); }
//
// "Briši" asks, deletes and commits at once. Esc closes the form as "Zapri" does; on the grid Insert
// adds a row, Enter edits it (as a double-click does) and Delete deletes it. In picker mode a
// double-click, or Enter on a row, answers the request in PickFields into PickValues and closes the
// form. The form keeps the request as it was when it was shown, so a pick made meanwhile from a
// window opened over it does not change its answer; when it closes it puts its request back into
// PickFields, leaves PickValues empty unless it picked, and gives the focus back to the field that
// had it.
class ListForm : public QDialog
{
    Q_OBJECT
public:
    explicit ListForm(QWidget* parent = nullptr);
    ~ListForm() override;

    int Tag = 0; // 0 normal mode, anything else picker mode

    QWidget* cxGrid1;
    DataGrid* cxGrid1DBTableView1;
    QPushButton* cxButton1; // "Dodaj"
    QPushButton* cxButton2; // "Popravi"
    QPushButton* cxButton3; // "Briši"
    QPushButton* cxButton4; // "Zapri"

    db::DataSource* dataSource() const { return m_source; }
    db::DataSet* dataSet() const;

    void cxButton1Click(); // Dodaj
    void cxButton2Click(); // Popravi
    void cxButton3Click(); // Briši
    void cxButton4Click(); // Zapri
    void cxGrid1DBTableView1CellDblClick();

protected:
    // The register's data source and grid columns; opens (acquires) its dataset.
    void setRegister(db::DataSource* source, std::vector<GridColumn> columns);
    // Another dataset the form keeps open while it is open (released when it closes).
    void useDataSet(db::DataSet* dataSet);
    template <class Form>
    void setFormVariable(Form*& variable)
    {
        m_variable.bind(variable, this);
    }

    // The register's edit form, created for the current row (in insert or edit state); it is shown
    // modally and releases itself.
    virtual QDialog* createEditForm() = 0;
    // Run when the form is shown and when it closes (before its datasets are released).
    virtual void FormShow() {}
    virtual void FormClose() {}

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    bool pickerMode() const { return Tag != 0; }
    void editCurrentRow(db::DataSet* ds);

    db::DataSource* m_source = nullptr;
    std::vector<db::DataSet*> m_used;
    FormVariable m_variable;
    QStringList m_request;      // PickFields as it was when the form was shown in picker mode
    QPointer<QWidget> m_opener; // in picker mode, the field that had the focus when the form was shown
    bool m_shown = false;
    bool m_picked = false;
    bool m_closed = false;
};

} // namespace ui
