/*
 * Runs a property over consecutive seeds, drawing each case with an Rng seeded by the seed and
 * checking it with a second Rng derived from that same seed. The first case whose check returns a
 * non-empty message ends the loop. That case is shrunk greedily, removing rows, columns and rule
 * lines while the check still fails, within a fixed time budget. The gtest failure then reports
 * the seed, a replay command, both messages and a description of the shrunk case.
 */
#include "property_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace veltrane::property {

namespace {

// The long run checks this many times more cases.
constexpr int kLongFactor = 50;
// Shrinking stops after this long; what it has by then is reported.
constexpr auto kShrinkBudget = std::chrono::seconds(8);
// Larger shrunk tables are written to a file instead of the log.
constexpr int kPrintRows = 150;

// Every call for a case with the same seed starts the check's Rng in the same state, so a shrunk
// candidate draws the same choices as the original case.
std::string Run(const Check& check, const Case& c)
{
    // The seed is multiplied and offset by one, so the check's stream is not the Rng(seed) stream
    // the generator drew the case from.
    Rng rng(c.seed * 0x9E3779B97F4A7C15ull + 1);
    return check(c, rng);
}

// Takes away rows, columns and rules as long as the case still fails.
Case Shrink(Case failing, std::string& message, const Check& check, int& steps)
{
    // The deadline is read once, so the budget covers the whole shrink, not each pass.
    const auto deadline = std::chrono::steady_clock::now() + kShrinkBudget;
    auto expired = [&] { return std::chrono::steady_clock::now() > deadline; };
    // Each candidate counts as a step whether or not it still fails. A candidate that still fails
    // replaces the current case and its message at once, and later candidates are cut from it.
    auto attempt = [&](Case candidate) {
        ++steps;
        std::string m = Run(check, candidate);
        if (m.empty())
            return false;
        failing = std::move(candidate);
        message = std::move(m);
        return true;
    };
    // Passes repeat until one pass removes nothing or the budget runs out.
    for (bool progress = true; progress && !expired();) {
        progress = false;
        // Row removal tries chunks of half the rows, then a quarter, and so on down to one. For 10
        // rows that is chunks of 5, 2 and 1.
        for (int chunk = std::max(1, failing.grid.examples() / 2); chunk >= 1 && !expired(); chunk /= 2) {
            // After a successful removal `from` stays put, because the following rows have moved
            // into its place. The `examples() > chunk` condition leaves at least one row.
            for (int from = 0; from + chunk <= failing.grid.examples() && failing.grid.examples() > chunk && !expired();) {
                Case smaller = failing;
                smaller.grid = failing.grid.WithoutRows(from, chunk);
                if (attempt(std::move(smaller)))
                    progress = true;
                else
                    from += chunk;
            }
        }
        // Columns go from last to first, and the decision column is never removed. The bound check
        // skips an index that is no longer in range once earlier removals have narrowed the table.
        for (int c = failing.grid.columns() - 1; c >= 0 && !expired(); --c) {
            if (c == failing.grid.decision || c >= failing.grid.columns())
                continue;
            Case smaller = failing;
            smaller.grid = failing.grid.WithoutColumn(c);
            progress = attempt(std::move(smaller)) || progress;
        }
        // Rule lines are removed from the last one onward, and at least one line always stays.
        for (int r = static_cast<int>(failing.rules.size()) - 1; r >= 0 && failing.rules.size() > 1 && !expired(); --r) {
            Case smaller = failing;
            smaller.rules.erase(smaller.rules.begin() + r);
            progress = attempt(std::move(smaller)) || progress;
        }
    }
    return failing;
}

// Describes the shrunk case: the table's size, decision column and maxStar, then the table itself,
// then any rule lines.
std::string Describe(const std::string& name, const Case& c)
{
    std::ostringstream out;
    out << "table: " << c.grid.examples() << " examples, " << c.grid.columns() << " columns, decision column "
        << c.grid.decision << ", maxStar " << c.grid.maxStar << "\n";
    const std::string text = c.grid.Text();
    // Tables of up to kPrintRows examples go into the message. Larger ones go to a file in the
    // temporary directory whose name holds the property name and the seed, and only the path is
    // printed.
    if (c.grid.examples() <= kPrintRows) {
        out << text;
    } else {
        const auto path = std::filesystem::temp_directory_path() /
                          ("veltrane-property-" + name + "-" + std::to_string(c.seed) + ".d");
        std::ofstream(path, std::ios::binary) << text;
        out << "(written to " << path.string() << ")\n";
    }
    if (!c.rules.empty())
        out << "rules:\n" << c.RuleText();
    return out.str();
}

}  // namespace

// Joins the rule lines, ending each one with CR LF. An empty rules vector gives an empty string.
std::string Case::RuleText() const
{
    std::string text;
    for (const std::string& line : rules)
        text += line + "\r\n";
    return text;
}

// True when the variable is set, non-empty and not exactly "0". "00" or "no" also count as a long
// run.
bool LongRun()
{
    const char* value = std::getenv("VELTRANE_LONG_TESTS");
    return value && *value && std::string(value) != "0";
}

int CheckProperty(const std::string& name, int cases, const Generate& generate, const Check& check)
{
    std::uint64_t first = 1;
    // A short run checks `cases` seeds and a long run checks 50 times as many, always starting at
    // seed 1.
    std::uint64_t count = static_cast<std::uint64_t>(cases) * (LongRun() ? kLongFactor : 1);
    if (const char* seed = std::getenv("VELTRANE_SEED"); seed && *seed) {
        // A text that starts with no digits parses as 0 with strtoull, so seed 0 is then checked.
        first = std::strtoull(seed, nullptr, 10);
        count = 1;
    }
    int checked = 0;
    // `checked` counts the failing case as well, because the loop stops right after it.
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        Rng rng(seed);
        Case c = generate(seed, rng);
        c.seed = seed;
        ++checked;
        // std::clock measures processor time, not wall time. Any value of VELTRANE_PROPERTY_TIMES
        // turns the report on, including "0" or an empty one.
        const std::clock_t started = std::clock();
        std::string message = Run(check, c);
        if (std::getenv("VELTRANE_PROPERTY_TIMES")) {
            const double used = double(std::clock() - started) / CLOCKS_PER_SEC;
            if (used > 0.05) {
                std::printf("seed %llu: %.2f s, %d examples, %d columns, maxStar %d\n", (unsigned long long)seed, used,
                            c.grid.examples(), c.grid.columns(), c.grid.maxStar);
                std::fflush(stdout);
            }
        }
        if (message.empty())
            continue;
        // The first message is kept because Shrink overwrites `message` with that of the smallest
        // failing case.
        const std::string original = message;
        int steps = 0;
        // Shrink gets a copy of c, so the report can still give the drawn case's size next to the
        // shrunk one.
        Case small = Shrink(c, message, check, steps);
        ADD_FAILURE() << name << " fails for seed " << seed << " (replay: VELTRANE_SEED=" << seed
                      << " core_tests --gtest_filter='*" << name << "*')\n"
                      << "on the drawn case (" << c.grid.examples() << " examples, " << c.grid.columns()
                      << " columns): " << original << "\n"
                      << "shrunk in " << steps << " steps to: " << message << "\n"
                      << Describe(name, small);
        // Only the first failing seed is reported. Later seeds are not checked.
        break;
    }
    return checked;
}

}  // namespace veltrane::property
