// Commands that prepare tables: binarize, replace-unknowns, randomize, split,
// import-csv.
#include <filesystem>
#include <system_error>

#include "veltrane/algorithms/csv.h"
#include "veltrane/algorithms/prepare.h"
#include "cli/cli.h"

namespace veltrane::cli {
namespace {

void NeedOneFile(const Args& args)
{
    if (args.positional.size() != 1)
        throw UsageError{"expected one input file"};
}

// Loads the text that a command built, as its new document would load it; the
// load's error goes to sink.
bool LoadBuiltText(const std::string& text, int unknownChar, MessageSink& sink)
{
    dTable table;
    table.unknownChar = unknownChar;
    return table.LoadTable(text, sink);
}

int Binarize(const std::vector<std::string>& argv)
{
    Args args(argv, WithCommon({{"unknown-char", true}}));
    NeedOneFile(args);
    TableSettings s = ReadTableSettings(args);
    StderrSink sink;
    LoadedTable t = LoadTableFile(args.positional[0], args, sink, s.unknownChar);
    if (t.ok() && t.table.notBinary && BinarizedTextLoads(t.table)) {
        // The text is known to load as the new document would load it, so
        // it is written while it is made, never held whole or read again.
        OutputStream output(args);
        std::string piece;
        TextOut text(piece, output.consumer());
        WriteBinarizedText(text, t.table);
        text.Finish();
        output.Finish();
        return kDone;
    }
    if (RefusedInError(t, sink, MessageKind::Error, StringText(msg::kCannotBinarize)))
        return kRefused;
    std::string text;
    if (!BinarizeTable(t.table, sink, text))
        return kRefused;
    // The new table takes its settings from the copied model. A text that
    // does not load is not written: nothing is output on a refusal.
    if (!LoadBuiltText(text, t.table.unknownChar, sink))
        return kRefused;
    WriteOutput(args, text);
    return kDone;
}

// A command that derives a new table from one input table and writes its
// text; a table in error is refused with the message of refusalId.
int DeriveTable(const std::vector<std::string>& argv, bool (*derive)(const dTable&, MessageSink&, dTable&),
                int refusalId)
{
    Args args(argv, WithCommon({{"unknown-char", true}}));
    NeedOneFile(args);
    TableSettings s = ReadTableSettings(args);
    StderrSink sink;
    LoadedTable t = LoadTableFile(args.positional[0], args, sink, s.unknownChar);
    if (RefusedInError(t, sink, MessageKind::Error, StringText(refusalId)))
        return kRefused;
    dTable result;
    if (!derive(t.table, sink, result))
        return kRefused;
    WriteOutput(args, result.TableText());
    return kDone;
}

int ReplaceUnknownsCommand(const std::vector<std::string>& argv)
{
    return DeriveTable(argv, ReplaceUnknowns, msg::kCannotReplaceUnknowns);
}

int Randomize(const std::vector<std::string>& argv) { return DeriveTable(argv, RandomizeTable, msg::kCannotRandomize); }

int Split(const std::vector<std::string>& argv)
{
    Args args(argv, WithCommon({{"unknown-char", true}, {"subtables", true}, {"train", true}, {"out-dir", true}}));
    NeedOneFile(args);
    if (args.has("o"))
        throw UsageError{"split writes its sub-tables to --out-dir, not to -o"};
    TableSettings s = ReadTableSettings(args);
    StderrSink sink;
    LoadedTable t = LoadTableFile(args.positional[0], args, sink, s.unknownChar);
    if (RefusedInError(t, sink, MessageKind::Error, StringText(msg::kCannotSplit)))
        return kRefused;
    if (!CanSplit(t.table, s.options.subTableCount, sink))
        return kRefused;

    std::string dir = args.get("out-dir");
    if (args.has("out-dir")) {
        if (dir.empty())
            throw UsageError{"option --out-dir needs a folder"};
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!std::filesystem::is_directory(dir, ec))
            throw FileError{"cannot write to " + dir + ": not a folder"};
        if (dir.back() != '/')
            dir += '/';
    }
    // One split at a time, so that memory stays that of one pair of tables;
    // each path is listed once its file is written.
    const int n = TrainingSize(t.table.exampleCount, s.options.trainPercent);
    SplitPart part;
    int written = 0;
    for (int r = 0; r < s.options.subTableCount; ++r) {
        MakeSplit(t.table, t.title, r, n, part);
        for (const auto& [table, title] : {std::pair{&part.training, &part.trainingTitle},
                                          std::pair{&part.testing, &part.testingTitle}}) {
            // A title that begins with "/" still names a file in the folder.
            std::string path = (dir.empty() && (*title)[0] == '/' ? "." : dir) + *title + ".d";
            try {
                WriteFileAtomic(path, table->TableText());
            } catch (FileError& e) {
                // Say which sub-tables the failed split leaves behind.
                std::fflush(stdout);
                if (written > 0)
                    e.text += "; the " + std::to_string(written) +
                              " sub-table(s) written before it are listed on standard output";
                throw;
            }
            ++written;
            path += '\n';
            std::fwrite(path.data(), 1, path.size(), stdout);
        }
    }
    if (std::fflush(stdout) != 0)
        throw FileError{"cannot write to standard output"};
    return kDone;
}

int ImportCsv(const std::vector<std::string>& argv)
{
    Args args(argv, WithCommon({{"unknown-char", true}}));
    NeedOneFile(args);
    TableSettings s = ReadTableSettings(args);
    StderrSink sink;
    // The messages name the file by its full path, as a file chooser gives it.
    std::string path = args.positional[0];
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (!ec)
        path = full.lexically_normal().string();
    // A file that cannot be read is a file error, said in words.
    ReadableOrThrow(args.positional[0]);
    std::string text;
    if (!ImportCsvFile(path, sink, text))
        return kRefused;
    // A text that does not load is not written: nothing is output on a refusal.
    if (!LoadBuiltText(text, s.unknownChar, sink))
        return kRefused;
    WriteOutput(args, text);
    return kDone;
}

const Registrar kBinarize({"binarize", "binarize TABLE.d [--unknown-char C] [-o FILE]",
                           "spread every column of more than two values over 0/1 columns", "", Binarize});
const Registrar kReplace({"replace-unknowns", "replace-unknowns TABLE.d [--unknown-char C] [-o FILE]",
                          "replace each unknown value by its column's most frequent value", "",
                          ReplaceUnknownsCommand});
const Registrar kRandomize({"randomize", "randomize TABLE.d [--unknown-char C] [-o FILE]",
                            "shuffle the examples (the same way on every run)", "", Randomize});
const Registrar kSplit({"split", "split TABLE.d [--subtables K] [--train P] [--out-dir DIR] [--unknown-char C]",
                        "write training and testing sub-tables (g0.d, g0a.d, ...) and list their paths",
                        "DIR is made when it does not exist.\n"
                        "Split r takes the training share from example r x n on, walking round the\n"
                        "table, and the testing part the examples that follow; n is P percent of the\n"
                        "examples, rounded half up.\n",
                        Split});
const Registrar kImportCsv({"import-csv", "import-csv FILE.csv [-o FILE]",
                            "turn a comma-separated file into a decision table (last column the decision)", "",
                            ImportCsv});

}  // namespace
}  // namespace veltrane::cli
