#pragma once

#include "platform/db/Query.h"

#include <QStringList>

// A query whose rows may come from more than one statement: those of its own SQL first, then those of
// each following statement in turn, all with the same columns. The report of the printed orders reads
// through it, so that a selection larger than one statement may name is printed whole, in order.
//
// The following statements belong to the SQL they were set with: once the SQL is replaced by another
// text, the query reads that text alone again.
class ChainedQuery : public db::Query
{
    Q_OBJECT
public:
    using db::Query::Query;

    // Statements read after the current SQL, in this order; an empty list: the SQL alone.
    void setFollowing(const QStringList& statements);
    QStringList following() const;

protected:
    void doOpen() override;

private:
    QString m_leading; // the SQL the following statements belong to
    QStringList m_following;
};
