#include "import/CSV.h"

#include "import/CSVCodePage.h"
#include "import/CSVScan.h"
#include "import/CSVUtf8.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <utility>

using namespace csv;

namespace {

const char* const IncorrectLineIndex = "Incorrect line index";
const char* const IncorrectFieldIndex = "Incorrect field index";
const char* const NegativeValue = "Value cannot be negative";

bool IsAscii(QChar c)
{
    return c.unicode() < 0x80;
}

std::string Utf8Of(QChar c)
{
    return EncodeUtf8(QStringView(&c, 1));
}

// Spreadsheet programs save "Unicode text" as UTF-16 with a byte-order mark. Read as bytes it would
// load as values full of NUL characters, so it is refused with a message that says what it is.
void RefuseUtf16(const QByteArray& Text)
{
    if (Text.startsWith("\xFF\xFE") || Text.startsWith("\xFE\xFF")) {
        throw ECsvError(
            QStringLiteral("Datoteka je zapisana v kodiranju UTF-16 (začne se z oznako UTF-16), ki "
                           "ga uvoz ne bere; shranite jo kot besedilo UTF-8 ali ANSI."));
    }
}

// The error of the counting pass; Position gives the line and column of the reported character.
[[noreturn]] void RaiseScanError(const ScanError& Error, const LineColumn& Position, QChar Q)
{
    switch (Error.Reason) {
    case ScanError::TooManyLines:
        throw ECsvError(QStringLiteral("Too many lines"));
    case ScanError::TooManyFields:
        throw ECsvError(
            QStringLiteral("Error at %1, %2: Too many fields").arg(Position.Line).arg(Position.Column));
    case ScanError::Terminating:
        throw ECsvError(QStringLiteral("Error at %1, %2: Terminating '%3' missing")
                            .arg(Position.Line)
                            .arg(Position.Column)
                            .arg(Q));
    default:
        throw ECsvError(QStringLiteral("Error at %1, %2: Unexpected character after terminating '%3'")
                            .arg(Position.Line)
                            .arg(Position.Column)
                            .arg(Q));
    }
}

// Output of the parsing pass for each kind of source text.
struct Output
{
    explicit Output(QChar S, QChar Q) : S(Utf8Of(S)), Q(Utf8Of(Q))
    {
        SLength = static_cast<qsizetype>(this->S.size());
        QLength = static_cast<qsizetype>(this->Q.size());
    }
    char* WriteS(char* to) const
    {
        std::memcpy(to, S.data(), S.size());
        return to + SLength;
    }
    char* WriteQ(char* to) const
    {
        std::memcpy(to, Q.data(), Q.size());
        return to + QLength;
    }
    std::string S, Q;
    qsizetype SLength, QLength;
};

// UTF-8 text, checked line by line as it is copied (while the line is in the cache): a line with
// bytes that are not well-formed UTF-8 is kept with each such sequence replaced as the decoder
// replaces it. A line starts and ends at ASCII bytes, so no sequence spans two lines and the
// replaced lines decode as the whole text would.
struct Utf8Source : Output
{
    using Output::Output;
    static qsizetype MaxBytes(qsizetype n) { return n; }
    void Whole(std::string& Line, const char* p, qsizetype n) const
    {
        Line.assign(p, static_cast<size_t>(n));
        if (!IsValidUtf8(Line.data(), n)) {
            Line = ReplaceInvalidUtf8(p, n).toStdString();
        }
    }
    char* Write(char* to, const char* p, qsizetype n) const
    {
        std::memcpy(to, p, static_cast<size_t>(n));
        return to + n;
    }
};

struct AnsiSource : Output
{
    using Output::Output;
    const AnsiCodePage& Table = Windows1250();
    static qsizetype MaxBytes(qsizetype n) { return 3 * n; }
    void Whole(std::string& Line, const char* p, qsizetype n) const
    {
        size_t length = 0;
        for (qsizetype i = 0; i < n; ++i) {
            length += Table.Length[static_cast<unsigned char>(p[i])];
        }
        Line.resize(length);
        Write(Line.data(), p, n);
    }
    char* Write(char* to, const char* p, qsizetype n) const
    {
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char b = static_cast<unsigned char>(p[i]);
            std::memcpy(to, Table.Utf8[b], Table.Length[b]);
            to += Table.Length[b];
        }
        return to;
    }
};

