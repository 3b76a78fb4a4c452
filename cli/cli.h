// Shared pieces of veltrane-cli: argument parsing, the standard-error message
// sink, input loading and atomic output.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrane/algorithms/consistency.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"
#include "veltrane/model/table_options.h"

namespace veltrane::cli {

enum Exit { kDone = 0, kRefused = 1, kUsage = 2, kFileError = 3 };

/// Writes each message box to standard error as "error: ", "warning: " or
/// "info: " plus the text, then a blank line. Questions get `answer`.
class StderrSink : public MessageSink {
public:
    Answer answer = Answer::No;
    Answer show(MessageKind kind, const std::string& caption, const std::string& text) override;
};

/// Thrown for a usage error; main prints it with the usage and exits 2.
struct UsageError {
    std::string text;
};
/// Thrown when a file cannot be read or written; main exits 3.
struct FileError {
    std::string text;
};

/// Parsed arguments of one command.
class Args {
public:
    /// options: name (without "--") -> whether it takes a value.
    Args(const std::vector<std::string>& argv, const std::map<std::string, bool>& options);

    std::vector<std::string> positional;
    bool has(const std::string& name) const { return values_.count(name) > 0; }
    std::string get(const std::string& name, const std::string& fallback = std::string()) const;
    int getInt(const std::string& name, int fallback) const;
    double getDouble(const std::string& name, double fallback) const;
    bool getOnOff(const std::string& name, bool fallback) const;

private:
    std::map<std::string, std::string> values_;
};

/// The options every command understands besides its own.
std::map<std::string, bool> WithCommon(std::map<std::string, bool> options);

/// Sets the core's thread count from --threads N (1 to 256; all cores when
/// absent). Results do not depend on it.
void ApplyThreadOption(const std::vector<std::string>& argv);

/// The per-table settings that the Defaults dialog edits: the spelling of
/// unknown values that the table is read with, and the document's
/// TableOptions.
struct TableSettings {
    int unknownChar = '?';
    TableOptions options;
};
/// Option names of the table settings, for Args.
std::map<std::string, bool> TableSettingOptions();
TableSettings ReadTableSettings(const Args& args);

/// Reads a whole file; throws FileError.
std::string ReadFile(const std::string& path);
/// Throws FileError when path cannot be opened for reading or is a folder.
void ReadableOrThrow(const std::string& path);
/// The file name without folders.
std::string BaseName(const std::string& path);

/// A table document as the table window holds it after a load: the model
/// built by LoadTable, the document's state (loaded; in error when the load
/// failed), and what the silent consistency check afterwards found.
struct LoadedTable {
    dTable table;
    std::string title;
    std::string text;  ///< the file's text, when the load was asked to keep it
    bool loaded = false;
    bool inError = false;
    /// What the silent check after the load found (nothing for a table in error).
    ConsistencyResult consistency;
    bool ok() const { return loaded && !inError; }
};
/// The file's text is given back while it is read unless keepText asks for it.
LoadedTable LoadTableFile(const std::string& path, const Args& args, MessageSink& sink, int unknownChar = '?',
                          bool keepText = false);
/// A command's refusal of a table in error, made before the table reaches the
/// core: shows text with kind and returns true when t is in error.
bool RefusedInError(const LoadedTable& t, MessageSink& sink, MessageKind kind, const std::string& text);

/// A rule set built as the rule set window builds it.
struct LoadedRules {
    RuleSet rules;
    std::string title;
    bool ok() const { return rules.loadComplete && !rules.hasErrors; }
};
LoadedRules LoadRulesFile(const std::string& path, const Args& args, MessageSink& sink);

/// Writes a result document to standard output, or atomically to -o FILE.
void WriteOutput(const Args& args, const std::string& text);

/// A result document written while it is made, for texts too large to hold
/// whole: to standard output, or to -o FILE, which appears (replacing an
/// existing file) only when Finish succeeds. Open it once every refusal has
/// been checked. Write and Finish throw FileError.
class OutputStream {
public:
    explicit OutputStream(const Args& args);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    void Write(std::string_view bytes);
    void Finish();
    /// Write as a consumer of a TextOut.
    std::function<void(std::string_view)> consumer()
    {
        return [this](std::string_view bytes) { Write(bytes); };
    }

private:
    struct File;
    File* file_ = nullptr;  // null for standard output
};
/// Writes text to path with WriteFileSafely; throws FileError.
void WriteFileAtomic(const std::string& path, const std::string& text);

/// Builds a rule set from written text, as a new rule set document does; its
/// messages go to sink.
void RebuildRules(const std::string& text, MessageSink& sink);

/// One command of the tool.
struct Command {
    std::string name;
    std::string usage;    ///< the line after "veltrane-cli "
    std::string summary;  ///< one line for --help
    std::string help;     ///< details for COMMAND --help
    std::function<int(const std::vector<std::string>&)> run;
};
/// Registers a command at start-up; commands live in their own source files.
struct Registrar {
    explicit Registrar(Command command);
};
std::vector<Command>& Commands();

}  // namespace veltrane::cli
