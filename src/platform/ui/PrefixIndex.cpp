#include "PrefixIndex.h"

#include "platform/db/Collation.h"

#include <QHashFunctions>
#include <algorithm>
#include <iterator>

namespace ui {

namespace {
constexpr uint32_t emptySlot = ~0u;
constexpr size_t looseLimit = 1024; // loose texts are tested one by one; more become a run

QStringView view(std::u16string_view s)
{
    return QStringView(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

void PrefixIndex::clear()
{
    *this = PrefixIndex();
}

std::u16string_view PrefixIndex::raw(uint32_t id) const
{
    const Text& t = m_texts[id];
    return {m_chars.data() + t.start, t.size};
}

std::u16string_view PrefixIndex::folded(uint32_t id) const
{
    const Text& t = m_texts[id];
    return {m_chars.data() + t.start + t.size, t.size};
}

void PrefixIndex::grow()
{
    std::vector<uint32_t> table(std::max<size_t>(m_slots.size() * 2, 1024), emptySlot);
    const size_t mask = table.size() - 1;
    for (uint32_t id = 0; id < m_texts.size(); ++id) {
        size_t s = qHash(view(raw(id))) & mask;
        while (table[s] != emptySlot)
            s = (s + 1) & mask;
        table[s] = id;
    }
    m_slots = std::move(table);
}

uint32_t PrefixIndex::idOf(QStringView text)
{
    text = text.first(std::min<qsizetype>(text.size(), maxChars));
    if ((m_texts.size() + 1) * 2 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    size_t s = qHash(text) & mask;
    for (; m_slots[s] != emptySlot; s = (s + 1) & mask)
        if (view(raw(m_slots[s])) == text)
            return m_slots[s];
    const auto id = static_cast<uint32_t>(m_texts.size());
    const auto start = static_cast<uint32_t>(m_chars.size());
    const auto size = static_cast<uint32_t>(text.size());
    m_chars.resize(m_chars.size() + 2 * size);
    std::copy(text.utf16(), text.utf16() + size, m_chars.begin() + start);
    db::foldForSearch(text, m_chars.data() + start + size);
    m_texts.push_back({start, size});
    m_slots[s] = id;
    m_loose.push_back(id);
    if (m_loose.size() >= looseLimit)
        seal();
    return id;
}

void PrefixIndex::seal()
{
    const auto before = [this](uint32_t a, uint32_t b) { return folded(a) < folded(b); };
    std::sort(m_loose.begin(), m_loose.end(), before);
    m_runs.push_back(std::move(m_loose));
    m_loose.clear();
    // Runs of like size merge, so there are few of them and each text is merged a few times only.
    while (m_runs.size() >= 2 && m_runs[m_runs.size() - 2].size() <= 2 * m_runs.back().size()) {
        std::vector<uint32_t>& a = m_runs[m_runs.size() - 2];
        const std::vector<uint32_t>& b = m_runs.back();
        std::vector<uint32_t> merged;
        merged.reserve(a.size() + b.size());
        std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(merged), before);
        a = std::move(merged);
        m_runs.pop_back();
    }
}

void PrefixIndex::append(QStringView text)
{
    m_textOf.push_back(idOf(text));
}

void PrefixIndex::insert(int row, QStringView text)
{
    m_textOf.insert(m_textOf.begin() + row, idOf(text));
}

void PrefixIndex::replace(int row, QStringView text)
{
    m_textOf[row] = idOf(text);
}

void PrefixIndex::remove(int row)
{
    m_textOf.erase(m_textOf.begin() + row);
}

PrefixIndex::Match PrefixIndex::match(QStringView typed) const
{
    Match m;
    m.m_index = this;
    if (typed.isEmpty())
        return m;
    // Texts are kept to their first maxChars characters: a longer typed text is looked up by as many,
    // and the texts that are that long are asked whole.
    const QStringView head = typed.first(std::min<qsizetype>(typed.size(), maxChars));
    std::u16string key(head.size(), u'\0');
    db::foldForSearch(head, key.data());
    const bool longer = typed.size() > maxChars;
    // Where no letter is typed with its mark, the folded forms decide alone.
    bool marked = false;
    for (qsizetype i = 0; i < head.size(); ++i)
        marked = marked || head[i].toCaseFolded().unicode() != key[i];
    const auto judge = [&](uint32_t id) {
        const QStringView text = view(raw(id));
        if (marked && !db::startsWithIgnoringMarks(text, head))
            return;
        if (!longer)
            m.m_answers[id] = Match::Yes;
        else if (text.size() == maxChars)
            m.m_answers[id] = Match::Maybe;
        else
            return;
        m.m_none = false;
    };
    const auto startsWithKey = [&](uint32_t id) { return folded(id).substr(0, key.size()) == key; };
    m.m_answers.assign(m_texts.size(), Match::No);
    for (const std::vector<uint32_t>& run : m_runs) {
        auto it = std::lower_bound(run.begin(), run.end(), key,
                                   [this](uint32_t id, const std::u16string& k) { return folded(id) < k; });
        for (; it != run.end() && startsWithKey(*it); ++it)
            judge(*it);
    }
    for (const uint32_t id : m_loose)
        if (startsWithKey(id))
            judge(id);
    return m;
}

} // namespace ui
