#pragma once

#include "FormSupport.h"

#include <QDialog>
#include <QString>
#include <initializer_list>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;

namespace db {
class DataSet;
class DataSource;
} // namespace db

namespace ui {

// The edit form of a register: editors bound to the row its list form put into insert or edit
// state, a separator line and the buttons "Potrdi" and "Prekliči" at the bottom right. It opens
// with the focus in its first editor. "Potrdi" tests the required editors in order and that every
// text fits its column, posts and commits; "Prekliči" cancels and rolls back. The form is left
// only through these buttons (Ctrl+Enter presses "Potrdi", Esc and closing the window "Prekliči"),
// and it is released when it closes.
//
//     TSNameni_vpis::TSNameni_vpis(QWidget* parent) : ui::EditForm(dbform->NameniSrc, parent)
//     {
//         setObjectName("SNameni_vpis");
//         setWindowTitle("Trivelnik - NAMENI");
//         setFormVariable(SNameni_vpis);
//         setClientSize(554, 61);
//         cxDBTextEdit1 = new ui::DBTextEdit(this);
//         cxDBTextEdit1->bind(dbform->NameniSrc, "TEKST");
//         addRow({{"Naziv :", cxDBTextEdit1}});
//         setRequired({cxDBTextEdit1});
//     }
class EditForm : public QDialog
{
    Q_OBJECT
public:
    explicit EditForm(db::DataSource* source, QWidget* parent = nullptr);
    ~EditForm() override;

    QFrame* Bevel1;         // the separator line
    QPushButton* cxButton2; // "Potrdi"
    QPushButton* cxButton1; // "Prekliči"

    db::DataSource* dataSource() const { return m_source; }
    db::DataSet* dataSet() const;

    void cxButton2Click(); // Potrdi
    void cxButton1Click(); // Prekliči

    // One editor of a row: its label (none when empty) and its width (0: up to the right edge).
    struct RowItem
    {
        QString label;
        QWidget* editor;
        int width = 0;
    };

protected:
    void setClientSize(int width, int height);
    // Places a row of editors under the previous one; each label stands right-aligned before its
    // editor, and the first labels of all rows share one column. Editors are one line high unless
    // given a height beforehand (a memo: resize() it first). Returns the labels.
    std::vector<QLabel*> addRow(std::initializer_list<RowItem> items);
    // The editors whose text "Potrdi" requires, in the order it tests them.
    void setRequired(std::vector<QWidget*> editors) { m_required = std::move(editors); }
    template <class Form>
    void setFormVariable(Form*& variable)
    {
        m_variable.bind(variable, this);
    }
    // Run when the form closes.
    virtual void FormClose() {}

    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    struct Row
    {
        std::vector<QLabel*> labels;
        std::vector<RowItem> items;
        std::vector<int> heights;
    };
    void layoutRows();
    void placeButtons();
    int contentBottom() const; // the lowest pixel rows may use, above the separator
    void leave(int result);

    db::DataSource* m_source;
    std::vector<Row> m_rows;
    std::vector<QWidget*> m_required;
    FormVariable m_variable;
    bool m_leaving = false;
    bool m_shown = false;
};

} // namespace ui
