#pragma once

#include "PrefixIndex.h"
#include "platform/db/DataSet.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <vector>

namespace ui {

// One column of a grid over a dataset.
struct GridColumn
{
    // How a column writes its values.
    enum Format
    {
        Usual,           // as the field writes them (db::Field::toText)
        CompactDateTime, // a date and time whole in little room: "31.12.2026 23:59" with Slovenian settings
    };

    GridColumn(QString field, QString caption = QString(), int width = 0, bool visible = true,
               bool multiLine = false, Format format = Usual)
        : fieldName(std::move(field)), caption(std::move(caption)), width(width), visible(visible),
          multiLine(multiLine), format(format)
    {
    }

    QString fieldName;
    QString caption;        // empty: the field's display label
    int width = 0;          // in pixels; 0 takes the grid's default width
    bool visible = true;    // hidden columns stay in the model
    bool multiLine = false; // the text wraps and the row grows to show it
    Format format = Usual;  // how the column writes its values
    QString name;           // the column's component name; the grid gives one when empty
};

// The pattern of CompactDateTime: the locale's short date with a four-digit year, two-digit day and
// month and no blanks after its marks, then the locale's short time ("dd.MM.yyyy HH:mm" for
// Slovenian).
QString compactDateTimeFormat(const QLocale& locale = QLocale());

// A table model over the rows of a data source's dataset. Rows are decoded when the view asks for
// them, never all up front. The model keeps a view order (the dataset's order, or the order of one
// column) and maps view rows to dataset rows and back; it follows the dataset's inserts, deletes,
// changes and resets, and a row inserted into the dataset shows at once. Rows that a dataset reads
// later arrive at the end of the view while they keep its order; a sort they would break, or a sort
// by another column, waits for every row first.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The text of the preview line under a row (PreviewRole) and its number of lines as written
    // (PreviewLinesRole: 1, or in a multi-line preview the lines between its line breaks; the grid
    // wraps them further at its width).
    enum Role
    {
        PreviewRole = Qt::UserRole + 1,
        PreviewLinesRole,
        MultiLineRole, // true for a multi-line column
    };

    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_source; }
    db::DataSet* dataSet() const;

    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return m_columns; }
    const GridColumn& column(int column) const { return m_columns.at(column); }
    int columnOfField(const QString& fieldName) const; // -1 when no column shows the field
    // The dataset's field index of a column, -1 while the dataset is closed or lacks the field.
    int fieldIndex(int column) const;

    // A field shown as a line of text under each row; empty for none.
    void setPreviewField(const QString& fieldName, bool multiLine = false);
    QString previewField() const { return m_previewField; }
    bool previewMultiLine() const { return m_previewMultiLine; }
    QString previewText(int viewRow) const;

    // View order.
    int dataSetRow(int viewRow) const; // -1 when out of range
    int viewRow(int dataSetRow) const; // -1 when out of range
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Sorts the view by a column (-1: the dataset's own order); the current rows keep their place
    // in persistent indexes (the selection and the focused row stay on their records).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text a cell shows.
    QString displayText(int viewRow, int column) const;
    // The first view row from fromViewRow on whose text in the column starts with text, ignoring
    // case and marks as db::startsWithIgnoringMarks does; -1 when none. The column's texts are read
    // once into a search index that follows the rows; a search on another column starts another.
    int findPrefix(int column, const QString& text, int fromViewRow = 0) const;
    // Reads the column's texts into the search index while the program is idle, once the dataset's
    // rows are read, so that later searches do not wait for them (the grid's focused column).
    void prepareSearch(int column);
    // A search that comes before the index is whole reads so many rows one by one; then the rest of
    // the rows are read on several threads, a thread for every so many rows (as many as the computer
    // runs at once, at most eight). With fewer rows, or texts read otherwise, it waits for the index,
    // which is read on as many threads. The index is read so long after a key or a move to another
    // column, so that a key typed at once is not held up by it.
    static constexpr int directSearchRows = 1024;
    static constexpr int gatherRowsPerThread = 1024;
    static constexpr int searchIndexDelayMs = 30;

    // True while the model passes a change of the dataset's rows on to its views.
    bool changing() const { return m_changing > 0; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void connectDataSet();
    void resolveFields();
    void buildOrder();
    void onReset();
    void onInserted(int row);
    void onRemoved(int row);
    void onChanged(int row);
    void onFetched(int first, int last);
    bool readOrderFits(int field, Qt::SortOrder order) const; // the rows read stand in this order
    void waitForRows();                                       // reads every row of the dataset
    QString textAt(int dataSetRow, int fieldIndex, GridColumn::Format format = GridColumn::Usual) const;

    // incremental search
    QString searchText(int dataSetRow, int column) const; // the shown text; empty for a null value
    bool searchIndexFits(int column) const;
    void clearSearchIndex() const;
    int searchBytesField() const; // the search column's field when its texts are read as UTF-8, else -1
    enum class SearchEdit
    {
        Append,
        Insert,
        Replace,
    };
    void indexSearchRow(int dataSetRow, SearchEdit edit) const;
    void indexSearchRows(qint64 budgetNs) const; // rows not yet indexed, for so long (< 0: all)
    bool indexSearchRowsAtOnce() const;
    static constexpr int notScanned = -2;
    int scanForPrefix(const QString& text, int from, int to) const;
    void indexWhileIdle();

    QPointer<db::DataSource> m_source;
    QPointer<db::DataSet> m_dataSet;
    std::vector<QMetaObject::Connection> m_connections;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_fieldIndexes;
    QString m_previewField;
    bool m_previewMultiLine = false;
    int m_previewIndex = -1;
    int m_rows = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<int> m_order;    // view row -> dataset row; empty while the order is the dataset's
    std::vector<int> m_position; // dataset row -> view row, with m_order
    int m_changing = 0;
    bool m_waiting = false;   // rows arriving while waitForRows() reads them are only appended
    bool m_resetting = false; // rows arriving before a reset are counted by it

    mutable PrefixIndex m_search; // the texts of m_searchColumn by dataset row
    mutable int m_searchColumn = -1;
    mutable QLocale m_searchLocale;
    QTimer* m_searchTimer;
};

} // namespace ui
