// The document/view frame of the desktop program: document types, documents
// holding their text, text views, child frames, and command targets.
#pragma once

#include <QIcon>
#include <QList>
#include <QMdiSubWindow>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <functional>
#include <string>

class QTextDocument;

namespace veltrane::app {

class CDocument;
class CTextView;
class KestrunApp;

/// A document type: its resource id (menu and icon), its strings, and how
/// its documents and views are made.
struct DocType {
    int resourceId = 0;
    QString docName;     ///< name in default titles and in the type chooser
    QString filter;      ///< "Decision Table (*.d)"
    QString extension;   ///< ".d"
    QString typeId;      ///< "DecisionTable"
    QIcon icon;
    std::function<CDocument*()> createDocument;
    std::function<CTextView*(CDocument*)> createView;
    int untitledCount = 0;  ///< running number of the default titles

    /// The seven-field description string of the type.
    QString DescriptionString() const;
};

/// A document: its text (the master copy, shared by all its views), title,
/// path and modified flag.
class CDocument : public QObject {
    Q_OBJECT
public:
    explicit CDocument(QObject* parent = nullptr);
    ~CDocument() override;

    DocType* type() const { return type_; }
    void setType(DocType* type) { type_ = type; }

    const QString& title() const { return title_; }
    void SetTitle(const QString& title);
    const QString& pathName() const { return pathName_; }
    /// Sets the path and titles the document by its file name.
    void SetPathName(const QString& path);
    bool isModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true);

    QTextDocument* textDocument() const { return text_; }
    const QList<CTextView*>& views() const { return views_; }
    CTextView* firstView() const { return views_.isEmpty() ? nullptr : views_.first(); }
    void AddView(CTextView* view);
    /// Called when a view's frame closes; closes the document after its last view.
    void RemoveView(CTextView* view);
    /// The frames of this document's views.
    QList<QMdiSubWindow*> frames() const;

    /// The view text as the model reads it: UTF-8 with CR LF line ends.
    std::string ViewText() const;
    /// Replaces the whole text; this is not an edit of the user.
    void SetViewText(const QString& text);
    void SetViewText(const std::string& modelText);
    /// Puts text in front of the whole text; this is not an edit of the user.
    void PrependViewText(const QString& text);
    /// Makes every view read-only or editable.
    void SetReadOnly(bool readOnly);

    /// Initialises a new empty document (the default title is already set).
    virtual bool OnNewDocument();
    /// Reads the file into the text; shows a message and fails when it cannot.
    virtual bool OnOpenDocument(const QString& path);
    /// Writes the text to path atomically; shows a message and fails when it cannot.
    virtual bool OnSaveDocument(const QString& path);
    /// Called once when the document closes (its last view is gone).
    virtual void OnCloseDocument();
    /// Whether frame may close: the last frame of a modified document asks to save.
    virtual bool CanCloseFrame(QMdiSubWindow* frame);
    /// Whether the whole document may close now (File Close, Exit).
    virtual bool CanCloseDocument();
    /// Asks whether to save a modified document; false when the user cancels.
    bool SaveModified();
    /// Save: to its path, or through Save As for a document without one.
    bool DoFileSave();
    /// Save As (empty path: ask for a name).
    bool DoSave(const QString& path);
    /// Closes every frame of the document and the document itself.
    void CloseAllFrames();
    bool isClosed() const { return closed_; }
    /// File | Close: closes the document once CanCloseDocument agrees.
    void CloseDocument();
    /// Whether Save and Save As are possible now.
    virtual bool CanSave() const { return true; }

    /// Whether a background job reads or fills the document now.
    virtual bool IsBusy() const { return busy_; }
    /// Marks the document as read by a background job: read-only, its
    /// commands disabled or ignored.
    virtual void SetBusy(bool busy);

signals:
    void titleChanged();
    void modifiedChanged(bool modified);
    void closed(CDocument* document);
    /// A background job started or stopped working on the document.
    void busyChanged(bool busy);

protected:
    /// The user changed the text (typing, cut, paste, undo).
    virtual void OnTextEdited();
    /// A job works on the document: asks whether to stop it; true when there
    /// is none or it has been stopped.
    bool StopWorkFirst();
    /// Counts this document in one of the application's open-document
    /// counters until UncountOpen; the counter is read through KestrunApp.
    void CountOpen(int KestrunApp::*counter);
    void UncountOpen();

private:
    void contentsChanged();

    int KestrunApp::*openCounter_ = nullptr;

    DocType* type_ = nullptr;
    QTextDocument* text_ = nullptr;
    QList<CTextView*> views_;
    QString title_;
    QString pathName_;
    bool modified_ = false;
    bool settingText_ = false;
    bool closed_ = false;
    bool busy_ = false;
    bool latin1_ = false;         ///< the file was not UTF-8: saved back byte for byte
    bool lfLineEnds_ = false;     ///< the file had LF line ends: saved with them
};

/// A plain-text view of a document: editing, clipboard, undo and printing.
class CTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CTextView(CDocument* document);
    ~CTextView() override;

    CDocument* document() const { return document_; }
    /// Leaves the document (the frame closed); the view keeps an empty text.
    void Detach();
    /// File | Print...: the printer dialog, then the text.
    void Print();

private:
    CDocument* document_;
};

/// The child frame of one view inside the main window.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CChildFrame(CTextView* view);
    CTextView* view() const { return view_; }
    /// The frame's title: the document title, ":n" when the document has
    /// several windows, and the modified mark.
    void UpdateTitle();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CTextView* view_;
};

}  // namespace veltrane::app
