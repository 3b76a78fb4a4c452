/*
 * Gives a new statistics document a ".s" title suffix once the base setup succeeds; the view adds
 * nothing to the text view.
 */
#include "app/stat_doc.h"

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

}  // namespace veltrane::app
