// The decision table model and its text format.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/text_out.h"

namespace veltrane {

/// 1-based position of a value in its column's value list; 0 is the unknown
/// value; in rules -v means "known and different from value v".
using ValueCode = int;

/// The distinct values of one column in order of first appearance, with a
/// hash index so that lookups while loading stay constant-time and make no
/// temporary strings.
class ValueList {
public:
    int size() const { return static_cast<int>(values_.size()); }
    bool empty() const { return values_.empty(); }
    const std::string& operator[](int i) const { return values_[static_cast<size_t>(i)]; }
    const std::vector<std::string>& values() const { return values_; }

    /// The key a text is indexed by: a text of up to seven bytes is its own
    /// key (its bytes, the first lowest, and its length in the top byte), so
    /// that equal keys mean equal texts; a longer text has a hash of its
    /// bytes with the top bit set, and equal keys are then confirmed on the
    /// texts.
    static uint64_t KeyOf(std::string_view text)
    {
        const size_t n = text.size();
        if (n > 7)
            return LongKey(text);
        // Gathered in a register: a copy of a variable length through memory
        // would stall the load that follows it.
        uint64_t w = static_cast<uint64_t>(n) << 56;
        for (size_t i = 0; i < n; ++i)
            w |= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
        return w;
    }

    /// 1-based position of text, 0 when absent.
    int find(std::string_view text) const { return find(text, KeyOf(text)); }
    /// The same with the text's key at hand.
    int find(std::string_view text, uint64_t key) const
    {
        if (slots_.empty())
            return 0;
        const size_t mask = slots_.size() - 1;
        for (size_t i = SlotOf(key);; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.position == 0)
                return 0;
            if (slot.key == key && (text.size() <= 7 || values_[static_cast<size_t>(slot.position) - 1] == text))
                return slot.position;
        }
    }
    /// Appends text (which must be absent) and returns its position.
    int append(std::string_view text) { return append(text, KeyOf(text)); }
    /// The same with the text's key at hand.
    int append(std::string_view text, uint64_t key);
    void clear();

private:
    static uint64_t LongKey(std::string_view text);
    // The top bits of the key times an odd constant: one multiplication
    // spreads a short text's bytes over them.
    size_t SlotOf(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    void Rehash(size_t slotCount);

    struct Slot {
        uint64_t key = 0;
        int position = 0;  // 1-based; 0 marks an empty slot
    };
    std::vector<std::string> values_;
    std::vector<uint64_t> keys_;  // per value, so that growing the index reads no text
    std::vector<Slot> slots_;     // open addressing, a power of two of them
    int shift_ = 63;              // 64 less the number of bits of a slot's index
};

/// Reads the next token of decision table text starting at pos, advancing
/// pos. The end of the text is text.size(); pos may run past it, exactly as
/// the format's reader does when it reads at the end.
bool NextToken(std::string_view text, size_t& pos, std::string& token);

/// A decision table: attribute names, flags, value lists and the examples as
/// rows of ValueCodes, with the facts computed from them. Whether a document
/// has loaded its table, or holds one in error, is the front end's business:
/// the algorithms take a loaded table. A table without columns (never
/// loaded, or cleared by a failed load) is empty.
class dTable {
public:
    int attributeCount = 0;
    int exampleCount = 0;
    int decisionIndex = 0;
    int valueTotal = 0;
    int decisionValueCount = 0;
    bool hasUnknowns = false;
    bool notBinary = false;
    bool inconsistent = false;
    std::vector<std::string> attributeNames;
    std::string flagLetters;
    std::vector<ValueList> valueLists;
    /// exampleCount rows of attributeCount codes, row after row.
    std::vector<int> examples;
    /// The character that spells the unknown value in the table's text: the
    /// loader reads it as code 0 and the writers write code 0 with it (0:
    /// nothing is written). Part of the data, so copies take it along.
    int unknownChar = '?';

    dTable() = default;
    dTable(const dTable& other);
    dTable& operator=(const dTable& other);
    dTable(dTable&&) = default;
    dTable& operator=(dTable&&) = default;

    const int* row(int k) const { return examples.data() + static_cast<size_t>(k) * static_cast<size_t>(attributeCount); }
    int* row(int k) { return examples.data() + static_cast<size_t>(k) * static_cast<size_t>(attributeCount); }
    int code(int k, int c) const { return row(k)[c]; }
    /// No table is held: no columns.
    bool empty() const { return attributeCount < 1; }

