/*
 * Expands "[Stolpec-N]" placeholders in a mapping text into fields of one CSV line, and builds the
 * message for a column the line lacks. The text is kept as a list of pieces that mark which parts
 * came from the file, so the search runs only over literal pieces and never over an inserted
 * field. A column number is parsed strictly. An EPlaceholderColumn raised by the field lookup gets
 * the placeholder as the user wrote it before it travels on, and each setter recomposes the
 * message that what() returns.
 */
#include "import/placeholders.h"

#include "import/CSV.h"

#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// A piece of the text being expanded: literal text from the mapping, or a value from the file.
struct Piece
{
    QString Text;
    // Marks a field value: the search skips such a piece, and rebuilding copies it unchanged.
    bool Inserted = false;
};

// The column number of a placeholder: optional sign and decimal digits, leading zeros allowed.
qint32 ColumnNumber(const QString& Text)
{
    // The value is built in 64 bits and the loop stops once it passes 2147483648, so a long digit
    // run cannot overflow; stopping leaves i short of the end, which makes the text invalid.
    // Example: "-2147483648" is accepted but "2147483648" is not, "+07" gives 7, and "", "-" or
    // "1a" are rejected.
    qint64 value = 0;
    bool negative = false;
    qsizetype i = 0;
    if (i < Text.size() && (Text[i] == u'-' || Text[i] == u'+')) {
        negative = Text[i] == u'-';
        ++i;
    }
    const qsizetype digitsFrom = i;
    for (; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (c < u'0' || c > u'9') {
            break;
        }
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1) {
            break;
        }
    }
    const bool valid = i == Text.size() && i > digitsFrom &&
                       value <= qint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0);
    if (!valid) {
        throw std::invalid_argument(QStringLiteral("'%1' ni veljavno celo število").arg(Text).toStdString());
    }
    return static_cast<qint32>(negative ? -value : value);
}

} // namespace

QString ExpandColumnPlaceholders(const QString& Text, const std::function<QString(qint32)>& FieldOf)
{
    const QString start = QString::fromLatin1(ColumnPlaceholderStart);
    // A text without the case-exact opener comes back untouched and no pieces are built.
    if (!Text.contains(start)) {
        return Text;
    }
    std::vector<Piece> pieces{{Text, false}};
    size_t piece = 0;     // where the search goes on: a literal piece
    qsizetype offset = 0; // and a position in it
    while (piece < pieces.size()) {
        if (pieces[piece].Inserted) {
            ++piece;
            offset = 0;
            continue;
        }
        const QString& literal = pieces[piece].Text;
        const qsizetype found = literal.indexOf(start, offset, Qt::CaseSensitive);
        if (found < 0) {
            ++piece;
            offset = 0;
            continue;
        }
        const qsizetype close = literal.indexOf(u']', found + start.size());
        if (close < 0) {
            // Not closed: literal text. A later piece may still hold a whole placeholder.
            offset = found + start.size();
            continue;
        }
        // The placeholder runs from the opener to the first "]" after it, and everything between
        // is the column text, so "[Stolpec-1x]" raises invalid_argument rather than staying
        // literal.
        const QString placeholder = literal.mid(found, close + 1 - found);
        const qint32 column = ColumnNumber(literal.mid(found + start.size(), close - found - start.size()));
        QString value;
        try {
            // Only EPlaceholderColumn is completed here, with the spelling as written, e.g.
            // "[Stolpec-07]" in place of the canonical "[Stolpec-7]"; other errors pass through
            // unchanged.
            value = FieldOf(column);
        } catch (EPlaceholderColumn& e) {
            e.SetPlaceholder(placeholder);
            throw;
        }

        // Replace every copy in the literal pieces. The placeholder holds no "]" but its last
        // character, so its copies cannot overlap and the found one is among them.
        std::vector<Piece> result;
        result.reserve(pieces.size() + 2);
        // resume becomes the index just behind the value inserted for the found copy. The search
        // then goes on in the literal remainder after it, since the pieces before it hold no
        // case-exact opener that still needs work.
        size_t resume = 0;
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (pieces[k].Inserted) {
                result.push_back(std::move(pieces[k]));
                continue;
            }
            const QString& text = pieces[k].Text;
            qsizetype from = 0;
            // Example: "A[Stolpec-1]b[STOLPEC-1]" with field 1 = "x" becomes the pieces "A", x,
            // "b", x, which join to "Axbx".
            for (qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive); at >= 0;
                 at = text.indexOf(placeholder, from, Qt::CaseInsensitive)) {
                if (at > from) {
                    result.push_back({text.mid(from, at - from), false});
                }
                result.push_back({value, true});
                if (k == piece && at == found) {
                    resume = result.size();
                }
                from = at + placeholder.size();
            }
            if (from < text.size()) {
                result.push_back({text.mid(from), false});
            }
        }
        pieces = std::move(result);
        piece = resume;
        offset = 0;
    }

    QString expanded;
    for (const Piece& p : pieces) {
        expanded += p.Text;
    }
    return expanded;
}

// FieldCount is asked on each lookup. A negative column, or one at or past the count, raises
// EPlaceholderColumn; for example, column 3 on a line of 3 fields does.
QString ExpandColumnPlaceholders(const QString& Text, TCsv& Csv, qint32 Line)
{
    return ExpandColumnPlaceholders(Text, [&](qint32 Column) {
        const qint32 columns = Csv.FieldCount(Line);
        if (Column < 0 || Column >= columns)
            throw EPlaceholderColumn(Column, columns);
        return Csv.Fields(Line, Column);
    });
}

// The placeholder starts in its canonical spelling and the message is composed at once, so what()
// is filled even if SetPlaceholder is never called.
EPlaceholderColumn::EPlaceholderColumn(qint32 Column, qint32 Columns)
    : m_column(Column), m_columns(Columns),
      m_placeholder(QString::fromLatin1(ColumnPlaceholderStart) + QString::number(Column) + u']')
{
    Compose();
}

void EPlaceholderColumn::SetPlaceholder(const QString& Placeholder)
{
    m_placeholder = Placeholder;
    Compose();
}

void EPlaceholderColumn::SetEdit(const QString& Edit)
{
    m_edit = Edit;
    Compose();
}

void EPlaceholderColumn::Compose()
{
    const QString where = m_edit.isEmpty() ? QString() : QStringLiteral(" v polju \"%1\"").arg(m_edit);
    // The range part appears only when the line has fields: with 3 columns it reads " (od
    // Stolpec-0 do Stolpec-2)", and with 0 it is left out because no column would be valid.
    const QString range =
        m_columns > 0 ? QStringLiteral(" (od Stolpec-0 do Stolpec-%1)").arg(m_columns - 1) : QString();
    m_what =
        QStringLiteral("Oznaka \"%1\"%2 zahteva stolpec %3, ki ga vrstica nima: stolpcev v vrstici je %4%5.")
            .arg(m_placeholder, where, QString::number(m_column), QString::number(m_columns), range)
            .toStdString();
}
