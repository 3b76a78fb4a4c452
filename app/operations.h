// The commands that run the algorithms on documents: learning, the rule
// accuracy test, simplification, table preparation, CSV import and the
// removal of conflicts. The shell calls them once a command's common first
// steps have passed.
#pragma once

namespace veltrane::app {

class CTableView;
class CRuleView;

/// A table command (32780, 32781, 32794, 32795, 32796, 32798, 32801) on a
/// table view whose model is up to date and usable (WaitForTable passed).
void RunTableCommand(int id, CTableView& view);

/// Rule Accuracy Test (32782), Dropping Conditions (32802) or Absorbtion
/// (32803): the application-level operation that chooses the documents.
void RunCombiningCommand(int id);

/// The question whether to remove the conflicts the loader found (posted
/// after a load; view.conflictQuestionDue is set).
void AskToRemoveConflicts(CTableView& view);

/// File | Import .CSV...
void ImportCsvFile();

}  // namespace veltrane::app
