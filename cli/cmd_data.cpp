// Commands for numeric data and everyday data files: discretize, import-arff,
// import-data.
#include <sstream>

#include "veltrane/algorithms/arff.h"
#include "veltrane/algorithms/delimited.h"
#include "veltrane/algorithms/discretize.h"
#include "cli/cli.h"

namespace veltrane::cli {
namespace {

// Every command here takes exactly one positional argument, the input file; any other count is a
// usage error raised before any file is read.
void NeedOneFile(const Args& args)
{
    if (args.positional.size() != 1)
        throw UsageError{"expected one input file"};
}

// The written text must load as a new table document would load it.
int LoadCheck(const std::string& text, MessageSink& sink)
{
    // A default-constructed table reads the text, so an --unknown-char given to the command does
    // not apply here. The load's messages go to sink, and the answer becomes the command's exit
    // value after the text has already been written.
    dTable table;
    return table.LoadTable(text, sink) ? kDone : kRefused;
}

// Splits a --columns value at each comma into names, keeping their order and any duplicates, and
// refuses any empty name. Example: "a,,b" gives "a", "", "b" and is refused; an empty list gives
// no names and no error.
std::vector<std::string> CommaList(const std::string& list)
{
    std::vector<std::string> names;
    std::stringstream ss(list);
    std::string name;
    while (std::getline(ss, name, ','))
        names.push_back(name);
    // getline yields no field after a final comma, so "a,b," would pass as two names; the empty
    // third name is added here so that the check below refuses it.
    if (!list.empty() && list.back() == ',')
        names.emplace_back();
    for (const std::string& n : names)
        if (n.empty())
            throw UsageError{"option --columns needs a comma list of column names, not '" + list + "'"};
    return names;
}

int Discretize(const std::vector<std::string>& argv)
{
    Args args(argv, WithCommon({{"method", true}, {"bins", true}, {"columns", true}, {"cuts-from", true},
                                {"unknown-char", true}}));
    NeedOneFile(args);
    TableSettings s = ReadTableSettings(args);
    DiscretizeOptions options;
    // Without --method the method is mdl, the only one that chooses its own number of intervals.
    const std::string method = args.get("method", "mdl");
    if (method == "width")
        options.method = DiscretizeMethod::EqualWidth;
    else if (method == "frequency")
        options.method = DiscretizeMethod::EqualFrequency;
    else if (method == "mdl")
        options.method = DiscretizeMethod::Mdl;
    else
        throw UsageError{"option --method takes width, frequency or mdl, not '" + method + "'"};
    // --bins is checked only when given; otherwise options.bins keeps its default. The range test
    // refuses values such as 1 or 100001.
    if (args.has("bins")) {
        if (options.method == DiscretizeMethod::Mdl)
            throw UsageError{"option --bins needs --method width or frequency (mdl chooses the intervals itself)"};
        options.bins = args.getInt("bins", options.bins);
        if (options.bins < 2 || options.bins > 100000)
            throw UsageError{"option --bins must be between 2 and 100000"};
    }
    if (args.has("columns"))
        options.columns = CommaList(args.get("columns"));
    // The test is on presence, not value, so even an explicit --method mdl is refused with
    // --cuts-from. The method and bins checks above have already run, so a bad --bins value is
    // reported before this conflict.
    const bool fromFile = args.has("cuts-from");
    if (fromFile && (args.has("method") || args.has("bins") || args.has("columns")))
        throw UsageError{"option --cuts-from takes the cuts as they are: no --method, --bins or --columns"};

    StderrSink sink;
    CutSet cuts;
    if (fromFile) {
        const std::string path = args.get("cuts-from");
        if (path.empty())
            throw UsageError{"option --cuts-from needs a file"};
        const std::string cutsText = ReadFile(path);
        // The cuts file is read and checked before the table, so a bad cuts file refuses without
        // loading the table.
        if (!ReadCuts(cutsText, path, sink, cuts))
            return kRefused;
        // The comment names the file as a document title would.
        cuts.origin = "from " + BaseName(path);
    }
    LoadedTable t = LoadTableFile(args.positional[0], args, sink, s.unknownChar);
    if (RefusedInError(t, sink, MessageKind::Error, text::kCannotDiscretize))
        return kRefused;
    // FindCuts runs only when the cuts were not read from a file; it fills cuts from the loaded
    // table and the options.
    if (!fromFile && !FindCuts(t.table, options, sink, cuts))
        return kRefused;
    std::string text;
    if (!ApplyCuts(t.table, cuts, sink, text))
        return kRefused;
    WriteOutput(args, text);
    // The written text is loaded again with the input table's unknown-value character, so unknown
    // values in the text read back as unknown; the outcome of this load is the exit value.
    dTable back;
    back.unknownChar = t.table.unknownChar;
    return back.LoadTable(text, sink) ? kDone : kRefused;
}

int ImportArffCommand(const std::vector<std::string>& argv)
{
    Args args(argv, WithCommon({{"class", true}}));
    NeedOneFile(args);
    const std::string path = args.positional[0];
    ArffOptions options;
    // An absent --class leaves decision empty, which the help text says makes the last attribute
    // the decision. A --class given with an empty value is refused rather than falling back to
    // that.
    options.decision = args.get("class");
    if (args.has("class") && options.decision.empty())
        throw UsageError{"option --class needs an attribute name"};
    const std::string data = ReadFile(path);
    StderrSink sink;
    std::string text;
    if (!ImportArff(data, path, options, sink, text))
        return kRefused;
    WriteOutput(args, text);
    return LoadCheck(text, sink);
}

int ImportData(const std::vector<std::string>& argv)
{
    Args args(argv, WithCommon({{"separator", true}, {"no-header", false}, {"class", true}}));
    NeedOneFile(args);
    const std::string path = args.positional[0];
    DelimitedOptions options;
    // Without --separator the option keeps its default, which the help text says is detected from
    // the first lines. Tab has three spellings for shells: a real tab character, the word tab, or
    // the two characters backslash and t.
    if (args.has("separator")) {
        const std::string sep = args.get("separator");
        if (sep == "," || sep == "comma")
            options.separator = ',';
        else if (sep == ";" || sep == "semicolon")
            options.separator = ';';
        else if (sep == "\t" || sep == "tab" || sep == "\\t")
            options.separator = '\t';
        else
            throw UsageError{"option --separator takes , ; or tab, not '" + sep + "'"};
    }
    // Rows are read with a header unless --no-header is given; the help text says the columns are
    // then named column1, column2 and so on.
    options.header = !args.has("no-header");
    // --class may be a column name or a number counted from 1; as with import-arff, an explicitly
    // empty value is refused.
    options.decision = args.get("class");
    if (args.has("class") && options.decision.empty())
        throw UsageError{"option --class needs a column name or number"};
    const std::string data = ReadFile(path);
    StderrSink sink;
    std::string text;
    if (!ImportDelimited(data, path, options, sink, text))
        return kRefused;
    WriteOutput(args, text);
    return LoadCheck(text, sink);
}

// Each Registrar is a namespace-scope object that pairs a command name with its usage line,
// one-line summary, longer help text and the function that runs it.
const Registrar kDiscretize(
    {"discretize",
     "discretize TABLE.d [--method width|frequency|mdl] [--bins K] [--columns LIST] [--cuts-from FILE] "
     "[--unknown-char C] [-o FILE]",
     "cut numeric columns into intervals (the cuts kept as comments at the top)",
     "--method mdl (the default) cuts where the decision's entropy drops enough to pay\n"
     "for the cut (Fayyad and Irani's MDL rule) and chooses the number of intervals\n"
     "itself; width cuts K intervals of equal width, frequency K intervals of about\n"
     "equal counts (--bins K, 2 to 100000, default 10).\n"
     "--columns a,b,c names the columns; by default every column whose known values\n"
     "are all numbers, never the decision.\n"
     "--cuts-from FILE cuts at the points kept in FILE: a table written by discretize,\n"
     "or a text of lines \"! Cuts: NAME CUT CUT ...\". Use it to cut a testing table\n"
     "where its training table was cut.\n"
     "Values become intervals such as (-inf-5.15], (5.15-6.35], (6.35-inf]: a value\n"
     "equal to a cut falls in the interval below it. Unknown values stay unknown.\n",
     Discretize});
const Registrar kImportArff({"import-arff", "import-arff FILE.arff [--class NAME] [-o FILE]",
                             "turn an ARFF file into a decision table (class: the last attribute)",
                             "--class NAME makes that attribute the decision. Nominal, numeric, string and\n"
                             "date attributes are read; sparse rows are refused. Names and values the table\n"
                             "text cannot hold as they are get \"_\" for a space and %XX (hex) for the\n"
                             "characters , ! ) % and control characters, a leading ~ or ], and a lone ?.\n",
                             ImportArffCommand});
const Registrar kImportData({"import-data",
                             "import-data FILE [--separator C] [--no-header] [--class NAME|INDEX] [-o FILE]",
                             "turn a CSV, semicolon- or tab-separated file into a decision table",
                             "Fields may be quoted (\"...\", with \"\" for a quote); quoted fields may hold\n"
                             "separators and line ends. --separator takes , ; or tab; by default it is\n"
                             "detected from the first lines. --no-header: the first row is data and the\n"
                             "columns are named column1, column2, ... --class names the decision column\n"
                             "or gives its number (from 1); by default the last column. Empty fields and\n"
                             "an unquoted ? are unknown values. Names and values are written as\n"
                             "import-arff writes them.\n",
                             ImportData});

}  // namespace
}  // namespace veltrane::cli
