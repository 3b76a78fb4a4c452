/*
 * Implements a document–view scheme on Qt MDI. A CDocument owns one QTextDocument that every
 * CTextView showing it shares, and each view sits in a CChildFrame sub-window. Views register with
 * their document when built and leave it when destroyed or when their frame closes; when the last
 * one leaves, the document cancels its job, leaves the open count and emits closed. Loading
 * decodes UTF-8 or falls back to Latin-1 and records the line-end style, so saving can write the
 * same encoding and line ends back. Large files are held as raw bytes shown read-only, and closing
 * passes through the stop-work and save-changes questions first.
 */
#include "app/document.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QPlainTextDocumentLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>

#include "app/commands.h"
#include "app/kestrun_app.h"
#include "app/ui_services.h"
#include "app/worker.h"
#include "veltrane/model/file_output.h"

namespace veltrane::app {

namespace {
// A printf-style format filled with the document title and then the job's name.
const char* const kStopWorkQuestion = "%s is still being worked on (%s).\nStop the work and close it?";
}  // namespace

// The first field, the window title, is left empty, and docName fills the document name, new-file
// name and type name.
QString DocType::DescriptionString() const
{
    // window title, document name, new-file name, filter, extension, type id, type name
    return QStringLiteral("\n%1\n%1\n%2\n%3\n%4\n%1").arg(docName, filter, extension, typeId);
}

// ---------------------------------------------------------------------------
// CDocument

CDocument::CDocument(QObject* parent) : QObject(parent), text_(new QTextDocument(this))
{
    // QPlainTextEdit requires a QPlainTextDocumentLayout on any document it shows.
    text_->setDocumentLayout(new QPlainTextDocumentLayout(text_));
    text_->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Every edit reaches contentsChanged, which ignores changes the document makes to its own
    // text.
    connect(text_, &QTextDocument::contentsChanged, this, &CDocument::contentsChanged);
}

CDocument::~CDocument()
{
    // Detaching leaves the views with a private text and no pointer back to this document.
    for (CTextView* view : views_)
        view->Detach();
}

void CDocument::SetTitle(const QString& title)
{
    title_ = title;
    for (QMdiSubWindow* frame : frames())
        if (auto* child = qobject_cast<CChildFrame*>(frame))
            child->UpdateTitle();
    emit titleChanged();
}

void CDocument::SetPathName(const QString& path)
{
    // The path is stored absolute, while the title is only the file name.
    pathName_ = QFileInfo(path).absoluteFilePath();
    SetTitle(QFileInfo(path).fileName());
}

void CDocument::SetModifiedFlag(bool modified)
{
    // Returning early keeps frames and listeners from hearing about a state that did not change.
    if (modified_ == modified)
        return;
    modified_ = modified;
    for (QMdiSubWindow* frame : frames())
        frame->setWindowModified(modified);
    emit modifiedChanged(modified);
}

void CDocument::AddView(CTextView* view)
{
    // Titles change because a document shown in more than one view gets a ":n" suffix in each
    // frame.
    views_.append(view);
    for (QMdiSubWindow* frame : frames())
        if (auto* child = qobject_cast<CChildFrame*>(frame))
            child->UpdateTitle();
}

void CDocument::RemoveView(CTextView* view)
{
    // A view already removed, such as one whose frame closed before it was destroyed, returns here
    // without repeating the close.
    if (!views_.removeOne(view))
        return;
    view->Detach();
    for (QMdiSubWindow* frame : frames())
        if (auto* child = qobject_cast<CChildFrame*>(frame))
            child->UpdateTitle();
    // closed_ lets the close steps run once even if views are removed again later.
    if (views_.isEmpty() && !closed_) {
        closed_ = true;
        // Work on a closed document stops; its result is dropped.
        if (KestrunApp* app = KestrunApp::instance())
            if (Job* job = app->jobs().JobOf(this))
                job->Cancel();
        OnCloseDocument();
        emit closed(this);
    }
}

QList<QMdiSubWindow*> CDocument::frames() const
{
    QList<QMdiSubWindow*> out;
    for (CTextView* view : views_) {
        // A view's frame is the nearest QMdiSubWindow among its ancestors; a view with none adds
        // nothing.
        for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
            if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
                out.append(frame);
                break;
            }
        }
    }
    return out;
}

