#pragma once

// The passes of the CSV reader over a text, written once for UTF-16 code units (char16_t) and for
// bytes (char: UTF-8 with an ASCII separator and enclosing character, or Windows-1250).
//
// S is the separator and Q the enclosing character as unit codes; -1 stands for a character that
// cannot occur in the text (a setting the code page lacks), and matches nothing.

#include "import/CSV.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The scanning steps run once per field; they are inlined into the passes.
#define CSV_INLINE [[gnu::always_inline]] inline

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

// What a unit is to the passes; a unit may be more than one (a tab as separator is also blank).
enum : unsigned char
{
    IsS = 1,
    IsQ = 2,
    IsBreak = 4,
    IsBlank = 8
};

template <typename Unit>
class Scanner
{
public:
    Scanner(const Unit* Text, qsizetype Length, int S, int Q) : p(Text), n(Length), S(S), Q(Q)
    {
        std::memset(classes, 0, sizeof classes);
        classes[CR] |= IsBreak;
        classes[LF] |= IsBreak;
        classes[Space] |= IsBlank;
        classes[Tab] |= IsBlank;
        if (S >= 0 && S < 256) {
            classes[S] |= IsS;
        }
        if (Q >= 0 && Q < 256) {
            classes[Q] |= IsQ;
        }
    }

    CSV_INLINE unsigned char Class(qsizetype i) const
    {
        const int c = Code(p[i]);
        if (c < 256) {
            return classes[c];
        }
        return (c == S ? IsS : 0) | (c == Q ? IsQ : 0);
    }

    // Index of the next Q at or after i, or n.
    qsizetype FindQ(qsizetype i) const
    {
        if constexpr (sizeof(Unit) == 1) {
            // enclosed values are short: the scan of a field, inlined, is quicker than memchr
            unsigned char seen = 0;
            return ScanEnclosed(std::min(i, n), seen);
        } else {
            while (i < n && Code(p[i]) != Q) {
                ++i;
            }
            return i;
        }
    }

    // Past the line break at i: CR, LF, or CR followed by LF as one.
    qsizetype SkipBreak(qsizetype i) const
    {
        return i + ((Code(p[i]) == CR && i + 1 < n && Code(p[i + 1]) == LF) ? 2 : 1);
    }

    // Past the plain field's characters from j: the index of the next S, CR or LF, or n. Adds to
    // Seen whether an enclosing character or a blank came before it.
    CSV_INLINE qsizetype ScanPlain(qsizetype j, unsigned char& Seen) const
    {
        if constexpr (sizeof(Unit) == 1) {
#if defined(__SSE2__)
            if (Scan16<false>(j, Seen)) {
                return j;
            }
#endif
            // eight bytes at a time
            while (j + 8 <= n) {
                const quint64 v = Load(j);
                const quint64 stop = Match(v, S) | Match(v, CR) | Match(v, LF);
                quint64 q = Match(v, Q);
                quint64 blank = Match(v, Space) | Match(v, Tab);
                if (stop) {
                    const int bit = std::countr_zero(stop);
                    const quint64 before = (quint64(1) << bit) - 1;
                    Seen |= ((q & before) ? IsQ : 0) | ((blank & before) ? IsBlank : 0);
                    return j + bit / 8;
                }
                Seen |= (q ? IsQ : 0) | (blank ? IsBlank : 0);
                j += 8;
            }
        }
        unsigned char c;
        while (j < n && !((c = Class(j)) & (IsS | IsBreak))) {
            Seen |= c;
            ++j;
        }
        return j;
    }

