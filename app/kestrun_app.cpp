/*
 * The application object: it starts the program, registers the three document types (decision
 * table, rule set, statistics), creates documents together with their first child frame, and keeps
 * them in documents_ until each one's closed signal removes it. Opening a file picks the type by
 * extension, reuses a document already open on the same canonical path, and keeps a recent-file
 * list stored in QSettings, either an INI file when settingsFile_ is set or the user's settings.
 * SaveAllModified runs the exit checks: first running jobs, then modified documents.
 * ChooseDocuments finds the table and rule set that combining commands use. InitInstance creates
 * mainFrame_, and the methods that need it check it for null.
 */
#include "app/kestrun_app.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QDialog>
#include <QUrl>
#include <clocale>

#include "app/about.h"
#include "app/commands.h"
#include "app/main_frame.h"
#include "app/operations.h"
#include "app/pick_dlg.h"
#include "app/rule_doc.h"
#include "app/stat_doc.h"
#include "app/table_doc.h"
#include "app/ui_services.h"
#include "app/worker.h"

// The pictures and the manual live in a resource file linked from a static
// library, so they are registered explicitly.
static void InitResources()
{
#ifdef VELTRANE_HAS_RESOURCES
    Q_INIT_RESOURCE(veltrane);
#endif
}

namespace veltrane::app {

namespace {
// Set by the constructor and returned by instance(). The destructor clears it only if it still
// points at this object.
KestrunApp* g_app = nullptr;
// OnHelp tries these names in this order and uses the first one that opens.
const char* const kHelpFiles[] = {"KestrunHelp.htm", "KestrunHelp.html", "KestrunHelp.pdf"};
const char* const kRecentGroup = "Recent File List";
// The %s receives the running jobs' names, joined with ", ".
const char* const kExitWhileWorking = "Work is still running (%s).\nStop it and exit?";
const char* const kSaveSeveral = "Save changes to these documents?\n\n%s";
// When fewer than this many documents are modified, each one is asked about separately. From this
// count on, a single listing question is used.
constexpr qsizetype kListSaveQuestionFrom = 3;
const char* const kNoViewer = "No program is available to show %s.";
}  // namespace

KestrunApp::KestrunApp() : jobs_(std::make_unique<JobRunner>())
{
    g_app = this;
    InitResources();
    // Numbers are read and written with "." whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
}

// Teardown order: stop the workers, close every document's frames, destroy the main window, then
// delete any document still in documents_.
KestrunApp::~KestrunApp()
{
    // No worker outlives the documents and windows it was started for.
    jobs_->StopAll();
    CloseAllDocuments();
    mainFrame_.reset();
    for (CDocument* doc : documents_)
        delete doc;
    documents_.clear();
    // Guards against clearing g_app when another application object has replaced it.
    if (g_app == this)
        g_app = nullptr;
}

KestrunApp* KestrunApp::instance()
{
    return g_app;
}

QWidget* KestrunApp::mainWidget() const
{
    return mainFrame_.get();
}

QPrinter& KestrunApp::printer()
{
    // The printer is created lazily, on the first print setup or print.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return *printer_;
}

bool KestrunApp::InitInstance(const QStringList& arguments)
{
    // 1. Only the switches that suppress the splash screen matter; documents
    // named on the command line are not opened.
    splashSuppressed_ = false;
    // A switch is any argument of two or more characters that starts with '/' or '-'. A path such
    // as "/usr/bin/x" also counts as one, but it matches neither name. "-embedding" matches
    // because the comparison ignores case.
    for (const QString& argument : arguments) {
        if (argument.size() < 2 || (argument[0] != u'/' && argument[0] != u'-'))
            continue;
        const QString name = argument.mid(1);
        if (name.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0)
            splashSuppressed_ = true;
    }
    // 2. to 4.
    openTableCount = 0;
    // The generated-document counter and the open-document counters start from zero at each
    // start-up.
    untitledCounter = 0;
    openRuleCount = 0;
    LoadRecentFileList();
    RegisterDocTypes();

    // 5. and 6.
    mainFrame_ = std::make_unique<CMainFrame>();
    if (!mainFrame_)
        return false;
    // The recent-file menu is rebuilt every time the list changes. It is also built once here for
    // the list just loaded.
    connect(this, &KestrunApp::recentFilesChanged, mainFrame_.get(), &CMainFrame::UpdateRecentFileMenu);
    mainFrame_->UpdateRecentFileMenu();
    CSplashWnd::EnableSplashScreen(!splashSuppressed_);
    CSplashWnd::ShowSplashScreen(mainFrame_.get());

    // 7. Shown and centred on the work area.
    QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                  : QRect(0, 0, 1024, 768);
    // The window takes 90% of the work area, capped at 1100 by 760. A 1920x1080 area gives
    // 1100x760, and a 1280x720 area gives 1100x648.
    QSize size(std::min(1100, area.width() * 9 / 10), std::min(760, area.height() * 9 / 10));
    mainFrame_->resize(size);
    // The top-left corner is the area's centre minus half the size, so the window is centred.
    mainFrame_->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    mainFrame_->show();
    mainFrame_->UpdateCommandUI();
    return true;
}

void KestrunApp::RegisterDocTypes()
{
    tableType.resourceId = 129;
    tableType.docName = QStringLiteral("Decision Table");
    tableType.filter = QStringLiteral("Decision Table (*.d)");
    tableType.extension = QStringLiteral(".d");
    tableType.typeId = QStringLiteral("DecisionTable");
    tableType.icon = QIcon(QStringLiteral(":/icons/table.png"));
    // The view factory casts to the concrete document class, so it must only be given documents
    // made by the same type's createDocument.
    tableType.createDocument = [] { return new CTableDoc; };
    tableType.createView = [](CDocument* doc) { return new CTableView(static_cast<CTableDoc*>(doc)); };

    ruleType.resourceId = 130;
    ruleType.docName = QStringLiteral("Rule Set");
    ruleType.filter = QStringLiteral("Rule Set (*.r)");
    ruleType.extension = QStringLiteral(".r");
    ruleType.typeId = QStringLiteral("Rule Set");
    ruleType.icon = QIcon(QStringLiteral(":/icons/ruleset.png"));
    ruleType.createDocument = [] { return new CRuleDoc; };
    ruleType.createView = [](CDocument* doc) { return new CRuleView(static_cast<CRuleDoc*>(doc)); };

    statType.resourceId = 131;
    statType.docName = QStringLiteral("Statistics");
    statType.filter = QStringLiteral("Statistics (*.s)");
    statType.extension = QStringLiteral(".s");
    statType.typeId = QStringLiteral("Statistics");
    statType.icon = QIcon(QStringLiteral(":/icons/statistics.png"));
    statType.createDocument = [] { return new CStatDoc; };
    statType.createView = [](CDocument* doc) { return new CStatView(static_cast<CStatDoc*>(doc)); };
}

// ---------------------------------------------------------------------------
// Documents

CDocument* KestrunApp::CreateDocument(DocType& type)
{
    CDocument* doc = type.createDocument();
    // The application becomes the QObject parent. The document stays in documents_ until
    // DocumentClosed removes it.
    doc->setParent(this);
    doc->setType(&type);
    documents_.append(doc);
    connect(doc, &CDocument::closed, this, &KestrunApp::DocumentClosed);
    CTextView* view = type.createView(doc);
    // The frame is not stored here; ShowFirstFrame and ActivateDocument find it again through
    // document->frames(). It is not added to the MDI area yet.
    new CChildFrame(view);
    return doc;
}

void KestrunApp::ShowFirstFrame(CDocument* document)
{
    QList<QMdiSubWindow*> frames = document->frames();
    if (!frames.isEmpty() && mainFrame_)
        mainFrame_->AddChildFrame(static_cast<CChildFrame*>(frames.first()));
    emit documentsChanged();
}

void KestrunApp::NewWindow(CDocument* document)
{
    // A document without a type has no view factory, so no window can be made for it.
    if (!document || !document->type() || !mainFrame_)
        return;
    CTextView* view = document->type()->createView(document);
    mainFrame_->AddChildFrame(new CChildFrame(view));
}

void KestrunApp::DocumentClosed(CDocument* document)
{
    documents_.removeOne(document);
    // deleteLater is used because this slot runs from the document's own closed signal, while the
    // document is still in use.
    document->deleteLater();
    emit documentsChanged();
}

CDocument* KestrunApp::NewDocument(DocType& type)
{
    CDocument* doc = CreateDocument(type);
    // Each type has its own counter, pre-incremented, so the first new table is titled "Decision
    // Table1".
    doc->SetTitle(type.docName + QString::number(++type.untitledCount));
    // When initialisation fails, the half-made document's frames are closed and no window is
    // shown.
    if (!doc->OnNewDocument()) {
        doc->CloseAllFrames();
        return nullptr;
    }
    ShowFirstFrame(doc);
    return doc;
}

CDocument* KestrunApp::CreateGeneratedDocument(DocType& type)
{
    CDocument* doc = NewDocument(type);
    if (!doc)
        return nullptr;
    // The extension loses its leading dot: ".d" becomes "d". With untitledCounter at 0, the title
    // is "Untitled0.d".
    QString extension = type.extension.mid(1);
    doc->SetTitle(QString::fromStdString(Format("Untitled%d.%s", untitledCounter, extension.toUtf8().constData())));
    // This counter is shared by all types, so no two generated documents get the same number. The
    // type's own untitledCount also advances inside NewDocument.
    ++untitledCounter;
    // Marked modified so that exit asks whether to save the generated document.
    doc->SetModifiedFlag(true);
    return doc;
}

DocType& KestrunApp::TypeForFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    // The comparison ignores case, so "x.R" opens as a rule set. Any other suffix, or none, opens
    // as a decision table.
    if (suffix.compare(QLatin1String("r"), Qt::CaseInsensitive) == 0)
        return ruleType;
    if (suffix.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0)
        return statType;
    return tableType;
}