std::string CDocument::ViewText() const
{
    // A large document's editor holds only a notice, so the model text comes from the kept bytes,
    // with CRLF turned into LF first.
    if (large_) {
        const QString text = latin1_ ? QString::fromLatin1(largeText_) : QString::fromUtf8(largeText_);
        QString lines = text;
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return ModelTextFromView(lines);
    }
    return ModelTextFromView(text_->toRawText());
}

void CDocument::SetLargeText(QByteArray bytes, bool latin1)
{
    large_ = true;
    latin1_ = latin1;
    largeText_ = std::move(bytes);
    // A file counts as LF-only when it has a '\n' and no "\r\n"; a file with no line breaks at all
    // is saved with CRLF.
    lfLineEnds_ = largeText_.contains('\n') && !largeText_.contains("\r\n");
    // Integer division gives whole megabytes: 30,000,000 bytes shows as 28 MB.
    SetViewText(tr("This text is too large to edit here (%1 MB); it is shown read-only.")
                    .arg(largeText_.size() / (1024 * 1024)));
    SetReadOnly(true);
    for (QMdiSubWindow* frame : frames())
        if (auto* child = qobject_cast<CChildFrame*>(frame))
            child->UpdateTitle();
}

void CDocument::SetViewText(const QString& text)
{
    // The flag makes contentsChanged skip this change, so loading text does not mark the document
    // modified.
    settingText_ = true;
    text_->setPlainText(text);
    settingText_ = false;
}

void CDocument::SetViewText(const std::string& modelText)
{
    SetViewText(ViewTextFromModel(modelText));
}

void CDocument::PrependViewText(const QString& text)
{
    settingText_ = true;
    QTextCursor cursor(text_);
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text);
    // Like a replacement of the whole text, this leaves nothing to undo.
    text_->clearUndoRedoStacks();
    settingText_ = false;
}

void CDocument::SetReadOnly(bool readOnly)
{
    for (CTextView* view : views_)
        view->setReadOnly(readOnly || large_);
}

void CDocument::contentsChanged()
{
    if (settingText_)
        return;
    OnTextEdited();
}

void CDocument::OnTextEdited()
{
    SetModifiedFlag(true);
}

bool CDocument::OnNewDocument()
{
    return true;
}

bool CDocument::OnOpenDocument(const QString& path)
{
    // Shows the cannot-open message with the native path and reason, then returns false for the
    // caller to pass on.
    auto fail = [&](const QString& reason) {
        UiSink().error(Format(text::kCannotOpenFile, QDir::toNativeSeparators(path).toUtf8().constData(),
                              reason.toUtf8().constData()));
        return false;
    };
    QFileInfo info(path);
    if (!info.exists())
        return fail(tr("The file does not exist."));
    if (info.isDir())
        return fail(tr("It is a folder, not a file."));
    if (!info.isFile())
        return fail(tr("It is not a regular file."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    QByteArray bytes = file.readAll();
    // A read can fail part way through, so the error state is checked after readAll as well as at
    // open.
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());

    // The decoder here only tests whether the bytes are valid UTF-8; its result is dropped and the
    // answer sets the Latin-1 flag.
    if (bytes.size() >= kLargeTextBytes && LargeTextAllowed()) {
        // Too large for the editor: the bytes are the text, saved back as they are.
        QStringDecoder check(QStringDecoder::Utf8);
        (void)check.decode(bytes);
        SetLargeText(std::move(bytes), check.hasError());
        SetPathName(path);
        SetModifiedFlag(false);
        return true;
    }
    // Text that is not UTF-8 is read byte for byte as Latin-1, so that saving
    // writes the same bytes back.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    latin1_ = utf8.hasError();
    if (latin1_)
        text = QString::fromLatin1(bytes);
    lfLineEnds_ = bytes.contains('\n') && !bytes.contains("\r\n");

    // The wait cursor covers setPlainText, which is slow for long texts.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    SetViewText(text);
    QGuiApplication::restoreOverrideCursor();
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString& path)
{
    // A large document writes its bytes back untouched, since its editor text is only a notice.
    if (large_)
        return WriteBytes(path, largeText_);
    QString text = text_->toRawText();
    // Raw text separates blocks with Unicode paragraph and line separators; they become '\n' and
    // then, for a CRLF file, "\r\n".
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    if (!lfLineEnds_)
        text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    // Latin-1 is kept only while every character fits in it. A Latin-1 file in which '€' was typed
    // is saved as UTF-8 and is treated as UTF-8 from then on.
    bool asLatin1 = latin1_;
    if (asLatin1) {
        for (QChar c : text) {
            if (c.unicode() > 0xFF) {
                asLatin1 = false;
                break;
            }
        }
    }
    QByteArray bytes = asLatin1 ? text.toLatin1() : text.toUtf8();
    if (!WriteBytes(path, bytes))
        return false;
    // The encoding flag changes only once the bytes have been written.
    latin1_ = asLatin1;
    return true;
}

bool CDocument::WriteBytes(const QString& path, const QByteArray& bytes)
{
    // The same writer as the command line's: an existing file is replaced
    // only once the new one is complete and keeps its mode, a link has its
    // target written, and a device or FIFO is written where it is.
    FileWriter file;
    // Open, Write and Commit stop at the first failure, and reason() describes that step.
    bool ok = file.Open(QFile::encodeName(path).toStdString()) &&
              file.Write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))) && file.Commit();
    if (!ok) {
        UiSink().error(Format(text::kCannotSaveFile, QDir::toNativeSeparators(path).toUtf8().constData(),
                              file.reason().c_str()));
        return false;
    }
    // A successful save takes the new path as the document's own, clears modified and adds the
    // file to the recent list.
    SetPathName(path);
    SetModifiedFlag(false);
    if (KestrunApp* app = KestrunApp::instance())
        app->AddToRecentFileList(pathName_);
    return true;
}