struct Utf16Source : Output
{
    using Output::Output;
    static qsizetype MaxBytes(qsizetype n) { return 3 * n; }
    void Whole(std::string& Line, const char16_t* p, qsizetype n) const
    {
        Line.clear();
        AppendUtf8(Line, QStringView(p, n));
    }
    char* Write(char* to, const char16_t* p, qsizetype n) const
    {
        QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        return encoder.appendToBuffer(to, QStringView(p, n));
    }
};

// Grows the table once by Count lines and fills them with the parsing pass; on any failure the
// table is left as it was.
template <bool Canonical, typename Unit, typename Out>
void AppendLines(TCsvLines& Lines, const Scanner<Unit>& scanner, qsizetype Count, bool Enclosing, Out& out)
{
    const size_t first = Lines.size();
    try {
        Lines.resize(first + static_cast<size_t>(Count));
        scanner.template ParseLines<Canonical>(Enclosing, out, Lines.data() + first, Count);
    } catch (...) {
        Lines.resize(first);
        throw;
    }
}

// Whether a value is written enclosed under the given settings.
bool NeedsEnclosing(QStringView Value, char16_t S, bool Enclosing, char16_t Q)
{
    for (const QChar ch : Value) {
        const char16_t c = ch.unicode();
        if (c == S || c == Q || c == CR || c == LF || (Enclosing && (c == Space || c == Tab))) {
            return true;
        }
    }
    return false;
}

// The stored form of the first Count values, in UTF-8.
std::string EncodeLine(const TCsvFields& Fields, qsizetype Count, QChar S, bool Enclosing, QChar Q)
{
    qsizetype length = Count > 0 ? Count - 1 : 0;
    for (qsizetype k = 0; k < Count; ++k) {
        const QString& value = Fields[static_cast<size_t>(k)];
        length += value.size();
        if (!value.isEmpty() && NeedsEnclosing(value, S.unicode(), Enclosing, Q.unicode())) {
            length += 2 + value.count(Q);
        }
    }
    QString stored;
    stored.reserve(length);
    for (qsizetype k = 0; k < Count; ++k) {
        const QString& value = Fields[static_cast<size_t>(k)];
        if (k > 0) {
            stored += S;
        }
        if (!value.isEmpty() && NeedsEnclosing(value, S.unicode(), Enclosing, Q.unicode())) {
            stored += Q;
            for (const QChar c : value) {
                stored += c;
                if (c == Q) {
                    stored += Q;
                }
            }
            stored += Q;
        } else {
            stored += value;
        }
    }
    return EncodeUtf8(stored);
}

// Splits a stored line into the values Fields[0 .. Count) under the given settings. The entries'
// buffers are reused where no one else holds them.
void DecodeLine(const std::string& Line, qsizetype Count, QChar S, QChar Q, TCsvFields& Fields)
{
    Fields.resize(static_cast<size_t>(Count));
    const auto reserve = [](QString& value, qsizetype length) {
        if (!value.isDetached()) {
            value = QString(); // someone holds the old value: leave it to them
        }
        value.resize(length);
    };
    if (IsAscii(S) && IsAscii(Q)) {
        // the fields are found in the UTF-8 text and each is decoded into its value
        DecodeFields(Line.data(), static_cast<qsizetype>(Line.size()), S.unicode(), Q.unicode(), Fields,
                     Count, [&](QString& value, const char* p, qsizetype n) {
                         reserve(value, n);
                         const QChar* end = DecodeValidUtf8(p, n, value.data());
                         if (!end) {
                             const QString decoded = DecodeUtf8(p, n);
                             value = decoded;
                             return;
                         }
                         value.truncate(end - value.constData());
                     });
        return;
    }
    const QString text = DecodeUtf8(Line.data(), static_cast<qsizetype>(Line.size()));
    DecodeFields(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), S.unicode(), Q.unicode(),
                 Fields, Count, [&](QString& value, const char16_t* p, qsizetype n) {
                     reserve(value, n);
                     std::memcpy(static_cast<void*>(value.data()), p,
                                 static_cast<size_t>(n) * sizeof(char16_t));
                 });
}

