#pragma once

#include "Field.h"
#include "RowStore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace db {

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;  // characters of a String
    int scale = 0; // decimals of a Numeric
};

// A cursor over a set of rows held in memory, with the states and operations of a data-aware
// dataset: open/close, navigation, append/insert/edit/post/cancel/delete, refresh and fields by
// name. Subclasses say where the rows come from and where changes go (Query: the database;
// MemTable: nowhere).
//
// Rows are kept packed (see RowStore); the current record's values live in an edit buffer while it
// is being edited or inserted. Grids read any row with valueAt() without moving the cursor.
//
// A dataset that reads in slices (setReadInSlices) has a first batch of rows when open() returns;
// the rest are read meanwhile (a Query reads them on a thread of its own) and taken over while the
// program waits for input, announced with rowsFetched() a few times a second (and before any other change of
// the rows or the cursor, so that users always see the rows in the order they are added). Rows read so far
// work as usual; what needs every row (locate, last, refresh finding its row again, fetchAll) reads the rest
// first.
class DataSet : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    State state() const { return m_state; }
    bool active() const { return m_state != State::Inactive; }
    bool editing() const { return m_state == State::Edit || m_state == State::Insert; }

    void open();
    void close();
    void setActive(bool on) { on ? open() : close(); }
    // Reads the rows again and keeps the cursor on the row with the same key (or the same place).
    void refresh();

    // Rows and the cursor. recNo() is 0-based, -1 when there are no rows.
    int recordCount() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return !active() || m_rows.empty(); }
    int recNo() const { return m_current; }
    void setRecNo(int row);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool locate(const QString& fieldName, const QVariant& value);

    // Reading the rows in slices after a first batch; set before opening.
    void setReadInSlices(bool on) { m_readInSlices = on; }
    bool readInSlices() const { return m_readInSlices; }
    bool reading() const { return m_reading; } // rows remain to be read
    // At most so many rows taken over in a slice, one slice a turn (0: every row ready, every few
    // milliseconds).
    void setSliceRows(int rows) { m_sliceRows = rows; }
    // Reads every row that remains, now; the wait indicator shows meanwhile.
    void fetchAll();
    // Called with true before a wait for rows and with false after it (the user interface shows a
    // busy cursor); none by default.
    static void setWaitIndicator(std::function<void(bool)> indicator);
    // Whether the rows from first to last already stand in the order of the column (as
    // sortedOrder() would keep them). Rows as the source gave them, in an order it vouches for, are
    // not looked at.
    bool inOrder(int column, Qt::SortOrder order, int first, int last) const;

    // Fields: defined when the dataset opens (a MemTable keeps its definitions while closed).
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    Field& field(int index) { return *m_fields.at(index); }
    Field* findField(const QString& name) const;
    Field& fieldByName(const QString& name) const; // throws DatabaseError when there is none
    const std::vector<std::unique_ptr<Field>>& fields() const { return m_fields; }

    // Editing.
    void append(); // a new record after the last one
    void insert(); // a new record before the current one
    void edit();
    void post();
    void cancel();
    void remove(); // deletes the current record

    // While controls are disabled (the calls nest), the cursor's moves are not announced: a loop that
    // appends many rows leaves the grids and editors over the dataset alone, and the last
    // enableControls() announces the current record once if it moved meanwhile. Rows added, changed
    // and removed are announced as ever.
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();

    // Read access to any row without moving the cursor; the current record in edit or insert state
    // reads from its edit buffer.
    QVariant valueAt(int row, int column) const;
    bool isNullAt(int row, int column) const;
    // A text column's value of a stored row as its UTF-8 bytes, without decoding it (empty for a
    // null); false for other columns and for the record being edited, which valueAt() reads.
    bool textBytesAt(int row, int column, std::string_view* bytes) const;
    // For a text column, a byte for each row (db::searchInitial of its stored value), kept as rows
    // are added, changed and removed, so that a search by typing passes over the rows whose value
    // cannot begin with the typed text without reading them; nullptr for other columns. The record
    // being edited has the byte of its stored row: read its value as valueAt() gives it.
    const uint8_t* searchInitials(int column) const;
    // Asks for a stored row to be brought from memory meanwhile, before textBytesAt() reads it.
    void prefetchRow(int row) const
    {
        if (row >= 0 && row < recordCount())
            m_rows[static_cast<size_t>(row)].prefetchHeader();
    }

    // The rows in the order of one column (nulls first when ascending), as row indexes; stable,
    // and quick on many rows: numbers, dates and times compare as stored, texts in the program's
    // alphabetical order (textCollator(): Slovenian, case aside, whatever the locale). The record
    // being edited sorts by its edited values.
    std::vector<int> sortedOrder(int column, Qt::SortOrder order) const;

    // Used by Field.
    QVariant currentValue(int column) const;
    void setCurrentValue(int column, QVariant value);