void CDocument::OnCloseDocument()
{
    // A closing document leaves the application's count of open documents first.
    UncountOpen();
}

bool CDocument::CanCloseFrame(QMdiSubWindow* frame)
{
    // Closing one of several frames asks nothing, because another window still shows the document.
    for (QMdiSubWindow* other : frames())
        if (other != frame)
            return true;  // another window still shows the document
    return CanCloseDocument();
}

bool CDocument::CanCloseDocument()
{
    if (!StopWorkFirst())
        return false;
    // A result whose work was stopped is gone already.
    return closed_ || SaveModified();
}

bool CDocument::SaveModified()
{
    if (!modified_)
        return true;
    QString name = pathName_.isEmpty() ? title_ : QDir::toNativeSeparators(pathName_);
    // Yes saves first and allows the close only if saving works, No discards the changes, and any
    // other answer cancels the close.
    Answer answer = UiSink().show(MessageKind::SaveQuestion, MessageSink::kCaption,
                                  Format(text::kSaveChanges, name.toUtf8().constData()));
    if (answer == Answer::Yes)
        return DoFileSave();
    return answer == Answer::No;
}

bool CDocument::DoFileSave()
{
    if (!CanSave())
        return false;
    // A document never saved has no path, so the save-as dialog is shown instead.
    if (pathName_.isEmpty())
        return DoSave(QString());
    return OnSaveDocument(pathName_);
}

bool CDocument::DoSave(const QString& path)
{
    if (!CanSave())
        return false;
    QString target = path;
    if (target.isEmpty()) {
        QString proposed = pathName_.isEmpty() ? QDir::current().filePath(title_) : pathName_;
        QString filters = type_ ? type_->filter + QStringLiteral(";;") + tr("All Files (*)") : tr("All Files (*)");
        QWidget* parent = KestrunApp::instance() ? KestrunApp::instance()->mainWidget() : nullptr;
        target = ChooseSaveFile(parent, proposed, filters);
        if (target.isEmpty())
            return false;
        // The type's extension is appended only when the chosen name has no suffix of its own.
        if (type_ && QFileInfo(target).suffix().isEmpty())
            target += type_->extension;
    }
    return OnSaveDocument(target);
}

void CDocument::CloseAllFrames()
{
    // Copied because RemoveView edits views_ while the loop runs.
    const QList<CTextView*> views = views_;
    for (CTextView* view : views) {
        QWidget* frame = view->parentWidget();
        while (frame && !qobject_cast<QMdiSubWindow*>(frame))
            frame = frame->parentWidget();
        // Removing a view first detaches it, so when deleteLater destroys the frame and its view,
        // the view's destructor finds no document and does nothing. Removing the last view closes
        // the document.
        RemoveView(view);
        if (frame) {
            frame->hide();
            frame->deleteLater();
        }
    }
}

