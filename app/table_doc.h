// The decision table document: its text, the model built from it in the
// background, the per-table settings, and the view whose `busy` flag keeps
// commands away while a job works on the table. The loader builds a model
// from a private copy of the text and then runs the silent consistency
// check; the writer puts the text of a model into the view. Both run as
// jobs (app/worker.h) at below-normal priority.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "veltrane/algorithms/checker.h"
#include "app/document.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/table.h"
#include "veltrane/model/table_options.h"

class QTableView;

namespace veltrane::app {

class CTableView;
class Job;

class CTableDoc : public CDocument {
    Q_OBJECT
public:
    explicit CTableDoc(QObject* parent = nullptr);
    ~CTableDoc() override;

    dTable table;
    /// The document's state: the loader has finished with the text
    /// (loaded), and it failed (inError: the model is then not to be used,
    /// and the commands refuse the table).
    bool loaded = false;
    bool inError = false;
    /// The character that spells unknown values in the table's text; the
    /// next load reads with it.
    int unknownChar = '?';
    /// One mark per example from the last consistency check that found conflicts.
    std::unique_ptr<std::vector<int>> conflicts;
    /// The vote formula last chosen for this table in the Rule Checker Parameters.
    VoteFormula voteFormula = VoteFormula::SpecificityStrength;
    /// The settings of the Defaults dialog besides unknownChar.
    TableOptions options;
    /// The view text has changed since the model was last loaded.
    bool needsReload = false;

    CTableView* FirstView() const;
    /// Whether a job works on the table now (the first view's `busy`).
    bool IsBusy() const override;
    void SetBusy(bool busy) override;
    /// Whether the writer is putting a model's text into the view.
    bool IsWriting() const { return writing_; }

    /// Loads the model again from the text in the background; the loading
    /// job, or nullptr when the table is busy.
    Job* ReloadTable();
    /// Puts the text of the model into the view in the background, showing
    /// "Processing..." meanwhile. A cancelled writer closes the document: it
    /// holds a model that no text shows.
    void StartWriter();

    /// Takes model, a table copied from another document's with that
    /// document's star width, as a copy of a table takes its settings
    /// along: a copy that holds no table starts afresh. The new document is
    /// loaded when the copy holds a table.
    void TakeCopiedModel(dTable model, int maxStar);

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    bool CanSave() const override { return !writing_; }

signals:
    /// The loader has finished and the model is in place (loaded or in error).
    void loadFinished();
    /// The writer has put the model's text into the view.
    void writeFinished();

protected:
    void OnTextEdited() override;
    bool LargeTextAllowed() const override { return true; }

public:
    void SetLargeText(QByteArray bytes, bool latin1) override;

private:
    struct LoadResult;
    void LoaderFinished(std::shared_ptr<LoadResult> result);
    void WriterFinished(const QString& text, dTable model, bool wasLoaded, bool wasInError);

    bool writing_ = false;
};

/// The checks of a table document that a rule set is to be combined with,
/// before the core's: not loaded yet, then in error; shows the refusal
/// (warning icon) through sink and returns false.
bool CheckTableDocument(const CTableDoc& doc, MessageSink& sink);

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
    /// model up to date (the command goes on when the loader has finished;
    /// not at all when the load is cancelled), then refuse a table with
    /// unknown values (learning only) or in error (refusalId, 0 for none)
    /// and otherwise run then.
    void WaitForTable(int refusalId, bool learning, std::function<void()> then);
    void ShowMessageById(int id, MessageKind kind);

    /// Options | Defaults... on this table.
    void OnDefaults();

    /// The handler of the message the loader posts when it found conflicts.
    void OnConflictsPosted();

    /// The grid that shows a large table (nullptr for a table shown as text).
    QTableView* grid() const { return grid_; }
    /// Shows the document's model in a read-only grid over the text view.
    void ShowGrid();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTableView* grid_ = nullptr;

signals:
    /// The loader posted the conflicts found after a load.
    void conflictsFound();
};

}  // namespace veltrane::app
