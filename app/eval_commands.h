// The evaluation commands: Apply | Cross-Validate... on a table window (a
// dialog, then the folds on worker threads with a progress dialog and
// Cancel, then an Evaluation document), Apply | Confusion Matrix on a
// statistics window, and Apply | Rule Viewer... on a rule set window.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <memory>
#include <thread>

#include "algorithms/evaluation.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressDialog;
class QSpinBox;
class QTableWidget;

namespace veltrane::app {

class CTableView;
class CStatDoc;
class CEvalDoc;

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

/// One cross-validation in the background. It owns the copy of the table it
/// works on and deletes itself once the work is over; the Evaluation
/// document appears only when the work ends without being cancelled.
class CrossValidationRun : public QObject {
    Q_OBJECT
public:
    CrossValidationRun(dTable table, std::string title, CrossValidationOptions options);
    ~CrossValidationRun() override;
    void Start();
    /// Asks the work to stop; it then leaves no document.
    void Cancel();
    /// The runs under way (for tests and for closing the program).
    static int Running();

signals:
    /// The work is over; document is the new Evaluation document or nullptr.
    void finished(CEvalDoc* document);

private:
    class Listener;
    void Finish();

    dTable table_;
    std::string title_;
    CrossValidationOptions options_;
    std::unique_ptr<Listener> listener_;
    RecordingSink messages_;
    CrossValidation result_;
    EvaluationStatus status_ = EvaluationStatus::Refused;
    std::thread worker_;
    QPointer<QProgressDialog> progress_;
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
