/*
 * Shared plumbing for the command-line commands: parsing arguments against a map of option names,
 * reading table and rule files, and writing results. Args is built from argv and that map, and its
 * getters turn stored strings into numbers or switches, throwing UsageError on bad text;
 * WithCommon and TableSettingOptions add names to the map a command passes in. File reading throws
 * FileError, while load problems go to a MessageSink and mark the loaded object as in error.
 * Output goes to standard output, or with -o through a FileWriter whose Commit runs in
 * OutputStream::Finish. Registrar appends commands to the function-local list that Commands
 * returns.
 */
#include "cli/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "veltrane/algorithms/consistency.h"
#include "veltrane/model/file_output.h"
#include "veltrane/model/parallel.h"
#include "veltrane/model/text_out.h"

namespace veltrane::cli {

// Info, warning and error texts go to stderr with a prefix and a blank line after them. A question
// prints nothing and returns the sink's stored answer member. The caption argument is ignored.
Answer StderrSink::show(MessageKind kind, const std::string&, const std::string& text)
{
    const char* prefix = "info: ";
    if (kind == MessageKind::Error)
        prefix = "error: ";
    else if (kind == MessageKind::Warning)
        prefix = "warning: ";
    else if (kind == MessageKind::Question)
        return answer;
    // The whole block is built first so it leaves in a single fwrite.
    std::string block = std::string(prefix) + text + "\n\n";
    std::fwrite(block.data(), 1, block.size(), stderr);
    std::fflush(stderr);
    return Answer::Ok;
}

// options maps each long-option name to whether it takes a value. For example, {"--maxstar", "5"}
// stores values_["maxstar"] = "5", and "--help" stores an empty string. "-o FILE" is the only
// short option and is stored under "o". A lone "-" and anything not starting with '-' count as
// positional. A repeated option overwrites the earlier value.
Args::Args(const std::vector<std::string>& argv, const std::map<std::string, bool>& options)
{
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            std::string name = a.substr(2);
            std::string value;
            bool inlineValue = false;
            // The split is at the first '=', so "--x=a=b" gives the name "x" and the value "a=b".
            if (auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                inlineValue = true;
            }
            auto it = options.find(name);
            if (it == options.end())
                throw UsageError{"unknown option --" + name};
            // The next argument is taken as the value whatever it looks like, so "--threshold
            // --negation" stores "--negation" as the threshold text.
            if (it->second && !inlineValue) {
                if (i + 1 >= argv.size())
                    throw UsageError{"option --" + name + " needs a value"};
                value = argv[++i];
            } else if (!it->second && inlineValue) {
                throw UsageError{"option --" + name + " takes no value"};
            }
            values_[name] = value;
        } else if (a == "-o") {
            if (i + 1 >= argv.size())
                throw UsageError{"option -o needs a file name"};
            values_["o"] = argv[++i];
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            throw UsageError{"unknown option " + a};
        } else {
            positional.push_back(a);
        }
    }
}

std::string Args::get(const std::string& name, const std::string& fallback) const
{
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

// The whole text must parse as base-10 digits that fit in ±2147483647. For example, "12x" fails
// because end stops at 'x', and "" fails by the empty test.
int Args::getInt(const std::string& name, int fallback) const
{
    if (!has(name))
        return fallback;
    const std::string v = get(name);
    char* end = nullptr;
    // errno is cleared first, since strtol only sets it on overflow and a stale ERANGE would
    // otherwise reject a good value.
    errno = 0;
    long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end != '\0' || errno == ERANGE || n < -2147483647L || n > 2147483647L)
        throw UsageError{"option --" + name + " needs a whole number, not '" + v + "'"};
    return static_cast<int>(n);
}

// The whole string must be consumed by strtod: "0.05" passes, "0.05%" is refused.
double Args::getDouble(const std::string& name, double fallback) const
{
    if (!has(name))
        return fallback;
    const std::string v = get(name);
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0')
        throw UsageError{"option --" + name + " needs a number, not '" + v + "'"};
    return d;
}

// Only the exact lowercase words are accepted, so "On" or "1" throws.
bool Args::getOnOff(const std::string& name, bool fallback) const
{
    if (!has(name))
        return fallback;
    const std::string v = get(name);
    if (v == "on")
        return true;
    if (v == "off")
        return false;
    throw UsageError{"option --" + name + " takes on or off, not '" + v + "'"};
}

// The map is taken by value and returned with the options every command accepts. A command's own
// entry under one of these names is overwritten by the common one.
std::map<std::string, bool> WithCommon(std::map<std::string, bool> options)
{
    options["o"] = true;
    options["help"] = false;
    options["table-title"] = true;
    options["rules-title"] = true;
    options["threads"] = true;
    return options;
}

