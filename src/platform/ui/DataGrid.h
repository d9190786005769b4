#pragma once

#include "DataSetModel.h"

#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

#include <vector>

namespace ui {

// A read-only grid over a data source: rows selected whole (several with Ctrl and Shift), a row
// indicator, columns sharing the grid's width (a date and time column never narrower than its
// text), rows as high as their multi-line texts wrapped at their columns' widths, sorting by a
// column, "Ni podatkov" when there are no rows, and incremental search: typed characters find the
// first row whose text in the focused column starts with them (case ignored, and "c" finding "Č"
// too); Backspace takes the last one back, a pause or a move starts a new search. The focused row is
// the dataset's current record, both ways.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    static constexpr int defaultColumnWidth = 64;
    static constexpr int searchPauseMs = 1500; // a longer pause between keys starts a new search

    DataSetModel* dataModel() const { return m_model; }
    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_model->dataSource(); }
    db::DataSet* dataSet() const { return m_model->dataSet(); }

    // The columns, in order; a column without a name is named after the grid and its field
    // ("cxGrid1DBTableView1" + "DATE_CREATE").
    void setColumns(std::vector<GridColumn> columns);
    int columnByName(const QString& name) const; // by component name or field name; -1 if none
    void setPreviewField(const QString& fieldName, bool multiLine = false);
    // Columns as wide as their widest text, the header's included, where the grid has room, the room
    // left shared in the same proportion; where it has not, the widest columns give up room first,
    // down to a width they then all keep, so that a narrow column is not cut to spare a wide one.
    // Rows read, added or removed fit the columns again once the event loop turns; a changed row
    // does only where one of its texts no longer fits its column.
    void setFitToContent(bool on);

    // Sorts by the column that shows the field (an empty name: the dataset's own order).
    void sortBy(const QString& fieldName, Qt::SortOrder order);

    // The values of a field in the selected rows, in the grid's order.
    QVariantList selectedValues(const QString& fieldName) const;
    // The dataset rows of the selection, in the grid's order.
    std::vector<int> selectedDataSetRows() const;

    QString searchText() const { return m_search; }

    // Every row: rows the dataset has not read yet are waited for first.
    void selectAll() override;

    // The height of the preview under a row (0 without a preview): one line, or in a multi-line
    // preview the lines its text wraps to at the width of the visible columns.
    int previewHeight(int viewRow) const;

signals:
    // A double-click on a data cell; the clicked row is already the dataset's current record.
    void cellDoubleClicked(int dataSetRow);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyboardSearch(const QString& search) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void followDataSet();
    void fitColumns();
    void fitColumnsToContent();
    int contentWidth(int column) const;       // the column's widest text, its header's included
    int cellWidth(int row, int column) const; // the width a cell's text takes, with its margins
    int cellPadding() const;                  // the margins around a cell's text
    void refitForChange(int firstRow, int lastRow);
    int minimumColumnWidth(int column) const; // the width the column's texts need whole; 0: any
    int previewTextWidth() const;
    void updateRowHeights();
    void refitRows();   // rows of wrapped texts measure their heights again
    void waitForRows(); // the rows the dataset has not read yet
    bool search(const QString& text);

    DataSetModel* m_model;
    QString m_search;
    QElapsedTimer m_lastKey;
    bool m_moving = false;            // the grid itself moves the focused row
    bool m_searching = false;         // the search moves the focused row
    bool m_fitting = false;           // the columns take their widths
    bool m_rowsFollowWidth = false;   // wrapped texts: the rows' heights change with the columns' widths
    bool m_fitToContent = false;      // the columns take the widths of their texts
    QTimer m_refit;                   // merges the model's changes into one fitting to the texts
    std::vector<int> m_contentWidths; // by column: the text widths the columns were last fitted to
};

} // namespace ui
