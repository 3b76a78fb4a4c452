// Generated decision tables for the benchmarks: nominal attributes with a
// hidden rule deciding the class, and some noise.
#pragma once

#include <cstdint>
#include <string>

namespace veltrane::bench {

/// The text of a table of `examples` rows, `attributes` condition columns of
/// 2 to `maxValues` values each, a decision column of `classes` values, and
/// `noisePercent` percent of rows whose decision is drawn at random.
inline std::string GenerateTableText(int examples, int attributes, int maxValues = 6, int classes = 3,
                                     int noisePercent = 5, uint32_t seed = 12345)
{
    uint64_t state = seed;
    auto next = [&]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    };
    std::string text = "< ";
    for (int a = 0; a < attributes; ++a)
        text += "a ";
    text += "d > \r\n[ ";
    for (int a = 0; a < attributes; ++a)
        text += "attr" + std::to_string(a) + " ";
    text += "class ]\r\n";
    int values[1024];
    for (int a = 0; a < attributes && a < 1024; ++a)
        values[a] = 2 + static_cast<int>(next() % static_cast<uint32_t>(maxValues - 1));
    for (int e = 0; e < examples; ++e) {
        int sum = 0;
        for (int a = 0; a < attributes; ++a) {
            int v = static_cast<int>(next() % static_cast<uint32_t>(values[a % 1024]));
            if (a < 3)
                sum += v;
            text += "v" + std::to_string(v) + " ";
        }
        int cls = sum % classes;
        if (static_cast<int>(next() % 100) < noisePercent)
            cls = static_cast<int>(next() % static_cast<uint32_t>(classes));
        text += "c" + std::to_string(cls) + " ;\r\n";
    }
    return text;
}

}  // namespace veltrane::bench
