#include "ListForm.h"

#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "common/picklists.h"
#include "platform/ui/DataSetUse.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace {
constexpr int clientWidth = 900;
constexpr int clientHeight = 500;
constexpr int gridWidth = 813;

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int y)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(gridWidth + 6, y, clientWidth - gridWidth - 12, 25);
    button->setAutoDefault(false);
    return button;
}
} // namespace

ListForm::ListForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(clientWidth, clientHeight);
    setSizeGripEnabled(false);

    cxGrid1 = new QWidget(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setGeometry(0, 0, gridWidth, clientHeight);
    auto* gridLayout = new QVBoxLayout(cxGrid1);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    cxGrid1DBTableView1 = new DataGrid(cxGrid1);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    gridLayout->addWidget(cxGrid1DBTableView1);

    cxButton1 = makeButton(this, "cxButton1", QStringLiteral("Dodaj"), 8);
    cxButton2 = makeButton(this, "cxButton2", QStringLiteral("Popravi"), 39);
    cxButton3 = makeButton(this, "cxButton3", QStringLiteral("Briši"), 70);
    cxButton4 = makeButton(this, "cxButton4", QStringLiteral("Zapri"), clientHeight - 33);

    connect(cxButton1, &QPushButton::clicked, this, &ListForm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &ListForm::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &ListForm::cxButton3Click);
    connect(cxButton4, &QPushButton::clicked, this, &ListForm::cxButton4Click);
    connect(cxGrid1DBTableView1, &DataGrid::cellDoubleClicked, this,
            &ListForm::cxGrid1DBTableView1CellDblClick);
    cxButton1->setToolTip(withKeys(cxButton1->text(), {QKeySequence(Qt::Key_Insert)}));
    cxButton2->setToolTip(withKeys(cxButton2->text(), {QKeySequence(Qt::Key_Enter)}));
    cxButton3->setToolTip(withKeys(cxButton3->text(), {QKeySequence(Qt::Key_Delete)}));
    cxButton4->setToolTip(withKeys(cxButton4->text(), {QKeySequence(Qt::Key_Escape)}));
    cxGrid1DBTableView1->setFocus();
}

ListForm::~ListForm()
{
    // a form deleted without closing still gives its datasets back
    for (auto it = m_used.rbegin(); it != m_used.rend(); ++it)
        DataSetUse::release(*it);
    m_used.clear();
    m_variable.reset();
}

db::DataSet* ListForm::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void ListForm::setRegister(db::DataSource* source, std::vector<GridColumn> columns)
{
    m_source = source;
    cxGrid1DBTableView1->setDataSource(source);
    cxGrid1DBTableView1->setColumns(std::move(columns));
    useDataSet(dataSet());
}

void ListForm::useDataSet(db::DataSet* dataSet)
{
    if (!dataSet)
        return;
    DataSetUse::acquire(dataSet);
    m_used.push_back(dataSet);
}

// --- commands --------------------------------------------------------------------------------------

void ListForm::cxButton1Click()
{
    db::DataSet* ds = dataSet();
    if (!ds)
        return;
    ds->append();
    editCurrentRow(ds);
}

void ListForm::cxButton2Click()
{
    db::DataSet* ds = dataSet();
    if (!ds || ds->isEmpty())
        return;
    ds->edit();
    editCurrentRow(ds);
}

void ListForm::editCurrentRow(db::DataSet* ds)
{
    QDialog* form = nullptr;
    try {
        form = createEditForm();
    } catch (...) {
        ds->cancel(); // no edit form: the row does not stay in insert or edit state
        throw;
    }
    if (form)
        form->exec();
    else
        ds->cancel();
}

void ListForm::cxButton3Click()
{
    db::DataSet* ds = dataSet();
    if (!ds || ds->isEmpty())
        return;
    if (!SOpozorilo->print(true, QStringLiteral("Ali želite izbrisati postavko?")))
        return;
    // A confirmed deletion lasts: it does not wait for the next commit, nor vanish with the next
    // rollback of an unrelated edit.
    ds->remove();
    dbform->Server->commitRetaining();
}

void ListForm::cxButton4Click()
{
    close();
}

void ListForm::cxGrid1DBTableView1CellDblClick()
{
    db::DataSet* ds = dataSet();
    if (!ds || ds->isEmpty())
        return;
    if (!pickerMode()) {
        cxButton2Click();
        return;
    }
    if (!PickValues)
        return;
    PickValues->clear();
    for (const QString& name : m_request)
        *PickValues << ds->fieldByName(name).asString();
    m_picked = true;
    close();
}

// --- showing and closing ---------------------------------------------------------------------------

void ListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    centreOnScreen(this);
    if (pickerMode() && PickFields)
        m_request = *PickFields; // the request of this form's opener
    if (pickerMode()) {
        // the field whose picker this is: the one its opener's window last gave the focus to
        QWidget* focused = parentWidget() ? parentWidget()->window()->focusWidget() : nullptr;
        if (!focused)
            focused = QApplication::focusWidget();
        if (focused && focused->window() != this)
            m_opener = focused;
    }
    FormShow();
}

void ListForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cxButton4->click();
        return;
    }
    // On the grid: Enter edits the row, or picks it in a picker, as a double-click does; Insert adds
    // a row and Delete deletes one, as their buttons do.
    if (focusWidget() == cxGrid1DBTableView1 &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            cxGrid1DBTableView1CellDblClick();
            return;
        case Qt::Key_Insert:
            cxButton1->click();
            return;
        case Qt::Key_Delete:
            cxButton3->click();
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

void ListForm::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        if (pickerMode() && m_shown) {
            // Put the opener's request back, and answer nothing unless this form picked.
            if (PickFields)
                *PickFields = m_request;
            if (PickValues && !m_picked)
                PickValues->clear();
        }
        FormClose();
        for (auto it = m_used.rbegin(); it != m_used.rend(); ++it)
            DataSetUse::release(*it);
        m_used.clear();
    }
    QDialog::done(result);
    // A picker gives the focus back to the field it was opened from, whatever window the window
    // system activates next: at once, and again once the activations its closing caused are through.
    if (m_opener && m_opener->isVisible()) {
        const auto giveBack = [opener = m_opener] {
            const QWidget* modal = QApplication::activeModalWidget();
            if (!opener || !opener->isVisible() || (modal && modal != opener->window()))
                return; // a window the field's own action opened keeps the focus
            opener->window()->activateWindow();
            opener->setFocus(Qt::OtherFocusReason);
        };
        giveBack();
        QTimer::singleShot(0, m_opener, giveBack);
    }
}

} // namespace ui
