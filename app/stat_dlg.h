// Dialog 142, "Rule Checker Parameters": the settings of one Rule Accuracy Test.
#pragma once

#include <QDialog>

#include "veltrane/algorithms/checker.h"

class QAbstractButton;
class QCheckBox;
class QRadioButton;

namespace veltrane::app {

class CStatDlg : public QDialog {
    Q_OBJECT
public:
    /// Edits options; the caller starts them from the rule set and the table.
    explicit CStatDlg(CheckerOptions& options, QWidget* parent = nullptr);

    /// The control with this id (check boxes, radio buttons, OK and Cancel).
    QAbstractButton* control(int id) const;

    /// The radio button of a vote formula and back.
    static int RadioOf(VoteFormula formula);
    static VoteFormula FormulaOf(int radioId);

    void accept() override;

private:
    void OrderedClicked();
    void UnorderedClicked();

    CheckerOptions& options_;
    QCheckBox* unordered_;      // 1011
    QCheckBox* ordered_;        // 1015
    QCheckBox* allowDefault_;   // 1017
    QRadioButton* radios_[3];   // 1016, 1013, 1012
};

}  // namespace veltrane::app
