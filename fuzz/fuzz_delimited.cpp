// Fuzz target: delimited text (CSV and the like). Whatever the bytes and the
// options, the import refuses with one message or builds a table text that
// loads, reads back to itself and can be discretized; the preview agrees.
#include <cstddef>
#include <cstdint>

#include "veltrane/algorithms/delimited.h"
#include "fuzz_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the options, the rest is the file.
    const unsigned mode = data[0];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    veltrane::DelimitedOptions options;
    const char separators[] = {0, ',', ';', '\t'};
    options.separator = separators[mode & 3];
    options.header = (mode & 4) == 0;
    if (mode & 8)
        options.decision = "1";
    fuzz_import::CountingSink sink;
    std::string text;
    const bool ok = veltrane::ImportDelimited(input, "f.csv", options, sink, text);
    fuzz_import::CheckImport(ok, text, sink);
    const veltrane::DelimitedPreview preview = veltrane::PreviewDelimited(input, "f.csv", options, 5);
    if (ok)
        fuzz_import::Require(preview.error.empty());
    return 0;
}
