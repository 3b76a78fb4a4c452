// The statistics document: a report held as plain text that nothing parses.
#pragma once

#include <optional>

#include "veltrane/algorithms/evaluation.h"
#include "app/document.h"

namespace veltrane::app {

class CStatDoc : public CDocument {
    Q_OBJECT
public:
    explicit CStatDoc(QObject* parent = nullptr);
    bool OnNewDocument() override;

    /// Set when a Rule Accuracy Test made the report: its confusion matrix
    /// and the titles of the table and the rule set.
    std::optional<ConfusionMatrix> confusion;
    std::string testedTable;
    std::string testedRules;
};

/// The statistics view: text editing, printing, and the confusion matrix of
/// the test that made it.
class CStatView : public CTextView {
    Q_OBJECT
public:
    explicit CStatView(CStatDoc* document);
};

}  // namespace veltrane::app
