// The commands of numeric data: File | Import .ARFF..., File | Import
// Data... and Apply | Discretize.... Each makes a new, untitled decision
// table document that is then loaded as usual; a refused file or table makes
// none.
#pragma once

namespace veltrane::app {

class CTableView;

/// File | Import .ARFF...: the last attribute is the decision.
void ImportArffFile();

/// File | Import Data...: a delimited file read as the dialog shows it.
void ImportDataFile();

/// Apply | Discretize... on a table view whose model is up to date and
/// usable (WaitForTable passed).
void DiscretizeTable(CTableView& view);

}  // namespace veltrane::app