// Scans the raw arguments on their own, before Args parses them, so main can set the worker count
// before the command runs. Every occurrence is checked and applied in turn, so the last one wins.
// A trailing "--threads" with no value is skipped here and left for Args to report.
void ApplyThreadOption(const std::vector<std::string>& argv)
{
    for (size_t i = 0; i < argv.size(); ++i) {
        std::string value;
        if (argv[i] == "--threads" && i + 1 < argv.size())
            value = argv[i + 1];
        else if (argv[i].rfind("--threads=", 0) == 0)
            value = argv[i].substr(10);
        else
            continue;
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno == ERANGE || n < 1 || n > 256)
            throw UsageError{"option --threads needs a whole number from 1 to 256"};
        SetWorkerThreads(static_cast<int>(n));
    }
}

// Every table setting takes a value.
std::map<std::string, bool> TableSettingOptions()
{
    return {{"unknown-char", true}, {"maxstar", true},     {"threshold", true},  {"negation", true},
            {"drop-during", true},  {"drop-after", true},  {"absorption", true}, {"subtables", true},
            {"train", true}};
}

// Starts from the TableSettings defaults, and each getter keeps the default when its option is
// absent. The test share is always derived from the training share: --train 70 gives testPercent
// 30. Validate returns null when the options are acceptable, else the message that is thrown.
TableSettings ReadTableSettings(const Args& args)
{
    TableSettings s;
    if (args.has("unknown-char")) {
        std::string c = args.get("unknown-char");
        if (c.size() != 1)
            throw UsageError{"option --unknown-char needs exactly one character"};
        // Going through unsigned char keeps a byte above 127 positive (128 to 255) instead of a
        // negative int.
        s.unknownChar = static_cast<unsigned char>(c[0]);
    }
    s.options.maxStar = args.getInt("maxstar", s.options.maxStar);
    s.options.significanceThreshold = args.getDouble("threshold", s.options.significanceThreshold);
    s.options.allowNegation = args.getOnOff("negation", s.options.allowNegation);
    s.options.dropDuringGeneration = args.getOnOff("drop-during", s.options.dropDuringGeneration);
    s.options.dropAfterGeneration = args.getOnOff("drop-after", s.options.dropAfterGeneration);
    s.options.absorption = args.getOnOff("absorption", s.options.absorption);
    s.options.subTableCount = args.getInt("subtables", s.options.subTableCount);
    s.options.trainPercent = args.getInt("train", s.options.trainPercent);
    s.options.testPercent = 100 - s.options.trainPercent;
    // The ranges that the Defaults dialog accepts.
    if (const char* problem = Validate(s.options))
        throw UsageError{problem};
    return s;
}