    // Past the enclosed field's characters from j: the index of the next Q, or n. Adds to Seen
    // whether a separator, a line break or a blank came before it.
    CSV_INLINE qsizetype ScanEnclosed(qsizetype j, unsigned char& Seen) const
    {
        if constexpr (sizeof(Unit) == 1) {
#if defined(__SSE2__)
            if (Scan16<true>(j, Seen)) {
                return j;
            }
#endif
            while (j + 8 <= n) {
                const quint64 v = Load(j);
                const quint64 stop = Match(v, Q);
                quint64 special = Match(v, S) | Match(v, CR) | Match(v, LF);
                quint64 blank = Match(v, Space) | Match(v, Tab);
                if (stop) {
                    const int bit = std::countr_zero(stop);
                    const quint64 before = (quint64(1) << bit) - 1;
                    Seen |= ((special & before) ? IsS : 0) | ((blank & before) ? IsBlank : 0);
                    return j + bit / 8;
                }
                Seen |= (special ? IsS : 0) | (blank ? IsBlank : 0);
                j += 8;
            }
        }
        unsigned char c;
        while (j < n && !((c = Class(j)) & IsQ)) {
            Seen |= c;
            ++j;
        }
        return j;
    }

    // The counting pass: validates the text and returns its number of lines, or -1 with Error set.
    // Limit is the number of lines the table can still take.
    qsizetype CountLines(qsizetype Limit, ScanError& Error) const
    {
        qsizetype lines = 0;
        qsizetype fields = 1; // fields of the line being scanned
        qsizetype i = 0;
        bool open = false; // characters follow the last line end
        while (i < n) {
            open = true;
            unsigned char c = Class(i);
            if (c & IsQ) {
                const qsizetype opening = i;
                for (;;) {
                    i = FindQ(i + 1);
                    if (i == n) {
                        Error = {ScanError::Terminating, opening};
                        return -1;
                    }
                    // after the closing character: a second Q stands for one Q of the value
                    if (i + 1 < n && Code(p[i + 1]) == Q) {
                        ++i;
                        continue;
                    }
                    break;
                }
                if (++i == n) {
                    break;
                }
                c = Class(i);
                if (!(c & (IsS | IsBreak))) {
                    Error = {ScanError::Unexpected, i};
                    return -1;
                }
            } else {
                unsigned char seen = 0;
                i = ScanPlain(i, seen);
                if (i == n) {
                    break;
                }
                c = Class(i);
            }
            if (c & IsS) {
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
            i = SkipBreak(i);
        }
        if (open && ++lines > Limit) {
            Error = {ScanError::TooManyLines, n - 1};
            return -1;
        }
        return lines;
    }

    // One field of a source line.
    struct Field
    {
        qsizetype Begin; // first character (the opening Q of an enclosed field)
        qsizetype End;   // past the last character (past the closing Q)
        bool Enclosed;
        bool Rewrite; // its stored form differs from its source writing
    };

    // The field that starts at Begin.
    CSV_INLINE Field ScanField(qsizetype Begin, bool Enclosing) const
    {
        Field field{Begin, Begin, false, false};
        unsigned char seen = 0;
        if (Begin < n && (Class(Begin) & IsQ)) {
            qsizetype j = Begin + 1;
            bool doubled = false;
            for (;;) {
                j = ScanEnclosed(j, seen);
                if (j + 1 < n && Code(p[j + 1]) == Q) {
                    doubled = true;
                    j += 2;
                    continue;
                }
                break;
            }
            field.End = j < n ? j + 1 : n;
            field.Enclosed = true;
            // it needs its enclosing only for S, CR, LF, Q, or a blank while Enclosing is true
            field.Rewrite = !(doubled || (seen & (IsS | IsBreak)) || (Enclosing && (seen & IsBlank)));
        } else {
            field.End = ScanPlain(Begin, seen);
            field.Rewrite = (seen & IsQ) || (Enclosing && (seen & IsBlank));
        }
        return field;
    }

    // The parsing pass: fills Lines[0 .. Count) with the stored form of each line of a text that
    // CountLines accepted. Out converts source units to UTF-8:
    //   Whole(line, p, length): line := the units converted;
    //   MaxBytes(length): the most bytes that length units take;
    //   Write(to, p, length), WriteS(to), WriteQ(to): writes the units converted, the separator or
    //   the enclosing character at to and returns the end; SLength, QLength: their lengths.
    //
    // With Canonical false each line is kept as it stands in the text, which decodes to the same
    // values; ToUtf8 brings such lines into the stored form.
    template <bool Canonical, typename Out>
    void ParseLines(bool Enclosing, Out& out, TCsvLine* Lines, qsizetype Count) const
    {
        // the fields of a line are kept from the first scan; those past Kept are scanned again
        constexpr qsizetype Kept = 256;
        Field fields[Kept];
        std::unique_ptr<char[]> buffer; // a rewritten line is built here, then copied at its exact length
        qsizetype capacity = 0;
        qsizetype i = 0;
        qsizetype line = 0;
        while (i < n && line < Count) {
            // first the line's extent, its fields and whether any field is rewritten
            const qsizetype lineBegin = i;
            qsizetype fieldCount = 0;
            bool rewrite = false;
            for (;;) {
                const Field field = ScanField(i, Enclosing);
                if (fieldCount < Kept) {
                    fields[fieldCount] = field;
                }
                ++fieldCount;
                rewrite = rewrite || field.Rewrite;
                i = field.End;
                if (i < n && (Class(i) & IsS)) {
                    ++i;
                    continue;
                }
                break;
            }
            TCsvLine& target = Lines[line++];
            target.FieldCount = static_cast<qint32>(fieldCount);
            if (!Canonical || !rewrite) {
                out.Whole(target.Line, p + lineBegin, i - lineBegin);
            } else {
                // each unit at most doubled (a Q inside a value), two Q and one S per field
                const qsizetype length = i - lineBegin;
                const qsizetype most = out.MaxBytes(length) + length * out.QLength +
                                       fieldCount * (2 * out.QLength + out.SLength);
                if (most > capacity) {
                    capacity = std::max(most, 2 * capacity);
                    buffer.reset(new char[static_cast<size_t>(capacity)]);
                }
                char* to = buffer.get();
                qsizetype at = lineBegin;
                for (qsizetype k = 0; k < fieldCount; ++k) {
                    const Field f = k < Kept ? fields[k] : ScanField(at, Enclosing);
                    if (k > 0) {
                        to = out.WriteS(to);
                    }
                    to = Emit(out, to, f);
                    at = f.End + 1; // past the separator
                }
                target.Line.assign(buffer.get(), static_cast<size_t>(to - buffer.get()));
            }
            if (i < n) {
                i = SkipBreak(i);
            }
        }
    }

    // Writes the stored form of a field.
    template <typename Out>
    CSV_INLINE char* Emit(Out& out, char* to, const Field& f) const
    {
        if (!f.Rewrite) {
            return out.Write(to, p + f.Begin, f.End - f.Begin);
        }
        if (f.Enclosed) {
            // it needs no enclosing, so no Q lies inside: the value is what lies between
            const qsizetype innerEnd = f.End - (f.End - f.Begin >= 2 ? 1 : 0);
            return out.Write(to, p + f.Begin + 1, innerEnd - (f.Begin + 1));
        }
        to = out.WriteQ(to);
        qsizetype from = f.Begin;
        for (qsizetype j = f.Begin; j < f.End; ++j) {
            if (Code(p[j]) == Q) {
                to = out.Write(to, p + from, j + 1 - from);
                to = out.WriteQ(to);
                from = j + 1;
            }
        }
        to = out.Write(to, p + from, f.End - from);
        return out.WriteQ(to);
    }

private:
    quint64 Load(qsizetype i) const
    {
        quint64 v;
        std::memcpy(&v, p + i, 8);
        return v;
    }

    // 0x80 in each byte of v that equals b (none for b = -1)
#if defined(__SSE2__)
    // Bit k set where byte j + k is S, CR or LF (Special), Q, or a blank.
    struct Masks
    {
        unsigned Special, Q, Blank;
    };
    CSV_INLINE Masks Match16(qsizetype j) const
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        const auto eq = [&](int b) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b))); };
        __m128i special = _mm_or_si128(eq(CR), eq(LF));
        if (S >= 0) {
            special = _mm_or_si128(special, eq(S));
        }
        const unsigned q = Q >= 0 ? static_cast<unsigned>(_mm_movemask_epi8(eq(Q))) : 0;
        return {static_cast<unsigned>(_mm_movemask_epi8(special)), q,
                static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(eq(Space), eq(Tab))))};
    }

    // Sixteen bytes at a time from j to the next Q of an enclosed field, or else to the next S, CR
    // or LF: true with j there, or false with j where fewer than sixteen bytes remain. Adds to Seen
    // what came before as ScanPlain and ScanEnclosed do.
    template <bool Enclosed>
    CSV_INLINE bool Scan16(qsizetype& j, unsigned char& Seen) const
    {
        constexpr unsigned char otherKind = Enclosed ? IsS : IsQ;
        while (j + 16 <= n) {
            const Masks m = Match16(j);
            const unsigned stop = Enclosed ? m.Q : m.Special;
            const unsigned other = Enclosed ? m.Special : m.Q;
            if (stop) {
                const int bit = std::countr_zero(stop);
                const unsigned before = (1u << bit) - 1;
                Seen |= ((other & before) ? otherKind : 0) | ((m.Blank & before) ? IsBlank : 0);
                j += bit;
                return true;
            }
            Seen |= (other ? otherKind : 0) | (m.Blank ? IsBlank : 0);
            j += 16;
        }
        return false;
    }
