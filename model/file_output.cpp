#include "veltrane/model/file_output.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrane {

namespace {

// Temporary files of the writes in progress, kept where a signal handler can
// reach them without allocating: a slot is claimed (1), filled, then
// published (2); the handler removes the published ones.
constexpr size_t kSlots = 16;
constexpr size_t kPathBytes = 4096;
struct TempSlot {
    std::atomic<int> state{0};
    char path[kPathBytes];
};
std::array<TempSlot, kSlots> tempSlots;

int ClaimSlot(const std::string& path)
{
    if (path.size() >= kPathBytes)
        return -1;
    for (size_t i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (tempSlots[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(tempSlots[i].path, path.c_str(), path.size() + 1);
            tempSlots[i].state.store(2);
            return static_cast<int>(i);
        }
    }
    return -1;  // more writes at once than slots: that write is simply not tracked
}

void ReleaseSlot(int slot)
{
    if (slot >= 0)
        tempSlots[static_cast<size_t>(slot)].state.store(0);
}

extern "C" void RemoveTempFilesAndDie(int sig)
{
    for (TempSlot& slot : tempSlots)
        if (slot.state.load() == 2)
            ::unlink(slot.path);
    // The handler was installed to run once; the signal now ends the program.
    ::raise(sig);
}

// The mode a new file gets from the user's file-creation mask; read once, as
// reading it means setting it.
mode_t NewFileMode()
{
    static const mode_t mode = [] {
        mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links to the file that is finally written; a dangling
// link gives the path it points to, where the file will be made.
bool FollowLinks(std::string path, std::string& target, int& err)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
            return true;
        }
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) {
            err = errno;
            return false;
        }
        link.resize(static_cast<size_t>(n));
        if (link.empty() || link[0] != '/') {
            std::string folder = FolderOf(path);
            link = (folder == "/" ? "" : folder) + "/" + link;
        }
        path = link;
    }
    err = ELOOP;
    return false;
}

}  // namespace

FileWriter::~FileWriter() { Abandon(); }

bool FileWriter::Fail(const std::string& path, int err)
{
    reason_ = std::strerror(err);
    error_ = "cannot write " + path + ": " + reason_;
    Abandon();
    return false;
}

bool FileWriter::Open(const std::string& path)
{
    Abandon();
    error_.clear();
    reason_.clear();
    path_ = path;
    if (path.empty())
        return Fail(path, ENOENT);
    int err = 0;
    if (!FollowLinks(path, target_, err))
        return Fail(path, err);

    struct stat st;
    existed_ = ::stat(target_.c_str(), &st) == 0;
    if (existed_ && S_ISDIR(st.st_mode))
        return Fail(path, EISDIR);
    if (existed_ && !S_ISREG(st.st_mode)) {
        // A device or FIFO is written where it is: replacing it by a plain
        // file would destroy it. (Opening a FIFO waits for its reader.)
        inPlace_ = true;
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            return Fail(path, errno);
        return true;
    }
    if (existed_) {
        // A file its user may not write stays as it is, as it would for any
        // program that writes into it.
        if (::access(target_.c_str(), W_OK) != 0)
            return Fail(path, errno);
        mode_ = st.st_mode & 07777;
        uid_ = st.st_uid;
        gid_ = st.st_gid;
    }

    const std::string folder = FolderOf(target_);
    const std::string name = target_.substr(target_.find_last_of('/') + 1);
    std::string pattern = (folder == "/" ? "" : folder) + "/." + name + std::string(kTempFileMarker) + "XXXXXX";
    if (target_.find('/') == std::string::npos)
        pattern = "." + name + std::string(kTempFileMarker) + "XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        return Fail(path, errno);
    temp_ = pattern;
    slot_ = ClaimSlot(temp_);
    return true;
}

bool FileWriter::Write(std::string_view bytes)
{
    if (fd_ < 0)
        return Fail(path_, EBADF);
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(path_, errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool FileWriter::Commit()
{
    if (fd_ < 0)
        return Fail(path_, EBADF);
    if (inPlace_) {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            return Fail(path_, errno);
        return true;
    }
    // The new file takes the old one's permissions and owner, so that a
    // private file stays private; a new file gets what the user's mask gives.
    if (existed_) {
        if (::fchown(fd_, uid_, gid_) != 0) {
            // Only the owner's group may be kept by an ordinary user; the
            // file then belongs to the writer, as any file the user makes.
        }
        if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0)
            return Fail(path_, errno);
    } else if (::fchmod(fd_, NewFileMode()) != 0) {
        return Fail(path_, errno);
    }
    if (::fsync(fd_) != 0)
        return Fail(path_, errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return Fail(path_, errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        return Fail(path_, errno);
    ReleaseSlot(slot_);
    slot_ = -1;
    temp_.clear();
    return true;
}

void FileWriter::Abandon()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    ReleaseSlot(slot_);
    slot_ = -1;
    inPlace_ = false;
}

bool WriteFileSafely(const std::string& path, std::string_view text, std::string& error)
{
    FileWriter writer;
    bool ok = writer.Open(path) && writer.Write(text) && writer.Commit();
    error = ok ? std::string() : writer.error();
    return ok;
}

void RemoveTempFilesOnSignals()
{
    NewFileMode();
    struct sigaction action {};
    action.sa_handler = RemoveTempFilesAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

}  // namespace veltrane
