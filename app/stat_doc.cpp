#include "app/stat_doc.h"

#include "app/commands.h"
#include "app/eval_commands.h"

namespace veltrane::app {

CStatDoc::CStatDoc(QObject* parent) : CDocument(parent) {}

bool CStatDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    SetTitle(title() + QStringLiteral(".s"));
    return true;
}

CStatView::CStatView(CStatDoc* document) : CTextView(document) {}

bool CStatView::UpdateCommand(int id, CmdUI& ui)
{
    if (id != cmd::ConfusionMatrix)
        return CTextView::UpdateCommand(id, ui);
    auto* doc = static_cast<CStatDoc*>(document());
    ui.enabled = doc && doc->confusion.has_value();
    return true;
}

bool CStatView::RunCommand(int id)
{
    if (id != cmd::ConfusionMatrix)
        return CTextView::RunCommand(id);
    if (auto* doc = static_cast<CStatDoc*>(document()))
        OpenTestConfusion(*doc);
    return true;
}

}  // namespace veltrane::app
