// Table preparation: binarization, replacing unknown values, randomizing the
// order of the examples and splitting a table into training and testing
// sub-tables. Each command checks its table, shows its refusal through the
// sink, and otherwise yields the new table (or, for binarization, its text)
// without touching the source.
#pragma once

#include <string>
#include <vector>

#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/table.h"

namespace veltrane {

/// The text of the binarized table, without checks: each column whose
/// ValueCount exceeds two becomes one 0/1 column per value (its unknown-value column
/// named with the unknown marker), every other column is copied. Empty when
/// stopped (progress is then marked stopped).
std::string BinarizedText(const dTable& table, Progress* progress = nullptr);
/// The same text into out, which may hand it on in pieces. False when stopped.
bool WriteBinarizedText(TextOut& out, const dTable& table, Progress* progress = nullptr);

/// Whether the binarized text of a loaded table is sure to load again, so
/// that it need not be read back to find out: every name and value text the
/// table writes is one plain token, and every code is one its column writes.
/// False leaves the question open (the text must then be loaded to tell).
bool BinarizedTextLoads(const dTable& table);

/// Binarization as the command runs it on a loaded table (the front ends
/// refuse a table in error with the message of an empty one): refuses an
/// empty table (an error) and a table that is already binary (a warning);
/// otherwise fills text with BinarizedText and returns true. A stopped run
/// returns false without a message and marks progress stopped.
bool BinarizeTable(const dTable& table, MessageSink& sink, std::string& text, Progress* progress = nullptr);

/// The value that takes the place of a column's unknown values: its most
/// frequent known code, the lowest code among equals. The codes are shown one
/// by one (0 the unknown value; negative codes are passed over); the table
/// command and the learners that fill unknown values both choose through it,
/// so that they fill alike.
class ColumnFill {
public:
    /// valueCount: the column's value count, which sizes the tally (higher
    /// codes are counted too).
    explicit ColumnFill(int valueCount) : counts_(static_cast<size_t>(valueCount < 0 ? 0 : valueCount) + 1, 0) {}

    void Add(int code)
    {
        if (code == 0) {
            unknown_ = true;
            return;
        }
        if (code < 0)
            return;
        if (static_cast<size_t>(code) >= counts_.size())
            counts_.resize(static_cast<size_t>(code) + 1, 0);
        ++counts_[static_cast<size_t>(code)];
    }

    /// Some code shown was the unknown value.
    bool unknownSeen() const { return unknown_; }
    /// The filling code; 0 when no known code was shown.
    int Code() const;

private:
    std::vector<int> counts_;  // by code; entry 0 unused
    bool unknown_ = false;
};

/// Replace Unknowns on a loaded table: refuses an empty table (an error, the
/// front ends' message for a table in error) and a table without unknown
/// values (a warning). Otherwise result is a copy of table in which every
/// unknown value holds its column's most frequent known code (ColumnFill: the
/// lowest code on a tie); a column without known values keeps its unknowns.
/// A stopped run returns false without a message, result
/// empty, and marks progress stopped. (Two overloads rather than a default
/// argument, so that the plain form can still be passed as a function.)
bool ReplaceUnknowns(const dTable& table, MessageSink& sink, dTable& result);
bool ReplaceUnknowns(const dTable& table, MessageSink& sink, dTable& result, Progress* progress);

/// The order of Randomize: entry i is the source index of the example that
/// goes to position i. The generator is seeded with 1 on every call, so the
/// order depends only on n.
std::vector<int> RandomOrder(int n);

/// Randomize on a loaded table: refuses an empty table (an error, the front
/// ends' message for a table in error); otherwise result
/// is a copy of table with its examples in RandomOrder.
bool RandomizeTable(const dTable& table, MessageSink& sink, dTable& result);

/// One split of a table: the training share and the rest, with their titles.
struct SplitPart { dTable training; dTable testing; std::string trainingTitle; std::string testingTitle; };

/// The number of training examples of each split: N x (trainPercent / 100)
/// rounded half up, with trainPercent clamped into 0..100.
int TrainingSize(int exampleCount, int trainPercent);

/// The title of sub-table r: the first character of the source title (all
/// bytes of a multi-byte UTF-8 character) and r, then "a" for the testing part.
std::string SubTableTitle(const std::string& sourceTitle, int r, bool testing);

/// The checks of Split on a loaded table: an empty table (the front ends'
/// message for a table in error), fewer examples than sub-tables, a
/// count of 0 or less, each refused with an error through sink; true when the
/// table can be split.
bool CanSplit(const dTable& table, int subTableCount, MessageSink& sink);

/// Split r alone, for a caller that handles one split at a time: the training
/// part takes trainingSize examples from r x trainingSize (modulo the example
/// count) on, cyclically, and the testing part the examples that follow.
void MakeSplit(const dTable& table, const std::string& sourceTitle, int r, int trainingSize, SplitPart& part);

/// A copy of table holding only the examples at rows, in that order; the
/// names, flags, value lists and facts stay those of table, as in a split.
dTable SubTableOf(const dTable& table, const std::vector<int>& rows);

/// Refuses through sink and returns false when the table cannot be split (the checks of CanSplit, in
/// its order). Otherwise parts holds subTableCount
/// splits, each as MakeSplit makes it with TrainingSize(exampleCount, trainPercent).
/// A stopped run returns false without a message, parts empty, and marks progress stopped.
bool SplitTable(const dTable& table, const std::string& sourceTitle, int subTableCount, int trainPercent,
                MessageSink& sink, std::vector<SplitPart>& parts, Progress* progress = nullptr);

}  // namespace veltrane
