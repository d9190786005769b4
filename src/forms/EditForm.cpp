#include "EditForm.h"

#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Editors.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace ui {

namespace {
constexpr int margin = 8;     // at the left and right edges
constexpr int gap = 6;        // between a label and its editor, and between the items of a row
constexpr int rowHeight = 21; // an editor's height unless it was given one
constexpr int buttonWidth = 75;
constexpr int buttonHeight = 23;
constexpr int bottomMargin = 3;
} // namespace

EditForm::EditForm(db::DataSource* source, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_source(source)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    cxButton2 = new QPushButton(QStringLiteral("Potrdi"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton1 = new QPushButton(QStringLiteral("Prekliči"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    for (QPushButton* b : {cxButton2, cxButton1})
        b->setAutoDefault(false);
    connect(cxButton2, &QPushButton::clicked, this, &EditForm::cxButton2Click);
    connect(cxButton1, &QPushButton::clicked, this, &EditForm::cxButton1Click);
    bindConfirmKeys(this, cxButton2, cxButton1);
    setClientSize(400, 100);
}

EditForm::~EditForm()
{
    m_variable.reset();
}

db::DataSet* EditForm::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

// --- commands --------------------------------------------------------------------------------------

void EditForm::cxButton2Click()
{
    for (QWidget* editor : m_required) {
        if (editorText(editor).isEmpty()) {
            SOpozorilo->print(false, QStringLiteral("Niste vpisali dovolj podatkov!"));
            return;
        }
    }
    if (const std::optional<OverlongText> overlong = findOverlongText(this)) {
        SOpozorilo->print(false, overlong->message);
        overlong->editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (db::DataSet* ds = dataSet())
        ds->post(); // a database error ends the command here, the row still being edited
    dbform->Server->commitRetaining();
    leave(Accepted);
}

void EditForm::cxButton1Click()
{
    if (db::DataSet* ds = dataSet())
        ds->cancel();
    dbform->Server->rollbackRetaining();
    leave(Rejected);
}

void EditForm::leave(int result)
{
    m_leaving = true;
    FormClose();
    done(result);
}

void EditForm::reject()
{
    rejectThroughCancel(this, m_leaving, cxButton1);
}

// --- layout ----------------------------------------------------------------------------------------

void EditForm::setClientSize(int width, int height)
{
    setFixedSize(width, height);
    placeButtons();
    layoutRows();
}

int EditForm::contentBottom() const
{
    return height() - bottomMargin - buttonHeight - 6;
}

void EditForm::placeButtons()
{
    const int buttonsTop = height() - bottomMargin - buttonHeight;
    Bevel1->setGeometry(margin / 2, buttonsTop - 4, width() - margin, 2);
    cxButton1->setGeometry(width() - margin - buttonWidth, buttonsTop, buttonWidth, buttonHeight);
    cxButton2->setGeometry(cxButton1->x() - 2 - buttonWidth, buttonsTop, buttonWidth, buttonHeight);
}

std::vector<QLabel*> EditForm::addRow(std::initializer_list<RowItem> items)
{
    Row row;
    for (const RowItem& item : items) {
        QLabel* label = nullptr;
        if (!item.label.isEmpty()) {
            label = new QLabel(item.label, this);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setBuddy(item.editor);
        }
        row.labels.push_back(label);
        row.items.push_back(item);
        row.heights.push_back(item.editor->testAttribute(Qt::WA_Resized) ? item.editor->height() : rowHeight);
        if (item.editor->parentWidget() != this)
            item.editor->setParent(this);
    }
    m_rows.push_back(std::move(row));
    layoutRows();
    std::vector<QLabel*> labels;
    for (QLabel* l : m_rows.back().labels)
        if (l)
            labels.push_back(l);
    return labels;
}

void EditForm::layoutRows()
{
    if (m_rows.empty())
        return;
    // Row heights: an editor given a height keeps it (a memo), the others are one line high.
    std::vector<int> heights;
    int total = 0;
    for (const Row& row : m_rows) {
        const int h =
            row.heights.empty() ? rowHeight : *std::max_element(row.heights.begin(), row.heights.end());
        heights.push_back(h);
        total += h;
    }
    // The rows share the room above the separator: up to 4 pixels between rows and 6 above the
    // first; a form too small for its rows grows rather than let them overlap.
    const int n = static_cast<int>(m_rows.size());
    int free = contentBottom() - total;
    const int rowGap = n > 1 ? std::clamp((free - 6) / (n - 1), 0, 4) : 0;
    const int top = std::clamp(free - rowGap * (n - 1), 2, 6);
    if (free - rowGap * (n - 1) < 2) {
        setFixedSize(width(), height() + 2 - (free - rowGap * (n - 1)));
        placeButtons();
    }

    // the first labels of all rows share one column
    int labelColumn = 0;
    for (const Row& row : m_rows)
        if (!row.labels.empty() && row.labels.front())
            labelColumn = std::max(labelColumn, row.labels.front()->sizeHint().width());
    const int right = width() - margin;
    int y = top;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        Row& row = m_rows[r];
        int x = margin;
        for (size_t i = 0; i < row.items.size(); ++i) {
            QLabel* label = row.labels[i];
            const int labelWidth = i == 0 ? labelColumn : (label ? label->sizeHint().width() : 0);
            if (label)
                label->setGeometry(x, y, labelWidth, rowHeight);
            if (labelWidth > 0)
                x += labelWidth + gap;
            const RowItem& item = row.items[i];
            const int width = item.width > 0 ? item.width : std::max(right - x, 10);
            item.editor->setGeometry(x, y, width, row.heights[i]);
            x += width + gap;
        }
        y += heights[r] + rowGap;
    }
}

void EditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    centreOnScreen(this);
    // Tab goes through the editors row by row, then to "Potrdi" and "Prekliči"; typing starts in
    // the first editor, so that neither Space nor Enter can confirm an empty row by accident.
    QWidget* previous = nullptr;
    QWidget* first = nullptr;
    for (const Row& row : m_rows) {
        for (const RowItem& item : row.items) {
            if (item.editor->focusPolicy() == Qt::NoFocus)
                continue;
            if (previous)
                setTabOrder(previous, item.editor);
            else
                first = item.editor;
            previous = item.editor;
        }
    }
    if (previous)
        setTabOrder(previous, cxButton2);
    setTabOrder(cxButton2, cxButton1);
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}

} // namespace ui
