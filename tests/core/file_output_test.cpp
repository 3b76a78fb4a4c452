// The file writer: what happens to the thing at the target path, and that a
// failed or interrupted write never costs the old file.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "veltrane/model/file_output.h"

namespace fs = std::filesystem;
using namespace veltrane;

namespace {

// Fixture that gives each test a fresh private folder under the system temporary directory and
// deletes it afterwards, even when a test has made parts of it unwritable.
class FileOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "veltrane-out-XXXXXX").string();
        // mkdtemp fills in the six X characters in place, so pattern must be a writable
        // std::string, and dir is taken from it only after the call succeeds.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // Owner rights are added back before removal in case a test stripped them from the folder.
        // Errors go into ec, so a failed cleanup never fails the test.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Put(const std::string& path, const std::string& text)
    {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the caller reads or changes its mode.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Temporary files left in the folder.
    int Leftovers() const
    {
        // Counts entries whose name contains kTempFileMarker. A nonzero count after a write means
        // a temporary file was left behind.
        int n = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().find(kTempFileMarker) != std::string::npos)
                ++n;
        return n;
    }
    static unsigned Mode(const std::string& path)
    {
        struct stat st;
        // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
        // type bits, so results compare directly with chmod modes. A failed stat gives 0.
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    fs::path dir;
};

