#pragma once

// The passes of the CSV reader over a text, written once for UTF-16 code units (char16_t) and for
// bytes (char: UTF-8 with an ASCII separator and enclosing character, or Windows-1250).
//
// S is the separator and Q the enclosing character as unit codes; -1 stands for a character that
// cannot occur in the text (a setting the code page lacks), and matches nothing.

#include "import/CSV.h"

#include <QString>
#include <QtGlobal>
#include <limits>

namespace csv {

constexpr int CR = 13;
constexpr int LF = 10;
constexpr int Tab = 9;
constexpr int Space = 32;
constexpr qsizetype MaxCount = std::numeric_limits<qint32>::max();

inline int Code(char Unit)
{
    return static_cast<unsigned char>(Unit);
}
inline int Code(char16_t Unit)
{
    return Unit;
}

// A malformed text: the index (from 0) of the character to report.
struct ScanError
{
    enum Kind
    {
        None,
        Terminating,
        Unexpected,
        TooManyLines,
        TooManyFields
    };
    Kind Reason = None;
    qsizetype Index = 0;
};

// The counting pass: validates the text and returns its number of lines, or -1 with Error set.
// Limit is the number of lines the table can still take.
template <typename Unit>
qsizetype CountLines(const Unit* p, qsizetype n, int S, int Q, qsizetype Limit, ScanError& Error)
{
    qsizetype lines = 0;
    qsizetype fields = 1; // fields of the line being scanned
    qsizetype i = 0;
    bool open = false; // characters follow the last line end
    while (i < n) {
        open = true;
        int c = Code(p[i]);
        if (c == Q) {
            const qsizetype opening = i;
            ++i;
            for (;;) {
                while (i < n && Code(p[i]) != Q) {
                    ++i;
                }
                if (i == n) {
                    Error = {ScanError::Terminating, opening};
                    return -1;
                }
                ++i; // after the closing character
                if (i == n) {
                    c = -1;
                    break;
                }
                c = Code(p[i]);
                if (c != Q) {
                    break;
                }
                ++i; // a doubled enclosing character
            }
            if (c == -1) {
                break;
            }
            if (c != S && c != CR && c != LF) {
                Error = {ScanError::Unexpected, i};
                return -1;
            }
        } else {
            while (i < n) {
                c = Code(p[i]);
                if (c == S || c == CR || c == LF) {
                    break;
                }
                ++i;
            }
            if (i == n) {
                break;
            }
        }
        if (c == S) {
            if (++fields > MaxCount) {
                Error = {ScanError::TooManyFields, i};
                return -1;
            }
            ++i;
            continue;
        }
        // line end
        if (++lines > Limit) {
            Error = {ScanError::TooManyLines, i};
            return -1;
        }
        fields = 1;
        open = false;
        i += (c == CR && i + 1 < n && Code(p[i + 1]) == LF) ? 2 : 1;
    }
    if (open && ++lines > Limit) {
        Error = {ScanError::TooManyLines, n - 1};
        return -1;
    }
    return lines;
}

// Line and column of the character at Index, both from 1, as an editor shows them: CR, LF and
// CR LF start a new line, a tab moves to the next tab stop (1, 9, 17, ...).
struct LineColumn
{
    qint64 Line = 1;
    qint64 Column = 1;
    int Previous = -1;