    /// Builds the model from text (which is read, never copied), reading
    /// unknownChar as the unknown value. On failure shows one message through
    /// sink and returns false; the table is then cleared, except for a text
    /// too short to be a table, which leaves it as it was. A stopped load
    /// returns false without a message, clears the table and marks progress
    /// stopped.
    bool LoadTable(std::string_view text, MessageSink& sink, Progress* progress = nullptr);
    /// The same load from a text that is needed no more: its memory is given
    /// back to the system as the examples are read, so that a large table's
    /// text and its codes are never held in full at once. text is empty
    /// afterwards.
    bool LoadTableConsuming(std::string& text, MessageSink& sink, Progress* progress = nullptr);
    /// The loads above with the examples' codes written column by column
    /// into columns (one vector of exampleCount codes per column) in place of
    /// examples, which stays empty: for a reader that keeps the codes by
    /// column. columns is emptied when the load fails.
    bool LoadColumns(std::string_view text, std::vector<std::vector<int>>& columns, MessageSink& sink,
                     Progress* progress = nullptr);
    bool LoadColumnsConsuming(std::string& text, std::vector<std::vector<int>>& columns, MessageSink& sink,
                              Progress* progress = nullptr);

    /// The text of the table: empty for an empty table, and when stopped
    /// (progress is then marked stopped).
    void TableText(std::string& out, Progress* progress = nullptr) const;
    /// The same text into out, which may hand it on in pieces (a stopped
    /// run then keeps the pieces already handed over). False when stopped.
    bool TableText(TextOut& out, Progress* progress = nullptr) const;
    /// The example lines of TableText or of ExampleText: every value of a
    /// row followed by a blank, then rowEnd; rows whose entry in skip is
    /// non-zero are left out (skip may be shorter than the table, or null).
    /// False when stopped.
    bool WriteExampleLines(TextOut& out, std::string_view rowEnd, const std::vector<int>* skip = nullptr,
                           Progress* progress = nullptr) const;
    std::string TableText() const
    {
        std::string s;
        TableText(s);
        return s;
    }

    /// Writes the header lines of TableText (flags and names) to out.
    void AppendHeader(std::string& out) const;

    /// The values of row r, each followed by a blank; then "; " and CR LF as asked.
    void ExampleText(std::string& out, int r, bool withSeparator, bool withLineEnd) const;

    /// Appends the text of a code of column a (see ValueText).
    void AppendValueText(std::string& out, int a, int code) const;
    std::string ValueText(int a, int code) const
    {
        std::string s;
        AppendValueText(s, a, code);
        return s;
    }

    /// Index of the first attribute named name, -1 if none.
    int AttributeIndex(std::string_view name) const;

    /// The code of text in column a: its 1-based position (negated for a
    /// leading "~"), -1 when absent.
    int CodeOfValue(std::string_view text, int a) const;

    void ClearTable();

private:
    bool Load(std::string_view text, MessageSink& sink, Progress* progress, bool consume,
              std::vector<std::vector<int>>* columns);
    // The examples from pos on, their codes handed to codes row after row.
    template <class Codes>
    bool ReadExamples(std::string_view text, size_t pos, int F, const std::vector<char>& excluded, MessageSink& sink,
                      Progress* progress, bool consume, Codes& codes);
};

/// The text of every value of a table followed by its blank, by column and
/// code, so that example lines are written by copying instead of looking
/// every value up. The table must outlive it and keep its value lists.
class CellTexts {
public:
    explicit CellTexts(const dTable& table);

    /// Appends the values of row r, each followed by a blank, exactly as
    /// ExampleText writes them.
    void AppendRow(std::string& out, int r) const;
    /// The length of that text, or SIZE_MAX when the row holds a code that
    /// no value list holds (written then value by value by AppendRow).
    size_t RowLength(const int* row) const;
    /// The length of the longest text a row of known codes can have.
    size_t LongestRow() const { return longestRow_; }
    /// Writes the text of a row whose RowLength is known at out; returns the end.
    char* WriteRow(char* out, const int* row) const;
    /// Writes the text of a row at out, which has room for LongestRow();
    /// returns the end, or null when the row holds a code that no value
    /// list holds (out then holds part of the row).
    char* WriteKnownRow(char* out, const int* row) const;

private:
    const dTable& table_;
    std::string chars_;
    std::vector<size_t> base_;      // per column, its first entry in start_
    std::vector<unsigned> codes_;   // per column, the number of codes it has a text for (0..n)
    std::vector<size_t> start_;     // per column, code 0..n and one more: offsets into chars_
    size_t longestRow_ = 0;
};

}  // namespace veltrane
