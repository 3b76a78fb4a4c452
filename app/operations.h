// The commands that run the algorithms on documents: learning, the rule
// accuracy test, simplification, table preparation, CSV import and the
// removal of conflicts. The command table calls them once a command's
// common first steps have passed; each runs its work as a background job.
#pragma once

namespace veltrane::app {

class CTableView;

/// The table commands, on a table view whose model is up to date and usable
/// (WaitForTable let them through).
void LearnWithAq(CTableView& view);
void LearnWithCn2(CTableView& view);
/// The learners beside AQ and CN2: a table with unknown values is not refused.
void LearnWithCn2Standard(CTableView& view);
void LearnWithCn2StandardUnordered(CTableView& view);
void LearnWithRipper(CTableView& view);
void Binarize(CTableView& view);
void CheckTableConsistency(CTableView& view);
void ReplaceUnknownValues(CTableView& view);
void RandomizeExamples(CTableView& view);
void SplitIntoTables(CTableView& view);

/// The commands that combine a rule set with a table: each chooses the
/// documents itself.
void OnRuleAccuracyTest();
void OnDroppingConditions();
void OnAbsorption();

/// The question whether to remove the conflicts the loader found (posted
/// after a load; view.conflictQuestionDue is set).
void AskToRemoveConflicts(CTableView& view);

/// File | Import .CSV...
void ImportCsvFile();

}  // namespace veltrane::app
