#include "app/table_doc.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>

#include "veltrane/algorithms/consistency.h"
#include "app/commands.h"
#include "app/default_dlg.h"
#include "app/kestrun_app.h"
#include "app/operations.h"
#include "app/ui_services.h"
#include "app/worker.h"

namespace veltrane::app {

namespace {

/// The examples of a table document's model as a read-only grid: one row per
/// example, one column per attribute, the values as the table text writes
/// them. Empty while a job works on the model.
class TableGridModel : public QAbstractTableModel {
public:
    explicit TableGridModel(CTableDoc* doc) : QAbstractTableModel(doc), doc_(doc)
    {
        connect(doc, &CDocument::busyChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || !usable() ? 0 : doc_->table.exampleCount;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || !usable() ? 0 : doc_->table.attributeCount;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !usable() || index.row() >= doc_->table.exampleCount ||
            index.column() >= doc_->table.attributeCount)
            return {};
        const dTable& t = doc_->table;
        return QString::fromStdString(t.ValueText(index.column(), t.code(index.row(), index.column())));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1;
        if (!usable() || section >= static_cast<int>(doc_->table.attributeNames.size()))
            return {};
        return QString::fromStdString(doc_->table.attributeNames[static_cast<size_t>(section)]);
    }

private:
    bool usable() const { return !doc_->IsBusy() && doc_->loaded && !doc_->inError; }
    CTableDoc* doc_;
};

}  // namespace

struct CTableDoc::LoadResult {
    dTable table;
    bool ok = false;
    ConsistencyResult consistency;
};

// ---------------------------------------------------------------------------
// CTableDoc

CTableDoc::CTableDoc(QObject* parent) : CDocument(parent) {}

CTableDoc::~CTableDoc() = default;

CTableView* CTableDoc::FirstView() const
{
    return static_cast<CTableView*>(firstView());
}

bool CTableDoc::IsBusy() const
{
    CTableView* view = FirstView();
    return view && view->busy;
}

void CTableDoc::SetBusy(bool busy)
{
    if (CTableView* view = FirstView())
        view->busy = busy;
    CDocument::SetBusy(busy);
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

void CTableDoc::OnTextEdited()
{
    CDocument::OnTextEdited();
    // Until the next load the model is stale; assume the worst of it.
    table.notBinary = true;
    table.hasUnknowns = true;
    table.inconsistent = false;
    needsReload = true;
}

Job* CTableDoc::ReloadTable()
{
    CTableView* view = FirstView();
    KestrunApp* app = KestrunApp::instance();
    if (!view || view->busy || !app)
        return nullptr;
    loaded = inError = false;
    // The model goes to the loader and comes back with the result; meanwhile
    // the document keeps an empty one. The load reads with the document's
    // spelling of unknown values.
    auto model = std::make_shared<dTable>(std::move(table));
    table = dTable();
    model->unknownChar = unknownChar;
    auto text = std::make_shared<QString>(isLarge() ? QString() : textDocument()->toRawText());
    const QByteArray bytes = largeText();
    const bool latin1 = isLatin1();
    const QString name = tr("Loading %1").arg(title());
    return app->jobs().Start(name, {this}, {}, [this, model, text, bytes, latin1](Job& job, JobProgress& progress) -> std::function<void()> {
        auto result = std::make_shared<LoadResult>();
        result->table = std::move(*model);
        // Load messages go to the window thread; the load goes on.
        JobSink sink(job);
        std::string modelText;
        if (!bytes.isEmpty()) {
            // A large text is read as it is (UTF-8 or Latin-1 bytes).
            modelText = latin1 ? QString::fromLatin1(bytes).toStdString() : bytes.toStdString();
        } else {
            modelText = ModelTextFromView(*text);
            text->clear();
        }
        result->ok = result->table.LoadTable(std::move(modelText), sink, &progress);
        if (result->ok)
            result->consistency = CheckConsistency(result->table, &progress);
        // The document is alive: closing it stops this job first, and a
        // stopped job does not finish.
        return [this, result] { LoaderFinished(result); };
    });
}

void CTableDoc::LoaderFinished(std::shared_ptr<LoadResult> result)
{
    table = std::move(result->table);
    // A failed load leaves the table in error.
    loaded = true;
    inError = !result->ok;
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

    SetBusy(false);
    CTableView* view = FirstView();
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

void CTableDoc::TakeCopiedModel(dTable model, int maxStar)
{
    loaded = !model.empty();
    inError = false;
    // The copy's spelling of unknown values (the default one for an empty copy).
    unknownChar = model.unknownChar;
    options.maxStar = loaded ? maxStar : TableOptions().maxStar;
    table = std::move(model);
}

bool CheckTableDocument(const CTableDoc& doc, MessageSink& sink)
{
    const char* refusal = !doc.loaded ? text::kTableNotLoaded : doc.inError ? text::kTableHasErrors : nullptr;
    if (refusal)
        sink.warning(refusal);
    return !refusal;
}

void CTableDoc::StartWriter()
{
    CTableView* view = FirstView();
    KestrunApp* app = KestrunApp::instance();
    if (!view || view->busy || !app)
        return;
    writing_ = true;
    SetViewText(QString::fromUtf8(text::kProcessing));
    view->repaint();
    // The model goes to the writer and comes back with the text, and the
    // document's state with it. A table in error is written as "Error".
    auto model = std::make_shared<dTable>(std::move(table));
    table = dTable();
    const bool wasLoaded = loaded;
    const bool wasInError = inError;
    loaded = inError = false;
    const QString name = tr("Writing %1").arg(title());
    app->jobs().Start(name, {this}, {this}, [this, model, wasLoaded, wasInError](Job&, JobProgress& progress) -> std::function<void()> {
        std::string text;
        if (wasInError)
            text = "Error";
        else if (wasLoaded)
            model->TableText(text, &progress);
        // A text too large for the editor stays bytes and shows as a grid.
        if (static_cast<qsizetype>(text.size()) >= kLargeTextBytes) {
            auto bytes = std::make_shared<QByteArray>(QByteArray::fromStdString(text));
            return [this, model, bytes, wasLoaded, wasInError] {
                SetLargeText(std::move(*bytes), false);
                WriterFinished(QString(), std::move(*model), wasLoaded, wasInError);
            };
        }
        auto viewText = std::make_shared<QString>(ViewTextFromModel(text));
        return [this, model, viewText, wasLoaded, wasInError] {
            WriterFinished(*viewText, std::move(*model), wasLoaded, wasInError);
        };
    });
}

void CTableDoc::WriterFinished(const QString& text, dTable model, bool wasLoaded, bool wasInError)
{
    table = std::move(model);
    loaded = wasLoaded;
    inError = wasInError;
    if (!isLarge())
        SetViewText(text);
    CTableView* view = FirstView();
    if (view)
        view->repaint();
    writing_ = false;
    SetBusy(false);
    emit writeFinished();
}

// ---------------------------------------------------------------------------
// CTableView

CTableView::CTableView(CTableDoc* document) : CTextView(document)
{
    if (document->IsBusy() || document->isLarge())
        setReadOnly(true);
    if (document->isLarge())
        ShowGrid();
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

void CTableView::WaitForTable(int refusalId, bool learning, std::function<void()> then)
{
    QPointer<CTableDoc> doc(GetDocument());
    if (!doc || IsBusy())
        return;
    auto proceed = [doc, refusalId, learning, then] {
        if (!doc)
            return;
        // Learning names the unknown values before the errors of the table.
        if (learning && doc->table.hasUnknowns) {
            UiSink().show(MessageKind::Error, MessageSink::kCaption, StringText(msg::kHasUnknowns));
            return;
        }
        if (refusalId && doc->inError) {
            UiSink().show(MessageKind::Error, MessageSink::kCaption, StringText(refusalId));
            return;
        }
        then();
    };
    if (!doc->needsReload) {
        proceed();
        return;
    }
    // The command goes on from the end of the load, unless it was cancelled.
    Job* job = doc->ReloadTable();
    if (!job)
        return;
    connect(job, &Job::ended, this, [proceed](Job* ended) {
        if (!ended->isCancelled())
            proceed();
    });
}

void CTableView::OnDefaults()
{
    CTableDoc* doc = GetDocument();
    if (!doc)
        return;
    const int oldUnknownChar = doc->unknownChar;
    KestrunApp* app = KestrunApp::instance();
    DefaultDlg dialog(doc->unknownChar, doc->options, app ? app->mainWidget() : nullptr);
    RunModal(dialog);
    // Whichever button closed the dialog.
    if (doc->table.exampleCount < doc->options.maxStar) {
        UiSink().warning(text::kMaxStarAdjusted);
        doc->options.maxStar = doc->table.exampleCount;
    }
    if (doc->unknownChar != oldUnknownChar)
        doc->ReloadTable();
}

void CTableView::ShowGrid()
{
    CTableDoc* doc = GetDocument();
    if (grid_ || !doc)
        return;
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setModel(new TableGridModel(doc));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->setGeometry(rect());
    grid_->show();
}

void CTableView::resizeEvent(QResizeEvent* event)
{
    CTextView::resizeEvent(event);
    if (grid_)
        grid_->setGeometry(rect());
}

void CTableDoc::SetLargeText(QByteArray bytes, bool latin1)
{
    CDocument::SetLargeText(std::move(bytes), latin1);
    for (CTextView* view : views())
        if (auto* tableView = qobject_cast<CTableView*>(view))
            tableView->ShowGrid();
}

void CTableView::OnConflictsPosted()
{
    conflictQuestionDue = true;
    emit conflictsFound();
    AskToRemoveConflicts(*this);
}

}  // namespace veltrane::app
