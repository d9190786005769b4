// Reading the version record back from an ELF executable: the section headers lead to the section
// named exeinfo::SectionName, whose bytes hold the record. Every offset and size read from the file
// is checked against the file before it is used, so a damaged or foreign file reads as one without
// version information.

#include "app/ExeInfo.h"

#include <QFile>
#include <cstring>

namespace {

constexpr qint64 MaxRecordSize = 1 << 20;
constexpr qint64 MaxNameTableSize = 1 << 20;
constexpr quint32 MaxSections = 1 << 20;
constexpr quint32 ShtNobits = 8;
constexpr quint32 ShnXindex = 0xFFFF;
constexpr char ElfMagic[] = {0x7F, 'E', 'L', 'F'};

class ElfFile
{
public:
    explicit ElfFile(const QString& path) : m_file(path) {}

    bool open()
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        m_size = m_file.size();
        const QByteArray ident = read(0, 16);
        if (ident.size() != 16 || std::memcmp(ident.constData(), ElfMagic, sizeof(ElfMagic)) != 0)
            return false;
        m_wide = ident[4] == 2;
        m_bigEndian = ident[5] == 2;
        return (ident[4] == 1 || ident[4] == 2) && (ident[5] == 1 || ident[5] == 2);
    }

    // The contents of the named section, or an empty array.
    QByteArray section(const char* wanted, qint64 maxSize)
    {
        const QByteArray header = read(0, m_wide ? 64 : 52);
        if (header.isEmpty())
            return {};
        const quint64 shoff = m_wide ? word(header, 40, 8) : word(header, 32, 4);
        const quint32 shentsize = word(header, m_wide ? 58 : 46, 2);
        quint32 shnum = word(header, m_wide ? 60 : 48, 2);
        quint32 shstrndx = word(header, m_wide ? 62 : 50, 2);
        if (shoff == 0 || shentsize < (m_wide ? 64u : 40u))
            return {};

        // Section 0 holds the real count and name-table index when they do not fit the header.
        const QByteArray first = read(shoff, shentsize);
        if (first.isEmpty())
            return {};
        if (shnum == 0)
            shnum = static_cast<quint32>(qMin<quint64>(field(first, Size), MaxSections + 1));
        if (shstrndx == ShnXindex)
            shstrndx = static_cast<quint32>(field(first, Link));
        if (shnum == 0 || shnum > MaxSections || shstrndx >= shnum)
            return {};
        const QByteArray table = read(shoff, quint64(shnum) * shentsize);
        if (table.isEmpty())
            return {};

        const QByteArray names = contents(table, qsizetype(shstrndx) * shentsize, MaxNameTableSize);
        const auto wantedLength = static_cast<qsizetype>(std::strlen(wanted));
        for (quint32 i = 0; i < shnum; ++i) {
            const qsizetype at = qsizetype(i) * shentsize;
            const quint64 name = word(table, at, 4);
            if (name >= quint64(names.size()) || quint64(names.size()) - name < quint64(wantedLength) + 1)
                continue;
            const char* candidate = names.constData() + name;
            if (std::memcmp(candidate, wanted, wantedLength + 1) == 0)
                return contents(table, at, maxSize);
        }
        return {};
    }

private:
    enum Field
    {
        Type,
        Offset,
        Size,
        Link
    };

    // A field of the section header that starts at the given place of the header table.
    quint64 field(const QByteArray& table, qsizetype at, Field f = Type) const
    {
        switch (f) {
        case Type:
            return word(table, at + 4, 4);
        case Offset:
            return m_wide ? word(table, at + 24, 8) : word(table, at + 16, 4);
        case Size:
            return m_wide ? word(table, at + 32, 8) : word(table, at + 20, 4);
        case Link:
            return m_wide ? word(table, at + 40, 4) : word(table, at + 24, 4);
        }
        return 0;
    }

    QByteArray contents(const QByteArray& table, qsizetype at, qint64 maxSize)
    {
        if (field(table, at, Type) == ShtNobits)
            return {};
        const quint64 size = field(table, at, Size);
        if (size == 0 || size > quint64(maxSize))
            return {};
        return read(field(table, at, Offset), size);
    }

    quint64 word(const QByteArray& bytes, qsizetype at, int width) const
    {
        quint64 value = 0;
        for (int i = 0; i < width; ++i) {
            const auto byte = static_cast<quint8>(bytes[at + (m_bigEndian ? i : width - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

    // Exactly length bytes from offset, or an empty array when the file does not hold them.
    QByteArray read(quint64 offset, quint64 length)
    {
        if (length == 0 || offset > quint64(m_size) || length > quint64(m_size) - offset)
            return {};
        if (!m_file.seek(static_cast<qint64>(offset)))
            return {};
        QByteArray bytes = m_file.read(static_cast<qint64>(length));
        return bytes.size() == qsizetype(length) ? bytes : QByteArray();
    }

    QFile m_file;
    qint64 m_size = 0;
    bool m_wide = false;
    bool m_bigEndian = false;
};

// The zero-terminated text at pos, moving pos past its zero; false when there is no zero.
bool takeText(const QByteArray& bytes, qsizetype& pos, QByteArray& text)
{
    const qsizetype end = bytes.indexOf('\0', pos);
    if (end < 0)
        return false;
    text = bytes.mid(pos, end - pos);
    pos = end + 1;
    return true;
}

} // namespace

namespace exeinfo {

QHash<QString, QString> readVersionRecord(const QString& path)
{
    QHash<QString, QString> record;
    ElfFile file(path);
    if (!file.open())
        return record;
    const QByteArray bytes = file.section(SectionName, MaxRecordSize);
    const qsizetype magicSize = sizeof(RecordMagic); // with its zero
    if (bytes.size() < magicSize || std::memcmp(bytes.constData(), RecordMagic, magicSize) != 0)
        return record;

    qsizetype pos = magicSize;
    QByteArray key;
    QByteArray value;
    while (takeText(bytes, pos, key) && !key.isEmpty() && takeText(bytes, pos, value)) {
        const QString name = QString::fromUtf8(key);
        if (!record.contains(name))
            record.insert(name, QString::fromUtf8(value));
    }
    return record;
}

} // namespace exeinfo
