// The evaluation commands of the desktop program: Cross-Validate makes an
// Evaluation document equal to the core's figures (and nothing when its job
// is cancelled), the statistics window opens its test's confusion matrix, the
// document saves as text or CSV and shows its pictures, and the rule viewer's
// counts are the core's.
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include <optional>

#include "veltrane/algorithms/evaluation.h"
#include "app/commands.h"
#include "app/eval_commands.h"
#include "app/eval_doc.h"
#include "app/stat_dlg.h"
#include "app/worker.h"
#include "bench/generate.h"
#include "test_support.h"

using namespace veltrane;
using namespace veltrane::app;
using namespace veltrane::app::test;

namespace {

// Parses the table text with a NullSink, so load messages are dropped and success is not checked;
// the tests compare the app against the core's reading of the same bytes.
dTable LoadModel(const QByteArray& text)
{
    NullSink sink;
    dTable t;
    t.LoadTable(text.toStdString(), sink);
    return t;
}

// Parses the rule text the same way, then sets loadComplete to 1 before the rule set is used.
RuleSet LoadRules(const QByteArray& text)
{
    NullSink sink;
    RuleSet r;
    r.Load(text.toStdString(), sink);
    r.loadComplete = 1;
    return r;
}

// Keeps only the open documents that are evaluation documents, in the order documents() gives
// them.
QList<CEvalDoc*> Evaluations(KestrunApp& app)
{
    QList<CEvalDoc*> found;
    for (CDocument* doc : app.documents())
        if (auto* e = qobject_cast<CEvalDoc*>(doc))
            found.append(e);
    return found;
}

/// Accepts the Cross-Validate dialog with the given learner choice, folds and seed.
std::function<int(QDialog&)> CrossValChoices(int learners, int folds, int seed)
{
    // The lambda captures its arguments by value, so it stays valid after this function returns.
    // The fixture calls it on the next modal dialog and uses its result.
    return [=](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("learners"))->setCurrentIndex(learners);
        d.findChild<QSpinBox*>(QStringLiteral("folds"))->setValue(folds);
        d.findChild<QSpinBox*>(QStringLiteral("seed"))->setValue(seed);
        d.accept();
        return d.result();
    };
}

// Returns the first visible top-level widget with this object name and type, or nullptr. A window
// hidden by close() is skipped, so a closed picture window is never found again.
template <typename T>
T* TopLevel(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            if (auto* t = qobject_cast<T*>(w))
                return t;
    return nullptr;
}

}  // namespace

class EvaluationTest : public QObject {
    Q_OBJECT
private slots:
    void crossValidateMakesTheEvaluationDocument();
    void crossValidateTheOtherLearnersAndTheDistributionVote();
    void cancelLeavesNoDocument();
    void confusionMatrixOfATest();
    void ruleViewerCountsAreTheCore();
};

