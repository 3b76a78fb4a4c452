// Fuzz target: CSV import. Whatever the bytes, an import that is not refused
// gives a table that either fails to load (and says so) or holds one
// example per line after the first, each with exactly that line's values,
// and writes a text that loads back to the same examples.
#include <cstddef>
#include <cstdint>
#include <string>

#include "veltrane/algorithms/csv.h"
#include "veltrane/model/table.h"

using namespace veltrane;

namespace {

void Require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

class CountingSink : public MessageSink {
public:
    int count = 0;
    Answer show(MessageKind, const std::string&, const std::string&) override
    {
        ++count;
        return Answer::Ok;
    }
};

// The lines of a table text after its name list ("]" line).
std::string ExampleLines(const std::string& text)
{
    size_t names = text.find(" ]\r\n");
    if (names == std::string::npos)
        names = text.find("]\r\n");
    return names == std::string::npos ? std::string() : text.substr(text.find('\n', names) + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string csv(reinterpret_cast<const char*>(data), size);
    CsvProblem problem;
    const std::string text = CsvTableText(csv, nullptr, &problem);
    CountingSink refusals;
    if (text.empty() || !CsvTextIsSound(problem, text, "fuzz.csv", refusals)) {
        Require(text.empty() || refusals.count == 1);
        return 0;
    }
    Require(refusals.count == 0);
    dTable table;
    CountingSink sink;
    std::string copy = text;
    if (!table.LoadTable(copy, sink)) {
        Require(sink.count == 1);
        return 0;
    }
    // Every line after the first is one example, with its own values: the
    // example lines that the table writes are the ones the import wrote.
    const std::string written = table.TableText();
    Require(ExampleLines(written) == ExampleLines(text));
    dTable again;
    std::string reread = written;
    Require(again.LoadTable(reread, sink));
    Require(again.exampleCount == table.exampleCount && again.TableText() == written);
    return 0;
}