#endif

    static quint64 Match(quint64 v, int b)
    {
        if (b < 0) {
            return 0;
        }
        const quint64 x = v ^ (0x0101010101010101ULL * static_cast<quint64>(b));
        const quint64 low = 0x7F7F7F7F7F7F7F7FULL;
        return ~(((x & low) + low) | x | low);
    }

    const Unit* p;
    qsizetype n;
    int S;
    int Q;
    unsigned char classes[256];
};

// Line and column of a character, both from 1, as an editor shows them: CR, LF and CR LF start a
// new line, a tab moves to the next tab stop (1, 9, 17, ...).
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

// The line and column just after the character at Index.
template <typename Unit>
LineColumn PositionToLineColumn(const Unit* p, qsizetype Index)
{
    LineColumn position;
    for (qsizetype i = 0; i <= Index; ++i) {
        position.Step(Code(p[i]));
    }
    return position;
}

// Index of the next unit c at or after i, or n.
template <typename Unit>
qsizetype Find(const Unit* p, qsizetype i, qsizetype n, int c)
{
    if constexpr (sizeof(Unit) == 1) {
        const void* found = i < n ? std::memchr(p + i, c, static_cast<size_t>(n - i)) : nullptr;
        return found ? static_cast<const Unit*>(found) - p : n;
    } else {
        while (i < n && Code(p[i]) != c) {
            ++i;
        }
        return i;
    }
}

