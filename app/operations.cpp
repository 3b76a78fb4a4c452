// The commands that run the algorithms on documents. Each takes private
// copies of its inputs on the window thread and runs the algorithm as a job
// on a worker thread (app/worker.h): the source documents are busy
// meanwhile, a result document shows "Processing..." until the job fills
// it, and a cancelled or failed job leaves no result document behind.
#include "app/operations.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/evaluation.h"
#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/csv.h"
#include "veltrane/algorithms/learning.h"
#include "veltrane/algorithms/prepare.h"
#include "veltrane/algorithms/report.h"
#include "veltrane/algorithms/simplify.h"
#include "app/commands.h"
#include "app/kestrun_app.h"
#include "app/rule_doc.h"
#include "app/stat_dlg.h"
#include "app/stat_doc.h"
#include "app/table_doc.h"
#include "app/ui_services.h"
#include "app/worker.h"

namespace veltrane::app {

namespace {

/// "Processing..." in every window of doc, painted before the work starts,
/// read-only and busy until the result replaces it.
void ShowProcessing(CDocument& doc)
{
    doc.SetViewText(QString::fromUtf8(text::kProcessing));
    for (CTextView* view : doc.views())
        view->repaint();
    doc.SetBusy(true);
}

/// Puts the result text into doc, repainted, editable and no longer busy.
void ShowResult(CDocument& doc, const std::string& text)
{
    doc.SetViewText(text);
    for (CTextView* view : doc.views())
        view->repaint();
    doc.SetBusy(false);
}

/// The one way a command makes its result document: a new document of type,
/// titled "Untitled%d.%s" from the counter of generated documents, marked
/// modified and showing "Processing..." until it is filled. When job is
/// given, the document is its result: closed if the job is cancelled or fails.
template <class Doc>
Doc* NewResultDocument(DocType& type, Job* job = nullptr)
{
    KestrunApp* app = KestrunApp::instance();
    auto* doc = app ? qobject_cast<Doc*>(app->CreateGeneratedDocument(type)) : nullptr;
    if (!doc)
        return nullptr;
    ShowProcessing(*doc);
    if (job)
        job->results.append(doc);
    return doc;
}

Job* StartJob(const QString& name, const QList<CDocument*>& sources, Job::Work work)
{
    KestrunApp* app = KestrunApp::instance();
    return app ? app->jobs().Start(name, sources, {}, std::move(work)) : nullptr;
}

/// The rules' text replaces "Processing...", the rule set is built from it,
/// and the document stays modified.
void FinishRuleSet(CRuleDoc& doc, const std::string& text)
{
    ShowResult(doc, text);
    doc.BuildRuleSet();
    doc.SetModifiedFlag(true);
}

// ---------------------------------------------------------------------------
// Learning

void Learn(Learner learner, CTableView& view)
{
    CTableDoc* table = view.GetDocument();
    KestrunApp* app = KestrunApp::instance();
    if (!table || !app)
        return;
    // The learners read the table's codes as a dataset, made once here, with
    // the table's flags as its facts; the document stays free to change.
    auto model = std::make_shared<const Dataset>(Dataset::FromTable(table->table, Dataset::Facts::ofSource));
    const TableOptions options = table->options;
    // The result document is made once the learner's checks have passed,
    // right before the start time is taken, so a refused table leaves no
    // document and the counter of generated documents unchanged.
    auto result = std::make_shared<QPointer<CRuleDoc>>();
    const QString name = QStringLiteral("Learning via %1").arg(QString::fromUtf8(LearnerName(learner)));
    StartJob(name, {table}, [learner, model, options, result](Job& job, JobProgress& progress) -> std::function<void()> {
        JobSink sink(job);
        bool started = false;
        auto clock = [&job, &started, result] {
            if (!started) {
                started = true;
                job.Post([&job, result] {
                    if (KestrunApp* app = KestrunApp::instance())
                        *result = NewResultDocument<CRuleDoc>(app->ruleType, &job);
                });
            }
            return LocalTimeOfDay();
        };
        LearningResult learned = RunLearningCommand(learner, *model, options, sink, clock, &progress);
        if (!learned.ok)
            return {};
        return [result, text = std::move(learned.text)] {
            if (*result)
                FinishRuleSet(**result, text);
        };
    });
}

// ---------------------------------------------------------------------------
// Preparation of tables

/// A new decision table document titled "Untitled%d.d" holding model, a
/// table copied from a document whose star width was maxStar, its text
/// written in the background.
void WriteNewTable(dTable model, int maxStar)
{
    KestrunApp* app = KestrunApp::instance();
    auto* doc = app ? qobject_cast<CTableDoc*>(app->CreateGeneratedDocument(app->tableType)) : nullptr;
    if (!doc)
        return;
    doc->TakeCopiedModel(std::move(model), maxStar);
    doc->needsReload = false;
    doc->StartWriter();
}

/// Runs derive on a private copy of the source's model; a produced table
/// becomes a new document.
void DeriveTable(const QString& name, CTableView& view,
                 bool (*derive)(const dTable& table, MessageSink& sink, dTable& result, Progress* progress))
{
    CTableDoc* source = view.GetDocument();
    auto model = std::make_shared<const dTable>(source->table);
    const int maxStar = source->options.maxStar;
    StartJob(name, {source}, [model, maxStar, derive](Job& job, JobProgress& progress) -> std::function<void()> {
        JobSink sink(job);
        auto result = std::make_shared<dTable>();
        if (!derive(*model, sink, *result, &progress))
            return {};
        return [result, maxStar] { WriteNewTable(std::move(*result), maxStar); };
    });
}

bool RandomizeCopy(const dTable& table, MessageSink& sink, dTable& result, Progress*)
{
    return RandomizeTable(table, sink, result);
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
    const dTable& table = doc.table;
    if (doc.inError || !doc.loaded || !doc.conflicts ||
        doc.conflicts->size() != static_cast<size_t>(table.exampleCount))
        return;
    auto model = std::make_shared<const dTable>(table);
    auto marks = std::make_shared<const std::vector<int>>(*doc.conflicts);
    QPointer<CTableDoc> target(&doc);
    StartJob(QStringLiteral("Removing conflicts"), {&doc},
             [model, marks, target](Job&, JobProgress& progress) -> std::function<void()> {
                 auto modelText = std::make_shared<std::string>(ConflictFreeText(*model, *marks, &progress));
                 return [target, modelText] {
                     if (!target)
                         return;
                     if (target->isLarge())
                         target->SetLargeText(QByteArray::fromStdString(*modelText), false);
                     else
                         target->SetViewText(ViewTextFromModel(*modelText));
                     target->needsReload = true;
                     target->SetModifiedFlag(true);
                 };
             });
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
    if (!CheckTableDocument(*chosen.table, UiSink()) ||
        !CheckCombinable(chosen.table->table, chosen.rules->ruleSet, UiSink()))
        return {};
    // A document that a job works on waits for it.
    if (chosen.table->IsBusy() || chosen.rules->IsBusy())
        return {};
    return chosen;
}

void Simplify(bool absorb)
{
    KestrunApp* app = KestrunApp::instance();
    if (!app)
        return;
    ChosenDocuments chosen = ChooseCombination(*app);
    if (!chosen.both())
        return;
    auto table = std::make_shared<const dTable>(chosen.table->table);
    auto rules = std::make_shared<const RuleSet>(chosen.rules->ruleSet);
    const QString name = absorb ? QStringLiteral("Absorption") : QStringLiteral("Dropping conditions");
    StartJob(name, {chosen.table, chosen.rules}, [absorb, table, rules](Job& job, JobProgress& progress) -> std::function<void()> {
        JobSink sink(job);
        // An ordered set keeps its last rule, the default rule, out of absorption.
        auto result = std::make_shared<SimplifyResult>(
            absorb ? ApplyAbsorption(*table, *rules, rules->unordered == 0, sink, &progress)
                   : ApplyDroppingConditions(*table, *rules, sink, &progress));
        if (!result->produced)
            return {};
        return [result] {
            KestrunApp* app = KestrunApp::instance();
            CRuleDoc* doc = app ? NewResultDocument<CRuleDoc>(app->ruleType) : nullptr;
            if (!doc)
                return;
            FinishRuleSet(*doc, result->text);
            UiSink().warning(result->doneMessage);
        };
    });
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

void LearnWithAq(CTableView& view)
{
    Learn(Learner::Aq, view);
}

void LearnWithCn2(CTableView& view)
{
    Learn(Learner::Cn2, view);
}

void LearnWithCn2Standard(CTableView& view)
{
    Learn(Learner::Cn2Standard, view);
}

void LearnWithCn2StandardUnordered(CTableView& view)
{
    Learn(Learner::Cn2StandardUnordered, view);
}

void LearnWithRipper(CTableView& view)
{
    Learn(Learner::Ripper, view);
}

void Binarize(CTableView& view)
{
    CTableDoc* source = view.GetDocument();
    KestrunApp* app = KestrunApp::instance();
    if (!source || !app)
        return;
    const dTable& table = source->table;
    // The refusals of BinarizeTable, checked before the new document exists.
    if (source->inError || !source->loaded) {
        view.ShowMessageById(msg::kCannotBinarize, MessageKind::Error);
        return;
    }
    if (!table.notBinary) {
        view.ShowMessageById(msg::kAlreadyBinary, MessageKind::Warning);
        return;
    }
    auto model = std::make_shared<const dTable>(table);
    // The new document starts from a copy of the source's model and settings.
    auto* doc = NewResultDocument<CTableDoc>(app->tableType);
    if (!doc)
        return;
    doc->TakeCopiedModel(table, source->options.maxStar);
    QPointer<CTableDoc> target(doc);
    Job* job = StartJob(QStringLiteral("Binarization"), {source}, [model, target](Job&, JobProgress& progress) -> std::function<void()> {
        auto text = std::make_shared<std::string>(BinarizedText(*model, &progress));
        return [target, text] {
            if (!target)
                return;
            ShowResult(*target, *text);
            // The new model is built from the new text, with the source's settings.
            target->ReloadTable();
        };
    });
    if (job)
        job->results.append(doc);
}

void ReplaceUnknownValues(CTableView& view)
{
    DeriveTable(QStringLiteral("Replacing unknowns"), view, ReplaceUnknowns);
}

void RandomizeExamples(CTableView& view)
{
    DeriveTable(QStringLiteral("Randomizing"), view, RandomizeCopy);
}

void SplitIntoTables(CTableView& view)
{
    CTableDoc* source = view.GetDocument();
    const dTable& table = source->table;
    const int count = source->options.subTableCount;
    if (!CanSplit(table, count, UiSink())) {
        // Too few examples or no valid count: the settings are offered at once.
        if (source->loaded && !source->inError)
            view.OnDefaults();
        return;
    }
    const int trainingSize = TrainingSize(table.exampleCount, source->options.trainPercent);
    const std::string sourceTitle = source->title().toStdString();
    auto model = std::make_shared<const dTable>(table);
    const int maxStar = source->options.maxStar;
    StartJob(QStringLiteral("Splitting"), {source},
             [model, count, trainingSize, sourceTitle, maxStar](Job&, JobProgress& progress) -> std::function<void()> {
                 auto parts = std::make_shared<std::vector<SplitPart>>(static_cast<size_t>(count));
                 for (int r = 0; r < count; ++r) {
                     if (progress.StopRequested())
                         return {};
                     progress.Report(r, count, "split " + std::to_string(r + 1) + " of " + std::to_string(count));
                     MakeSplit(*model, sourceTitle, r, trainingSize, (*parts)[static_cast<size_t>(r)]);
                 }
                 return [parts, maxStar] {
                     KestrunApp* app = KestrunApp::instance();
                     if (!app)
                         return;
                     for (SplitPart& part : *parts) {
                         const std::pair<dTable*, const std::string*> halves[] = {
                             {&part.training, &part.trainingTitle}, {&part.testing, &part.testingTitle}};
                         for (const auto& [model, title] : halves) {
                             // Sub-tables are named after the source, not by the
                             // counter of generated documents.
                             auto* doc = qobject_cast<CTableDoc*>(app->NewDocument(app->tableType));
                             if (!doc)
                                 return;
                             doc->SetTitle(QString::fromStdString(*title));
                             doc->TakeCopiedModel(std::move(*model), maxStar);
                             doc->SetModifiedFlag(true);
                             doc->needsReload = false;
                             doc->StartWriter();
                         }
                     }
                 };
             });
}

void CheckTableConsistency(CTableView& view)
{
    CTableDoc* doc = view.GetDocument();
    doc->conflicts.reset();
    auto model = std::make_shared<dTable>(doc->table);
    QPointer<CTableDoc> target(doc);
    StartJob(QStringLiteral("Consistency check"), {doc}, [model, target](Job&, JobProgress& progress) -> std::function<void()> {
        auto result = std::make_shared<ConsistencyResult>(CheckConsistency(*model, &progress));
        const bool inconsistent = model->inconsistent;
        return [target, result, inconsistent] {
            if (!target)
                return;
            target->table.inconsistent = inconsistent;
            if (!result->inconsistent()) {
                UiSink().warning(text::kNoInconsistentData);
                return;
            }
            target->conflicts = std::make_unique<std::vector<int>>(std::move(result->conflicts));
            // The block holds only comments, so the model still matches the text.
            target->PrependViewText(ViewTextFromModel(result->block));
            target->needsReload = false;
            if (CTableView* first = target->FirstView())
                AskToRemoveConflicts(*first);
        };
    });
}

void OnRuleAccuracyTest()
{
    KestrunApp* app = KestrunApp::instance();
    if (!app)
        return;
    ChosenDocuments chosen = ChooseCombination(*app);
    if (!chosen.both())
        return;
    QPointer<CTableDoc> tableDoc(chosen.table);
    QPointer<CRuleDoc> rulesDoc(chosen.rules);

    CheckerOptions options = InitialCheckerOptions(rulesDoc->ruleSet, tableDoc->voteFormula);
    {
        CStatDlg dialog(options, app->mainWidget());
        if (RunModal(dialog) != QDialog::Accepted)
            return;
    }
    if (!tableDoc || !rulesDoc || tableDoc->IsBusy() || rulesDoc->IsBusy())
        return;
    // The table remembers the vote formula chosen for it.
    tableDoc->voteFormula = options.voteFormula;
    if (options.treatAsUnordered && DefaultRuleBlocksUnordered(rulesDoc->ruleSet)) {
        UiSink().error(text::kRemoveDefaultRule);
        return;
    }
    auto table = std::make_shared<const dTable>(tableDoc->table);
    auto rules = std::make_shared<const RuleSet>(rulesDoc->ruleSet);
    const std::string tableTitle = tableDoc->title().toStdString();
    const std::string rulesTitle = rulesDoc->title().toStdString();
    // The report document is made once the checks have passed, before fitting.
    auto* report = NewResultDocument<CStatDoc>(app->statType);
    if (!report)
        return;
    QPointer<CStatDoc> target(report);
    Job* job = StartJob(QStringLiteral("Rule Accuracy Test"), {tableDoc, rulesDoc},
                        [table, rules, tableTitle, rulesTitle, options, target](Job& job, JobProgress& progress) -> std::function<void()> {
                            JobSink sink(job);
                            auto run = std::make_shared<AccuracyRun>(RunRuleAccuracyTest(
                                *table, tableTitle, *rules, rulesTitle, options, sink, {}, &progress));
                            if (!run->ok)
                                return {};
                            auto confusion =
                                std::make_shared<ConfusionMatrix>(ConfusionOfRun(*table, *rules, options, *run));
                            return [run, confusion, target, tableTitle, rulesTitle] {
                                if (!target)
                                    return;
                                ShowResult(*target, run->report);
                                target->confusion = *confusion;
                                target->testedTable = tableTitle;
                                target->testedRules = rulesTitle;
                            };
                        });
    if (job)
        job->results.append(report);
}

void OnDroppingConditions()
{
    Simplify(false);
}

void OnAbsorption()
{
    Simplify(true);
}

void AskToRemoveConflicts(CTableView& view)
{
    QPointer<CTableDoc> doc(view.GetDocument());
    view.conflictQuestionDue = false;
    // The marks are gone once a question about them has been answered.
    if (!doc || !doc->conflicts || doc == g_answering)
        return;
    Answer answer = UiSink().show(MessageKind::Question, text::kQuestionCaption, text::kRemoveConflictsQuestion);
    if (!doc)
        return;
    if (answer != Answer::Yes || doc->IsBusy()) {
        doc->conflicts.reset();
        return;
    }
    if (!doc->needsReload) {
        RemoveMarkedExamples(*doc);
        doc->conflicts.reset();
        return;
    }
    // The text was edited before the answer: the model and the marks are
    // renewed from it first, and the removal goes on from the end of the load.
    g_answering = doc;
    Job* job = doc->ReloadTable();
    if (!job) {
        g_answering = nullptr;
        return;
    }
    QObject::connect(job, &Job::ended, doc, [doc](Job* ended) {
        if (!ended->isCancelled() && doc)
            RemoveMarkedExamples(*doc);
        if (doc)
            doc->conflicts.reset();
        // After the question the reload posted, which is not asked.
        QMetaObject::invokeMethod(doc, [] { g_answering = nullptr; }, Qt::QueuedConnection);
    });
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
    const std::string path = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()).toStdString();
    StartJob(QStringLiteral("Importing %1").arg(QFileInfo(chosen).fileName()), {},
             [path](Job& job, JobProgress& progress) -> std::function<void()> {
                 JobSink sink(job);
                 std::string text;
                 if (!veltrane::ImportCsvFile(path, sink, text, &progress))
                     return {};
                 auto viewText = std::make_shared<QString>(ViewTextFromFileBytes(text));
                 return [viewText] {
                     KestrunApp* app = KestrunApp::instance();
                     auto* doc = app ? qobject_cast<CTableDoc*>(app->CreateGeneratedDocument(app->tableType)) : nullptr;
                     if (!doc)
                         return;
                     doc->SetViewText(*viewText);
                     // Errors in the data show up as the load's messages.
                     doc->ReloadTable();
                 };
             });
}

}  // namespace veltrane::app
