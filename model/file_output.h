// Writing a document to a file without ever losing the old one: regular
// files are replaced atomically, devices and FIFOs are written in place, and
// a symbolic link has its target written.
#pragma once

#include <string>
#include <string_view>

namespace veltrane {

/// The marker in the name of a temporary file that a write in progress
/// leaves beside its target (".NAME.veltrane-tmp-XXXXXX").
inline constexpr std::string_view kTempFileMarker = ".veltrane-tmp-";

/// One write of a whole file. For a regular file (or a new one) the text goes
/// to a temporary file in the same folder, which Commit renames over the
/// target once everything is on disk; the new file keeps the old one's mode
/// and, where the system permits, its owner. A symbolic link is followed, so
/// its target is written and the link stays. A device, FIFO or socket is
/// opened and written in place (no rename could keep it what it is). A write
/// that fails or is abandoned removes its temporary file and leaves an
/// existing target as it was.
class FileWriter {
public:
    FileWriter() = default;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    /// Abandons an uncommitted write.
    ~FileWriter();

    /// Opens the write; false with error() set when it cannot start.
    bool Open(const std::string& path);
    /// Appends bytes; false with error() set on failure.
    bool Write(std::string_view bytes);
    /// Finishes: flushes to disk and puts the file in place.
    bool Commit();
    /// Drops the write: the temporary file goes, the target stays.
    void Abandon();

    /// The last failure in words ("cannot write PATH: reason").
    const std::string& error() const { return error_; }
    /// Its reason alone ("Permission denied").
    const std::string& reason() const { return reason_; }
    /// Whether the target is written in place (a device, FIFO or socket).
    bool inPlace() const { return inPlace_; }

private:
    bool Fail(const std::string& path, int err);

    std::string path_;    ///< as given, for messages
    std::string target_;  ///< the file finally written (symbolic links followed)
    std::string temp_;    ///< the temporary file, empty when writing in place
    std::string error_;
    std::string reason_;
    int fd_ = -1;
    int slot_ = -1;  ///< where a signal handler finds the temporary file
    bool inPlace_ = false;
    bool existed_ = false;
    unsigned mode_ = 0;
    unsigned uid_ = 0;
    unsigned gid_ = 0;
};

/// Writes text to path with a FileWriter. Returns false and sets error (the
/// reason in words) when the file could not be written.
bool WriteFileSafely(const std::string& path, std::string_view text, std::string& error);

/// Makes SIGINT and SIGTERM remove the temporary file of a write in progress
/// before the program ends as the signal demands. Call once at start-up.
void RemoveTempFilesOnSignals();

}  // namespace veltrane