CDocument* KestrunApp::OpenDocumentFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // canonicalFilePath is empty for a file that does not exist. In that case the duplicate check
    // is skipped and the open attempt below fails.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty()) {
        for (CDocument* doc : documents_) {
            // Untitled documents have no pathName and never match.
            if (!doc->pathName().isEmpty() && QFileInfo(doc->pathName()).canonicalFilePath() == canonical) {
                ActivateDocument(doc);
                return doc;
            }
        }
    }
    CDocument* doc = CreateDocument(TypeForFile(path));
    // A file that fails to open is dropped from the recent list, so a stale menu entry disappears
    // after one failed attempt.
    if (!doc->OnOpenDocument(path)) {
        doc->CloseAllFrames();
        RemoveFromRecentFileList(path);
        return nullptr;
    }
    // The recent list records the document's own pathName rather than the path as given.
    AddToRecentFileList(doc->pathName());
    ShowFirstFrame(doc);
    return doc;
}

void KestrunApp::ActivateDocument(CDocument* document)
{
    QList<QMdiSubWindow*> frames = document->frames();
    if (frames.isEmpty() || !mainFrame_)
        return;
    QMdiSubWindow* frame = frames.first();
    // A minimised frame is restored first, so that it is actually visible when activated.
    if (frame->isMinimized())
        frame->showNormal();
    mainFrame_->mdiArea()->setActiveSubWindow(frame);
    mainFrame_->UpdateCommandUI();
}