void EvaluationTest::crossValidateMakesTheEvaluationDocument()
{
    AppFixture f;
    const QByteArray golf = f.read(ExamplePath("golf.d"));
    CTableDoc* table = f.openTable(f.write(Q("golf.d"), golf));
    QVERIFY(table);
    QVERIFY(f.enabled(cmd::CrossValidate));

    // Learner index 2 runs AQ and CN2 together, with 3 folds and seed 11, matching the options
    // built below.
    f.dialogs.push_back(CrossValChoices(2, 3, 11));
    QVERIFY(f.run(cmd::CrossValidate));
    QCOMPARE(f.dialogsShown, QStringList{Q("Cross-Validate")});
    // The job runs in the background; the check polls for up to 60 seconds until no job is running
    // and an evaluation document exists.
    QTRY_VERIFY_WITH_TIMEOUT(f.app->jobs().running().isEmpty() && !Evaluations(*f.app).isEmpty(), 60000);
    CEvalDoc* doc = Evaluations(*f.app).first();
    // The first untitled evaluation is numbered 0 and named with .txt.
    QCOMPARE(doc->title(), Q("Untitled0.txt"));
    QVERIFY(doc->crossValidation.has_value());

    CrossValidationOptions options;
    options.learners = {Learner::Aq, Learner::Cn2};
    options.folds = 3;
    options.seed = 11;
    RecordingSink sink;
    CrossValidation expected;
    // Runs the same cross-validation in the core; the document text must equal the core's text
    // exactly.
    QVERIFY(CrossValidate(LoadModel(golf), "golf.d", options, sink, expected) == EvaluationStatus::Done);
    QCOMPARE(doc->ViewText(), EvaluationText(expected));
    // The app showed as many messages as the direct run recorded.
    QCOMPARE(f.sink.shown.size(), sink.shown.size());

    // Saved as text under a .txt name, as CSV under a .csv name.
    const QString txt = f.dir.filePath(Q("eval.txt"));
    const QString csv = f.dir.filePath(Q("eval.csv"));
    QVERIFY(doc->OnSaveDocument(txt));
    QCOMPARE(f.read(txt).toStdString(), EvaluationText(expected));
    QVERIFY(doc->OnSaveDocument(csv));
    QCOMPARE(f.read(csv).toStdString(), EvaluationCsv(expected));
    // Saving under either name clears the modified flag.
    QVERIFY(!doc->isModified());

    // The pictures: the heat map always, the error chart with Qt Charts.
    f.app->ActivateDocument(doc);
    QVERIFY(f.enabled(cmd::HeatMap));
    // The error chart command is enabled exactly when ChartsAvailable() is true.
    QCOMPARE(f.enabled(cmd::ErrorChart), ChartsAvailable());
    QVERIFY(f.run(cmd::HeatMap));
    auto* heat = TopLevel<PictureWindow>(Q("pictureWindow"));
    QVERIFY(heat);
    const QString png = f.dir.filePath(Q("heat.png"));
    QVERIFY(heat->SavePicture(png));
    QVERIFY(f.read(png).startsWith("\x89PNG"));
    heat->close();
    if (ChartsAvailable()) {
        QVERIFY(f.run(cmd::ErrorChart));
        auto* chart = TopLevel<PictureWindow>(Q("pictureWindow"));
        QVERIFY(chart);
        QVERIFY(chart->SavePicture(png));
        QVERIFY(f.read(png).startsWith("\x89PNG"));
        chart->close();
    }

    // Cancelling the dialog starts nothing.
    f.app->ActivateDocument(table);
    // No handler is queued this time, so the command returns true but starts no job and adds no
    // second document.
    QVERIFY(f.run(cmd::CrossValidate));
    QVERIFY(f.app->jobs().running().isEmpty());
    QCOMPARE(Evaluations(*f.app).size(), 1);
}

void EvaluationTest::crossValidateTheOtherLearnersAndTheDistributionVote()
{
    AppFixture f;
    const QByteArray golf = f.read(ExamplePath("golf.d"));
    CTableDoc* table = f.openTable(f.write(Q("golf.d"), golf));
    QVERIFY(table);
    // Each case pairs the combo indices chosen in the dialog with the core options they must
    // produce. Vote index 0 gives Strength, 1 SpecificityStrength and 2
    // SpecificityStrengthPerSpread. Index 3 sets distributionVote to true and keeps
    // SpecificityStrength.
    struct Case {
        int learnerIndex;
        int voteIndex;
        Learner learner;
        std::optional<bool> distribution;
        VoteFormula formula;
    } cases[] = {
        {3, 0, Learner::Cn2Standard, std::nullopt, VoteFormula::Strength},
        // Unordered standard CN2 is read by distributions unless told otherwise.
        {4, 1, Learner::Cn2StandardUnordered, std::nullopt, VoteFormula::SpecificityStrength},
        {4, 3, Learner::Cn2StandardUnordered, true, VoteFormula::SpecificityStrength},
        {5, 2, Learner::Ripper, std::nullopt, VoteFormula::SpecificityStrengthPerSpread},
        // AQ's unordered rules summed by their distributions over each training part.
        {0, 3, Learner::Aq, true, VoteFormula::SpecificityStrength},
    };
    // Counts the documents made so far, so the wait knows when this case's document has appeared.
    int made = 0;
    for (const Case& c : cases) {
        f.dialogs.push_back([c](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("learners"))->setCurrentIndex(c.learnerIndex);
            d.findChild<QComboBox*>(QStringLiteral("vote"))->setCurrentIndex(c.voteIndex);
            d.findChild<QSpinBox*>(QStringLiteral("folds"))->setValue(3);
            d.accept();
            return d.result();
        });
        f.app->ActivateDocument(table);
        QVERIFY(f.run(cmd::CrossValidate));
        ++made;
        QTRY_VERIFY_WITH_TIMEOUT(f.app->jobs().running().isEmpty() && Evaluations(*f.app).size() == made, 60000);
        CEvalDoc* doc = nullptr;
        // The "checked" dynamic property marks the documents already compared, so the one left
        // unmarked is the new one.
        for (CEvalDoc* e : Evaluations(*f.app))
            if (e->property("checked").isNull())
                doc = e;
        QVERIFY(doc);
        doc->setProperty("checked", true);

        CrossValidationOptions options;
        options.learners = {c.learner};
        options.folds = 3;
        // std::nullopt leaves the distribution vote to the core's default for the chosen learner.
        options.distributionVote = c.distribution;
        options.checker.voteFormula = c.formula;
        RecordingSink sink;
        CrossValidation expected;
        QVERIFY(CrossValidate(LoadModel(golf), "golf.d", options, sink, expected) == EvaluationStatus::Done);
        QCOMPARE(doc->ViewText(), EvaluationText(expected));
        QVERIFY(sink.shown.empty());
    }
    QVERIFY(f.sink.shown.empty());

    // A table with unknown values: the learners that take them cross-validate,
    // AQ and CN2 refuse it as their learning does.
    CTableDoc* unknowns = f.openTable(f.write(Q("unknowns.d"), QByteArray("< a a d >\n[ x y class ]\n"
                                                                       "a p yes ;\na ? yes ;\nb q no ;\nb q no ;\n"
                                                                       "? q no ;\na p yes ;\n")));
    QVERIFY(unknowns);
    // Index 5 is Ripper and index 0 is AQ (see the cases above), with 2 folds.
    for (int learner : {5, 0}) {
        f.dialogs.push_back([learner](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("learners"))->setCurrentIndex(learner);
            d.findChild<QSpinBox*>(QStringLiteral("folds"))->setValue(2);
            d.accept();
            return d.result();
        });
        f.app->ActivateDocument(unknowns);
        QVERIFY(f.run(cmd::CrossValidate));
        QTRY_VERIFY_WITH_TIMEOUT(f.app->jobs().running().isEmpty(), 60000);
    }
    // Only Ripper produced a document, so the count grows by one.
    QCOMPARE(Evaluations(*f.app).size(), made + 1);
    // AQ's refusal is the only message shown, and its text is the core's kHasUnknowns string.
    QCOMPARE(f.texts(), QStringList{Q(StringText(msg::kHasUnknowns).c_str())});
}

