#include "common/reference.h"

#include "common/iban.h"
#include "common/text.h"

#include <QStringList>

namespace {

int digitValue(QChar c)
{
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0;
}

// Weighted sum of the first count characters, the last of them weighted firstWeight and each one
// before it one more.
int weightedSum(const QString& text, qsizetype count, int firstWeight)
{
    int sum = 0;
    int weight = firstWeight;
    for (qsizetype i = count - 1; i >= 0; --i, ++weight)
        sum += digitValue(text[i]) * weight;
    return sum;
}

int mod11Digit(int sum)
{
    const int c = 11 - sum % 11;
    return c >= 10 ? 0 : c;
}

// How the parts P1, P2 and P3 of a Slovenian reference are checked under one model.
enum class Rule
{
    None,            // nothing is checked
    All,             // P1, P2 and P3 joined
    P2AndP3,         // P2; P3
    P1P2P3,          // P1; P2; P3
    P1AndP3,         // P1; P3
    P1,              // P1
    P2P3Joined,      // P2 and P3 joined
    P2,              // P2
    P1P2JoinedAndP3, // P1 and P2 joined; P3
    P1P2Joined,      // P1 and P2 joined
    P1AndP2P3Joined, // P1; P2 and P3 joined
    P1AndP2,         // P1; P2
    Whole,           // SI12: one part of at most 13 characters
};

struct Model
{
    QStringList numbers;
    int minParts;
    int maxParts;
    Rule rule;
};

const std::vector<Model>& slovenianModels()
{
    static const std::vector<Model> models = {
        {{"00"}, 1, 3, Rule::None},
        {{"01"}, 1, 3, Rule::All},
        {{"02"}, 3, 3, Rule::P2AndP3},
        {{"03"}, 3, 3, Rule::P1P2P3},
        {{"04"}, 3, 3, Rule::P1AndP3},
        {{"05", "55"}, 1, 3, Rule::P1},
        {{"06"}, 2, 3, Rule::P2P3Joined},
        {{"07"}, 2, 3, Rule::P2},
        {{"08"}, 3, 3, Rule::P1P2JoinedAndP3},
        {{"09"}, 1, 3, Rule::P1P2Joined},
        {{"10"}, 2, 3, Rule::P1AndP2P3Joined},
        {{"11", "18", "19", "28", "38", "40", "41", "48", "49", "51", "58"}, 2, 3, Rule::P1AndP2},
        {{"12"}, 1, 1, Rule::Whole},
    };
    return models;
}

bool checkParts(Rule rule, const QStringList& parts)
{
    // A part the reference lacks counts as empty.
    const auto part = [&parts](int i) { return i < parts.size() ? parts[i] : QString(); };
    const QString p1 = part(0), p2 = part(1), p3 = part(2);
    switch (rule) {
    case Rule::None:
        return true;
    case Rule::All:
        return IsValidMod11(p1 + p2 + p3);
    case Rule::P2AndP3:
        return IsValidMod11(p2) && IsValidMod11(p3);
    case Rule::P1P2P3:
        return IsValidMod11(p1) && IsValidMod11(p2) && IsValidMod11(p3);
    case Rule::P1AndP3:
        return IsValidMod11(p1) && IsValidMod11(p3);
    case Rule::P1:
        return IsValidMod11(p1);
    case Rule::P2P3Joined:
        return IsValidMod11(p2 + p3);
    case Rule::P2:
        return IsValidMod11(p2);
    case Rule::P1P2JoinedAndP3:
        return IsValidMod11(p1 + p2) && IsValidMod11(p3);
    case Rule::P1P2Joined:
        return IsValidMod11(p1 + p2);
    case Rule::P1AndP2P3Joined:
        return IsValidMod11(p1) && IsValidMod11(p2 + p3);
    case Rule::P1AndP2:
        return IsValidMod11(p1) && IsValidMod11(p2);
    case Rule::Whole:
        return p1.size() <= 13 && IsValidMod11(p1);
    }
    return false;
}

bool isValidSlovenian(const QString& number, const QString& untrimmedReference, const QString& reference)
{
    if (number == QLatin1String("99"))
        return untrimmedReference.isEmpty();
    for (const Model& model : slovenianModels()) {
        if (!IsTextInList(number, model.numbers))
            continue;
        const QStringList parts = SplitText(reference, QStringLiteral("-"));
        if (parts.size() < model.minParts || parts.size() > model.maxParts)
            return false;
        return checkParts(model.rule, parts);
    }
    return false;
}

} // namespace

bool IsValidReference(const QString& model, const QString& reference)
{
    const QString m = TrimBlanksAndControls(model);
    const QString r = TrimBlanksAndControls(reference);
    if (m.isEmpty() && r.isEmpty())
        return true;
    if (reference.size() > 22)
        return false;
    if (m.startsWith(QLatin1String("SI")))
        return isValidSlovenian(m.mid(2, 2), reference, r);
    if (m.startsWith(QLatin1String("RF"))) {
        // ISO 11649 check digits run from 02 to 98: 00, 01 and 99 pass MOD 97-10 as well, but banks
        // refuse them.
        const QString joined = StripSpacesAndDashes(m + r);
        const int digits = joined.mid(2, 2).toInt();
        return digits >= 2 && digits <= 98 && IsValidMod97(joined);
    }
    return false;
}

bool IsValidMod11(const QString& text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 13)
        return false;
    return text[n - 1] == QChar(u'0' + mod11Digit(weightedSum(text, n - 1, 2)));
}

int ComputeMod11CheckDigit(const QString& text)
{
    if (text.size() > 12)
        return -1;
    return mod11Digit(weightedSum(text, text.size(), 2));
}

int ComputeRfCheckDigits(const QString& reference)
{
    // ISO 11649 check digits run from 02 to 98: 00 and 01 would pass the MOD 97-10 test as well,
    // but banks refuse them. The 97 candidates cover every remainder.
    QString candidate = QStringLiteral("RF00") + reference;
    for (int i = 2; i <= 98; ++i) {
        candidate[2] = QChar(u'0' + i / 10);
        candidate[3] = QChar(u'0' + i % 10);
        if (IsValidMod97(candidate))
            return i;
    }
    return -1; // not reached
}