bool KestrunApp::SaveAllModified()
{
    const QList<Job*> running = jobs_->running();
    if (!running.isEmpty()) {
        QStringList names;
        for (Job* job : running)
            names.append(job->name());
        // Any answer other than Yes keeps the program running. Yes calls Cancel on each listed job
        // and then goes on to the saving questions.
        Answer answer = UiSink().show(MessageKind::Question, MessageSink::kCaption,
                                      Format(kExitWhileWorking, names.join(QStringLiteral(", ")).toUtf8().constData()));
        if (answer != Answer::Yes)
            return false;
        for (Job* job : running)
            job->Cancel();
    }
    QList<CDocument*> modified;
    // Closed documents are skipped even when they are still flagged as modified.
    for (CDocument* doc : documents_)
        if (doc->isModified() && !doc->isClosed())
            modified.append(doc);
    // A few documents are asked about one by one; many (a split makes
    // twenty) in one question that lists them.
    if (modified.size() < kListSaveQuestionFrom) {
        // The first document whose question is cancelled stops the exit.
        for (CDocument* doc : modified)
            if (!doc->SaveModified())
                return false;
        return true;
    }
    // Several documents: one question lists them all.
    QStringList names;
    for (CDocument* doc : modified)
        names.append(doc->pathName().isEmpty() ? doc->title() : QDir::toNativeSeparators(doc->pathName()));
    Answer answer = UiSink().show(MessageKind::SaveQuestion, MessageSink::kCaption,
                                  Format(kSaveSeveral, names.join(QStringLiteral("\n")).toUtf8().constData()));
    // No ends the program without saving anything, Yes saves all of the documents, and any other
    // answer keeps the program.
    if (answer == Answer::No)
        return true;
    if (answer != Answer::Yes)
        return false;
    // QPointer copies become null if a document is destroyed during an earlier save. Such
    // documents are skipped instead of being used after deletion.
    for (const QPointer<CDocument>& doc : QList<QPointer<CDocument>>(modified.begin(), modified.end())) {
        if (!doc)
            continue;
        // Each document is brought to the front before it is saved.
        ActivateDocument(doc);
        if (!doc->DoFileSave())
            return false;
    }
    return true;
}

