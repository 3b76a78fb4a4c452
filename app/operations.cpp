// Placeholders until the algorithms' commands are wired in: each command is
// accepted and does nothing yet.
#include "app/operations.h"

namespace veltrane::app {

void RunTableCommand(int, CTableView&) {}

void RunCombiningCommand(int) {}

void AskToRemoveConflicts(CTableView&) {}

void ImportCsvFile() {}

}  // namespace veltrane::app