// Brings a line into the stored form under the given settings; the UTF-8 loader keeps lines as
// they stand in the text.
void Canonicalize(TCsvLine& Line, QChar S, bool Enclosing, QChar Q)
{
    if (Line.Line.empty()) {
        return;
    }
    TCsvLine canonical;
    if (IsAscii(S) && IsAscii(Q)) {
        const Scanner<char> scanner(Line.Line.data(), static_cast<qsizetype>(Line.Line.size()), S.unicode(),
                                    Q.unicode());
        Utf8Source out(S, Q);
        scanner.ParseLines<true>(Enclosing, out, &canonical, 1);
    } else {
        const QString text = DecodeUtf8(Line.Line.data(), static_cast<qsizetype>(Line.Line.size()));
        const Scanner<char16_t> scanner(reinterpret_cast<const char16_t*>(text.utf16()), text.size(),
                                        S.unicode(), Q.unicode());
        Utf16Source out(S, Q);
        scanner.ParseLines<true>(Enclosing, out, &canonical, 1);
    }
    Line.Line = std::move(canonical.Line);
}

QByteArray ReadFile(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(FileName))
            throw std::runtime_error(
                QStringLiteral("Datoteka \"%1\" ne obstaja.").arg(FileName).toStdString());
        throw std::runtime_error(QStringLiteral("Datoteke \"%1\" ni mogoče odpreti (%2).")
                                     .arg(FileName, file.errorString())
                                     .toStdString());
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw std::runtime_error(QStringLiteral("Datoteke \"%1\" ni mogoče prebrati (%2).")
                                     .arg(FileName, file.errorString())
                                     .toStdString());
    }
    return bytes;
}

} // namespace

TCsv::TCsv(QChar FieldSeparator, bool Enclosing, QChar EnclosingChar)
    : FEnclosing(Enclosing), FEnclosingChar(EnclosingChar), FFieldSeparator(FieldSeparator)
{
}

TCsv::~TCsv() = default;

// Loading -------------------------------------------------------------------------------------------

void TCsv::LoadString(const QString& Text)
{
    LoadUtf16(Text);
}

void TCsv::LoadWideString(const QString& Text)
{
    LoadUtf16(Text);
}

void TCsv::LoadUtf16(QStringView Text)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(Text.utf16());
    const qsizetype n = Text.size();
    const int S = FFieldSeparator.unicode();
    const int Q = FEnclosingChar.unicode();
    const Scanner<char16_t> scanner(p, n, S, Q);
    ScanError error;
    const qsizetype count = scanner.CountLines(MaxCount - static_cast<qsizetype>(FLines.size()), error);
    if (count < 0) {
        RaiseScanError(error, PositionToLineColumn(p, error.Index), FEnclosingChar);
    }
    Utf16Source out(FFieldSeparator, FEnclosingChar);
    AppendLines<true>(FLines, scanner, count, FEnclosing, out);
}

void TCsv::LoadUtf8(const QByteArray& Text)
{
    LoadUtf8Owned(Text);
}

