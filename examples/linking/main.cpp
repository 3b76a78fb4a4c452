// Learns rules from a decision table, classifies its first example and
// prints the rules and their error rate on the table:
//   learn_and_test TABLE.d
#include <veltrane/algorithms/api.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::ifstream file(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

    auto data = veltrane::ReadDataset(text);
    if (!data)
        return std::fprintf(stderr, "%s\n", data.refusal().text.c_str()), 1;
    auto model = veltrane::LearnCn2(*data);
    if (!model)
        return std::fprintf(stderr, "%s\n", model.refusal().text.c_str()), 1;
    const int decision = veltrane::Classify(*model, *data, 0);
    auto figures = veltrane::Evaluate(*model, *data);

    std::printf("%s", veltrane::WriteRules(*model).c_str());
    // 0 means that no rule decided the example.
    std::printf("first example: %s\n",
                decision > 0 ? data->schema().values[data->decisionColumn()][decision - 1].c_str() : "undecided");
    std::printf("error rate: %.3f percent\n", figures ? figures->errorRate() : 100.0);
}
