// Fuzz target: ARFF files. Whatever the bytes, the import refuses with one
// message or builds a table text that loads, reads back to itself and can be
// discretized.
#include <cstddef>
#include <cstdint>

#include "veltrane/algorithms/arff.h"
#include "fuzz_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const char* decision : {"", "class"}) {
        veltrane::ArffOptions options;
        options.decision = decision;
        fuzz_import::CountingSink sink;
        std::string text;
        const bool ok = veltrane::ImportArff(input, "f.arff", options, sink, text);
        fuzz_import::CheckImport(ok, text, sink);
    }
    return 0;
}
