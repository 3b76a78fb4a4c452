// The application object: start-up, the document types, the counters, the
// recent files, and the commands the application itself handles.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/document.h"

class QPrinter;
class QWidget;

namespace veltrane::app {

class CMainFrame;
class CTableDoc;
class CRuleDoc;
class CStatDoc;

/// The two documents a combining command works on; either may be absent.
struct ChosenDocuments {
    CTableDoc* table = nullptr;
    CRuleDoc* rules = nullptr;
    bool both() const { return table && rules; }
};

class JobRunner;

class KestrunApp : public QObject {
    Q_OBJECT
public:
    KestrunApp();
    ~KestrunApp() override;

    /// The one application object (nullptr before it exists).
    static KestrunApp* instance();

    /// Start-up: the command line, counters, recent files, document types,
    /// main window, toolbar, status bar and splash screen. False when the
    /// main window cannot be made.
    bool InitInstance(const QStringList& arguments);

    /// Where the recent-file list is kept; an empty name keeps it in the
    /// user's settings. Set before InitInstance.
    void SetSettingsFile(const QString& fileName) { settingsFile_ = fileName; }

    int untitledCounter = 0;
    int openTableCount = 0;
    int openRuleCount = 0;

    DocType tableType;
    DocType ruleType;
    DocType statType;
    /// The document types in their order: Decision Table, Rule Set, Statistics.
    QList<DocType*> docTypes() { return {&tableType, &ruleType, &statType}; }

    CMainFrame* mainFrame() const { return mainFrame_.get(); }
    QWidget* mainWidget() const;
    const QList<CDocument*>& documents() const { return documents_; }
    QPrinter& printer();

    /// Whether the command line suppressed the splash screen.
    bool splashSuppressed() const { return splashSuppressed_; }

    /// File New for one type: a new empty document with its window.
    CDocument* NewDocument(DocType& type);
    /// A document a command generates: new through its type, then titled
    /// "Untitled%d.%s" from untitledCounter and marked modified.
    CDocument* CreateGeneratedDocument(DocType& type);
    /// Opens a file (the type by its extension; other extensions open as a
    /// decision table); a file already open is brought to the front.
    CDocument* OpenDocumentFile(const QString& path);
    /// The type that opens a file of this name.
    DocType& TypeForFile(const QString& path);
    /// Window | New Window: another view of document.
    void NewWindow(CDocument* document);
    /// Shows the document's first window.
    void ActivateDocument(CDocument* document);

    /// The background jobs of the program.
    JobRunner& jobs() { return *jobs_; }

    QStringList recentFiles() const { return recentFiles_; }
    /// Opens recent file index (0 to 5) when the list holds it.
    void OpenRecentFile(int index);
    void AddToRecentFileList(const QString& path);
    void RemoveFromRecentFileList(const QString& path);

    /// Before the program ends: asks whether to stop running work, then
    /// whether to save the modified documents (one question for one
    /// document, one list for several); false when the user keeps the program.
    bool SaveAllModified();
    /// Closes every document without asking.
    void CloseAllDocuments();

    /// The table and rule set to combine: the only ones, or those chosen in
    /// dialog 132; models that need it are rebuilt (a table in the background).
    ChosenDocuments ChooseDocuments();

    void OnFileNew();
    void OnFileOpen();
    void OnPrintSetup();
    void OnHelp();
    void OnAbout();
    void OnAppExit();
    /// The manual at path in a window of the program.
    void ShowManual(const QString& path);


signals:
    void documentsChanged();
    void recentFilesChanged();

private:
    void RegisterDocTypes();
    /// A document of type with its first window, not yet shown.
    CDocument* CreateDocument(DocType& type);
    void ShowFirstFrame(CDocument* document);
    void DocumentClosed(CDocument* document);
    void LoadRecentFileList();
    void SaveRecentFileList();

    std::unique_ptr<JobRunner> jobs_;
    std::unique_ptr<CMainFrame> mainFrame_;
    std::unique_ptr<QPrinter> printer_;
    QList<CDocument*> documents_;
    QStringList recentFiles_;
    QString settingsFile_;
    bool splashSuppressed_ = false;
};

/// Number of files in the recent-file list.
inline constexpr int kRecentFileCount = 6;

}  // namespace veltrane::app
