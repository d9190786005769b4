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
    std::u16string_view raw(uint32_t id) const;
    std::u16string_view folded(uint32_t id) const;
    void grow();
    void seal(); // the loose texts become a sorted run

    std::vector<char16_t> m_chars;
    std::vector<Text> m_texts;
    std::vector<uint32_t> m_slots; // open addressing over text ids; emptySlot where free
    std::vector<std::vector<uint32_t>> m_runs;
    std::vector<uint32_t> m_loose;  // texts not yet in a run
    std::vector<uint32_t> m_textOf; // row -> text
};

} // namespace ui
