// The decision table document: its text, the model built from it in the
// background, the per-table settings, and the view whose `busy` flag keeps
// commands away while a thread works on the table.
#pragma once

#include <QString>
#include <QThread>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/checker.h"
#include "app/document.h"
#include "model/messages.h"
#include "model/table.h"
#include "model/table_options.h"

namespace veltrane::app {

class CTableView;

/// Builds a table model from a private copy of the view text, then runs the
/// silent consistency check; hands the result to the document on the
/// user-interface thread. Runs at below-normal priority.
class LoaderThread : public QThread {
    Q_OBJECT
public:
    /// Loads the view's text into model (the document's own, handed over for
    /// the load); the text is a private copy taken on the user-interface thread.
    LoaderThread(class CTableDoc* document, QString text, dTable model);

protected:
    void run() override;

private:
    class CTableDoc* document_;
    QString text_;
    dTable model_;
};

/// Writes the document's model as text and hands it to the first view.
class WriterThread : public QThread {
    Q_OBJECT
public:
    explicit WriterThread(class CTableDoc* document);

protected:
    void run() override;

private:
    class CTableDoc* document_;
};

class CTableDoc : public CDocument {
    Q_OBJECT
public:
    explicit CTableDoc(QObject* parent = nullptr);
    ~CTableDoc() override;

    dTable table;
    /// One mark per example from the last consistency check that found conflicts.
    std::unique_ptr<std::vector<int>> conflicts;
    /// The vote formula last chosen for this table in the Rule Checker Parameters.
    VoteFormula voteFormula = VoteFormula::SpecificityStrength;
    TableOptions options;
    /// The view text has changed since the model was last loaded.
    bool needsReload = false;

    CTableView* FirstView() const;
    /// Whether a loader or writer thread works on the table now.
    bool IsBusy() const;
    /// Whether the writer is putting a model's text into the view.
    bool IsWriting() const { return writing_; }

    /// Loads the model again from the text in the background.
    void ReloadTable();

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    bool CanCloseFrame(QMdiSubWindow* frame) override;
    bool CanCloseDocument() override;

signals:
    /// The loader has finished and the model is in place (loaded or in error).
    void loadFinished();
    /// The writer has put the model's text into the view.
    void writeFinished();

protected:
    void OnTextEdited() override;
    bool CanSave() const override { return !writing_; }

private:
    friend class LoaderThread;
    friend class WriterThread;
    friend class CTableView;
    struct LoadResult;
    void LoaderFinished(std::shared_ptr<LoadResult> result);
    void StartWriter();
    void WriterFinished(const QString& text);
    bool RefuseWhileBusy(QWidget* owner);

    std::unique_ptr<QThread> thread_;
    bool writing_ = false;
};

class CTableView : public CTextView {
    Q_OBJECT
public:
    explicit CTableView(CTableDoc* document);

    /// A loader or writer thread works on this view's document.
    bool busy = false;
    /// The loader found conflicts and the question whether to remove them is due.
    bool conflictQuestionDue = false;

    CTableDoc* GetDocument() const;
    /// Whether the table's first view is busy.
    bool IsBusy() const;

    /// Puts the text of the document's model into the view in the background.
    void StartTableWriter();
    /// The first steps of a table command: ignore it while busy, bring the
    /// model up to date (waiting while the loader runs) and refuse a table
    /// in error with the command's message. Returns whether to go on.
    bool WaitForTable(int commandId);
    void ShowMessageById(int id, MessageKind kind);

    /// The message id with which command refuses a table in error (0: none).
    static int ErrorMessageOf(int commandId);

    bool UpdateCommand(int id, CmdUI& ui) override;
    bool RunCommand(int id) override;

    /// Options | Defaults... on this table.
    void OnDefaults();

    /// The handler of the message the loader posts when it found conflicts.
    void OnConflictsPosted();

signals:
    /// The loader posted the conflicts found after a load.
    void conflictsFound();
};

}  // namespace veltrane::app
