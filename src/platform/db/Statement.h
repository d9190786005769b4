#pragma once

// Internal to the data layer: one prepared statement of a connection, with its parameters by
// position and its output row.

#include "RowStore.h"

#include <QByteArrayView>
#include <QString>
#include <QStringEncoder>
#include <QVariant>
#include <memory>
#include <vector>

namespace Firebird {
class IStatement;
class IMessageMetadata;
class IResultSet;
} // namespace Firebird

namespace db {

class Connection;
class RowReader;
namespace engine {
class Status;
}

struct ColumnInfo
{
    QString name;
    unsigned type = 0; // the engine's SQL type code, without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0; // bytes in the message
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

class Statement
{
public:
    // Prepares sql (with ":name" parameters) on the connection, connecting and starting its
    // transaction when needed.
    Statement(Connection* connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Statements die with their connection's attachment; a dead one must be prepared again.
    bool valid() const { return m_statement != nullptr; }
    static void invalidateAll(Connection* connection);

    const std::vector<QString>& paramNames() const { return m_paramNames; }
    void setParam(int position, const QVariant& value) { m_values[position] = value; }

    // Runs the statement with the values given by setParam(), or with *values[i] for parameter i,
    // which are read without being copied.
    void execute(const QVariant* const* values = nullptr);
    unsigned long long affected(); // the rows the last execute() touched, asked of the engine once

    void open();
    bool fetch() { return fetchInto(m_out.data()); }
    // Fetches the next row into messageLength() bytes of the caller's, to be packed by packMessage().
    bool fetchInto(unsigned char* message);
    void close();
    // Reads the rest of the open cursor's rows on threads of their own (see RowReader); close() and
    // invalidate() stop it first. fetch() is the reader's alone meanwhile.
    RowReader& readAhead();
    RowReader* reader() const { return m_reader.get(); }
    // Runs a SELECT that gives one row in one call, without a cursor (the row is then value()'s).
    bool fetchSingleton();

    const std::vector<ColumnInfo>& columns() const { return m_columns; }
    // The fetched row, packed.
    PackedRow packRow(RowBuilder& builder) const { return packMessage(builder, m_out.data()); }
    size_t messageLength() const { return m_out.size(); }
    PackedRow packMessage(RowBuilder& builder, const unsigned char* message) const;
    // The row the last execute() wrote, packed by the layout from what the engine got: column c
    // from the parameter p with columns[p] == c, as it was sent. values[c] (the row's values as
    // they are now) packs a column no parameter took, a null sent for a value given back later
    // (the new key), and a value sent in another form than the column keeps.
    PackedRow packRow(const RowLayout& layout, const std::vector<int>& columns,
                      const std::vector<QVariant>& values);
    // One column of the fetched row as a value (numbers, texts, dates; blobs as BlobId).
    QVariant value(int column) const;
    // A text column of the fetched row as the engine sent its bytes, undecoded (a CHAR column with its
    // padding), for a caller that decodes the column's character set itself; a null view for a null.
    QByteArrayView textBytes(int column) const;

private:
    struct Wire;
    void invalidate();
    void buildInput(const QVariant* const* values = nullptr);

    Connection* m_connection;
    QString m_sql;
    Firebird::IStatement* m_statement = nullptr;
    Firebird::IMessageMetadata* m_described = nullptr; // the parameters as the engine describes them
    Firebird::IMessageMetadata* m_inMeta = nullptr;    // as we send them
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    Firebird::IResultSet* m_cursor = nullptr;
    std::vector<QString> m_paramNames;
    std::vector<QVariant> m_values;
    std::vector<ColumnInfo> m_described_columns;
    std::vector<unsigned> m_inSignature;
    std::vector<unsigned> m_signature;                      // the one being built, kept to spare allocations
    std::vector<Wire> m_wire;                               // the same
    std::vector<std::pair<unsigned, unsigned>> m_inOffsets; // of each value and its null flag
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    std::vector<unsigned char> m_in;
    std::vector<unsigned char> m_out;
    std::vector<ColumnInfo> m_columns;
    unsigned long long m_affected = 0;
    bool m_affectedKnown = true;
    bool m_isSelect = false;
    std::unique_ptr<RowReader> m_reader; // reading ahead, or none
    // writing
    std::unique_ptr<engine::Status> m_writeStatus; // for the calls that send the parameters, made once
    std::unique_ptr<engine::Status> m_fetchStatus; // for fetch(), on whichever thread reads the rows
    std::vector<int> m_paramOf;                    // packRow() of the row written: each column's parameter
    std::unique_ptr<RowBuilder> m_writtenRow;      // and its builder
};

} // namespace db