void KestrunApp::CloseAllDocuments()
{
    // The list is copied first because closing frames can trigger DocumentClosed, which removes
    // entries from documents_ during the loop.
    const QList<CDocument*> docs = documents_;
    for (CDocument* doc : docs)
        doc->CloseAllFrames();
}

ChosenDocuments KestrunApp::ChooseDocuments()
{
    ChosenDocuments out;
    // This shortcut relies on openTableCount and openRuleCount, which are kept elsewhere. It takes
    // the first table and the first rule set found in documents_.
    if (openTableCount == 1 && openRuleCount == 1) {
        for (CDocument* doc : documents_) {
            if (!out.table)
                out.table = qobject_cast<CTableDoc*>(doc);
            if (!out.rules)
                out.rules = qobject_cast<CRuleDoc*>(doc);
        }
    } else {
        QStringList ruleTitles, tableTitles, ruleTips, tableTips;
        QList<QPointer<CRuleDoc>> ruleDocs;
        QList<QPointer<CTableDoc>> tableDocs;
        // Statistics documents are left out of the dialog. Tips are native paths, which are empty
        // for untitled documents.
        for (CDocument* doc : documents_) {
            const QString tip = QDir::toNativeSeparators(doc->pathName());
            if (auto* table = qobject_cast<CTableDoc*>(doc)) {
                tableDocs.append(table);
                tableTitles.append(doc->title());
                tableTips.append(tip);
            } else if (auto* rules = qobject_cast<CRuleDoc*>(doc)) {
                ruleDocs.append(rules);
                ruleTitles.append(doc->title());
                ruleTips.append(tip);
            }
        }
        PickDlg dialog(ruleTitles, tableTitles, mainWidget(), ruleTips, tableTips);
        // A cancelled dialog returns both pointers as null.
        if (RunModal(dialog) != QDialog::Accepted)
            return out;
        // The choice is by position, so documents with the same title stay
        // apart; one closed while the dialog was open is no choice.
        if (dialog.tableIndex() >= 0 && dialog.tableIndex() < tableDocs.size())
            out.table = tableDocs[dialog.tableIndex()];
        if (dialog.ruleSetIndex() >= 0 && dialog.ruleSetIndex() < ruleDocs.size())
            out.rules = ruleDocs[dialog.ruleSetIndex()];
    }
    // Models flagged with needsReload are rebuilt before they are handed to the command.
    if (out.table && out.table->needsReload)
        out.table->ReloadTable();
    if (out.rules && out.rules->needsReload)
        out.rules->BuildRuleSet();
    return out;
}

// ---------------------------------------------------------------------------
// Recent files

static QSettings* OpenSettings(const QString& file)
{
    if (!file.isEmpty())
        return new QSettings(file, QSettings::IniFormat);
    // With no settings file, the platform's per-user settings are used under these organisation
    // and application names.
    return new QSettings(QStringLiteral("Veltrane"), QStringLiteral("Veltrane"));
}

void KestrunApp::LoadRecentFileList()
{
    std::unique_ptr<QSettings> settings(OpenSettings(settingsFile_));
    recentFiles_.clear();
    settings->beginGroup(QLatin1String(kRecentGroup));
    // Keys File1 to File6 are read. Empty and duplicate entries are dropped, so the list may hold
    // fewer than six files.
    for (int i = 1; i <= kRecentFileCount; ++i) {
        QString path = settings->value(QStringLiteral("File%1").arg(i)).toString();
        if (!path.isEmpty() && !recentFiles_.contains(path))
            recentFiles_.append(path);
    }
    settings->endGroup();
}

