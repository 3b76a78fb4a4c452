// The evaluation commands: Apply | Cross-Validate... on a table window (a
// dialog, then the folds as a background job on worker threads, with the
// job's progress and Cancel, then an Evaluation document), Apply | Confusion
// Matrix on a statistics window, and Apply | Rule Viewer... on a rule set
// window.
#pragma once

#include <QDialog>
#include <QObject>

#include "veltrane/algorithms/evaluation.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QTableWidget;

namespace veltrane::app {

class CTableView;
class CStatDoc;

/// The Cross-Validate dialog: learners, folds, stratification, seed and the
/// test's classification options. Its controls carry object names for tests.
class CrossValDlg : public QDialog {
    Q_OBJECT
public:
    CrossValDlg(CrossValidationOptions& options, QWidget* parent = nullptr);
    void accept() override;

private:
    CrossValidationOptions& options_;
    QComboBox* learners_;
    QSpinBox* folds_;
    QCheckBox* stratified_;
    QSpinBox* seed_;
    QComboBox* order_;
    QCheckBox* defaultRule_;
    QComboBox* vote_;
};

/// Apply | Cross-Validate... on a table whose model is loaded.
void RunCrossValidation(CTableView& view);

/// Apply | Confusion Matrix on a statistics document made by a test.
void OpenTestConfusion(CStatDoc& doc);

/// The rule viewer: one row per rule (text, conditions, covered, correct,
/// accuracy), sortable; selecting a rule lists the examples it covers, the
/// misclassified ones marked.
class RuleViewer : public QDialog {
    Q_OBJECT
public:
    RuleViewer(const dTable& table, const RuleSet& rules, const std::vector<RuleCoverage>& coverage,
               const QString& title, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    QListWidget* examples() const { return examples_; }

private:
    void ShowExamples();

    dTable table_;
    std::vector<RuleCoverage> coverage_;
    QTableWidget* grid_;
    QListWidget* examples_;
    QLabel* summary_;
};

/// Apply | Rule Viewer...: the rule set and table to combine, classified as
/// the Rule Accuracy Test would with the rule set's order.
void OpenRuleViewer();

}  // namespace veltrane::app
