#pragma once

#include "DataSet.h"
#include "Params.h"

#include <functional>
#include <memory>

namespace db {

class Connection;
class Statement;

// A dataset on a database connection: an SQL statement with named parameters (or a table name,
// read as "SELECT * FROM" the table). Opening reads every row, or a first batch when the dataset
// reads in slices (the rest follow while the program is idle; see DataSet); blob columns are read
// from the database each time their value is asked for, not kept with the rows.
//
// With a key field and a generator it is a table dataset: append and insert take the key from
// the generator at once, and post, delete and refreshRecord run statements built from the table
// name and the column list (insertSql() and the others). Changes go to the connection's one
// transaction; nothing is committed here.
class Query : public DataSet
{
    Q_OBJECT
public:
    explicit Query(Connection* connection = nullptr, QObject* parent = nullptr);
    ~Query() override;

    Connection* connection() const { return m_connection; }
    void setConnection(Connection* connection) { m_connection = connection; }

    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    void setTableName(const QString& table); // the dataset reads "SELECT * FROM" table
    QString tableName() const { return m_tableName; }

    // The order the database gives the rows in ("DATE_CREATE DESC"): added to the statement as its
    // ORDER BY when the dataset opens; empty for the statement's own order.
    void setReadOrder(const QString& orderBy);
    QString readOrder() const { return m_readOrder; }

    Params& params() { return m_params; }
    Param& paramByName(const QString& name) { return m_params.byName(name); }

    void setKeyFields(const QString& field);
    QString keyFields() const { return m_keyField; }
    void setKeyGenerator(const QString& generator);
    QString keyGenerator() const { return m_generator; }

    // Runs a statement that returns no rows (insert, update, delete, DDL); the rows it touched
    // are rowsAffected().
    void execute();
    int rowsAffected() const { return m_rowsAffected; }

    // The table that post and delete write to: the table name, or the first one after FROM.
    QString updatingTable() const;
    // The statements of a table dataset, built from the table and its columns (known once open).
    QString insertSql() const;
    QString updateSql() const;
    QString deleteSql() const;
    QString refreshSql() const;
    QString lockSql() const;
    QString recordCountSql() const;

    void refreshRecord(); // reads the current row again by its key
    void lockRecord();    // locks the current row in the database until the transaction ends
    int countRecords();   // the table's rows as the database counts them

    // Where post and delete run their statement: given a runner, it is handed each statement's run,
    // which it may do on another thread while it waits (the windows served meanwhile), and returns
    // when the run has ended, passing on its error. The run touches only its statement and reads the
    // record being posted: until the runner returns, the caller's thread must not edit this dataset
    // nor use its statements. Empty: they run here.
    using WriteRunner = std::function<void(const std::function<void()>&)>;
    void setWriteRunner(WriteRunner runner) { m_writeRunner = std::move(runner); }

    // Reads one blob of the connection; used for blob columns.
    QByteArray readBlob(const QByteArray& blobId) const;

protected:
    void doOpen() override;
    void doInitRecord(std::vector<QVariant>& buffer) override;
    void doInsertRecord(std::vector<QVariant>& buffer) override;
    void doUpdateRecord(const PackedRow& old, std::vector<QVariant>& buffer) override;
    void doDeleteRecord(const PackedRow& row) override;
    PackedRow doReadBack(const std::vector<QVariant>& buffer) override;
    bool doFetch(qint64 budgetNs, int maxRows) override;
    bool readRows(int maxRows); // at most so many rows of m_select (< 0: all); whether rows remain
    bool takeRows(qint64 budgetNs, int maxRows, size_t enough);
    void doStopReading() override;
    QVariant fetchBlob(const PackedRow& row, int column) const override;
    int keyColumn() const override;
    bool readsInOrderOf(int column, Qt::SortOrder order) const override;
    QVariant doResolvePending(int column) override;

private:
    // A statement that writes the current record, prepared once, with the column each of its
    // parameters takes (-1: the old key).
    struct Write
    {
        std::unique_ptr<Statement> statement;
        std::vector<int> columns;
    };

    Statement& cached(std::unique_ptr<Statement>& slot, const QString& sql);
    template <typename MakeSql>
    Statement& prepared(std::unique_ptr<Statement>& slot, MakeSql makeSql);
    template <typename MakeSql>
    Write& preparedWrite(Write& write, MakeSql makeSql);
    Write& insertWrite(const std::vector<QVariant>& buffer);
    quint64 omittable();
    void resetStatements();
    QString selectSql() const;
    void resetWrites();
    void bindParams(Statement& statement);
    void requireTable() const;
    QString columnList(const QString& prefix) const;
    void runWrite(Write& write, const std::vector<QVariant>& buffer, const QVariant& oldKey);
    qint64 nextKey();
    QString insertWithKeySql(bool keyPending, quint64 sent = ~quint64(0)) const;

    Connection* m_connection;
    QString m_sql;
    QString m_tableName;
    QString m_keyField;
    QString m_generator;
    QString m_readOrder;
    Params m_params;
    int m_rowsAffected = 0;
    QStringList m_columnNames; // as the database names them, in order
    QString m_updatingTable;   // updatingTable(), found once per statement text
    std::unique_ptr<Statement> m_select, m_refresh, m_lock, m_generatorStmt;
    Write m_insert, m_update, m_delete;
    Write m_insertKeyed; // a table dataset's insert of a record whose key is already known
    // Inserts that leave out the null columns the engine would store as null anyway, one for each
    // of the first few patterns of such columns met; other patterns go with m_insert.
    struct PartialInsert
    {
        quint64 sent; // bit c: column c is named
        bool keyPending;
        Write write;
    };
    std::vector<PartialInsert> m_partialInserts;
    quint64 m_omittable = 0; // bit c: column c is a plain table column without a default
    bool m_omittableKnown = false;
    Write* m_lastInsert = nullptr;
    WriteRunner m_writeRunner;
};

} // namespace db
