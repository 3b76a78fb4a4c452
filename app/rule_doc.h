// The rule set document: its text, the RuleSet built from it on the
// user-interface thread, and the rule set commands of its view.
#pragma once

#include "app/document.h"
#include "veltrane/model/ruleset.h"

namespace veltrane::app {

class CRuleView;

class CRuleDoc : public CDocument {
    Q_OBJECT
public:
    explicit CRuleDoc(QObject* parent = nullptr);

    RuleSet ruleSet;
    /// The text changed since the last successful build; also set while the
    /// rules were never built successfully, so the next command builds again.
    bool needsReload = true;

    CRuleView* FirstView() const;
    /// Rebuilds ruleSet from the view text; its messages appear meanwhile.
    /// Returns whether the build succeeded.
    bool BuildRuleSet();

    bool IsBusy() const override;
    void SetBusy(bool busy) override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;

protected:
    void OnTextEdited() override;

};

class CRuleView : public CTextView {
    Q_OBJECT
public:
    explicit CRuleView(CRuleDoc* document);

    /// The rules are being built from this view's text, or a job reads or fills it.
    bool busy = false;

    CRuleDoc* GetDocument() const;
    bool IsBusy() const;

    /// Options | Rule Info: the averages of the rules as last built.
    void OnRuleInfo();
};

}  // namespace veltrane::app
