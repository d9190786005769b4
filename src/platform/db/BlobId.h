#pragma once

#include <QByteArray>
#include <QMetaType>

namespace db {

// The engine's 8-byte identifier of a stored blob. A record being edited holds this for a blob
// column that was not changed, so the blob is neither read nor written again.
struct BlobId
{
    QByteArray quad;
    bool operator==(const BlobId& other) const { return quad == other.quad; }
};

} // namespace db

Q_DECLARE_METATYPE(db::BlobId)