void EvaluationTest::cancelLeavesNoDocument()
{
    AppFixture f;
    const std::string text = bench::GenerateTableText(3000, 12, 5, 3, 5);
    CTableDoc* table = f.openTable(f.write(Q("big.d"), QByteArray::fromStdString(text)));
    QVERIFY(table);
    // Recording the untitled counter shows that a cancelled run uses up no document number.
    const int counter = f.app->untitledCounter;
    // The user presses Cancel as soon as the job shows.
    bool cancelled = false;
    // Cancels the first running job whose name starts with "Cross-validating", once; the cancelled
    // flag ignores later changed signals. The runner is the context object, so the connection ends
    // with it.
    QObject::connect(&f.app->jobs(), &JobRunner::changed, &f.app->jobs(), [&] {
        const QList<Job*> running = f.app->jobs().running();
        if (cancelled || running.isEmpty() || !running.first()->name().startsWith(Q("Cross-validating")))
            return;
        cancelled = true;
        running.first()->Cancel();
    });
    f.dialogs.push_back(CrossValChoices(2, 10, 1));
    QVERIFY(f.run(cmd::CrossValidate));
    // Waits up to 120 seconds until the cancel has happened, no job runs and the table is no
    // longer busy.
    QTRY_VERIFY_WITH_TIMEOUT(cancelled && f.app->jobs().running().isEmpty() && !table->IsBusy(), 120000);
    // Delivers events still pending, so anything the ending job posted is handled before the
    // checks.
    QCoreApplication::processEvents();
    QVERIFY(Evaluations(*f.app).isEmpty());
    QCOMPARE(f.app->untitledCounter, counter);
    QVERIFY(f.sink.shown.empty());
}

