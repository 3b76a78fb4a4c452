// The memory and time of reading a table file into a dataset through the
// typed API (ReadDataset: the text's codes straight into the dataset's
// columns, then the dataset's facts; with --consume ReadDatasetConsuming,
// which gives the text back as it reads).
//
//   read_peak TABLE.d [--consume] [--unknown-char C]
//
// The file is read into memory first, into a string of its size; then the
// process's peak resident size is reset where the system allows it, so that
// the peak printed is that of the read alone, the file's text included.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "veltrane/algorithms/api.h"

namespace {

// A figure of /proc/self/status in MiB (VmHWM, VmRSS), -1 where not given.
double StatusMiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':')
            return std::stod(line.substr(length + 1)) / 1024.0;
    return -1;
}

// Starts the peak resident size afresh from the present one; false where the
// system does not offer it.
bool ResetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path;
    int unknownChar = '?';
    bool consume = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--consume") == 0)
            consume = true;
        else if (std::strcmp(argv[i], "--unknown-char") == 0 && i + 1 < argc && std::strlen(argv[i + 1]) == 1)
            unknownChar = static_cast<unsigned char>(argv[++i][0]);
        else if (path.empty() && argv[i][0] != '-')
            path = argv[i];
        else
            path.clear(), i = argc;
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: read_peak TABLE.d [--consume] [--unknown-char C]\n");
        return 2;
    }
    // Read at once into a string of the file's size, as the command line
    // reads a table: no buffer grown and given back on the way.
    std::string text;
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
        if (size < 0) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        text.resize(static_cast<size_t>(size));
        in.seekg(0);
        if (!in.read(text.data(), size)) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
    }
    const double textMiB = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    const double before = StatusMiB("VmRSS");
    const bool reset = ResetPeak();

    const auto start = std::chrono::steady_clock::now();
    veltrane::Outcome<veltrane::Dataset> data =
        consume ? veltrane::ReadDatasetConsuming(text, unknownChar) : veltrane::ReadDataset(text, unknownChar);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const double peak = StatusMiB("VmHWM");
    if (!data) {
        std::fprintf(stderr, "refused: %s\n", data.refusal().text.c_str());
        return 1;
    }
    std::printf("table        %s\n", path.c_str());
    std::printf("examples     %d\n", data->rows());
    std::printf("columns      %d\n", data->columns());
    std::printf("unknowns     %s\n", data->hasUnknowns() ? "yes" : "no");
    std::printf("conflicts    %s\n", data->inconsistent() ? "yes" : "no");
    std::printf("text         %.1f MiB%s\n", textMiB, consume ? ", given back while read" : "");
    std::printf("read         %.3f s\n", seconds);
    std::printf("before read  %.1f MiB resident\n", before);
    std::printf("peak         %.1f MiB resident%s\n", peak, reset ? "" : " (whole process: no reset)");
    std::printf("after read   %.1f MiB resident\n", StatusMiB("VmRSS"));
    return 0;
}