void TCsv::LoadUtf8Owned(QByteArray Text)
{
    RefuseUtf16(Text);
    const qsizetype bom = Text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (!IsAscii(FFieldSeparator) || !IsAscii(FEnclosingChar)) {
        // separators outside ASCII are matched in UTF-16
        const QString decoded = DecodeUtf8(Text.constData() + bom, Text.size() - bom);
        Text = QByteArray();
        LoadUtf16(decoded);
        return;
    }
    // With an ASCII separator and enclosing character the passes run over the UTF-8 bytes, which
    // gives the same values as decoding the text first, without a UTF-16 copy of the whole text.
    // The lines are kept as they stand in the text (ToUtf8 brings them into the stored form), each
    // checked as it is copied. The passes look for ASCII bytes only, which the decoder never takes
    // into a replaced sequence: they find the same lines and fields in the text as it stands as in
    // the text with its faults replaced.
    const char* p = Text.constData() + bom;
    const qsizetype n = Text.size() - bom;
    const int S = FFieldSeparator.unicode();
    const int Q = FEnclosingChar.unicode();
    const Scanner<char> scanner(p, n, S, Q);
    ScanError error;
    const qsizetype count = scanner.CountLines(MaxCount - static_cast<qsizetype>(FLines.size()), error);
    if (count < 0) {
        // positions count UTF-16 code units
        LineColumn position;
        if (error.Index > 0) {
            const QString before = DecodeUtf8(p, error.Index);
            position =
                PositionToLineColumn(reinterpret_cast<const char16_t*>(before.utf16()), before.size() - 1);
        }
        position.Step(static_cast<unsigned char>(p[error.Index]) < 0x80 ? p[error.Index] : -1);
        RaiseScanError(error, position, FEnclosingChar);
    }
    Utf8Source out(FFieldSeparator, FEnclosingChar);
    AppendLines<false>(FLines, scanner, count, FEnclosing, out);
}

void TCsv::LoadAnsiString(const QByteArray& Text)
{
    RefuseUtf16(Text);
    const char* p = Text.constData();
    const qsizetype n = Text.size();
    const int S = AnsiByteOf(FFieldSeparator);
    const int Q = AnsiByteOf(FEnclosingChar);
    const Scanner<char> scanner(p, n, S, Q);
    ScanError error;
    const qsizetype count = scanner.CountLines(MaxCount - static_cast<qsizetype>(FLines.size()), error);
    if (count < 0) {
        RaiseScanError(error, PositionToLineColumn(p, error.Index), FEnclosingChar);
    }
    AnsiSource out(FFieldSeparator, FEnclosingChar);
    AppendLines<true>(FLines, scanner, count, FEnclosing, out);
}

void TCsv::LoadUtf8File(const QString& FileName)
{
    LoadUtf8Owned(ReadFile(FileName));
}

void TCsv::LoadAnsiFile(const QString& FileName)
{
    LoadAnsiString(ReadFile(FileName));
}

// Writing out ---------------------------------------------------------------------------------------

QByteArray TCsv::ToUtf8(TCsvEndOfLine EndOfLine)
{
    FlushCurrentLine();
    for (TCsvLine& line : FLines) {
        Canonicalize(line, FFieldSeparator, FEnclosing, FEnclosingChar);
    }
    const char* lineBreak = EndOfLine == ceCr ? "\r" : EndOfLine == ceLf ? "\n" : "\r\n";
    const qsizetype breakLength = static_cast<qsizetype>(std::strlen(lineBreak));
    const std::string q = Utf8Of(FEnclosingChar);
    qsizetype length = 0;
    for (const TCsvLine& line : FLines) {
        length += !line.Line.empty()     ? static_cast<qsizetype>(line.Line.size())
                  : line.FieldCount == 1 ? 2 * static_cast<qsizetype>(q.size())
                                         : 0;
    }
    if (!FLines.empty()) {
        length += breakLength * static_cast<qsizetype>(FLines.size() - 1);
    }
    QByteArray text(length, Qt::Uninitialized);
    char* at = text.data();
    for (size_t i = 0; i < FLines.size(); ++i) {
        const TCsvLine& line = FLines[i];
        if (i > 0) {
            std::memcpy(at, lineBreak, static_cast<size_t>(breakLength));
            at += breakLength;
        }
        if (!line.Line.empty()) {
            std::memcpy(at, line.Line.data(), line.Line.size());
            at += line.Line.size();
        } else if (line.FieldCount == 1) {
            // an empty field is written as an empty enclosed field, so the line is not lost
            for (int k = 0; k < 2; ++k) {
                std::memcpy(at, q.data(), q.size());
                at += q.size();
            }
        }
    }
    return text;
}