// Splits a stored line into the values Fields[0 .. Count). Assign(value, p, length) sets a value
// from a range of units; a doubled Q inside an enclosed field stands for one Q.
template <typename Unit, typename AssignString>
void DecodeFields(const Unit* p, qsizetype n, int S, int Q, TCsvFields& Fields, qsizetype Count,
                  AssignString Assign)
{
    qsizetype i = 0;
    qsizetype k = 0;
    while (i < n && k < Count) {
        QString& value = Fields[static_cast<size_t>(k++)];
        if (Code(p[i]) == Q) {
            bool doubled = false;
            qsizetype j = i + 1;
            for (;;) {
                j = Find(p, j, n, Q);
                if (j + 1 < n && Code(p[j + 1]) == Q) {
                    doubled = true;
                    j += 2;
                    continue;
                }
                break;
            }
            Assign(value, p + i + 1, j - (i + 1));
            if (doubled) {
                // each pair of Q stands for one Q
                QChar* data = value.data();
                const QChar q(static_cast<char16_t>(Q));
                qsizetype to = 0;
                for (qsizetype from = 0; from < value.size(); ++from) {
                    data[to++] = data[from];
                    if (data[from] == q && from + 1 < value.size() && data[from + 1] == q) {
                        ++from;
                    }
                }
                value.truncate(to);
            }
            i = j < n ? j + 1 : n;
            while (i < n && Code(p[i]) != S) {
                ++i; // never in a stored form: nothing follows a closing Q but S
            }
        } else {
            const qsizetype j = Find(p, i, n, S);
            Assign(value, p + i, j - i);
            i = j;
        }
        if (i < n) {
            ++i; // the separator
        }
    }
    for (; k < Count; ++k) {
        Fields[static_cast<size_t>(k)].truncate(0);
    }
}

} // namespace csv
