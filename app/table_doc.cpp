#include "app/table_doc.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include "algorithms/consistency.h"
#include "app/commands.h"
#include "app/default_dlg.h"
#include "app/kestrun_app.h"
#include "app/operations.h"
#include "app/ui_services.h"

namespace veltrane::app {

struct CTableDoc::LoadResult {
    dTable table;
    bool ok = false;
    ConsistencyResult consistency;
};

// ---------------------------------------------------------------------------
// Threads

LoaderThread::LoaderThread(CTableDoc* document, QString text, dTable model)
    : document_(document), text_(std::move(text)), model_(std::move(model))
{
}

void LoaderThread::run()
{
    auto result = std::make_shared<CTableDoc::LoadResult>();
    result->table = std::move(model_);
    // Load messages go to the user-interface thread; the load goes on.
    ThreadSink sink;
    std::string text = ModelTextFromView(text_);
    text_.clear();
    result->ok = result->table.LoadTable(std::move(text), sink);
    if (!result->ok) {
        result->table.loaded = true;
        result->table.inError = true;
    } else {
        result->consistency = CheckConsistency(result->table);
    }
    CTableDoc* doc = document_;
    QMetaObject::invokeMethod(
        doc, [doc, result] { doc->LoaderFinished(result); }, Qt::QueuedConnection);
}

WriterThread::WriterThread(CTableDoc* document) : document_(document) {}

void WriterThread::run()
{
    // The user-interface thread leaves the model alone while the view is busy.
    std::string text;
    document_->table.TableText(text);
    QString viewText = ViewTextFromModel(text);
    CTableDoc* doc = document_;
    QMetaObject::invokeMethod(
        doc, [doc, viewText] { doc->WriterFinished(viewText); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// CTableDoc

CTableDoc::CTableDoc(QObject* parent) : CDocument(parent) {}

CTableDoc::~CTableDoc()
{
    if (thread_)
        thread_->wait();
}

CTableView* CTableDoc::FirstView() const
{
    return static_cast<CTableView*>(firstView());
}

bool CTableDoc::IsBusy() const
{
    CTableView* view = FirstView();
    return view && view->busy;
}

bool CTableDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    CountOpen(&KestrunApp::openTableCount);
    SetTitle(title() + QStringLiteral(".d"));
    return true;
}

bool CTableDoc::OnOpenDocument(const QString& path)
{
    if (!CDocument::OnOpenDocument(path))
        return false;
    ReloadTable();
    CountOpen(&KestrunApp::openTableCount);
    return true;
}

bool CTableDoc::RefuseWhileBusy(QWidget*)
{
    if (!IsBusy())
        return false;
    UiSink().warning(text::kCannotCloseTable);
    return true;
}

bool CTableDoc::CanCloseFrame(QMdiSubWindow* frame)
{
    if (RefuseWhileBusy(frame))
        return false;
    return CDocument::CanCloseFrame(frame);
}

bool CTableDoc::CanCloseDocument()
{
    if (RefuseWhileBusy(nullptr))
        return false;
    return CDocument::CanCloseDocument();
}

void CTableDoc::OnTextEdited()
{
    CDocument::OnTextEdited();
    // Until the next load the model is stale; assume the worst of it.
    table.notBinary = true;
    table.hasUnknowns = true;
    table.inconsistent = false;
    needsReload = true;
}

void CTableDoc::ReloadTable()
{
    CTableView* view = FirstView();
    if (!view || view->busy || thread_)
        return;
    table.loaded = false;
    view->busy = true;
    SetReadOnly(true);
    // The model goes to the loader and comes back with the result; meanwhile
    // the document keeps an empty one with the same settings.
    dTable model = std::move(table);
    table = dTable();
    table.unknownChar = model.unknownChar;
    table.maxStar = model.maxStar;
    thread_ = std::make_unique<LoaderThread>(this, textDocument()->toRawText(), std::move(model));
    thread_->start(QThread::LowPriority);
}

void CTableDoc::LoaderFinished(std::shared_ptr<LoadResult> result)
{
    if (thread_) {
        thread_->wait();
        thread_.reset();
    }
    table = std::move(result->table);
    needsReload = false;

    bool found = false;
    if (result->ok) {
        if (result->consistency.inconsistent()) {
            found = true;
            conflicts = std::make_unique<std::vector<int>>(std::move(result->consistency.conflicts));
            // The block holds only comments, so the model still matches the text.
            PrependViewText(ViewTextFromModel(result->consistency.block));
        } else {
            conflicts.reset();
        }
    }

    SetReadOnly(false);
    CTableView* view = FirstView();
    if (view)
        view->busy = false;
    if (found && view) {
        QPointer<CTableView> target(view);
        QMetaObject::invokeMethod(
            view, [target] {
                if (target)
                    target->OnConflictsPosted();
            },
            Qt::QueuedConnection);
    }
    emit loadFinished();
}

void CTableDoc::StartWriter()
{
    CTableView* view = FirstView();
    if (!view || view->busy || thread_)
        return;
    view->busy = true;
    writing_ = true;
    SetViewText(QString::fromUtf8(text::kProcessing));
    view->repaint();
    SetReadOnly(true);
    thread_ = std::make_unique<WriterThread>(this);
    thread_->start(QThread::LowPriority);
}

void CTableDoc::WriterFinished(const QString& text)
{
    if (thread_) {
        thread_->wait();
        thread_.reset();
    }
    SetViewText(text);
    CTableView* view = FirstView();
    if (view)
        view->repaint();
    SetReadOnly(false);
    writing_ = false;
    if (view)
        view->busy = false;
    emit writeFinished();
}

// ---------------------------------------------------------------------------
// CTableView

CTableView::CTableView(CTableDoc* document) : CTextView(document)
{
    if (document->IsBusy())
        setReadOnly(true);
}

CTableDoc* CTableView::GetDocument() const
{
    return static_cast<CTableDoc*>(document());
}

bool CTableView::IsBusy() const
{
    CTableDoc* doc = GetDocument();
    return doc ? doc->IsBusy() : busy;
}

void CTableView::StartTableWriter()
{
    if (CTableDoc* doc = GetDocument())
        doc->StartWriter();
}

void CTableView::ShowMessageById(int id, MessageKind kind)
{
    UiSink().show(kind, MessageSink::kCaption, StringText(id));
}

int CTableView::ErrorMessageOf(int commandId)
{
    switch (commandId) {
    case cmd::LearnAq:
    case cmd::LearnCn2:
    case cmd::LearnCn2Standard:
    case cmd::LearnCn2StandardUnordered:
    case cmd::LearnRipper:
        return msg::kTableErrorsLearn;
    case cmd::Binarization:
        return msg::kCannotBinarize;
    case cmd::ConsistencyCheck:
        return msg::kCannotCheckConsistency;
    case cmd::ReplaceUnknowns:
        return msg::kCannotReplaceUnknowns;
    case cmd::Randomize:
        return msg::kCannotRandomize;
    case cmd::Split:
        return msg::kCannotSplit;
    default:
        return 0;
    }
}

bool CTableView::WaitForTable(int commandId)
{
    QPointer<CTableDoc> doc(GetDocument());
    if (!doc || IsBusy())
        return false;
    if (doc->needsReload) {
        QPointer<CTableView> self(this);
        doc->ReloadTable();
        // Window messages go on (the loader's message boxes, repaints) while
        // the model is built.
        while (doc && doc->IsBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!doc || !self)
            return false;
    }
    // Learning names the unknown values before the errors of the table.
    if ((commandId == cmd::LearnAq || commandId == cmd::LearnCn2) && doc->table.hasUnknowns) {
        ShowMessageById(msg::kHasUnknowns, MessageKind::Error);
        return false;
    }
    int refusal = ErrorMessageOf(commandId);
    if (refusal && doc->table.inError) {
        ShowMessageById(refusal, MessageKind::Error);
        return false;
    }
    return true;
}

bool CTableView::UpdateCommand(int id, CmdUI& ui)
{
    switch (id) {
    case cmd::LearnAq:
    case cmd::LearnCn2:
    case cmd::LearnCn2Standard:
    case cmd::LearnCn2StandardUnordered:
    case cmd::LearnRipper:
    case cmd::Defaults:
    case cmd::Binarization:
    case cmd::ConsistencyCheck:
    case cmd::ReplaceUnknowns:
    case cmd::Randomize:
    case cmd::Split:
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

bool CTableView::RunCommand(int id)
{
    switch (id) {
    case cmd::Defaults:
        if (!IsBusy())
            OnDefaults();
        return true;
    case cmd::LearnAq:
    case cmd::LearnCn2:
    case cmd::LearnCn2Standard:
    case cmd::LearnCn2StandardUnordered:
    case cmd::LearnRipper:
    case cmd::Binarization:
    case cmd::ConsistencyCheck:
    case cmd::ReplaceUnknowns:
    case cmd::Randomize:
    case cmd::Split:
        if (WaitForTable(id))
            RunTableCommand(id, *this);
        return true;
    case cmd::RuleAccuracyTest:
    case cmd::DroppingConditions:
    case cmd::Absorption:
        if (WaitForTable(id))
            RunCombiningCommand(id);
        return true;
    default:
        return CTextView::RunCommand(id);
    }
}

void CTableView::OnDefaults()
{
    CTableDoc* doc = GetDocument();
    if (!doc)
        return;
    const int oldUnknownChar = doc->table.unknownChar;
    KestrunApp* app = KestrunApp::instance();
    DefaultDlg dialog(doc->table, doc->options, app ? app->mainWidget() : nullptr);
    RunModal(dialog);
    // Whichever button closed the dialog.
    if (doc->table.exampleCount < doc->table.maxStar) {
        UiSink().warning(text::kMaxStarAdjusted);
        doc->table.maxStar = doc->table.exampleCount;
    }
    if (doc->table.unknownChar != oldUnknownChar)
        doc->ReloadTable();
}

void CTableView::OnConflictsPosted()
{
    conflictQuestionDue = true;
    emit conflictsFound();
    AskToRemoveConflicts(*this);
}

}  // namespace veltrane::app