TEST_F(FileOutputTest, ReplacesRegularFilesKeepingTheirMode)
{
    std::string error;
    const std::string fresh = Path("new.d");
    ASSERT_TRUE(WriteFileSafely(fresh, "one", error)) << error;
    EXPECT_EQ(Read(fresh), "one");
    // umask can only be read by setting it, so the old mask is put back at once. With a mask of
    // 022, a new file is expected to have mode 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(Mode(fresh), 0666u & ~static_cast<unsigned>(mask));

    // A private file stays private.
    for (unsigned mode : {0600u, 0640u}) {
        const std::string old = Path("old" + std::to_string(mode) + ".d");
        Put(old, "before");
        ASSERT_EQ(::chmod(old.c_str(), mode), 0);
        ASSERT_TRUE(WriteFileSafely(old, "after", error)) << error;
        EXPECT_EQ(Read(old), "after");
        EXPECT_EQ(Mode(old), mode);
    }
    // A file its user may not write is refused, as the shell refuses it.
    if (::geteuid() != 0) {
        const std::string locked = Path("locked.d");
        Put(locked, "before");
        ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
        EXPECT_FALSE(WriteFileSafely(locked, "after", error));
        EXPECT_EQ(Read(locked), "before");
    }
    // No successful or refused write in this test may leave a temporary file in the folder.
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(FileOutputTest, WritesTheTargetOfASymbolicLink)
{
    std::string error;
    Put(Path("target.d"), "before");
    fs::create_directory(dir / "sub");
    // The relative target is resolved against sub, not against dir or the working directory, so a
    // writer that resolves it wrongly misses target.d.
    fs::create_symlink("../target.d", dir / "sub" / "link.d");   // relative to the link's folder
    fs::create_symlink(dir / "sub" / "link.d", dir / "chain.d");  // a link to a link
    fs::create_symlink("missing.d", dir / "dangling.d");

    // The write follows two links in a row. Both links must stay links, and only the final regular
    // file changes.
    ASSERT_TRUE(WriteFileSafely(Path("chain.d"), "through", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "chain.d"));
    EXPECT_TRUE(fs::is_symlink(dir / "sub" / "link.d"));
    EXPECT_EQ(Read(Path("target.d")), "through");

    // A dangling link makes the writer create the missing target beside the link, instead of
    // replacing the link itself.
    ASSERT_TRUE(WriteFileSafely(Path("dangling.d"), "made", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.d"));
    EXPECT_EQ(Read(Path("missing.d")), "made");

    // A link that points at itself can never be resolved. The write must fail, and its error must
    // name the path.
    fs::create_symlink("loop.d", dir / "loop.d");
    EXPECT_FALSE(WriteFileSafely(Path("loop.d"), "x", error));
    EXPECT_NE(error.find("loop.d"), std::string::npos);
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(FileOutputTest, WritesDevicesAndFifosInPlace)
{
    std::string error;
    // A link to the null device, so that a faulty writer could only replace the link.
    fs::create_symlink("/dev/null", dir / "null");
    ASSERT_TRUE(WriteFileSafely(Path("null"), "gone", error)) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(dir / "null"));

    // Creating a device node needs root, and mknod can still fail, so the check runs only when the
    // node was actually made.
    if (::geteuid() == 0 && ::mknod(Path("mynull").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        ASSERT_TRUE(WriteFileSafely(Path("mynull"), "gone", error)) << error;
        EXPECT_TRUE(fs::is_character_file(dir / "mynull"));
    }

    const std::string fifo = Path("myfifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for writing blocks until a reader opens it, so the reader starts on its own
    // thread before the write and is joined before the result is checked.
    std::thread reader([&] { received = Read(fifo); });
    const bool written = WriteFileSafely(fifo, "through the pipe", error);
    reader.join();
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A device that refuses the bytes is a failure, not a success.
    if (fs::is_character_file("/dev/full")) {
        EXPECT_FALSE(WriteFileSafely("/dev/full", "x", error));
        EXPECT_NE(error.find("/dev/full"), std::string::npos);
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
    // A folder is not a writable target and must be refused.
    EXPECT_FALSE(WriteFileSafely(dir.string(), "x", error));  // a folder
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(FileOutputTest, AFailedWriteKeepsTheOldFile)
{
    const std::string old = Path("old.d");
    Put(old, "before");
    // A full disk, as the process's file size limit shows it.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        // A 1000-byte limit against 100000 bytes of data guarantees that the write cannot finish.
        struct rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool ok = WriteFileSafely(old, std::string(100000, 'x'), error);
        ::_exit(!ok && error.find(old) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit status 0 means the write reported failure and its error named the target path.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not report the failure";
    // The old content survives, and no temporary file remains even though the child left through
    // _exit without any cleanup.
    EXPECT_EQ(Read(old), "before");
    EXPECT_EQ(Leftovers(), 0);

    // A folder where no file can be made (root may write anywhere).
    if (::geteuid() != 0) {
        fs::create_directory(dir / "locked");
        Put(Path("locked/old.d"), "kept");
        // Read and execute only: the file can still be read, but no new entry can be made in the
        // folder. A writer that needs a temporary file beside its target therefore cannot proceed.
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        std::string error;
        EXPECT_FALSE(WriteFileSafely(Path("locked/old.d"), "new", error));
        EXPECT_EQ(Read(Path("locked/old.d")), "kept");
        // Write permission is restored so TearDown can delete the folder.
        fs::permissions(dir / "locked", fs::perms::owner_all);
    }
}

TEST_F(FileOutputTest, AnInterruptedWriteRemovesItsTemporaryFile)
{
    const std::string old = Path("old.d");
    Put(old, "before");
    // Each signal is raised in its own child, because the signal ends that process.
    for (int sig : {SIGINT, SIGTERM}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The handlers are installed before the writer opens, so the signal arrives while a
            // partly written temporary file exists.
            RemoveTempFilesOnSignals();
            FileWriter writer;
            if (!writer.Open(old) || !writer.Write("half of it"))
                ::_exit(2);
            ::raise(sig);
            ::_exit(3);  // not reached: the signal ends the program
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The process must still die from the same signal. A handler that cleaned up and then
        // exited normally would fail this check.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(Leftovers(), 0);
        EXPECT_EQ(Read(old), "before");
    }
    // The temporary file is recognisable by its name while the write runs.
    FileWriter writer;
    ASSERT_TRUE(writer.Open(old));
    // While the writer is open there is exactly one temporary file. Abandon removes it and leaves
    // the old file untouched.
    EXPECT_EQ(Leftovers(), 1);
    writer.Abandon();
    EXPECT_EQ(Leftovers(), 0);
    EXPECT_EQ(Read(old), "before");
}

}  // namespace
