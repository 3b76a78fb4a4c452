// veltrane-cli: the batch face of Veltrane.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "veltrane/model/file_output.h"

using namespace veltrane::cli;

namespace {

// The order in which --help lists the commands.
const std::vector<std::string> kOrder = {"table",     "rules",           "info",      "learn",  "test",
                                         "drop",      "absorb",          "consistency", "binarize",
                                         "replace-unknowns", "randomize", "split",     "import-csv", "crossval",
                                         "discretize", "import-arff", "import-data"};

// Returns pointers into the Commands() list, valid while that list is unchanged. A command missing
// from kOrder ranks kOrder.size() and sorts last. stable_sort keeps such commands in registration
// order; for example, "learn" has rank 3.
std::vector<const Command*> Sorted()
{
    std::vector<const Command*> list;
    for (const auto& c : Commands())
        list.push_back(&c);
    auto rank = [](const Command* c) {
        auto it = std::find(kOrder.begin(), kOrder.end(), c->name);
        return it == kOrder.end() ? kOrder.size() : static_cast<size_t>(it - kOrder.begin());
    };
    std::stable_sort(list.begin(), list.end(), [&](auto a, auto b) { return rank(a) < rank(b); });
    return list;
}

// Written to stderr when the call is wrong and to stdout when help was asked for.
void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "Usage: veltrane-cli COMMAND [OPTIONS] FILES...\n"
                 "       veltrane-cli COMMAND --help\n"
                 "       veltrane-cli --version\n\n"
                 "Learn classification rules from decision tables and test them.\n"
                 "Result documents go to standard output, or to -o FILE. --threads N limits\n"
                 "the work to N threads (default: all cores); results do not depend on it.\n\n"
                 "Commands:\n");
    for (const Command* c : Sorted())
        std::fprintf(out, "  %-18s %s\n", c->name.c_str(), c->summary.c_str());
    std::fprintf(out,
                 "\nExit status: 0 done; 1 refused or an input failed to load; 2 usage error;\n"
                 "3 a file could not be read or written.\n");
}

void PrintCommandHelp(const Command& c)
{
    std::printf("Usage: veltrane-cli %s\n\n%s\n", c.usage.c_str(), c.summary.c_str());
    if (!c.help.empty())
        std::printf("\n%s", c.help.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // Set up before any command starts writing output.
    veltrane::RemoveTempFilesOnSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return kUsage;
    }
    const std::string name = args[0];
    // Only the first argument is tested here; a "--help" after a command name asks for that
    // command's help.
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(stdout);
        return kDone;
    }
    if (name == "--version") {
        std::printf("veltrane-cli %s\n", VELTRANE_VERSION);
        return kDone;
    }
    const Command* command = nullptr;
    // The loop does not stop at a match, so if two commands share a name the later one registered
    // is used.
    for (const auto& c : Commands())
        if (c.name == name)
            command = &c;
    if (!command) {
        std::fprintf(stderr, "veltrane-cli: unknown command '%s'\n\n", name.c_str());
        PrintUsage(stderr);
        return kUsage;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // "--help" anywhere after the command name, even as another option's value, prints help
    // instead of running.
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
        PrintCommandHelp(*command);
        return kDone;
    }
    // ApplyThreadOption is inside the try, so a bad --threads is reported with the command's usage
    // line. UsageError maps to status 2, FileError to 3, and running out of memory to 1.
    try {
        ApplyThreadOption(rest);
        return command->run(rest);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "veltrane-cli %s: %s\nUsage: veltrane-cli %s\n", name.c_str(), e.text.c_str(),
                     command->usage.c_str());
        return kUsage;
    } catch (const FileError& e) {
        std::fprintf(stderr, "veltrane-cli %s: %s\n", name.c_str(), e.text.c_str());
        return kFileError;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "veltrane-cli %s: out of memory\n", name.c_str());
        return kRefused;
    }
}