void CDocument::CloseDocument()
{
    if (CanCloseDocument())
        CloseAllFrames();
}

void CDocument::SetBusy(bool busy)
{
    // Read-only is applied on every call, while busyChanged is emitted only when the state flips.
    const bool changed = busy_ != busy;
    busy_ = busy;
    SetReadOnly(busy);
    if (changed)
        emit busyChanged(busy);
}

bool CDocument::StopWorkFirst()
{
    KestrunApp* app = KestrunApp::instance();
    Job* job = app ? app->jobs().JobOf(this) : nullptr;
    if (!job)
        return true;
    Answer answer = UiSink().show(MessageKind::Question, MessageSink::kCaption,
                                  Format(kStopWorkQuestion, title_.toUtf8().constData(),
                                         job->name().toUtf8().constData()));
    if (answer != Answer::Yes)
        return false;
    // Cancel is asked for without waiting, and the caller goes on at once.
    job->Cancel();
    return true;
}

// ---------------------------------------------------------------------------
// CTextView

CTextView::CTextView(CDocument* document) : document_(document)
{
    // Every view shares its document's QTextDocument, so an edit in one view shows in all.
    setDocument(document->textDocument());
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    document->AddView(this);
}

CTextView::~CTextView()
{
    // document_ is null after Detach, so a view its document already let go does not unregister
    // twice.
    if (document_)
        document_->RemoveView(this);
}

void CTextView::Detach()
{
    if (!document_)
        return;
    document_ = nullptr;
    // The shared text may go with its document; keep a private empty one.
    auto* own = new QTextDocument(this);
    own->setDocumentLayout(new QPlainTextDocumentLayout(own));
    setDocument(own);
}

void CTextView::Print()
{
    KestrunApp* app = KestrunApp::instance();
    if (!app)
        return;
    // The application-wide printer keeps the chosen settings from one print to the next.
    QPrinter& printer = app->printer();
    if (document_)
        printer.setDocName(document_->title());
    QPrintDialog dialog(&printer, this);
    if (RunModal(dialog) == QDialog::Accepted)
        print(&printer);
}

// ---------------------------------------------------------------------------
// CChildFrame

CChildFrame::CChildFrame(CTextView* view) : view_(view)
{
    setWidget(view);
    // Closing the frame deletes it and, with it, the view it holds.
    setAttribute(Qt::WA_DeleteOnClose);
    if (view->document() && view->document()->type())
        setWindowIcon(view->document()->type()->icon);
    UpdateTitle();
}

void CChildFrame::UpdateTitle()
{
    CDocument* doc = view_ ? view_->document() : nullptr;
    if (!doc)
        return;
    QString title = doc->title();
    const QList<CTextView*>& views = doc->views();
    // Numbering is one-based: the second view of "table.d" is titled "table.d:2".
    if (views.size() > 1)
        title += QStringLiteral(":%1").arg(views.indexOf(view_) + 1);
    if (doc->isLarge())
        title += tr(" (large table, read-only)");
    // Qt shows the modified mark in place of "[*]" while windowModified is set.
    setWindowTitle(title + QStringLiteral("[*]"));
    setWindowModified(doc->isModified());
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    CDocument* doc = view_ ? view_->document() : nullptr;
    // Ignoring the event keeps the frame open when the user cancels a question or a save fails.
    if (doc && !doc->CanCloseFrame(this)) {
        event->ignore();
        return;
    }
    event->accept();
    if (doc)
        doc->RemoveView(view_);
    QMdiSubWindow::closeEvent(event);
}

// The member pointer is remembered so UncountOpen decrements the same counter, and it is recorded
// only when an application instance exists.
void CDocument::CountOpen(int KestrunApp::*counter)
{
    if (KestrunApp* app = KestrunApp::instance()) {
        ++(app->*counter);
        openCounter_ = counter;
    }
}

void CDocument::UncountOpen()
{
    if (openCounter_)
        if (KestrunApp* app = KestrunApp::instance())
            --(app->*openCounter_);
    // Clearing the pointer makes a second call decrement nothing.
    openCounter_ = nullptr;
}

}  // namespace veltrane::app