// ReadableOrThrow runs first, so a folder is reported as such rather than read as empty. The
// file's size, found by seeking, sizes the string before one read, and gcount trims it if fewer
// bytes arrived. The loop below picks up anything beyond that size.
std::string ReadFile(const std::string& path)
{
    ReadableOrThrow(path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError{"cannot read " + path + ": " + std::strerror(errno)};
    // Read straight into one string of the file's size: a large table is
    // never held twice.
    std::string text;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.clear();  // a stream that cannot seek reads on from where it is
    in.seekg(0, std::ios::beg);
    // Cleared again so a failed seek back does not leave the stream refusing every read.
    in.clear();
    if (size > 0) {
        ReserveLarge(text, static_cast<size_t>(size));
        text.resize(static_cast<size_t>(size));
        in.read(text.data(), size);
        text.resize(static_cast<size_t>(in.gcount()));
    }
    // Whatever follows (a file that grew, or one without a known size) is read on.
    char buffer[65536];
    // A full buffer keeps the loop going, and a short final chunk is still appended through the
    // gcount test. The next read on the now-failed stream yields zero bytes and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        text.append(buffer, static_cast<size_t>(in.gcount()));
    // Failbit and eofbit are expected once the end is reached; only badbit marks a real read
    // error.
    if (in.bad())
        throw FileError{"cannot read " + path};
    return text;
}

void ReadableOrThrow(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError{"cannot read " + path + ": " + std::strerror(errno)};
    // A folder opens like a file but reads as nothing.
    std::error_code ec;
    // The error_code overload keeps a filesystem failure from throwing, so it simply counts as not
    // a folder.
    if (std::filesystem::is_directory(path, ec))
        throw FileError{"cannot read " + path + ": " + std::strerror(EISDIR)};
}

// A file with nothing but blanks in it: the loaders would only say that the
// text could not be loaded.
bool IsBlank(const std::string& text)
{
    // An empty string also counts as blank.
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string BaseName(const std::string& path)
{
    // For example, "data/weather.d" gives "weather.d", and a path ending in '/' gives an empty
    // name.
    return std::filesystem::path(path).filename().string();
}

// ReadFile throws FileError for an unreadable file. A blank text or a failed load returns with
// loaded and inError both set, after the sink has shown the message. The consistency result is
// filled in only after a successful load. The title is --table-title when given, else the file
// name. keepText picks LoadTable over LoadTableConsuming.
LoadedTable LoadTableFile(const std::string& path, const Args& args, MessageSink& sink, int unknownChar,
                          bool keepText)
{
    LoadedTable t;
    t.text = ReadFile(path);
    t.title = args.get("table-title", BaseName(path));
    t.table.unknownChar = unknownChar;
    t.loaded = true;
    if (IsBlank(t.text)) {
        sink.error(Format(text::kEmptyFile, path.c_str()));
        t.inError = true;
        return t;
    }
    const bool loaded = keepText ? t.table.LoadTable(t.text, sink) : t.table.LoadTableConsuming(t.text, sink);
    if (!loaded) {
        t.inError = true;
        return t;
    }
    // Every load ends with the silent consistency check.
    t.consistency = CheckConsistency(t.table);
    return t;
}

// Returns false silently for a table without errors. Otherwise it shows text with the given kind
// and returns true so the caller can stop.
bool RefusedInError(const LoadedTable& t, MessageSink& sink, MessageKind kind, const std::string& text)
{
    if (!t.inError)
        return false;
    sink.show(kind, MessageSink::kCaption, text);
    return true;
}

// A blank text or a failed load still marks the rules as loaded (loadComplete 1), but with
// hasErrors 1.
LoadedRules LoadRulesFile(const std::string& path, const Args& args, MessageSink& sink)
{
    LoadedRules r;
    std::string text = ReadFile(path);
    r.title = args.get("rules-title", BaseName(path));
    if (IsBlank(text)) {
        sink.error(Format(text::kEmptyFile, path.c_str()));
        r.rules.loadComplete = 1;
        r.rules.hasErrors = 1;
        return r;
    }
    if (!r.rules.Load(text, sink)) {
        r.rules.loadComplete = 1;
        r.rules.hasErrors = 1;
    }
    return r;
}

void WriteFileAtomic(const std::string& path, const std::string& text)
{
    std::string error;
    // WriteFileSafely's false result and message become a FileError.
    if (!WriteFileSafely(path, text, error))
        throw FileError{error};
}

void WriteOutput(const Args& args, const std::string& text)
{
    if (args.has("o")) {
        WriteFileAtomic(args.get("o"), text);
        return;
    }
    // Only the flush result is checked on this path, not the fwrite count.
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0)
        throw FileError{"cannot write to standard output"};
}

// Keeps FileWriter out of the header; a null file_ means output goes to standard output.
struct OutputStream::File {
    FileWriter writer;
};

// The constructor must free file_ itself before throwing, because a throwing constructor never
// runs the destructor. The error text is copied out before the writer is deleted.
OutputStream::OutputStream(const Args& args)
{
    if (!args.has("o"))
        return;
    file_ = new File;
    if (!file_->writer.Open(args.get("o"))) {
        const std::string error = file_->writer.error();
        delete file_;
        file_ = nullptr;
        throw FileError{error};
    }
}

// Deleting a null pointer does nothing, so the standard output case needs no test.
OutputStream::~OutputStream() { delete file_; }

// Standard output is checked by the count fwrite returns; file errors come from the writer.
void OutputStream::Write(std::string_view bytes)
{
    if (file_) {
        if (!file_->writer.Write(bytes))
            throw FileError{file_->writer.error()};
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        throw FileError{"cannot write to standard output"};
}

// Must follow the last Write: a file is committed here, and the destructor only frees the writer
// without committing.
void OutputStream::Finish()
{
    if (file_) {
        if (!file_->writer.Commit())
            throw FileError{file_->writer.error()};
        return;
    }
    if (std::fflush(stdout) != 0)
        throw FileError{"cannot write to standard output"};
}

// Loads text into a local RuleSet that is then discarded; the only outcome is the messages the
// load sends to sink.
void RebuildRules(const std::string& text, MessageSink& sink)
{
    RuleSet rules;
    rules.Load(text, sink);
}

// Each Registrar appends its command to the list that Commands returns.
Registrar::Registrar(Command command) { Commands().push_back(std::move(command)); }

std::vector<Command>& Commands()
{
    // A function-local static is built on first call, so a Registrar constructed during another
    // file's static initialization still finds the list in place.
    static std::vector<Command> commands;
    return commands;
}

}  // namespace veltrane::cli
