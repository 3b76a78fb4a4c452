// The command table: each row holds a command whole - its id, menu text,
// prompt, shortcuts, toolbar image, when it is enabled and what it runs.
// Menus, toolbar, shortcuts, status tips, tooltips, enabling and dispatch are
// all derived from it, so a new command is one row and one function.
#pragma once

#include <QString>
#include <vector>

namespace veltrane::app {

/// Command ids: the program's own (32771 to 32809) and the standard ones (57600 on).
namespace cmd {
inline constexpr int Unordered = 32771;
inline constexpr int Ordered = 32772;
inline constexpr int LearnAq = 32780;
inline constexpr int LearnCn2 = 32781;
inline constexpr int RuleAccuracyTest = 32782;
inline constexpr int Defaults = 32793;
inline constexpr int Binarization = 32794;
inline constexpr int ConsistencyCheck = 32795;
inline constexpr int ReplaceUnknowns = 32796;
inline constexpr int Randomize = 32798;
inline constexpr int Split = 32801;
inline constexpr int DroppingConditions = 32802;
inline constexpr int Absorption = 32803;
inline constexpr int EliminateRedundancies = 32804;
inline constexpr int RuleInfo = 32807;
inline constexpr int Help = 32808;
inline constexpr int ImportCsv = 32809;
// Numeric data and everyday data files.
inline constexpr int ImportArff = 32810;
inline constexpr int ImportData = 32811;
inline constexpr int Discretize = 32812;
// Evaluation: cross-validation, the confusion matrix of a test, the rule
// viewer and the charts of an Evaluation document.
inline constexpr int CrossValidate = 32900;
inline constexpr int ConfusionMatrix = 32901;
inline constexpr int RuleViewer = 32902;
inline constexpr int ErrorChart = 32903;
inline constexpr int HeatMap = 32904;
/// The learners beside AQ and CN2.
inline constexpr int LearnCn2Standard = 32840;
inline constexpr int LearnCn2StandardUnordered = 32841;
inline constexpr int LearnRipper = 32842;

inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileClose = 57602;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
inline constexpr int FilePrintSetup = 57606;
inline constexpr int FilePrint = 57607;
inline constexpr int FilePrintPreview = 57609;
inline constexpr int RecentFirst = 57616;  ///< the six recent files: 57616 to 57621
inline constexpr int RecentLast = 57621;
inline constexpr int EditCopy = 57634;
inline constexpr int EditCut = 57635;
inline constexpr int EditPaste = 57637;
inline constexpr int EditUndo = 57643;
inline constexpr int WindowNew = 57648;
inline constexpr int WindowArrange = 57649;
inline constexpr int WindowCascade = 57650;
inline constexpr int WindowTile = 57651;
inline constexpr int AppAbout = 57664;
inline constexpr int AppExit = 57665;
inline constexpr int NextPane = 57680;
inline constexpr int PrevPane = 57681;
inline constexpr int ViewToolbar = 59392;
inline constexpr int ViewStatusBar = 59393;

/// The separator in menu and toolbar layouts.
inline constexpr int Separator = 0;
/// The place of the recent-file list in a File menu.
inline constexpr int RecentFiles = -1;
/// The place of the submenu of the learners beside AQ and CN2 (see Submenu).
inline constexpr int LearnersSubmenu = -2;
}  // namespace cmd

class CMainFrame;
class CDocument;
class CTextView;
class CTableView;
class CRuleView;
class KestrunApp;

/// The state of a command for menus and toolbar.
struct CmdUI {
    bool enabled = true;
    bool checked = false;
};

/// What a command works on: the active window and document, the main window
/// and the application.
struct CommandContext {
    KestrunApp* app = nullptr;
    CMainFrame* frame = nullptr;
    CTextView* view = nullptr;     ///< the view of the active child window
    CDocument* document = nullptr; ///< its document
    CTableView* tableView() const;
    CRuleView* ruleView() const;
};

/// When a command is enabled (and checked); nullptr: always enabled.
using CommandState = CmdUI (*)(const CommandContext&);
/// What a command runs; nullptr: no command behind the item (always disabled).
using CommandRun = void (*)(const CommandContext&);

/// One row of the command table.
struct CommandInfo {
    int id;
    const char* menuText;  ///< with "&" access key and "\t" shortcut text
    const char* prompt;    ///< status bar text, then "\n" and the tooltip
    std::vector<const char*> shortcuts;  ///< in QKeySequence portable text
    const char* icon;      ///< toolbar image name, or nullptr
    CommandState state = nullptr;
    CommandRun run = nullptr;
    bool radio = false;    ///< shows a radio mark rather than a check mark
    bool checkable = false;
};

/// Every command, in id order of the menus.
const std::vector<CommandInfo>& CommandTable();
/// The row of id, or nullptr.
const CommandInfo* FindCommand(int id);

/// The state of a row in a context (disabled without a run function).
CmdUI CommandStateIn(const CommandInfo& info, const CommandContext& context);

/// The status bar part of a prompt (before "\n").
QString StatusTip(const CommandInfo& info);
/// The tooltip part of a prompt (after "\n"; empty without one).
QString ToolTip(const CommandInfo& info);

/// One top-level menu of a menu resource.
struct MenuLayout {
    const char* title;
    std::vector<int> items;  ///< command ids, cmd::Separator, cmd::RecentFiles, a submenu's marker
};

/// The submenu whose place in a layout is marker (cmd::LearnersSubmenu), or
/// nullptr for another id.
const MenuLayout* Submenu(int marker);

/// Menu 128 (no document), 129 (decision table), 130 (rule set), 131 (statistics), 133 (evaluation).
const std::vector<MenuLayout>& MenuResource(int resourceId);

/// The 24 toolbar slots, left to right (cmd::Separator between groups).
const std::vector<int>& ToolbarSlots();

}  // namespace veltrane::app