    void Step(int c)
    {
        if (c == CR || (c == LF && Previous != CR)) {
            ++Line;
            Column = 1;
        } else if (c == LF) {
            // the LF of a CR LF
        } else if (c == Tab) {
            Column += 8 - (Column - 1) % 8;
        } else {
            ++Column;
        }
        Previous = c;
    }
};

template <typename Unit>
LineColumn PositionToLineColumn(const Unit* p, qsizetype Index)
{
    LineColumn position;
    for (qsizetype i = 0; i <= Index; ++i) {
        position.Step(Code(p[i]));
    }
    return position;
}

// One field of a source line, as the parsing pass finds it.
struct SourceField
{
    qsizetype Begin; // first character (the opening Q of an enclosed field)
    qsizetype End;   // past the last character (past the closing Q)
    bool Enclosed;
    bool Rewrite; // its stored form differs from its source writing
};

// Finds the field that starts at Begin.
template <typename Unit>
SourceField ScanField(const Unit* p, qsizetype n, qsizetype Begin, int S, int Q, bool Enclosing)
{
    SourceField field{Begin, Begin, false, false};
    bool blank = false;
    int c;
    if (Begin < n && Code(p[Begin]) == Q) {
        bool special = false;
        qsizetype j = Begin + 1;
        for (;;) {
            while (j < n && (c = Code(p[j])) != Q) {
                special = special || c == S || c == CR || c == LF;
                blank = blank || c == Space || c == Tab;
                ++j;
            }
            if (j + 1 < n && Code(p[j + 1]) == Q) {
                special = true;
                j += 2;
                continue;
            }
            break;
        }
        field.End = j < n ? j + 1 : n;
        field.Enclosed = true;
        field.Rewrite = !(special || (Enclosing && blank));
    } else {
        bool hasQ = false;
        qsizetype j = Begin;
        while (j < n && (c = Code(p[j])) != S && c != CR && c != LF) {
            hasQ = hasQ || c == Q;
            blank = blank || c == Space || c == Tab;
            ++j;
        }
        field.End = j;
        field.Rewrite = hasQ || (Enclosing && blank);
    }
    return field;
}

// The parsing pass: fills Lines[0 .. Count) with the stored form of each line of a text that
// CountLines accepted. Out converts source units to UTF-8:
//   Whole(line, p, length): line := the units converted;
//   Append(line, p, length): appends the units converted;
//   AppendS(line), AppendQ(line): appends the separator or the enclosing character.
template <typename Unit, typename Out>
void ParseLines(const Unit* p, qsizetype n, int S, int Q, bool Enclosing, Out& out, TCsvLine* Lines,
                qsizetype Count)
{
    qsizetype i = 0;
    qsizetype line = 0;
    while (i < n && line < Count) {
        // first the line's extent, its number of fields and whether any field is rewritten
        const qsizetype lineBegin = i;
        qsizetype fieldCount = 0;
        bool rewrite = false;
        for (;;) {
            const SourceField field = ScanField(p, n, i, S, Q, Enclosing);
            ++fieldCount;
            rewrite = rewrite || field.Rewrite;
            i = field.End;
            if (i < n && Code(p[i]) == S) {
                ++i;
                continue;
            }
            break;
        }
        const qsizetype lineEnd = i;
        TCsvLine& target = Lines[line++];
        target.FieldCount = static_cast<qint32>(fieldCount);
        if (!rewrite) {
            out.Whole(target.Line, p + lineBegin, lineEnd - lineBegin);
        } else {
            std::string& stored = target.Line;
            stored.clear();
            qsizetype at = lineBegin;
            for (qsizetype k = 0; k < fieldCount; ++k) {
                const SourceField f = ScanField(p, n, at, S, Q, Enclosing);
                if (k > 0) {
                    out.AppendS(stored);
                }
                if (!f.Rewrite) {
                    out.Append(stored, p + f.Begin, f.End - f.Begin);
                } else if (f.Enclosed) {
                    // it needs no enclosing, so no Q lies inside: the value is what lies between
                    const qsizetype innerEnd = f.End - (f.End - f.Begin >= 2 ? 1 : 0);
                    out.Append(stored, p + f.Begin + 1, innerEnd - (f.Begin + 1));
                } else {
                    out.AppendQ(stored);
                    qsizetype from = f.Begin;
                    for (qsizetype j = f.Begin; j < f.End; ++j) {
                        if (Code(p[j]) == Q) {
                            out.Append(stored, p + from, j + 1 - from);
                            out.AppendQ(stored);
                            from = j + 1;
                        }
                    }
                    out.Append(stored, p + from, f.End - from);
                    out.AppendQ(stored);
                }
                at = f.End + 1; // past the separator
            }
            stored.shrink_to_fit();
        }
        // the line break: CR, LF, or CR LF as one
        if (i < n) {
            const int c = Code(p[i]);
            i += (c == CR && i + 1 < n && Code(p[i + 1]) == LF) ? 2 : 1;
        }
    }
}

// Splits a stored line (a text in the stored form) into Count values. Make(p, length) turns a
// range of units into a QString; a doubled Q inside an enclosed field stands for one Q.
template <typename Unit, typename MakeString>
void DecodeFields(const Unit* p, qsizetype n, int S, int Q, QChar Qc, TCsvFields& Fields, qsizetype Count,
                  MakeString Make)
{
    qsizetype i = 0;
    qsizetype k = 0;
    while (i < n && k < Count) {
        if (Code(p[i]) == Q) {
            bool doubled = false;
            qsizetype j = i + 1;
            for (;;) {
                while (j < n && Code(p[j]) != Q) {
                    ++j;
                }
                if (j + 1 < n && Code(p[j + 1]) == Q) {
                    doubled = true;
                    j += 2;
                    continue;
                }
                break;
            }
            QString value = Make(p + i + 1, j - (i + 1));
            if (doubled) {
                // each pair of Q stands for one Q
                QChar* data = value.data();
                qsizetype to = 0;
                for (qsizetype from = 0; from < value.size(); ++from) {
                    data[to++] = data[from];
                    if (data[from] == Qc && from + 1 < value.size() && data[from + 1] == Qc) {
                        ++from;
                    }
                }
                value.truncate(to);
            }
            Fields[k++] = std::move(value);
            i = j < n ? j + 1 : n;
            while (i < n && Code(p[i]) != S) {
                ++i; // never in a stored form: nothing follows a closing Q but S
            }
        } else {
            qsizetype j = i;
            while (j < n && Code(p[j]) != S) {
                ++j;
            }
            Fields[k++] = Make(p + i, j - i);
            i = j;
        }
        if (i < n) {
            ++i; // the separator
        }
    }
}

} // namespace csv
