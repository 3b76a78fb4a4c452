#include "app/commands.h"

#include <algorithm>

namespace veltrane::app {

const std::vector<CommandInfo>& CommandTable()
{
    static const std::vector<CommandInfo> table = {
        // File
        {cmd::FileNew, "&New\tCtrl+N", "Create a new rule set or decision table\nNew", {"Ctrl+N"}, "new"},
        {cmd::FileOpen, "&Open...\tCtrl+O", "Open an existing rule set, decision table, or statistics file\nOpen",
         {"Ctrl+O"}, "open"},
        {cmd::ImportCsv, "&Import .CSV...\tCtrl+I",
         "Import an existing .csv file as a decision table (assumes 1st row is column headers)\nImport", {"Ctrl+I"},
         nullptr},
        {cmd::FileClose, "&Close", "Close the active rule set, decision table, or statistics file\nClose", {}, nullptr},
        {cmd::FileSave, "&Save\tCtrl+S", "Save the active rule set, decision table, or statistics file\nSave",
         {"Ctrl+S"}, "save"},
        {cmd::FileSaveAs, "Save &As...",
         "Save the active rule set, decision table, or statistics file with a new name\nSave As", {}, nullptr},
        {cmd::FilePrint, "&Print...\tCtrl+P", "Print the active rule set, decision table, or statistics file\nPrint",
         {"Ctrl+P"}, "print"},
        {cmd::FilePrintPreview, "Print Pre&view", "Display full pages\nPrint Preview", {}, nullptr},
        {cmd::FilePrintSetup, "P&rint Setup...", "Change the printer and printing options\nPrint Setup", {}, nullptr},
        {cmd::RecentFirst + 0, "Recent File", "Open this document", {}, nullptr},
        {cmd::RecentFirst + 1, "Recent File", "Open this document", {}, nullptr},
        {cmd::RecentFirst + 2, "Recent File", "Open this document", {}, nullptr},
        {cmd::RecentFirst + 3, "Recent File", "Open this document", {}, nullptr},
        {cmd::RecentFirst + 4, "Recent File", "Open this document", {}, nullptr},
        {cmd::RecentFirst + 5, "Recent File", "Open this document", {}, nullptr},
        {cmd::AppExit, "E&xit", "Quit the application; prompts to save documents\nExit", {}, nullptr},
        // Apply
        {cmd::RuleAccuracyTest, "Rule Accuracy &Test",
         "Apply a set of rules to a decision table to classify the examples in the table, and to update the "
         "statistics for the rule set\nApply Rules",
         {}, "test"},
        {cmd::DroppingConditions, "&Dropping Conditions",
         "Generalize each rule without altering how the rule classifies examples in the decision table\nDrop "
         "Conditions",
         {}, "drop"},
        {cmd::Absorption, "&Absorbtion",
         "Remove redundant and over-specialized rules without altering how the rule set classifies the decision "
         "table\nAbsorbtion",
         {}, "absorb"},
        {cmd::EliminateRedundancies, "&Eliminate Redundancies",
         "Remove (exact) duplicate rules from a rule set\nRemove Duplicate Rules", {}, "eliminate"},
        {cmd::LearnAq, "Learn via A&Q",
         "Generate unordered rules for a decision table using the AQ machine learning alogorithm\nApply AQ To Table",
         {}, "aq"},
        {cmd::LearnCn2, "Learn via C&N2",
         "Generate ordered rules for a decision table using the CN2 machine learning alogorithm\nApply CN2 To Table",
         {}, "cn2"},
        {cmd::LearnCn2Standard, "Learn via CN2 (standard, &ordered)",
         "Generate an ordered rule list with CN2 judged by the likelihood-ratio test and the Laplace estimate\n"
         "Apply Standard CN2 To Table",
         {}, nullptr},
        {cmd::LearnCn2StandardUnordered, "Learn via CN2 (standard, unorder&ed)",
         "Generate unordered rules class by class with CN2 judged by the likelihood-ratio test and the Laplace "
         "estimate\nApply Unordered Standard CN2 To Table",
         {}, nullptr},
        {cmd::LearnRipper, "Learn via R&IPPER",
         "Generate an ordered rule list with rules grown and pruned on parts of the table, RIPPER-style\n"
         "Apply RIPPER To Table",
         {}, nullptr},
        {cmd::Binarization, "&Binarization",
         "Convert a decision table so it contains no more than two distinct values per attribute\nBinarize Table",
         {}, "binarize"},
        {cmd::ConsistencyCheck, "&Consistancy Check", "Check a decision table for inconsistant data\nCheck Table "
                                                      "Consistancy",
         {}, "consistency"},
        {cmd::ReplaceUnknowns, "Replace &Unknowns",
         "Replace unknown values in a decision table with the most commonly occurring value for the "
         "attribute\nReplace Unknowns",
         {}, "unknowns"},
        {cmd::Randomize, "&Randomize", "Randomize the order of the examples in a decision table\nRandomize Table",
         {}, "randomize"},
        {cmd::Split, "&Split",
         "Break the decision table into smaller tables (number of tables set in Options | Defaults)\nSplit Table",
         {}, "split"},
        // Edit
        {cmd::EditUndo, "&Undo\tCtrl+Z", "Undo the last action\nUndo", {"Ctrl+Z", "Alt+Backspace"}, nullptr},
        {cmd::EditCut, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard\nCut",
         {"Ctrl+X", "Shift+Del"}, "cut"},
        {cmd::EditCopy, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard\nCopy",
         {"Ctrl+C", "Ctrl+Ins"}, "copy"},
        {cmd::EditPaste, "&Paste\tCtrl+V", "Insert Clipboard contents\nPaste", {"Ctrl+V", "Shift+Ins"}, "paste"},
        // View
        {cmd::ViewToolbar, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar", {}, nullptr, false, true},
        {cmd::ViewStatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar", {}, nullptr, false,
         true},
        // Options
        {cmd::Defaults, "&Defaults...", "Set defaults for the active decision table", {}, nullptr},
        {cmd::Ordered, "O&rdered", "Treat rules as ordered when doing classification", {}, nullptr, true, true},
        {cmd::Unordered, "&Unordered", "Treat rules as unordered when doing classification", {}, nullptr, true,
         true},
        {cmd::RuleInfo, "&Rule Info", "Displays average specificity, strength, and spread for the rule set.", {},
         nullptr},
        // Window
        {cmd::WindowNew, "&New Window", "Open another window for the active document\nNew Window", {}, nullptr},
        {cmd::WindowCascade, "&Cascade", "Arrange windows so they overlap\nCascade Windows", {}, nullptr},
        {cmd::WindowTile, "&Tile", "Arrange windows as non-overlapping tiles\nTile Windows", {}, nullptr},
        {cmd::WindowArrange, "&Arrange Icons", "Arrange icons at the bottom of the window\nArrange Icons", {},
         nullptr},
        // Help
        {cmd::Help, "&Help...", "Display the application help manual\nHelp", {}, "help"},
        {cmd::AppAbout, "&About...", "Display program information, version number and copyright\nAbout", {},
         nullptr},
        // Accelerators without a menu item (no window has panes)
        {cmd::NextPane, "", "", {"F6"}, nullptr},
        {cmd::PrevPane, "", "", {"Shift+F6"}, nullptr},
    };
    return table;
}

const CommandInfo* FindCommand(int id)
{
    const auto& table = CommandTable();
    auto it = std::find_if(table.begin(), table.end(), [id](const CommandInfo& c) { return c.id == id; });
    return it == table.end() ? nullptr : &*it;
}

QString StatusTip(const CommandInfo& info)
{
    QString prompt = QString::fromUtf8(info.prompt);
    int nl = prompt.indexOf(u'\n');
    return nl < 0 ? prompt : prompt.left(nl);
}

QString ToolTip(const CommandInfo& info)
{
    QString prompt = QString::fromUtf8(info.prompt);
    int nl = prompt.indexOf(u'\n');
    return nl < 0 ? QString() : prompt.mid(nl + 1);
}

const std::vector<MenuLayout>& MenuResource(int resourceId)
{
    using namespace cmd;
    static const MenuLayout view = {"&View", {ViewToolbar, ViewStatusBar}};
    static const MenuLayout help = {"&Help", {Help, AppAbout}};
    static const MenuLayout file = {"&File",
                                    {FileNew, FileOpen, ImportCsv, FileClose, FileSave, FileSaveAs, Separator,
                                     FilePrint, FilePrintPreview, FilePrintSetup, Separator, RecentFiles, Separator,
                                     AppExit}};
    static const MenuLayout edit = {"&Edit", {EditUndo, Separator, EditCut, EditCopy, EditPaste}};
    static const MenuLayout window = {"&Window", {WindowNew, WindowCascade, WindowTile, WindowArrange}};

    static const std::vector<MenuLayout> noDocument = {
        {"&File", {FileNew, FileOpen, ImportCsv, Separator, FilePrintSetup, Separator, RecentFiles, Separator,
                   AppExit}},
        view,
        help,
    };
    static const std::vector<MenuLayout> table = {
        file,
        {"&Apply", {RuleAccuracyTest, DroppingConditions, Absorption, EliminateRedundancies, Separator, LearnAq,
                    LearnCn2, LearnCn2Standard, LearnCn2StandardUnordered, LearnRipper, Separator, Binarization, ConsistencyCheck, ReplaceUnknowns, Randomize, Split}},
        edit,
        view,
        {"&Options", {Defaults}},
        window,
        help,
    };
    static const std::vector<MenuLayout> ruleSet = {
        file,
        {"&Apply", {RuleAccuracyTest, DroppingConditions, Absorption, EliminateRedundancies}},
        edit,
        view,
        {"&Options", {Ordered, Unordered, Separator, RuleInfo}},
        window,
        help,
    };
    static const std::vector<MenuLayout> statistics = {file, edit, view, window, help};
    switch (resourceId) {
    case 129:
        return table;
    case 130:
        return ruleSet;
    case 131:
        return statistics;
    default:
        return noDocument;
    }
}

const std::vector<int>& ToolbarSlots()
{
    using namespace cmd;
    static const std::vector<int> toolbar = {
        FileNew,  FileOpen,        FileSave,         Separator,    RuleAccuracyTest, DroppingConditions,
        Absorption, EliminateRedundancies, Separator, LearnAq,     LearnCn2,         Separator,
        Binarization, ConsistencyCheck, ReplaceUnknowns, Randomize, Split,          Separator,
        EditCut,  EditCopy,        EditPaste,        Separator,    FilePrint,        Help,
    };
    return toolbar;
}

}  // namespace veltrane::app
