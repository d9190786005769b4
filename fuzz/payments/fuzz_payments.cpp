// Feeds arbitrary texts to the payment checks, the text and amount helpers and the UPN QR payload's
// formatting, and checks what must hold whatever the input.

#include "common/iban.h"
#include "common/reference.h"
#include "common/text.h"
#include "common/upnqr.h"

#include <QLocale>

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborts with the message on stderr when the condition fails, so the fuzzer keeps the input as a
// crash.
void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Reads at most maxBytes bytes from the input and decodes them as UTF-8, so any byte sequence
// becomes some QString.
QString text(FuzzedDataProvider& in, size_t maxBytes = 64)
{
    const std::string s = in.ConsumeRandomLengthString(maxBytes);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Counts code points, not UTF-16 units: low surrogates are skipped, so a pair counts once, e.g.
// "a" followed by an emoji is three units but two points.
qsizetype codePoints(const QString& s)
{
    qsizetype n = 0;
    for (QChar c : s)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

void checkHelpers(FuzzedDataProvider& in)
{
    const QString a = text(in);
    // The second text is at most 4 bytes, short enough to serve as a separator and as padding.
    const QString b = text(in, 4);

    const double amount = ParseAmountText(a);
    require(std::isfinite(amount), "ParseAmountText gives a finite number");

    const QStringList parts = SplitText(a, b);
    if (a.isEmpty())
        require(parts.isEmpty(), "SplitText of nothing is empty");
    else
        require(parts.join(b) == a, "SplitText pieces join back to the text");

    // Widths from -2 to 40 include zero and negatives, for which a.size() >= width always holds
    // and the text must come back unchanged.
    const int width = in.ConsumeIntegralInRange<int>(-2, 40);
    const PadMode mode = in.ConsumeBool() ? PadMode::Append : PadMode::Prepend;
    const QString padded = PadText(a, b, mode, width);
    if (b.isEmpty() || a.size() >= width) {
        require(padded == a, "PadText leaves a text of the width alone");
    } else {
        // Padding stops once the width is reached, so with width 5, text "ab" and pad "xy" the
        // result is at least 5 and under 7 units long.
        require(padded.size() >= width && padded.size() < width + b.size(), "PadText reaches the width");
        require(mode == PadMode::Append ? padded.startsWith(a) : padded.endsWith(a),
                "PadText keeps the text");
    }

    const QString stripped = StripSpacesAndDashes(a);
    require(!stripped.contains(u' ') && !stripped.contains(u'-'), "StripSpacesAndDashes");
    require(stripped == RemoveChars(a, {u' ', u'-'}), "StripSpacesAndDashes equals RemoveChars");
    const QString trimmed = TrimBlanksAndControls(a);
    // Trimming may only cut from the ends, so what remains is still a substring of the input.
    require(a.contains(trimmed), "TrimBlanksAndControls keeps the middle");
}

void checkIban(FuzzedDataProvider& in)
{
    const QString iban = text(in);
    (void)IsValidMod97(iban);
    const QString grouped = FormatIbanGroups(iban);
    require(grouped.isEmpty() || grouped.size() == 23, "FormatIbanGroups gives 23 characters or none");
    if (!grouped.isEmpty())
        require(StripSpacesAndDashes(grouped) == StripSpacesAndDashes(iban),
                "FormatIbanGroups keeps the IBAN");
}

void checkReference(FuzzedDataProvider& in)
{
    const QString model = text(in, 6);
    const QString reference = text(in, 30);
    (void)IsValidReference(model, reference);
    // Texts that are blank after trimming are left out of this rule.
    if (reference.size() > 22 && !TrimBlanksAndControls(model + reference).isEmpty())
        require(!IsValidReference(model, reference), "more than 22 characters never pass");

    const int mod11 = ComputeMod11CheckDigit(reference);
    require(mod11 >= -1 && mod11 <= 9, "ComputeMod11CheckDigit range");
    // The digit is -1 exactly when the reference is longer than 12 units, and 0 to 9 otherwise.
    require((mod11 == -1) == (reference.size() > 12), "ComputeMod11CheckDigit refuses only long texts");
    if (mod11 >= 0)
        require(IsValidMod11(reference + QChar(u'0' + mod11)), "the computed MOD 11 digit passes");

    const int rf = ComputeRfCheckDigits(reference);
    require(rf >= 2 && rf <= 98, "ComputeRfCheckDigits range");
    // The RF digits are padded to two, e.g. 5 becomes "05", giving "RF05" followed by the
    // reference.
    require(IsValidMod97(QStringLiteral("RF") +
                         PadText(QString::number(rf), QStringLiteral("0"), PadMode::Prepend, 2) + reference),
            "the computed RF digits pass");
}

void checkPayload(FuzzedDataProvider& in)
{
    // The amount is drawn from the whole double range, so huge and negative values reach
    // FormatAmountDigits.
    const double amount = in.ConsumeFloatingPoint<double>();
    const QString digits = FormatAmountDigits(amount);
    require(digits.size() >= 11, "FormatAmountDigits has at least eleven characters");
    if (FitsUpnQrAmount(amount)) {
        require(digits.size() == 11, "an amount that fits has eleven digits");
        for (QChar c : digits)
            require(c >= u'0' && c <= u'9', "an amount that fits has digits only");
    }

    UpnQrOrder o;
    o.payerName = text(in, 40);
    o.payerStreet = text(in, 40);
    o.payerPostCode = text(in, 20);
    o.payerPlace = text(in, 40);
    o.amount = amount;
    o.purposeCode = text(in, 8);
    o.purpose = text(in, 50);
    // Julian days from -100000 to 10000000 give years outside four digits, which is why the width
    // check below is limited to years -999 to 9999.
    o.deadline = QDate::fromJulianDay(in.ConsumeIntegralInRange<qint64>(-100000, 10000000));
    o.recipientIban = text(in, 50);
    o.recipientModel = text(in, 6);
    o.recipientReference = text(in, 30);
    o.recipientName = text(in, 40);
    o.recipientStreet = text(in, 40);
    o.recipientPostCode = text(in, 20);
    o.recipientPlace = text(in, 40);

    const QString payload = FormatUpnQrPayload(o);
    require(payload.startsWith(QStringLiteral("UPNQR\n\n\n\n\n")), "the payload's leader");
    require(payload.endsWith(u'\n'), "the payload ends with LF");
    // Searching back from before the final LF finds the LF that starts the last line: for a
    // payload ending "...\n123\n", sum becomes "123".
    const qsizetype lastLine = payload.lastIndexOf(u'\n', payload.size() - 2) + 1;
    const QString sum = payload.mid(lastLine, payload.size() - 1 - lastLine);
    require(sum.size() >= 3, "the control sum has three digits or more");
    bool ok = false;
    require(sum.toLongLong(&ok) == codePoints(payload.left(lastLine)) && ok,
            "the control sum counts lines 1-19");
    // Exactly 20 LFs: no field's text may add a line.
    require(payload.count(u'\n') == 20, "no field adds a line");
    // Everything below applies only to amounts that fit the payload's amount field.
    if (!FitsUpnQrAmount(amount))
        return;
    if (o.deadline.year() >= -999 && o.deadline.year() <= 9999)
        require(codePoints(payload) <= 353, "every field within the standard's width");
    // What passes the character check, Zint takes.
    try {
        CheckUpnQrCharacters(o);
    } catch (const EUpnQrCharacter&) {
        return;
    }
    (void)RenderUpnQrSymbol(payload);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // Built once per process; each input picks one as the default, so the amount helpers run under
    // different number formats.
    static const QLocale locales[] = {QLocale(QLocale::Slovenian, QLocale::Slovenia),
                                      QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Switzerland), QLocale::c()};
    QLocale::setDefault(locales[in.ConsumeIntegralInRange<size_t>(0, std::size(locales) - 1)]);
    // The first choice picks one family of checks per input, and the remaining bytes feed it.
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        checkHelpers(in);
        break;
    case 1:
        checkIban(in);
        break;
    case 2:
        checkReference(in);
        break;
    default:
        checkPayload(in);
        break;
    }
    return 0;
}
