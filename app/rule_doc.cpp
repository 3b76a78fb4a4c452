/*
 * Keeps a rule set document's RuleSet in step with its text. BuildRuleSet parses the first view's
 * text, and each edit sets needsReload so that later commands rebuild. The busy flag lives on the
 * first view, and both the document and every view read it from there.
 */
#include "app/rule_doc.h"

#include "veltrane/algorithms/simplify.h"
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
    // The view is busy and the document read-only only for the load; both are cleared afterwards
    // whatever the result.
    view->busy = true;
    SetReadOnly(true);
    std::string text = ViewText();
    ruleSet.loadComplete = 0;
    bool ok = ruleSet.Load(std::move(text), UiSink()) != 0;
    if (!ok) {
        // On failure needsReload stays true, so the next command builds again.
        ruleSet.loadComplete = 1;
        ruleSet.hasErrors = 1;
    } else {
        needsReload = false;
    }
    SetReadOnly(false);
    view->busy = false;
    return ok;
}

bool CRuleDoc::IsBusy() const
{
    CRuleView* view = FirstView();
    return view && view->busy;
}

void CRuleDoc::SetBusy(bool busy)
{
    if (CRuleView* view = FirstView())
        view->busy = busy;
    CDocument::SetBusy(busy);
}

bool CRuleDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    CountOpen(&KestrunApp::openRuleCount);
    // The ".r" suffix is added only after the base setup succeeds.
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
    needsReload = true;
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
    // A view with no document, or no first view, falls back to its own flag.
    return first ? first->busy : busy;
}

void CRuleView::OnRuleInfo()
{
    CRuleDoc* doc = GetDocument();
    if (!doc)
        return;
    UiSink().show(MessageKind::Plain, text::kRuleInfoCaption, RuleInfoText(doc->ruleSet));
}

}  // namespace veltrane::app