QString TCsv::ToString(TCsvEndOfLine EndOfLine)
{
    const QByteArray text = ToUtf8(EndOfLine);
    return DecodeUtf8(text.constData(), text.size());
}

void TCsv::ToUtf8File(const QString& FileName, TCsvEndOfLine EndOfLine)
{
    const QByteArray text = ToUtf8(EndOfLine);
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error(
            QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()).toStdString());
    }
    if (file.write(text) != text.size() || !file.flush()) {
        throw std::runtime_error(
            QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, file.errorString()).toStdString());
    }
}

// The current line ----------------------------------------------------------------------------------

void TCsv::SelectLine(qint32 LineIndex)
{
    if (LineIndex == FCurrentLine) {
        return;
    }
    FlushCurrentLine();
    if (LineIndex == -1) {
        return;
    }
    CheckLineIndex(LineIndex);
    TCsvLine& line = FLines[static_cast<size_t>(LineIndex)];
    DecodeLine(line.Line, line.FieldCount, FFieldSeparator, FEnclosingChar, FCurrentFields);
    FCurrentStored = std::move(line.Line);
    line.Line.clear();
    FCurrentLine = LineIndex;
    FCurrentChanged = false;
}

void TCsv::FlushCurrentLine()
{
    if (FCurrentLine == -1) {
        return;
    }
    TCsvLine& line = FLines[static_cast<size_t>(FCurrentLine)];
    if (FCurrentChanged) {
        line.Line = EncodeLine(FCurrentFields, line.FieldCount, FFieldSeparator, FEnclosing, FEnclosingChar);
    } else {
        line.Line = std::move(FCurrentStored); // unchanged values under unchanged settings
    }
    FCurrentStored.clear();
    FCurrentLine = -1;
    FCurrentChanged = false;
}

// Settings ------------------------------------------------------------------------------------------

void TCsv::SetFieldSeparator(QChar Value)
{
    ChangeSettings(Value, FEnclosing, FEnclosingChar);
}

void TCsv::SetEnclosing(bool Value)
{
    ChangeSettings(FFieldSeparator, Value, FEnclosingChar);
}

void TCsv::SetEnclosingChar(QChar Value)
{
    ChangeSettings(FFieldSeparator, FEnclosing, Value);
}

void TCsv::ChangeSettings(QChar FieldSeparator, bool Enclosing, QChar EnclosingChar)
{
    if (FieldSeparator == FFieldSeparator && Enclosing == FEnclosing && EnclosingChar == FEnclosingChar) {
        return;
    }
    FlushCurrentLine();
    TCsvFields values;
    for (size_t i = FLines.size(); i-- > 0;) {
        TCsvLine& line = FLines[i];
        if (line.Line.empty()) {
            continue; // no fields, or one empty field: the same under any settings
        }
        DecodeLine(line.Line, line.FieldCount, FFieldSeparator, FEnclosingChar, values);
        line.Line = EncodeLine(values, line.FieldCount, FieldSeparator, Enclosing, EnclosingChar);
    }
    FFieldSeparator = FieldSeparator;
    FEnclosing = Enclosing;
    FEnclosingChar = EnclosingChar;
}

// Editing -------------------------------------------------------------------------------------------

void TCsv::CheckLineIndex(qint32 LineIndex) const
{
    if (LineIndex < 0 || LineIndex >= LineCount()) {
        throw ECsvError(QString::fromLatin1(IncorrectLineIndex));
    }
}

void TCsv::CheckFieldIndex(qint32 LineIndex, qint32 FieldIndex) const
{
    CheckLineIndex(LineIndex);
    if (FieldIndex < 0 || FieldIndex >= FLines[static_cast<size_t>(LineIndex)].FieldCount) {
        throw ECsvError(QString::fromLatin1(IncorrectFieldIndex));
    }
}