void EvaluationTest::confusionMatrixOfATest()
{
    AppFixture f;
    const QByteArray golf = f.read(ExamplePath("golf.d"));
    const QByteArray golfRules = f.read(ExamplePath("golf-specific.r"));
    CTableDoc* table = f.openTable(f.write(Q("golf.d"), golf));
    auto* rules = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(f.write(Q("golf-specific.r"), golfRules)));
    QVERIFY(table && rules);
    // Accepts the rule accuracy test's dialog as it opens.
    f.dialogs.push_back([](QDialog& d) {
        d.accept();
        return d.result();
    });
    QVERIFY(f.run(cmd::RuleAccuracyTest));
    QTRY_VERIFY_WITH_TIMEOUT(f.app->jobs().running().isEmpty(), 60000);
    // The finished test makes a statistics document the active view, and ConfusionMatrix works
    // from that view.
    auto* stat = qobject_cast<CStatDoc*>(f.frame()->ActiveView()->document());
    QVERIFY(stat);
    QVERIFY(f.enabled(cmd::ConfusionMatrix));
    QVERIFY(f.run(cmd::ConfusionMatrix));
    const QList<CEvalDoc*> made = Evaluations(*f.app);
    QCOMPARE(made.size(), 1);
    // The document holds a single test's confusion, not a cross-validation.
    QVERIFY(made.first()->singleTest.has_value());

    const dTable model = LoadModel(golf);
    const RuleSet ruleModel = LoadRules(golfRules);
    NullSink sink;
    // The expected run uses the checker options InitialCheckerOptions derives from the rule set;
    // its text must match the app's document.
    const CheckerOptions options = InitialCheckerOptions(ruleModel);
    const AccuracyRun run = RunRuleAccuracyTest(model, "golf.d", ruleModel, "golf-specific.r", options, sink);
    QVERIFY(run.ok);
    QCOMPARE(made.first()->ViewText(),
             SingleTestText(ConfusionOfRun(model, ruleModel, options, run), "golf.d", "golf-specific.r"));

    // A report opened from a file has no test behind it.
    f.app->OpenDocumentFile(f.write(Q("old.s"), QByteArray("a report\r\n")));
    QVERIFY(!f.enabled(cmd::ConfusionMatrix));
}

void EvaluationTest::ruleViewerCountsAreTheCore()
{
    AppFixture f;
    const QByteArray golf = f.read(ExamplePath("golf.d"));
    const QByteArray golfRules = f.read(ExamplePath("golf-specific.r"));
    CTableDoc* table = f.openTable(f.write(Q("golf.d"), golf));
    auto* rules = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(f.write(Q("golf-specific.r"), golfRules)));
    QVERIFY(table && rules);
    const dTable model = LoadModel(golf);

    // The rule set's own order, then the other one chosen in its Options menu.
    for (int order : {cmd::Ordered, cmd::Unordered}) {
        f.app->ActivateDocument(rules);
        QVERIFY(f.run(order));
        QVERIFY(f.run(cmd::RuleViewer));
        auto* viewer = TopLevel<RuleViewer>(Q("ruleViewer"));
        QVERIFY(viewer);
        RuleSet ruleModel = LoadRules(golfRules);
        ruleModel.unordered = order == cmd::Unordered ? 1 : 0;
        NullSink sink;
        const AccuracyRun run =
            RunRuleAccuracyTest(model, "", ruleModel, "", InitialCheckerOptions(ruleModel), sink);
        const std::vector<RuleCoverage> expected = CoverageOfRules(ruleModel, run.classification);
        QTableWidget* grid = viewer->grid();
        QCOMPARE(grid->rowCount(), static_cast<int>(expected.size()));
        // Sorted by the number of covered examples, largest first.
        grid->sortByColumn(3, Qt::DescendingOrder);
        int previous = INT_MAX;
        for (int row = 0; row < grid->rowCount(); ++row) {
            // Column 0 holds the 1-based rule number, so "1" maps to expected[0].
            const int rule = grid->item(row, 0)->text().toInt() - 1;
            const RuleCoverage& c = expected[static_cast<size_t>(rule)];
            QCOMPARE(grid->item(row, 1)->text().toStdString(), ruleModel.RuleText(rule, false, false));
            QCOMPARE(grid->item(row, 2)->text().toInt(), c.conditions);
            QCOMPARE(grid->item(row, 3)->text().toInt(), static_cast<int>(c.covered.size()));
            QCOMPARE(grid->item(row, 4)->text().toInt(), c.correct());
            QVERIFY(grid->item(row, 3)->text().toInt() <= previous);
            previous = grid->item(row, 3)->text().toInt();

            // Selecting a row fills the examples list with that rule's covered examples; an item
            // whose Qt::UserRole + 1 data is true counts as misclassified.
            grid->selectRow(row);
            QListWidget* list = viewer->examples();
            QCOMPARE(list->count(), static_cast<int>(c.covered.size()));
            int marked = 0;
            for (int i = 0; i < list->count(); ++i)
                marked += list->item(i)->data(Qt::UserRole + 1).toBool();
            QCOMPARE(marked, static_cast<int>(c.misclassified.size()));
        }
        // Closing hides the viewer, so the next pass's TopLevel lookup cannot return this window.
        viewer->close();
    }
}

QTEST_MAIN(EvaluationTest)
#include "evaluation_test.moc"