signals:
    void stateChanged(db::DataSet::State state);
    void currentChanged(int row);          // the cursor moved
    void rowChanged(int row);              // a row's values changed (an edit, a post, a refresh of one row)
    void rowInserted(int row);             // a row was added at this index
    void rowRemoved(int row);              // the row at this index is gone
    void dataReset();                      // opened, closed or refreshed: every row may be different
    void rowsFetched(int first, int last); // rows read later were added at the end
    void fieldChanged(db::Field* field);

protected:
    // Reads all rows. defineFields() is called first with the columns, then rows are added.
    virtual void doOpen() = 0;
    virtual void doClose() {}
    // Reads the rows again for refresh(); a dataset without a source keeps the rows it has.
    virtual void doRefresh();
    // Called with the key generator's job: fill the new record's buffer (the key, defaults).
    virtual void doInitRecord(std::vector<QVariant>& buffer) { (void)buffer; }
    // Writes a posted record; for an edit, row is the stored row as it was read.
    virtual void doInsertRecord(std::vector<QVariant>& buffer) { (void)buffer; }
    virtual void doUpdateRecord(const PackedRow& old, std::vector<QVariant>& buffer)
    {
        (void)old;
        (void)buffer;
    }
    virtual void doDeleteRecord(const PackedRow& row) { (void)row; }
    // Whether a posted buffer must be stored as read back from the source (the database gives new
    // blob ids); returns the row to store, or an empty row to pack the buffer as it stands.
    virtual PackedRow doReadBack(const std::vector<QVariant>& buffer)
    {
        (void)buffer;
        return {};
    }
    // Values of columns packed by reference (database blobs), fetched when asked for.
    virtual QVariant fetchBlob(const PackedRow& row, int column) const
    {
        (void)row;
        (void)column;
        return {};
    }
    // Adds more rows of a dataset that reads in slices, with addRow(): at most maxRows (< 0: no
    // limit) of those read meanwhile, waiting up to budgetNs nanoseconds when none are ready yet;
    // returns whether rows remain.
    virtual bool doFetch(qint64 budgetNs, int maxRows)
    {
        (void)budgetNs;
        (void)maxRows;
        return false;
    }
    // Ends reading before every row was read (close, refresh).
    virtual void doStopReading() {}
    // Whether the source gives the rows in the order of the column as sortedOrder() keeps it (an
    // ORDER BY of the statement); none by default.
    virtual bool readsInOrderOf(int column, Qt::SortOrder order) const
    {
        (void)column;
        (void)order;
        return false;
    }
    // A write of the current record runs on another thread meanwhile: see m_writeAway.
    void setWriteAway(bool away) { m_writeAway = away; }
    // doOpen() of a dataset that reads in slices: says whether rows remain after the first batch.
    void setReading(bool more) { m_reading = more; }
    static constexpr int firstBatchRows = 1000;
    // The value used to find the current row again after a refresh.
    virtual int keyColumn() const { return -1; }
    // A value of the new record's buffer that the source gives later: when it is first read, or
    // when the record is written (doInsertRecord then puts the value in the buffer).
    static QVariant pendingValue();
    static bool isPending(const QVariant& value);
    virtual QVariant doResolvePending(int column)
    {
        (void)column;
        return {};
    }

    void defineFields(const std::vector<FieldDef>& defs, const std::vector<ColumnKind>& kinds);
    void addRow(PackedRow row);
    void reserveRows(size_t n) { m_rows.reserve(n); }
    void replaceRow(int row, PackedRow packed);
    const RowLayout& layout() const { return m_layout; }
    const std::vector<PackedRow>& rows() const { return m_rows; }
    void checkActive() const;
    void checkBrowse(const char* operation) const;
    void clearFields();
    void setState(State s);
    // A change of a field's value is told only when something listens: a record filled field by
    // field in code (an import) has no one to tell.
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    bool valueChangesHeard();
    QVariant storedValue(int row, int column) const;
    const QVariant& bufferValue(int column) const; // resolves a pending value
    void moveTo(int row);
    void announceCurrent(int row); // tells of the cursor's move, unless controls are disabled
    void beginInsert(int row);     // at the given index, or after the last row when -1
    void removeCurrentRow();
    void packBuffer(PackedRow readBack);
    int fetchSome(qint64 budgetNs); // rows added, without signals
    void readSlice();
    void scheduleSlice();
    void announceRows(); // rowsFetched() for the rows read since the last one
    void stopReading();
    void fetchUntil(int rows); // until so many rows are read, or every row
    struct SortKey
    {
        bool present = false;
        int64_t whole = 0;
        double real = 0;
    };
    SortKey numericKey(int row, int column, const PackedRow* edited) const;
    PackedRow editedKeyRow(int column) const; // the edited record's value packed alone, or empty

    State m_state = State::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    RowLayout m_layout;
    std::vector<PackedRow> m_rows;
    // The text columns' searchInitials(), a byte a row, by column (empty for other columns); one
    // whose size is not m_rows' is not used.
    std::vector<std::vector<uint8_t>> m_initials;
    void clearRows();
    void noteInitials(int row, bool added); // of a row added at that index, or stored anew there
    std::vector<QVariant> m_buffer;         // the current record's values while editing or inserting
    PackedRow m_nullRow;                    // a row of nulls, the place of a record being inserted
    std::unique_ptr<RowBuilder> m_packer;
    int m_current = -1;
    int m_controlsDisabled = 0;
    // A write of the current record runs on another thread (Query's write runner): a pending value
    // of the buffer then reads as null instead of being fetched, as the running write reads the buffer
    // and takes the value itself.
    bool m_writeAway = false;
    bool m_moveUnannounced = false; // the cursor moved while controls were disabled
    // Whether anything listens to a field's change, as found when connections numbered so many
    // were made or undone; they are counted on whichever thread makes them.
    std::atomic<uint32_t> m_connectionChanges{1};
    uint32_t m_heardAt = 0;
    bool m_heard = true;
    bool m_eof = true;
    bool m_bof = true;
    bool m_keepFields = false;
    bool m_readInSlices = false;
    bool m_reading = false;
    bool m_rowsAsRead = false; // no row was added or changed here since the rows were read
    int m_sliceRows = 0;
    int m_unannounced = 0; // the last rows, read but not yet announced by rowsFetched()
    QElapsedTimer m_sinceAnnounced;
    QTimer* m_readTimer = nullptr;
    friend class MemTable;
};

// The link between a dataset and the controls bound to it.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(DataSet* dataSet = nullptr, QObject* parent = nullptr)
        : QObject(parent), m_dataSet(dataSet)
    {
    }
    DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(DataSet* dataSet) { m_dataSet = dataSet; }

private:
    DataSet* m_dataSet;
};

} // namespace db