void TCsv::SetLineCount(qint32 Value)
{
    if (Value < 0) {
        throw ECsvError(QString::fromLatin1(NegativeValue));
    }
    if (Value == LineCount()) {
        return;
    }
    if (FCurrentLine >= Value) {
        // the current line is cut off: its values go with it
        FCurrentLine = -1;
        FCurrentFields.clear();
        FCurrentStored.clear();
        FCurrentChanged = false;
    }
    FLines.resize(static_cast<size_t>(Value));
}

qint32 TCsv::GetFieldCount(qint32 LineIndex) const
{
    CheckLineIndex(LineIndex);
    return FLines[static_cast<size_t>(LineIndex)].FieldCount;
}

void TCsv::SetFieldCount(qint32 LineIndex, qint32 Value)
{
    if (Value < 0) {
        throw ECsvError(QString::fromLatin1(NegativeValue));
    }
    CheckLineIndex(LineIndex);
    if (Value == FLines[static_cast<size_t>(LineIndex)].FieldCount) {
        return;
    }
    SelectLine(LineIndex);
    FCurrentFields.resize(static_cast<size_t>(Value));
    FLines[static_cast<size_t>(LineIndex)].FieldCount = Value;
    FCurrentChanged = true;
}

QString TCsv::GetField(qint32 LineIndex, qint32 FieldIndex)
{
    // the current line holds exactly its fields
    if (LineIndex == FCurrentLine && LineIndex >= 0 && FieldIndex >= 0 &&
        static_cast<size_t>(FieldIndex) < FCurrentFields.size()) {
        return FCurrentFields[static_cast<size_t>(FieldIndex)];
    }
    CheckFieldIndex(LineIndex, FieldIndex);
    SelectLine(LineIndex);
    return FCurrentFields[static_cast<size_t>(FieldIndex)];
}

void TCsv::SetField(qint32 LineIndex, qint32 FieldIndex, const QString& Value)
{
    CheckFieldIndex(LineIndex, FieldIndex);
    SelectLine(LineIndex);
    FCurrentFields[static_cast<size_t>(FieldIndex)] = Value;
    FCurrentChanged = true;
}

void TCsv::InsertLine(qint32 LineIndex)
{
    if (LineIndex < 0 || LineIndex == MaxCount) {
        throw ECsvError(QString::fromLatin1(IncorrectLineIndex));
    }
    FlushCurrentLine();
    if (LineIndex < LineCount()) {
        FLines.insert(FLines.begin() + LineIndex, TCsvLine());
    } else {
        FLines.resize(static_cast<size_t>(LineIndex) + 1);
    }
}

void TCsv::DeleteLine(qint32 LineIndex)
{
    CheckLineIndex(LineIndex);
    FlushCurrentLine();
    FLines.erase(FLines.begin() + LineIndex);
}

void TCsv::InsertField(qint32 LineIndex, qint32 FieldIndex)
{
    CheckLineIndex(LineIndex);
    if (FieldIndex < 0 || FieldIndex == MaxCount) {
        throw ECsvError(QString::fromLatin1(IncorrectFieldIndex));
    }
    SelectLine(LineIndex);
    qint32& count = FLines[static_cast<size_t>(LineIndex)].FieldCount;
    if (FieldIndex <= count) {
        FCurrentFields.insert(FCurrentFields.begin() + FieldIndex, QString());
        ++count;
    } else {
        FCurrentFields.resize(static_cast<size_t>(FieldIndex) + 1);
        count = FieldIndex + 1;
    }
    FCurrentChanged = true;
}

void TCsv::DeleteField(qint32 LineIndex, qint32 FieldIndex)
{
    CheckFieldIndex(LineIndex, FieldIndex);
    SelectLine(LineIndex);
    FCurrentFields.erase(FCurrentFields.begin() + FieldIndex);
    --FLines[static_cast<size_t>(LineIndex)].FieldCount;
    FCurrentChanged = true;
}
