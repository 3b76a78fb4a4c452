/*
 * Defines every menu, toolbar and accelerator command as one static table of CommandInfo entries.
 * Each entry pairs an id, menu text, a prompt, shortcuts and an icon name with a state function
 * and a run function, both of which take the CommandContext. CommandStateIn asks the state
 * function whether an entry is enabled or checked, FindCommand looks entries up by id, and
 * StatusTip and ToolTip split the prompt at its newline. MenuResource, Submenu and ToolbarSlots
 * lay the ids out per document kind, with Separator and marker ids mixed in. Table commands go
 * through WaitForTable; combination commands started from a rule window rebuild a stale rule set
 * first.
 */
#include "app/commands.h"

#include <QMdiArea>
#include <algorithm>

#include "app/eval_commands.h"
#include "app/eval_doc.h"
#include "app/kestrun_app.h"
#include "app/data_commands.h"
#include "app/main_frame.h"
#include "app/operations.h"
#include "app/rule_doc.h"
#include "app/stat_doc.h"
#include "app/table_doc.h"
#include "app/ui_services.h"
#include "veltrane/model/messages.h"

namespace veltrane::app {

// Null when the active view is not a table view, so the state functions below use this as a type
// test as well.
CTableView* CommandContext::tableView() const
{
    return qobject_cast<CTableView*>(view);
}

CRuleView* CommandContext::ruleView() const
{
    return qobject_cast<CRuleView*>(view);
}

namespace {

// Packs the two flags into a CmdUI; checked stays false for commands that are never shown checked.
CmdUI Enabled(bool enabled, bool checked = false)
{
    return CmdUI{enabled, checked};
}

// When commands are enabled.
CmdUI WithDocument(const CommandContext& c) { return Enabled(c.document); }
CmdUI WithView(const CommandContext& c) { return Enabled(c.view); }
// Save and Save As need a document that reports CanSave, not just any open document.
CmdUI WhenSavable(const CommandContext& c) { return Enabled(c.document && c.document->CanSave()); }
// A read-only view disables Cut and Paste through this test, even with a selection or clipboard
// text.
CmdUI WhenEditable(const CommandContext& c) { return Enabled(c.view && !c.view->isReadOnly()); }
// Reads the active view's own text cursor, so a selection in another window does not count.
CmdUI WithSelection(const CommandContext& c) { return Enabled(c.view && c.view->textCursor().hasSelection()); }
// Either kind of window enables the command, since the combination commands can start from both
// sides.
CmdUI WithTableOrRules(const CommandContext& c) { return Enabled(c.tableView() || c.ruleView()); }
/// The table commands are disabled while the table is busy.
CmdUI TableIdle(const CommandContext& c) { return Enabled(c.tableView() && !c.tableView()->IsBusy()); }
// The rule-window counterpart of TableIdle: disabled while the rule view reports busy.
CmdUI RulesIdle(const CommandContext& c) { return Enabled(c.ruleView() && !c.ruleView()->IsBusy()); }
CmdUI WithWindows(const CommandContext& c)
{
    // Enabled only while the frame's MDI area holds at least one subwindow.
    return Enabled(c.frame && !c.frame->mdiArea()->subWindowList().isEmpty());
}
template <int Index>
CmdUI RecentState(const CommandContext& c)
{
    // Index is a compile-time slot from 0 to 5, enabled only when the recent list has more than
    // Index entries. With three recent files, slots 0 to 2 are enabled and 3 to 5 stay disabled.
    return Enabled(c.app && Index < c.app->recentFiles().size());
}
template <int Index>
void OpenRecent(const CommandContext& c)
{
    // Opens the same slot whose state RecentState reports; nothing happens without an app.
    if (c.app)
        c.app->OpenRecentFile(Index);
}

/// A table command: from a table view, once the table is up to date and not
/// refused with refusalId (learning names unknown values first).
template <void (*Command)(CTableView&), int RefusalId, bool Learning = false>
void OnTable(const CommandContext& c)
{
    // The command runs only inside WaitForTable's callback, after the table is brought up to date
    // and not refused with RefusalId, so it never works on a stale table.
    if (CTableView* view = c.tableView())
        view->WaitForTable(RefusalId, Learning, [view] { Command(*view); });
}

/// Learn via AQ: with noise tolerance on, AQ fills unknown values itself,
/// so they are named only by AQ's own refusal (where it cannot fill them).
void OnLearnAq(const CommandContext& c)
{
    CTableView* view = c.tableView();
    if (!view)
        return;
    const CTableDoc* doc = view->GetDocument();
    // A missing document counts as not filling. With aqNoiseStrength 0, fills is false,
    // WaitForTable gets Learning true, and unknown values are named as for the other learners.
    // With any other strength, Learning is false and AQ's own refusal handles them.
    const bool fills = doc && doc->options.learners.aqNoiseStrength != 0;
    view->WaitForTable(msg::kTableErrorsLearn, !fills, [view] { LearnWithAq(*view); });
}

/// A command that combines a rule set with a table, from either window: the
/// window's own model is brought up to date first.
template <void (*Command)()>
void OnCombination(const CommandContext& c)
{
    // Command takes no arguments, so the only work done here is bringing the active window's model
    // up to date; a table view passes refusal id 0 and no learning flag.
    if (CTableView* view = c.tableView()) {
        view->WaitForTable(0, false, [] { Command(); });
    } else if (CRuleView* view = c.ruleView()) {
        CRuleDoc* doc = view->GetDocument();
        // A busy rule view drops the command without any message.
        if (!doc || view->IsBusy())
            return;
        // A rule set edited since its last build is rebuilt first; otherwise the command would
        // combine the old set with the table.
        if (doc->needsReload)
            doc->BuildRuleSet();
        Command();
    }
}

void SetOrder(const CommandContext& c, bool unordered)
{
    // Stored as 1 for unordered and 0 for ordered, the values the Ordered and Unordered state
    // functions compare against to show their check mark.
    if (CRuleView* view = c.ruleView())
        if (CRuleDoc* doc = view->GetDocument())
            doc->ruleSet.unordered = unordered ? 1 : 0;
}

}  // namespace

const std::vector<CommandInfo>& CommandTable()
{
    using C = const CommandContext&;
    // Built on the first call and kept for the rest of the run; because the vector is static and
    // const, the pointers FindCommand returns into it stay valid.
    static const std::vector<CommandInfo> table = {
        // File
        {cmd::FileNew, "&New\tCtrl+N", "Create a new rule set or decision table\nNew", {"Ctrl+N"}, "new", nullptr,
         [](C c) { c.app->OnFileNew(); }},
        {cmd::FileOpen, "&Open...\tCtrl+O", "Open an existing rule set, decision table, or statistics file\nOpen",
         {"Ctrl+O"}, "open", nullptr, [](C c) { c.app->OnFileOpen(); }},
        {cmd::ImportCsv, "&Import .CSV...\tCtrl+I",
         "Import an existing .csv file as a decision table (assumes 1st row is column headers)\nImport", {"Ctrl+I"},
         nullptr, nullptr, [](C) { ImportCsvFile(); }},
        {cmd::ImportArff, "Import .&ARFF...",
         "Import an ARFF file as a decision table (the last attribute is the decision)\nImport ARFF", {}, nullptr,
         nullptr, [](C) { ImportArffFile(); }},
        {cmd::ImportData, "Import &Data...",
         "Import a CSV, semicolon- or tab-separated file as a decision table, choosing how it is read\nImport Data", {},
         nullptr, nullptr, [](C) { ImportDataFile(); }},
        {cmd::FileClose, "&Close", "Close the active rule set, decision table, or statistics file\nClose", {}, nullptr,
         WithDocument, [](C c) { c.document->CloseDocument(); }},
        {cmd::FileSave, "&Save\tCtrl+S", "Save the active rule set, decision table, or statistics file\nSave",
         {"Ctrl+S"}, "save", WhenSavable, [](C c) { c.document->DoFileSave(); }},
        {cmd::FileSaveAs, "Save &As...",
         "Save the active rule set, decision table, or statistics file with a new name\nSave As", {}, nullptr,
         WhenSavable, [](C c) { c.document->DoSave(QString()); }},
        {cmd::FilePrint, "&Print...\tCtrl+P", "Print the active rule set, decision table, or statistics file\nPrint",
         {"Ctrl+P"}, "print", WithView, [](C c) { c.view->Print(); }},
        {cmd::FilePrintPreview, "Print Pre&view", "Display full pages\nPrint Preview", {}, nullptr},
        {cmd::FilePrintSetup, "P&rint Setup...", "Change the printer and printing options\nPrint Setup", {}, nullptr,
         nullptr, [](C c) { c.app->OnPrintSetup(); }},
        {cmd::RecentFirst + 0, "Recent File", "Open this document", {}, nullptr, RecentState<0>, OpenRecent<0>},
        {cmd::RecentFirst + 1, "Recent File", "Open this document", {}, nullptr, RecentState<1>, OpenRecent<1>},
        {cmd::RecentFirst + 2, "Recent File", "Open this document", {}, nullptr, RecentState<2>, OpenRecent<2>},
        {cmd::RecentFirst + 3, "Recent File", "Open this document", {}, nullptr, RecentState<3>, OpenRecent<3>},
        {cmd::RecentFirst + 4, "Recent File", "Open this document", {}, nullptr, RecentState<4>, OpenRecent<4>},
        {cmd::RecentFirst + 5, "Recent File", "Open this document", {}, nullptr, RecentState<5>, OpenRecent<5>},
        {cmd::AppExit, "E&xit", "Quit the application; prompts to save documents\nExit", {}, nullptr, nullptr,
         [](C c) { c.app->OnAppExit(); }},
        // Apply
        {cmd::RuleAccuracyTest, "Rule Accuracy &Test",
         "Apply a set of rules to a decision table to classify the examples in the table, and to update the "
         "statistics for the rule set\nApply Rules",
         {}, "test", WithTableOrRules, OnCombination<OnRuleAccuracyTest>},
        {cmd::DroppingConditions, "&Dropping Conditions",
         "Generalize each rule without altering how the rule classifies examples in the decision table\nDrop "
         "Conditions",
         {}, "drop", WithTableOrRules, OnCombination<OnDroppingConditions>},
        {cmd::Absorption, "&Absorbtion",
         "Remove redundant and over-specialized rules without altering how the rule set classifies the decision "
         "table\nAbsorbtion",
         {}, "absorb", WithTableOrRules, OnCombination<OnAbsorption>},
        // No command behind it: always shown disabled.
        {cmd::EliminateRedundancies, "&Eliminate Redundancies",
         "Remove (exact) duplicate rules from a rule set\nRemove Duplicate Rules", {}, "eliminate"},
        {cmd::LearnAq, "Learn via A&Q",
         "Generate unordered rules for a decision table using the AQ machine learning alogorithm\nApply AQ To Table",
         {}, "aq", TableIdle, OnLearnAq},
        {cmd::LearnCn2, "Learn via C&N2",
         "Generate ordered rules for a decision table using the CN2 machine learning alogorithm\nApply CN2 To Table",
         {}, "cn2", TableIdle, OnTable<LearnWithCn2, msg::kTableErrorsLearn, true>},
        {cmd::LearnCn2Standard, "Learn via CN2 (standard, &ordered)",
         "Generate an ordered rule list with CN2 judged by the likelihood-ratio test and the Laplace estimate\n"
         "Apply Standard CN2 To Table",
         {}, nullptr, TableIdle, OnTable<LearnWithCn2Standard, msg::kTableErrorsLearn>},
        {cmd::LearnCn2StandardUnordered, "Learn via CN2 (standard, unorder&ed)",
         "Generate unordered rules class by class with CN2 judged by the likelihood-ratio test and the Laplace "
         "estimate\nApply Unordered Standard CN2 To Table",
         {}, nullptr, TableIdle, OnTable<LearnWithCn2StandardUnordered, msg::kTableErrorsLearn>},
        {cmd::LearnRipper, "Learn via R&IPPER",
         "Generate an ordered rule list with rules grown and pruned on parts of the table, RIPPER-style\n"
         "Apply RIPPER To Table",
         {}, nullptr, TableIdle, OnTable<LearnWithRipper, msg::kTableErrorsLearn>},
        {cmd::Binarization, "&Binarization",
         "Convert a decision table so it contains no more than two distinct values per attribute\nBinarize Table",
         {}, "binarize", TableIdle, OnTable<Binarize, msg::kCannotBinarize>},
        {cmd::ConsistencyCheck, "&Consistancy Check", "Check a decision table for inconsistant data\nCheck Table "
                                                      "Consistancy",
         {}, "consistency", TableIdle, OnTable<CheckTableConsistency, msg::kCannotCheckConsistency>},
        {cmd::ReplaceUnknowns, "Replace &Unknowns",
         "Replace unknown values in a decision table with the most commonly occurring value for the "
         "attribute\nReplace Unknowns",
         {}, "unknowns", TableIdle, OnTable<ReplaceUnknownValues, msg::kCannotReplaceUnknowns>},
        {cmd::Randomize, "&Randomize", "Randomize the order of the examples in a decision table\nRandomize Table",
         {}, "randomize", TableIdle, OnTable<RandomizeExamples, msg::kCannotRandomize>},
        {cmd::Split, "&Split",
         "Break the decision table into smaller tables (number of tables set in Options | Defaults)\nSplit Table",
         {}, "split", TableIdle, OnTable<SplitIntoTables, msg::kCannotSplit>},
        {cmd::Discretize, "&Discretize...",
         "Cut numeric columns into intervals, or cut them where another table was cut, in a new decision "
         "table\nDiscretize",
         {}, nullptr, TableIdle, OnTable<DiscretizeTable, 0>},
        {cmd::CrossValidate, "Cross-&Validate...",
         "Estimate how well AQ and CN2 classify examples they did not learn from, fold by fold\nCross-Validate",
         {}, nullptr, TableIdle, OnTable<RunCrossValidation, msg::kTableErrorsLearn>},
        {cmd::RuleViewer, "Rule &Viewer...",
         "Show for each rule the examples of a decision table it covers and those it misclassifies\nRule Viewer",
         {}, nullptr, RulesIdle, OnCombination<OpenRuleViewer>},
        {cmd::ConfusionMatrix, "&Confusion Matrix",
         "Open the confusion matrix and per-class measures of this test as an Evaluation document\nConfusion "
         "Matrix",
         {}, nullptr,
         [](C c) {
             // Enabled only for a statistics document whose test recorded a confusion matrix;
             // qobject_cast yields null for every other document kind.
             auto* stat = qobject_cast<CStatDoc*>(c.document);
             return Enabled(stat && stat->confusion.has_value());
         },
         [](C c) {
             // The cast is repeated here, and the command does nothing when the document is of
             // another kind.
             if (auto* stat = qobject_cast<CStatDoc*>(c.document))
                 OpenTestConfusion(*stat);
         }},
        {cmd::ErrorChart, "&Error per Fold...", "Show the error rate of each fold as a bar chart\nError Chart", {},
         nullptr,
         [](C c) {
             auto* eval = qobject_cast<CEvalDoc*>(c.document);
             // The error chart needs both a cross-validation result and ChartsAvailable; a single
             // test alone does not enable it.
             return Enabled(eval && eval->crossValidation && ChartsAvailable());
         },
         [](C c) {
             if (auto* eval = qobject_cast<CEvalDoc*>(c.document))
                 ShowErrorChart(*eval);
         }},
        {cmd::HeatMap, "Confusion &Heat Map...", "Show the confusion matrix as a heat map\nHeat Map", {}, nullptr,
         [](C c) {
             auto* eval = qobject_cast<CEvalDoc*>(c.document);
             // Unlike the error chart, the heat map accepts either a cross-validation or a single
             // test, and does not check ChartsAvailable.
             return Enabled(eval && (eval->crossValidation || eval->singleTest));
         },
         [](C c) {
             if (auto* eval = qobject_cast<CEvalDoc*>(c.document))
                 ShowHeatMap(*eval);
         }},
        // Edit
        {cmd::EditUndo, "&Undo\tCtrl+Z", "Undo the last action\nUndo", {"Ctrl+Z", "Alt+Backspace"}, nullptr,
         [](C c) { return Enabled(c.view && !c.view->isReadOnly() && c.view->document()->textDocument()->isUndoAvailable()); },
         [](C c) { c.view->undo(); }},
        {cmd::EditCut, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard\nCut",
         {"Ctrl+X", "Shift+Del"}, "cut",
         [](C c) { return Enabled(WhenEditable(c).enabled && WithSelection(c).enabled); }, [](C c) { c.view->cut(); }},
        {cmd::EditCopy, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard\nCopy",
         {"Ctrl+C", "Ctrl+Ins"}, "copy", WithSelection, [](C c) { c.view->copy(); }},
        {cmd::EditPaste, "&Paste\tCtrl+V", "Insert Clipboard contents\nPaste", {"Ctrl+V", "Shift+Ins"}, "paste",
         [](C c) { return Enabled(WhenEditable(c).enabled && ClipboardHasText()); }, [](C c) { c.view->paste(); }},
        // View
        {cmd::ViewToolbar, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar", {}, nullptr,
         [](C c) { return Enabled(true, c.frame->IsToolBarShown()); }, [](C c) { c.frame->ToggleToolBar(); }, false,
         true},
        {cmd::ViewStatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar", {}, nullptr,
         [](C c) { return Enabled(true, c.frame->IsStatusBarShown()); }, [](C c) { c.frame->ToggleStatusBar(); },
         false, true},
        // Options
        {cmd::Defaults, "&Defaults...", "Set defaults for the active decision table", {}, nullptr, TableIdle,
         [](C c) { c.tableView()->OnDefaults(); }},
        {cmd::Ordered, "O&rdered", "Treat rules as ordered when doing classification", {}, nullptr,
         [](C c) { return Enabled(c.ruleView(), c.ruleView() && c.ruleView()->GetDocument()->ruleSet.unordered == 0); },
         [](C c) { SetOrder(c, false); }, true, true},
        {cmd::Unordered, "&Unordered", "Treat rules as unordered when doing classification", {}, nullptr,
         [](C c) { return Enabled(c.ruleView(), c.ruleView() && c.ruleView()->GetDocument()->ruleSet.unordered == 1); },
         [](C c) { SetOrder(c, true); }, true, true},
        {cmd::RuleInfo, "&Rule Info", "Displays average specificity, strength, and spread for the rule set.", {},
         nullptr, RulesIdle, [](C c) { c.ruleView()->OnRuleInfo(); }},
        // Window
        {cmd::WindowNew, "&New Window", "Open another window for the active document\nNew Window", {}, nullptr,
         WithDocument, [](C c) { c.app->NewWindow(c.document); }},
        {cmd::WindowCascade, "&Cascade", "Arrange windows so they overlap\nCascade Windows", {}, nullptr,
         WithWindows, [](C c) { c.frame->Cascade(); }},
        {cmd::WindowTile, "&Tile", "Arrange windows as non-overlapping tiles\nTile Windows", {}, nullptr,
         WithWindows, [](C c) { c.frame->mdiArea()->tileSubWindows(); }},
        {cmd::WindowArrange, "&Arrange Icons", "Arrange icons at the bottom of the window\nArrange Icons", {},
         nullptr, WithWindows, [](C c) { c.frame->ArrangeIcons(); }},
        // Help
        {cmd::Help, "&Help...", "Display the application help manual\nHelp", {}, "help", nullptr,
         [](C c) { c.app->OnHelp(); }},
        {cmd::AppAbout, "&About...", "Display program information, version number and copyright\nAbout", {},
         nullptr, nullptr, [](C c) { c.app->OnAbout(); }},
        // Accelerators without a menu item (no window has panes)
        {cmd::NextPane, "", "", {"F6"}, nullptr},
        {cmd::PrevPane, "", "", {"Shift+F6"}, nullptr},
    };
    return table;
}

// A linear search over the table. With two entries of the same id the first wins, and an unknown
// id yields nullptr.
const CommandInfo* FindCommand(int id)
{
    const auto& table = CommandTable();
    auto it = std::find_if(table.begin(), table.end(), [id](const CommandInfo& c) { return c.id == id; });
    return it == table.end() ? nullptr : &*it;
}

CmdUI CommandStateIn(const CommandInfo& info, const CommandContext& context)
{
    // Entries without a run function are always disabled and unchecked, whatever their state
    // function says. These are Print Preview, Eliminate Redundancies and the two pane keys.
    if (!info.run)
        return CmdUI{false, false};
    // Entries with a run function but no state function get a default-constructed CmdUI, as File
    // New, Open and Exit do.
    return info.state ? info.state(context) : CmdUI{};
}

QString StatusTip(const CommandInfo& info)
{
    QString prompt = QString::fromUtf8(info.prompt);
    // The prompt holds the status-bar text before the first newline and the tooltip after it. For
    // example, "Display full pages\nPrint Preview" gives the status tip "Display full pages".
    int nl = prompt.indexOf(u'\n');
    return nl < 0 ? prompt : prompt.left(nl);
}

QString ToolTip(const CommandInfo& info)
{
    QString prompt = QString::fromUtf8(info.prompt);
    int nl = prompt.indexOf(u'\n');
    // Without a newline there is no tooltip and an empty string is returned, as for the Defaults
    // and Rule Info prompts.
    return nl < 0 ? QString() : prompt.mid(nl + 1);
}

const MenuLayout* Submenu(int marker)
{
    using namespace cmd;
    // The only submenu: the three further learners under Other Learners, placed where the table's
    // Apply menu lists the LearnersSubmenu marker.
    static const MenuLayout learners = {"Other &Learners", {LearnCn2Standard, LearnCn2StandardUnordered, LearnRipper}};
    // Any other marker yields nullptr, so a caller can test each id it meets for a submenu.
    return marker == LearnersSubmenu ? &learners : nullptr;
}

const std::vector<MenuLayout>& MenuResource(int resourceId)
{
    using namespace cmd;
    // Menus shared by several layouts are built once and copied into each layout vector.
    static const MenuLayout view = {"&View", {ViewToolbar, ViewStatusBar}};
    static const MenuLayout help = {"&Help", {Help, AppAbout}};
    static const MenuLayout file = {"&File",
                                    {FileNew, FileOpen, ImportCsv, ImportArff, ImportData, FileClose, FileSave,
                                     FileSaveAs, Separator, FilePrint, FilePrintPreview, FilePrintSetup, Separator,
                                     RecentFiles, Separator, AppExit}};
    static const MenuLayout edit = {"&Edit", {EditUndo, Separator, EditCut, EditCopy, EditPaste}};
    static const MenuLayout window = {"&Window", {WindowNew, WindowCascade, WindowTile, WindowArrange}};

    // With no document open, only File, View and Help are shown, and File lacks Close, Save, Save
    // As and Print.
    static const std::vector<MenuLayout> noDocument = {
        {"&File", {FileNew, FileOpen, ImportCsv, ImportArff, ImportData, Separator, FilePrintSetup, Separator,
                   RecentFiles, Separator, AppExit}},
        view,
        help,
    };
    static const std::vector<MenuLayout> table = {
        file,
        {"&Apply", {RuleAccuracyTest, DroppingConditions, Absorption, EliminateRedundancies, Separator, LearnAq,
                    LearnCn2, LearnersSubmenu, Separator,
                    Binarization, ConsistencyCheck, ReplaceUnknowns, Randomize, Split,
                    Discretize, Separator,
                    CrossValidate}},
        edit,
        view,
        {"&Options", {Defaults}},
        window,
        help,
    };
    // Rule windows drop the learners and table tools, add Rule Viewer, and offer the order options
    // with Rule Info.
    static const std::vector<MenuLayout> ruleSet = {
        file,
        {"&Apply", {RuleAccuracyTest, DroppingConditions, Absorption, EliminateRedundancies, Separator, cmd::RuleViewer}},
        edit,
        view,
        {"&Options", {Ordered, Unordered, Separator, RuleInfo}},
        window,
        help,
    };
    // Statistics and evaluation documents each get one menu of their own: Apply with Confusion
    // Matrix, or Charts with the error chart and heat map.
    static const std::vector<MenuLayout> statistics = {file, edit, view, {"&Apply", {ConfusionMatrix}}, window,
                                                       help};
    static const std::vector<MenuLayout> evaluation = {file, edit, view, {"&Charts", {ErrorChart, HeatMap}}, window,
                                                       help};
    // Ids 129, 130, 131 and 133 pick the table, rule set, statistics and evaluation layouts; any
    // other id falls back to the no-document menus.
    switch (resourceId) {
    case 129:
        return table;
    case 130:
        return ruleSet;
    case 131:
        return statistics;
    case 133:
        return evaluation;
    default:
        return noDocument;
    }
}

const std::vector<int>& ToolbarSlots()
{
    using namespace cmd;
    // Separator entries split the buttons into groups. Eliminate Redundancies keeps a slot,
    // although CommandStateIn always shows it disabled.
    static const std::vector<int> toolbar = {
        FileNew,  FileOpen,        FileSave,         Separator,    RuleAccuracyTest, DroppingConditions,
        Absorption, EliminateRedundancies, Separator, LearnAq,     LearnCn2,         Separator,
        Binarization, ConsistencyCheck, ReplaceUnknowns, Randomize, Split,          Separator,
        EditCut,  EditCopy,        EditPaste,        Separator,    FilePrint,        Help,
    };
    return toolbar;
}

}  // namespace veltrane::app
