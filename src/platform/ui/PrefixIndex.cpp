#include "PrefixIndex.h"

#include "platform/db/Collation.h"

#include <QHashFunctions>
#include <QString>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <thread>

namespace ui {

namespace {
constexpr uint32_t emptySlot = ~0u;
constexpr size_t looseLimit = 1024; // loose texts are tested one by one; more become a run

QStringView view(std::u16string_view s)
{
    return QStringView(s.data(), static_cast<qsizetype>(s.size()));
}

// A quick hash of a few bytes, eight at a time, for the texts of a column, which are short and each
// hashed once for every row that holds it. The last eight bytes are read whole even where they
// overlap the ones before, so that no length takes a loop of its own.
uint32_t hashBytes(std::string_view bytes)
{
    const char* p = bytes.data();
    const size_t n = bytes.size();
    const auto load64 = [](const char* at) {
        uint64_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    };
    const auto load32 = [](const char* at) {
        uint32_t v;
        std::memcpy(&v, at, sizeof v);
        return static_cast<uint64_t>(v);
    };
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    const auto mix = [&h](uint64_t word) {
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    };
    if (n >= 8) {
        for (size_t at = 0; at + 8 < n; at += 8)
            mix(load64(p + at));
        mix(load64(p + n - 8));
    } else if (n >= 4) {
        mix(load32(p) << 32 | load32(p + n - 4));
    } else if (n > 0) {
        const auto byte = [p](size_t at) { return static_cast<uint64_t>(static_cast<unsigned char>(p[at])); };
        mix(byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1));
    }
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

constexpr size_t unknown = std::string_view::npos;

// How many of a UTF-8 text's first bytes make its first maxChars characters (UTF-16 units, as
// QString counts them; a character of two units begun within them is taken whole), so that they
// decode alone to what the whole text begins with; all of them when the text is no longer. unknown
// when only decoding the whole text tells: bytes among them that are not UTF-8, which
// QString::fromUtf8 replaces as it sees fit, or a leading byte order mark, which it drops.
size_t headBytes(std::string_view text)
{
    constexpr auto maxChars = static_cast<size_t>(PrefixIndex::maxChars);
    if (text.size() <= maxChars) // a byte makes a character at most
        return text.size();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return unknown;
    const auto follows = [&](size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return at < n && p[at] >= low && p[at] <= high;
    };
    size_t at = 0;
    size_t chars = 0;
    while (chars < maxChars && at < n) {
        const unsigned char b = p[at];
        if (b < 0x80) {
            at += 1;
            chars += 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (!follows(at + 1))
                return unknown;
            at += 2;
            chars += 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // no overlong forms (E0 80..9F), no surrogates (ED A0..BF)
            if (!follows(at + 1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF) || !follows(at + 2))
                return unknown;
            at += 3;
            chars += 1;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // no overlong forms (F0 80..8F), nothing past U+10FFFF (F4 90..BF)
            if (!follows(at + 1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF) || !follows(at + 2) ||
                !follows(at + 3))
                return unknown;
            at += 4;
            chars += 2;
        } else {
            return unknown;
        }
    }
    return at;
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

namespace {
// An open-addressing table twice the size (1024 slots at least) over entries 0..count-1.
template <typename HashOf>
std::vector<uint32_t> grownTable(size_t size, size_t count, HashOf hashOf)
{
    std::vector<uint32_t> table(std::max<size_t>(size * 2, 1024), emptySlot);
    const size_t mask = table.size() - 1;
    for (uint32_t k = 0; k < count; ++k) {
        size_t s = hashOf(k) & mask;
        while (table[s] != emptySlot)
            s = (s + 1) & mask;
        table[s] = k;
    }
    return table;
}

// The slot of the table that holds the entry for which same(entry) holds, or else the empty slot
// where that entry goes.
template <typename Same>
size_t findSlot(const std::vector<uint32_t>& table, size_t hash, Same same)
{
    const size_t mask = table.size() - 1;
    size_t s = hash & mask;
    while (table[s] != emptySlot && !same(table[s]))
        s = (s + 1) & mask;
    return s;
}
} // namespace

void PrefixIndex::grow()
{
    m_slots =
        grownTable(m_slots.size(), m_texts.size(), [this](uint32_t id) { return qHash(view(raw(id))); });
}

uint32_t PrefixIndex::idOf(QStringView text)
{
    text = text.first(std::min<qsizetype>(text.size(), maxChars));
    if ((m_texts.size() + 1) * 2 > m_slots.size())
        grow();
    const size_t s = findSlot(m_slots, qHash(text), [&](uint32_t id) { return view(raw(id)) == text; });
    if (m_slots[s] != emptySlot)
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

void PrefixIndex::growUtf8()
{
    m_utf8Slots =
        grownTable(m_utf8Slots.size(), m_utf8Keys.size(), [this](uint32_t k) { return m_utf8Keys[k].hash; });
}

uint32_t PrefixIndex::idOfUtf8(std::string_view text)
{
    const size_t head = headBytes(text);
    if (head == unknown)
        return idOf(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    text = text.substr(0, head);
    if ((m_utf8Keys.size() + 1) * 2 > m_utf8Slots.size())
        growUtf8();
    const uint32_t hash = hashBytes(text);
    const size_t s = findSlot(m_utf8Slots, hash, [&](uint32_t key) {
        const Utf8Key& k = m_utf8Keys[key];
        return k.hash == hash && std::string_view(m_utf8.data() + k.start, k.size) == text;
    });
    if (m_utf8Slots[s] != emptySlot)
        return m_utf8Keys[m_utf8Slots[s]].id;
    const uint32_t id = idOf(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    const auto start = static_cast<uint32_t>(m_utf8.size());
    m_utf8.insert(m_utf8.end(), text.begin(), text.end());
    m_utf8Slots[s] = static_cast<uint32_t>(m_utf8Keys.size());
    m_utf8Keys.push_back({start, static_cast<uint32_t>(text.size()), hash, id});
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

void PrefixIndex::appendUtf8(std::string_view text)
{
    m_textOf.push_back(idOfUtf8(text));
}

void PrefixIndex::insertUtf8(int row, std::string_view text)
{
    m_textOf.insert(m_textOf.begin() + row, idOfUtf8(text));
}

void PrefixIndex::replaceUtf8(int row, std::string_view text)
{
    m_textOf[row] = idOfUtf8(text);
}

void PrefixIndex::Utf8Rows::grow()
{
    m_slots = grownTable(m_slots.size(), m_distinct.size(), [this](uint32_t k) { return m_hashes[k]; });
}

void PrefixIndex::Utf8Rows::add(std::string_view text)
{
    // only the bytes that make the kept characters tell texts apart
    const size_t head = headBytes(text);
    if (head != unknown)
        text = text.substr(0, head);
    if ((m_distinct.size() + 1) * 2 > m_slots.size())
        grow();
    const uint32_t hash = hashBytes(text);
    const size_t s =
        findSlot(m_slots, hash, [&](uint32_t k) { return m_hashes[k] == hash && m_distinct[k] == text; });
    if (m_slots[s] != emptySlot) {
        m_of.push_back(m_slots[s]);
        return;
    }
    const auto k = static_cast<uint32_t>(m_distinct.size());
    m_distinct.push_back(text);
    m_hashes.push_back(hash);
    m_slots[s] = k;
    m_of.push_back(k);
}

void PrefixIndex::Utf8Rows::addLater()
{
    m_of.push_back(later);
}

void PrefixIndex::appendRows(const std::vector<Utf8Rows>& parts)
{
    // The distinct texts first, in the parts' order, then every row in its place: the rows of each
    // part on a thread of its own when there are many.
    std::vector<std::vector<uint32_t>> ids(parts.size());
    size_t rows = 0;
    bool later = false;
    for (size_t p = 0; p < parts.size(); ++p) {
        const Utf8Rows& part = parts[p];
        ids[p].resize(part.m_distinct.size());
        for (size_t k = 0; k < ids[p].size(); ++k)
            ids[p][k] = idOfUtf8(part.m_distinct[k]);
        rows += part.m_of.size();
        later = later || std::find(part.m_of.begin(), part.m_of.end(), Utf8Rows::later) != part.m_of.end();
    }
    const uint32_t empty = later ? idOf(QStringView()) : 0;
    size_t at = m_textOf.size();
    m_textOf.resize(at + rows);
    const auto fill = [&](size_t p, size_t to) {
        for (const uint32_t k : parts[p].m_of)
            m_textOf[to++] = k == Utf8Rows::later ? empty : ids[p][k];
    };
    constexpr size_t rowsPerThread = 16384;
    std::vector<std::jthread> helpers;
    for (size_t p = 0; p < parts.size(); ++p) {
        if (p > 0 && rows >= 2 * rowsPerThread)
            helpers.emplace_back(fill, p, at);
        else
            fill(p, at);
        at += parts[p].m_of.size();
    }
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
