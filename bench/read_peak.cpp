// The memory and time of reading a table file into a dataset through the
// typed API (ReadDataset: text to table to dataset, with the dataset's facts).
//
//   read_peak TABLE.d [--unknown-char C]
//
// The file is read into memory first; then the process's peak resident size
// is reset where the system allows it, so that the peak printed is that of
// the read alone, the file's text (which the read keeps) included.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--unknown-char") == 0 && i + 1 < argc && std::strlen(argv[i + 1]) == 1)
            unknownChar = static_cast<unsigned char>(argv[++i][0]);
        else if (path.empty() && argv[i][0] != '-')
            path = argv[i];
        else
            path.clear(), i = argc;
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: read_peak TABLE.d [--unknown-char C]\n");
        return 2;
    }
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = std::move(all).str();
    }
    const double before = StatusMiB("VmRSS");
    const bool reset = ResetPeak();

    const auto start = std::chrono::steady_clock::now();
    veltrane::Outcome<veltrane::Dataset> data = veltrane::ReadDataset(text, unknownChar);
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
    std::printf("text         %.1f MiB\n", static_cast<double>(text.size()) / (1024.0 * 1024.0));
    std::printf("read         %.3f s\n", seconds);
    std::printf("before read  %.1f MiB resident\n", before);
    std::printf("peak         %.1f MiB resident%s\n", peak, reset ? "" : " (whole process: no reset)");
    std::printf("after read   %.1f MiB resident\n", StatusMiB("VmRSS"));
    return 0;
}