void KestrunApp::SaveRecentFileList()
{
    std::unique_ptr<QSettings> settings(OpenSettings(settingsFile_));
    settings->beginGroup(QLatin1String(kRecentGroup));
    // Every key in the group is cleared first, so old higher-numbered entries do not outlive a
    // shorter list.
    settings->remove(QString());
    for (int i = 0; i < recentFiles_.size(); ++i)
        settings->setValue(QStringLiteral("File%1").arg(i + 1), recentFiles_[i]);
    settings->endGroup();
    settings->sync();
}

void KestrunApp::AddToRecentFileList(const QString& path)
{
    // Paths are stored as absolute paths. An existing entry moves to the front, and the list is
    // trimmed to kRecentFileCount.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recentFiles_.removeAll(absolute);
    recentFiles_.prepend(absolute);
    while (recentFiles_.size() > kRecentFileCount)
        recentFiles_.removeLast();
    SaveRecentFileList();
    emit recentFilesChanged();
}

void KestrunApp::RemoveFromRecentFileList(const QString& path)
{
    // When the path is not in the list, nothing is saved and no signal is sent.
    if (recentFiles_.removeAll(QFileInfo(path).absoluteFilePath()) == 0)
        return;
    SaveRecentFileList();
    emit recentFilesChanged();
}

// ---------------------------------------------------------------------------
// Commands

void KestrunApp::OnFileNew()
{
    QStringList names;
    for (DocType* type : docTypes())
        names.append(type->docName);
    CNewTypeDlg dialog(names, mainWidget());
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    int choice = dialog.choice();
    // The dialog's index follows the order of docTypes().
    if (choice >= 0 && choice < names.size())
        NewDocument(*docTypes()[choice]);
}

void KestrunApp::OnFileOpen()
{
    QStringList filters;
    for (DocType* type : docTypes())
        filters.append(type->filter);
    filters.append(QStringLiteral("All Files (*)"));
    // ";;" is the separator Qt file dialogs use between filters. "All Files" comes last.
    QString path = ChooseOpenFile(mainWidget(), filters.join(QStringLiteral(";;")));
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

void KestrunApp::OnPrintSetup()
{
    QPageSetupDialog dialog(&printer(), mainWidget());
    RunModal(dialog);
}

void KestrunApp::OnHelp()
{
    // Looked for in the current directory, in this order.
    for (const char* name : kHelpFiles) {
        // The relative names are resolved against the current working directory.
        QFile file(QString::fromLatin1(name));
        if (file.open(QIODevice::ReadOnly)) {
            file.close();
            const QString path = QFileInfo(file).absoluteFilePath();
            // The desktop viewer is tried first. If it fails, an HTML manual opens in the
            // program's own window, and a PDF only produces a warning.
            if (OpenWithDesktop(QUrl::fromLocalFile(path)))
                return;
            // Without a desktop viewer an HTML manual shows in the program itself.
            const QString suffix = QFileInfo(path).suffix().toLower();
            if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) {
                ShowManual(path);
                return;
            }
            UiSink().warning(Format(kNoViewer, QDir::toNativeSeparators(path).toUtf8().constData()));
            return;
        }
    }
    // Reached only when none of the help files can be opened.
    UiSink().warning(text::kNoHelpFile);
}

void KestrunApp::OnAbout()
{
    CAboutDlg dialog(mainWidget());
    RunModal(dialog);
}

void KestrunApp::OnAppExit()
{
    // Exit goes through closing the main window rather than ending the program directly.
    if (mainFrame_)
        mainFrame_->close();
}

void KestrunApp::ShowManual(const QString& path)
{
    auto* window = new QDialog(mainWidget());
    window->setObjectName(QStringLiteral("manual"));
    // The window deletes itself when closed. It is not modal, so every call opens another window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(tr("Veltrane Help"));
    auto* browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("manualBrowser"));
    // External links are not passed to the desktop.
    browser->setOpenExternalLinks(false);
    browser->setSource(QUrl::fromLocalFile(path));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(browser);
    window->resize(720, 560);
    window->show();
}

void KestrunApp::OpenRecentFile(int index)
{
    // An index outside the current list is ignored.
    if (index >= 0 && index < recentFiles_.size())
        OpenDocumentFile(recentFiles_[index]);
}

}  // namespace veltrane::app
