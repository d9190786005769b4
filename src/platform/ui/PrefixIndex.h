#pragma once

#include <QStringView>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ui {

// The texts of one column of many rows, kept so that a search by typing answers without reading the
// rows again: each distinct text once (its first maxChars characters) beside its folded form
// (db::foldForSearch), the distinct texts in runs sorted by their folded forms, and for each row the
// text it holds. Rows are numbered as their dataset numbers them; the owner passes on every row
// added, changed or removed. A miss costs a few binary searches, whatever the number of rows.
class PrefixIndex
{
public:
    static constexpr int maxChars = 32;

    void clear();
    int rows() const { return static_cast<int>(m_textOf.size()); }
    size_t distinctTexts() const { return m_texts.size(); }
    void append(QStringView text); // the next row's text; a null value is an empty text
    void insert(int row, QStringView text);
    void replace(int row, QStringView text);
    void remove(int row);
    // The same for a text given as UTF-8, which stands for what QString::fromUtf8 makes of it. A text
    // whose bytes were seen before is neither decoded nor folded again: rows that repeat texts cost
    // little more than hashing their bytes.
    void appendUtf8(std::string_view text);
    void insertUtf8(int row, std::string_view text);
    void replaceUtf8(int row, std::string_view text);

    // The UTF-8 texts of a range of rows, gathered apart from the index (several ranges at once, on
    // threads of their own): each distinct byte string once and, for each row, which one it holds.
    // The byte strings are not copied: they must stay where they are until the index has taken them.
    class Utf8Rows
    {
    public:
        void add(std::string_view text);
        void addLater(); // a row whose text is given after appendRows, with replace
        size_t rows() const { return m_of.size(); }

    private:
        friend class PrefixIndex;
        static constexpr uint32_t later = ~0u;
        void grow();
        std::vector<std::string_view> m_distinct;
        std::vector<uint32_t> m_hashes; // of m_distinct
        std::vector<uint32_t> m_slots;  // open addressing over m_distinct
        std::vector<uint32_t> m_of;     // row -> distinct byte string, or later
    };
    // The rows gathered in the parts, one part after another, after the rows the index has; each
    // distinct text is decoded once at most.
    void appendRows(const std::vector<Utf8Rows>& parts);

    // Which rows' texts start with a typed text, as db::startsWithIgnoringMarks decides.
    class Match
    {
    public:
        enum Answer : uint8_t
        {
            No,
            Yes,
            Maybe, // the text's first maxChars characters match a longer typed text: ask the whole text
        };
        bool none() const { return m_none; } // no row can match
        Answer at(int row) const { return static_cast<Answer>(m_answers[m_index->m_textOf[row]]); }

    private:
        friend class PrefixIndex;
        const PrefixIndex* m_index = nullptr;
        std::vector<uint8_t> m_answers; // by text
        bool m_none = true;
    };
    Match match(QStringView typed) const;

private:
    struct Text
    {
        uint32_t start; // in m_chars: the text, then its folded form
        uint32_t size;
    };
    uint32_t idOf(QStringView text); // adds the text when it is new
    uint32_t idOfUtf8(std::string_view text);
    std::u16string_view raw(uint32_t id) const;
    std::u16string_view folded(uint32_t id) const;
    void grow();
    void growUtf8();
    void seal(); // the loose texts become a sorted run

    std::vector<char16_t> m_chars;
    std::vector<Text> m_texts;
    std::vector<uint32_t> m_slots; // open addressing over text ids; emptySlot where free
    std::vector<std::vector<uint32_t>> m_runs;
    std::vector<uint32_t> m_loose;  // texts not yet in a run
    std::vector<uint32_t> m_textOf; // row -> text

    // The UTF-8 bytes that make each text's first maxChars characters, as they came, with the text
    // they make; several byte strings may make one text.
    struct Utf8Key
    {
        uint32_t start; // in m_utf8
        uint32_t size;
        uint32_t hash;
        uint32_t id; // the text
    };
    std::vector<char> m_utf8;
    std::vector<Utf8Key> m_utf8Keys;
    std::vector<uint32_t> m_utf8Slots; // open addressing over m_utf8Keys; emptySlot where free
};

} // namespace ui
