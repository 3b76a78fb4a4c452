#include "app/rule_doc.h"

#include "algorithms/simplify.h"
#include "app/commands.h"
#include "app/eval_commands.h"
#include "app/kestrun_app.h"
#include "app/operations.h"
#include "app/ui_services.h"

namespace veltrane::app {

CRuleDoc::CRuleDoc(QObject* parent) : CDocument(parent) {}

CRuleView* CRuleDoc::FirstView() const
{
    return static_cast<CRuleView*>(firstView());
}

bool CRuleDoc::BuildRuleSet()
{
    CRuleView* view = FirstView();
    if (!view)
        return false;
    view->busy = 1;
    SetReadOnly(true);
    std::string text = ViewText();
    ruleSet.loadComplete = 0;
    bool ok = ruleSet.Load(std::move(text), UiSink()) != 0;
    if (!ok) {
        ruleSet.loadComplete = 1;
        ruleSet.hasErrors = 1;
    } else {
        needsReload = 0;
    }
    SetReadOnly(false);
    view->busy = 0;
    return ok;
}

bool CRuleDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    CountOpen(&KestrunApp::openRuleCount);
    SetTitle(title() + QStringLiteral(".r"));
    return true;
}

bool CRuleDoc::OnOpenDocument(const QString& path)
{
    if (!CDocument::OnOpenDocument(path))
        return false;
    // The document opens even when its rules have errors.
    BuildRuleSet();
    CountOpen(&KestrunApp::openRuleCount);
    return true;
}

void CRuleDoc::OnTextEdited()
{
    CDocument::OnTextEdited();
    needsReload = 1;
}

CRuleView::CRuleView(CRuleDoc* document) : CTextView(document) {}

CRuleDoc* CRuleView::GetDocument() const
{
    return static_cast<CRuleDoc*>(document());
}

bool CRuleView::IsBusy() const
{
    CRuleDoc* doc = GetDocument();
    CRuleView* first = doc ? doc->FirstView() : nullptr;
    return first ? first->busy != 0 : busy != 0;
}

bool CRuleView::UpdateCommand(int id, CmdUI& ui)
{
    CRuleDoc* doc = GetDocument();
    switch (id) {
    case cmd::Ordered:
        ui.checked = doc && doc->ruleSet.unordered == 0;
        return true;
    case cmd::Unordered:
        ui.checked = doc && doc->ruleSet.unordered == 1;
        return true;
    case cmd::RuleInfo:
    case cmd::RuleViewer:
        ui.enabled = !IsBusy();
        return true;
    case cmd::RuleAccuracyTest:
    case cmd::DroppingConditions:
    case cmd::Absorption:
        return true;
    default:
        return CTextView::UpdateCommand(id, ui);
    }
}

bool CRuleView::RunCommand(int id)
{
    CRuleDoc* doc = GetDocument();
    switch (id) {
    case cmd::Ordered:
        if (doc)
            doc->ruleSet.unordered = 0;
        return true;
    case cmd::Unordered:
        if (doc)
            doc->ruleSet.unordered = 1;
        return true;
    case cmd::RuleInfo:
        if (!IsBusy())
            OnRuleInfo();
        return true;
    case cmd::RuleViewer:
        if (!IsBusy())
            OpenRuleViewer();
        return true;
    case cmd::RuleAccuracyTest:
    case cmd::DroppingConditions:
    case cmd::Absorption:
        if (!doc || IsBusy())
            return true;
        if (doc->needsReload)
            doc->BuildRuleSet();
        RunCombiningCommand(id);
        return true;
    default:
        return CTextView::RunCommand(id);
    }
}

void CRuleView::OnRuleInfo()
{
    CRuleDoc* doc = GetDocument();
    if (!doc)
        return;
    UiSink().show(MessageKind::Plain, text::kRuleInfoCaption, RuleInfoText(doc->ruleSet));
}

}  // namespace veltrane::app
