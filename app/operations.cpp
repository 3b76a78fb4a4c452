// The commands that run the algorithms on documents. Each runs on the
// user-interface thread inside its command handler; the documents it makes
// are created through their document types, titled, marked modified and
// filled, while "Processing..." stands in their windows.
#include "app/operations.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QStringDecoder>

#include "algorithms/classify.h"
#include "algorithms/consistency.h"
#include "algorithms/csv.h"
#include "algorithms/learning.h"
#include "algorithms/prepare.h"
#include "algorithms/report.h"
#include "algorithms/simplify.h"
#include "app/commands.h"
#include "app/kestrun_app.h"
#include "app/rule_doc.h"
#include "app/stat_dlg.h"
#include "app/stat_doc.h"
#include "app/table_doc.h"
#include "app/ui_services.h"

namespace veltrane::app {

namespace {

/// The wait cursor for the lifetime of the object. It is also the sink for
/// the messages of the work it covers: a message box shows the normal cursor.
class WaitCursor : public MessageSink {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() override { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    Answer show(MessageKind kind, const std::string& caption, const std::string& text) override
    {
        QGuiApplication::restoreOverrideCursor();
        Answer answer = UiSink().show(kind, caption, text);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        return answer;
    }
};

void RepaintViews(const CDocument& doc)
{
    for (CTextView* view : doc.views())
        view->repaint();
}

/// "Processing..." in every window of doc, painted before the work starts,
/// read-only until the result replaces it.
void ShowProcessing(CDocument& doc)
{
    doc.SetViewText(QString::fromUtf8(text::kProcessing));
    RepaintViews(doc);
    doc.SetReadOnly(true);
}

/// Puts the result text into doc, repainted and editable again.
void ShowResult(CDocument& doc, const std::string& text)
{
    doc.SetViewText(text);
    RepaintViews(doc);
    doc.SetReadOnly(false);
}

// ---------------------------------------------------------------------------
// Generated rule sets

/// A new Rule Set document titled "Untitled%d.r", busy and showing
/// "Processing..." until FinishRuleSet fills it.
CRuleDoc* StartRuleSet()
{
    KestrunApp* app = KestrunApp::instance();
    auto* doc = app ? qobject_cast<CRuleDoc*>(app->CreateGeneratedDocument(app->ruleType)) : nullptr;
    if (!doc)
        return nullptr;
    if (CRuleView* view = doc->FirstView())
        view->busy = 1;
    ShowProcessing(*doc);
    return doc;
}

/// The rules' text replaces "Processing...", the rule set is built from it,
/// and the document stays modified.
void FinishRuleSet(CRuleDoc& doc, const std::string& text)
{
    ShowResult(doc, text);
    if (CRuleView* view = doc.FirstView())
        view->busy = 0;
    doc.BuildRuleSet();
    doc.SetModifiedFlag(true);
}

// ---------------------------------------------------------------------------
// Learning

void Learn(Learner learner, CTableView& view)
{
    CTableDoc* table = view.GetDocument();
    if (!table)
        return;
    // The result document is made once the preconditions have passed, right
    // before the start time is taken, so a refused table leaves no document
    // and the counter of generated documents unchanged.
    QPointer<CRuleDoc> result;
    bool started = false;
    auto clock = [&result, &started] {
        if (!started) {
            started = true;
            result = StartRuleSet();
        }
        return LocalTimeOfDay();
    };
    LearningResult learned = RunLearningCommand(learner, table->table, table->options, UiSink(), clock);
    if (!result)
        return;
    if (!learned.ok) {
        result->CloseAllFrames();
        return;
    }
    FinishRuleSet(*result, learned.text);
}

// ---------------------------------------------------------------------------
// Preparation of tables

/// A new decision table document titled "Untitled%d.d" holding model, its
/// text written in the background.
void WriteNewTable(dTable model)
{
    KestrunApp* app = KestrunApp::instance();
    auto* doc = app ? qobject_cast<CTableDoc*>(app->CreateGeneratedDocument(app->tableType)) : nullptr;
    if (!doc)
        return;
    doc->table = std::move(model);
    doc->needsReload = false;
    if (CTableView* view = doc->FirstView())
        view->StartTableWriter();
}

void Binarize(CTableView& view)
{
    CTableDoc* source = view.GetDocument();
    const dTable& table = source->table;
    // The refusals of BinarizeTable, checked before the new document exists.
    if (table.inError || !table.loaded) {
        view.ShowMessageById(msg::kCannotBinarize, MessageKind::Error);
        return;
    }
    if (!table.notBinary) {
        view.ShowMessageById(msg::kAlreadyBinary, MessageKind::Warning);
        return;
    }
    KestrunApp* app = KestrunApp::instance();
    auto* doc = app ? qobject_cast<CTableDoc*>(app->CreateGeneratedDocument(app->tableType)) : nullptr;
    if (!doc)
        return;
    doc->table = table;
    ShowProcessing(*doc);
    std::string text;
    {
        WaitCursor wait;
        text = BinarizedText(table);
    }
    ShowResult(*doc, text);
    // The new model is built from the new text, with the source's settings.
    doc->ReloadTable();
}


void ReplaceUnknownValues(CTableView& view)
{
    dTable result;
    bool ok = false;
    {
        WaitCursor wait;
        ok = ReplaceUnknowns(view.GetDocument()->table, wait, result);
    }
    if (ok)
        WriteNewTable(std::move(result));
}

void Randomize(CTableView& view)
{
    dTable result;
    bool ok = false;
    {
        WaitCursor wait;
        ok = RandomizeTable(view.GetDocument()->table, wait, result);
    }
    if (ok)
        WriteNewTable(std::move(result));
}

void Split(CTableView& view)
{
    CTableDoc* source = view.GetDocument();
    const dTable& table = source->table;
    const int count = source->options.subTableCount;
    if (!CanSplit(table, count, UiSink())) {
        // Too few examples or no valid count: the settings are offered at once.
        if (table.loaded && !table.inError)
            view.RunCommand(cmd::Defaults);
        return;
    }
    KestrunApp* app = KestrunApp::instance();
    if (!app)
        return;
    const int trainingSize = TrainingSize(table.exampleCount, source->options.trainPercent);
    const std::string sourceTitle = source->title().toStdString();
    SplitPart part;
    for (int r = 0; r < count; ++r) {
        {
            WaitCursor wait;
            MakeSplit(table, sourceTitle, r, trainingSize, part);
        }
        const std::pair<dTable*, const std::string*> halves[] = {{&part.training, &part.trainingTitle},
                                                                 {&part.testing, &part.testingTitle}};
        for (const auto& [model, title] : halves) {
            // Sub-tables are named after the source, not by the counter of
            // generated documents.
            auto* doc = qobject_cast<CTableDoc*>(app->NewDocument(app->tableType));
            if (!doc)
                return;
            doc->SetTitle(QString::fromStdString(*title));
            doc->table = std::move(*model);
            doc->SetModifiedFlag(true);
            doc->needsReload = false;
            if (CTableView* first = doc->FirstView())
                first->StartTableWriter();
        }
    }
}

// ---------------------------------------------------------------------------
// Consistency

/// The table whose conflict question is being answered: a question posted
/// by the reload made for that answer is not asked again.
QPointer<CTableDoc> g_answering;

/// Replaces the table's text by the examples not marked as conflicting,
/// without comments. A model that no longer matches the marks (its reload
/// failed, or found no conflicts) is left alone, so no example is lost.
void RemoveMarkedExamples(CTableDoc& doc)
{
    CTableView* view = doc.FirstView();
    if (!view || view->busy)
        return;
    QPointer<CTableDoc> guard(&doc);
    if (doc.needsReload) {
        // The text was edited before the answer: the model and the marks are
        // renewed from it first.
        g_answering = &doc;
        doc.ReloadTable();
        while (guard && guard->IsBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        g_answering = nullptr;
        if (!guard)
            return;
    }
    const dTable& table = doc.table;
    if (table.inError || !table.loaded || !doc.conflicts ||
        doc.conflicts->size() != static_cast<size_t>(table.exampleCount))
        return;
    WaitCursor wait;
    doc.SetReadOnly(true);
    doc.SetViewText(ConflictFreeText(table, *doc.conflicts));
    doc.needsReload = true;
    doc.SetModifiedFlag(true);
    doc.SetReadOnly(false);
}

void CheckTableConsistency(CTableView& view)
{
    CTableDoc* doc = view.GetDocument();
    doc->SetReadOnly(true);
    doc->conflicts.reset();
    ConsistencyResult result;
    {
        WaitCursor wait;
        result = CheckConsistency(doc->table);
    }
    if (!result.inconsistent()) {
        doc->SetReadOnly(false);
        UiSink().warning(text::kNoInconsistentData);
        return;
    }
    doc->conflicts = std::make_unique<std::vector<int>>(std::move(result.conflicts));
    // The block holds only comments, so the model still matches the text.
    doc->PrependViewText(ViewTextFromModel(result.block));
    doc->needsReload = false;
    doc->SetReadOnly(false);
    AskToRemoveConflicts(view);
}

// ---------------------------------------------------------------------------
// Combining a rule set with a table

/// The documents a combining command works on, or none (a message has been
/// shown, or the choice was cancelled).
ChosenDocuments ChooseCombination(KestrunApp& app)
{
    if (app.openTableCount == 0 || app.openRuleCount == 0) {
        UiSink().warning(text::kNeedRuleSetAndTable);
        return {};
    }
    ChosenDocuments chosen = app.ChooseDocuments();
    if (!chosen.both())
        return {};
    if (!CheckCombinable(chosen.table->table, chosen.rules->ruleSet, UiSink()))
        return {};
    return chosen;
}

void RuleAccuracyTest(KestrunApp& app)
{
    ChosenDocuments chosen = ChooseCombination(app);
    if (!chosen.both())
        return;
    QPointer<CTableDoc> tableDoc(chosen.table);
    QPointer<CRuleDoc> rulesDoc(chosen.rules);

    CheckerOptions options = InitialCheckerOptions(rulesDoc->ruleSet, tableDoc->voteFormula);
    {
        CStatDlg dialog(options, app.mainWidget());
        if (RunModal(dialog) != QDialog::Accepted)
            return;
    }
    if (!tableDoc || !rulesDoc)
        return;
    // The table remembers the vote formula chosen for it.
    tableDoc->voteFormula = options.voteFormula;
    const dTable& table = tableDoc->table;
    const RuleSet& rules = rulesDoc->ruleSet;
    if (options.treatAsUnordered && DefaultRuleBlocksUnordered(rules)) {
        UiSink().error(text::kRemoveDefaultRule);
        return;
    }

    QPointer<CDocument> report = app.CreateGeneratedDocument(app.statType);
    if (!report)
        return;
    FittedRules fitted;
    FitRules(rules, table, options.treatAsUnordered, fitted);
    if (fitted.anyUnfit && fitted.fitCount < 1) {
        UiSink().error(StringText(msg::kNoRuleApplies));
        if (report)
            report->CloseAllFrames();
        return;
    }
    ShowProcessing(*report);
    std::string text;
    {
        WaitCursor wait;
        Classification result;
        if (options.treatAsUnordered)
            ClassifyUnordered(rules, table, fitted, options.voteFormula, result);
        else
            ClassifyOrdered(rules, table, fitted, options.allowDefaultRule, result);
        WriteStatisticsReport(text, table, tableDoc->title().toStdString(), rules, rulesDoc->title().toStdString(),
                              result, options);
    }
    if (report)
        ShowResult(*report, text);
}

void Simplify(KestrunApp& app, bool absorb)
{
    ChosenDocuments chosen = ChooseCombination(app);
    if (!chosen.both())
        return;
    const RuleSet& rules = chosen.rules->ruleSet;
    SimplifyResult result;
    {
        WaitCursor wait;
        // An ordered set keeps its last rule, the default rule, out of absorption.
        result = absorb ? ApplyAbsorption(chosen.table->table, rules, rules.unordered == 0, wait)
                        : ApplyDroppingConditions(chosen.table->table, rules, wait);
    }
    if (!result.produced)
        return;
    CRuleDoc* doc = StartRuleSet();
    if (!doc)
        return;
    FinishRuleSet(*doc, result.text);
    UiSink().warning(result.doneMessage);
}

/// Text read from a file as the view shows it: UTF-8, or byte for byte as
/// Latin-1 when it is not UTF-8, so no character is lost.
QString ViewTextFromFileBytes(const std::string& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError())
        text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

}  // namespace

void RunTableCommand(int id, CTableView& view)
{
    if (!view.GetDocument())
        return;
    switch (id) {
    case cmd::LearnAq:
        Learn(Learner::Aq, view);
        break;
    case cmd::LearnCn2:
        Learn(Learner::Cn2, view);
        break;
    case cmd::LearnCn2Standard:
        Learn(Learner::Cn2Standard, view);
        break;
    case cmd::LearnCn2StandardUnordered:
        Learn(Learner::Cn2StandardUnordered, view);
        break;
    case cmd::LearnRipper:
        Learn(Learner::Ripper, view);
        break;
    case cmd::Binarization:
        Binarize(view);
        break;
    case cmd::ConsistencyCheck:
        CheckTableConsistency(view);
        break;
    case cmd::ReplaceUnknowns:
        ReplaceUnknownValues(view);
        break;
    case cmd::Randomize:
        Randomize(view);
        break;
    case cmd::Split:
        Split(view);
        break;
    default:
        break;
    }
}

void RunCombiningCommand(int id)
{
    KestrunApp* app = KestrunApp::instance();
    if (!app)
        return;
    switch (id) {
    case cmd::RuleAccuracyTest:
        RuleAccuracyTest(*app);
        break;
    case cmd::DroppingConditions:
        Simplify(*app, false);
        break;
    case cmd::Absorption:
        Simplify(*app, true);
        break;
    default:
        break;
    }
}

void AskToRemoveConflicts(CTableView& view)
{
    QPointer<CTableView> self(&view);
    QPointer<CTableDoc> doc(view.GetDocument());
    view.conflictQuestionDue = false;
    // The marks are gone once a question about them has been answered.
    if (!doc || !doc->conflicts || doc == g_answering)
        return;
    Answer answer = UiSink().show(MessageKind::Question, text::kQuestionCaption, text::kRemoveConflictsQuestion);
    if (!doc)
        return;
    if (answer == Answer::Yes) {
        CTableView* first = doc->FirstView();
        if (!first || first->busy)
            return;
        RemoveMarkedExamples(*doc);
        if (!doc)
            return;
    }
    doc->conflicts.reset();
}

void ImportCsvFile()
{
    KestrunApp* app = KestrunApp::instance();
    if (!app)
        return;
    const QString chosen = ChooseOpenFile(app->mainWidget(), QStringLiteral("CSV files (*.csv)"),
                                          QStringLiteral("Open..."));
    if (chosen.isEmpty())
        return;
    // The messages name the file by its full path.
    const QString path = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
    std::string text;
    {
        WaitCursor wait;
        if (!veltrane::ImportCsvFile(path.toStdString(), wait, text))
            return;
    }
    auto* doc = qobject_cast<CTableDoc*>(app->CreateGeneratedDocument(app->tableType));
    if (!doc)
        return;
    CTableView* view = doc->FirstView();
    if (view)
        view->busy = true;
    doc->SetViewText(ViewTextFromFileBytes(text));
    doc->SetReadOnly(false);
    if (view)
        view->busy = false;
    // Errors in the data show up as the load's messages.
    doc->ReloadTable();
}

}  // namespace veltrane::app
