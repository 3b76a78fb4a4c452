// The commands that run the algorithms from the desktop program: learning,
// the Rule Accuracy Test, simplification, table preparation, the consistency
// check with conflict removal, and CSV import. Each new document is compared
// with the core's text for the same input.
#include <QAbstractButton>
#include <QMdiArea>
#include <QRegularExpression>
#include <QtTest>
#include <map>

#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/csv.h"
#include "veltrane/algorithms/learning.h"
#include "veltrane/algorithms/prepare.h"
#include "veltrane/algorithms/simplify.h"
#include "app/commands.h"
#include "app/stat_dlg.h"
#include "bench/generate.h"
#include "test_support.h"

using namespace veltrane;
using namespace veltrane::app;
using namespace veltrane::app::test;

namespace {

// Five examples over three attributes. The colour attribute takes three values, so the loaded
// table reports notBinary. The lines end in CRLF because the tests compare this text byte for byte
// with a document's ViewText().
const char* const kColours =
    "< a a d > \r\n[ colour size sweet ]\r\nred small yes ;\r\ngreen big no ;\r\nblue big yes ;\r\n"
    "red big no ;\r\ngreen small yes ;\r\n";
// Every attribute takes exactly two values across these two examples, so Binarization refuses this
// table with a warning and makes no document.
const char* const kBinary = "< a a d > \r\n[ colour size fruit ]\r\nred small yes ;\r\ngreen big no ;\r\n";
// Each example has one '?' in a different column, the decision column included. This gives the
// unknown-value refusals, replacement and randomizing something to act on.
const char* const kUnknowns = "< a a d > \r\n[ colour size fruit ]\r\nred ? cherry ;\r\n? big melon ;\r\nblue small ? ;\r\n";

/// A recording sink that can act while a message is shown, as a user could
/// while a message box is open.
class ProbeSink : public RecordingSink {
public:
    // Called with the message text before the message is recorded and answered. An empty function
    // leaves the sink as a plain recorder.
    std::function<void(const std::string& text)> onShow;
    Answer show(MessageKind kind, const std::string& caption, const std::string& text) override
    {
        // Calling an empty std::function would throw std::bad_function_call, so the probe is
        // optional.
        if (onShow)
            onShow(text);
        // The answer is taken only after the probe has run. A probe that sets answers, as the
        // edit-before-answering test does, therefore decides the answer to this same message.
        return RecordingSink::show(kind, caption, text);
    }
};

/// Records every text shown by each document created from now on.
class TextHistory : public QObject {
public:
    // Only documents present when documentsChanged fires are hooked, so the history must be built
    // before the commands whose documents it should follow.
    explicit TextHistory(KestrunApp& app)
    {
        // On each change of the document list, every open document is scanned and only the ones
        // not seen before get connections.
        connect(&app, &KestrunApp::documentsChanged, this, [this, &app] {
            for (CDocument* doc : app.documents()) {
                // Without this guard, a document would be connected again on every list change,
                // and each of its texts would be appended more than once.
                if (watched_.count(doc))
                    continue;
                watched_[doc] = true;
                // Entries are keyed by title, in order of change. The first entry for a new
                // document is therefore whatever was written into it first, which the tests expect
                // to be the "Processing..." placeholder.
                connect(doc->textDocument(), &QTextDocument::contentsChanged, this,
                        [this, doc] { texts[doc->title()].append(doc->textDocument()->toPlainText()); });
                connect(doc, &CDocument::busyChanged, this, [this, doc](bool busy) {
                    // A change to busy with an editable view, or any change to not busy, records
                    // false. Only a busy document whose first view is read-only records true.
                    busyStates[doc->title()].append(busy && doc->firstView() && doc->firstView()->isReadOnly());
                });
            }
        });
    }
    // Per document title: the plain text after each contents change, oldest first.
    std::map<QString, QStringList> texts;
    /// Per document: each change of its busy state (true: busy and read-only).
    std::map<QString, QList<bool>> busyStates;

private:
    // The documents already connected, keyed by pointer, so that each one is hooked once.
    std::map<CDocument*, bool> watched_;
};

// Builds the core's table model straight from text, with no window involved. This gives the
// reference input for the core functions whose output the documents are compared against. The
// NullSink drops any load messages.
dTable LoadModel(const std::string& text, int unknownChar = '?')
{
    dTable table;
    // Set before LoadTable, because the load is what reads the unknown marker. The default '?'
    // matches the constants above.
    table.unknownChar = unknownChar;
    NullSink sink;
    table.LoadTable(text, sink);
    return table;
}

// The rule-set counterpart of LoadModel: it parses rule text into a RuleSet and drops load
// messages.
RuleSet LoadRules(const std::string& text)
{
    RuleSet rules;
    NullSink sink;
    rules.Load(text, sink);
    return rules;
}

// Titles come in app.documents() order. They are used both in failure messages and to check
// exactly which documents are open.
QStringList Titles(KestrunApp& app)
{
    QStringList out;
    for (CDocument* doc : app.documents())
        out.append(doc->title());
    return out;
}

// Returns the first document with that title, or nullptr when none has it. The tests rely on
// titles being unique within one fixture.
CDocument* Find(KestrunApp& app, const QString& title)
{
    for (CDocument* doc : app.documents())
        if (doc->title() == title)
            return doc;
    return nullptr;
}

/// The times of day in a learned rule set's first two lines, made fixed.
std::string FixTimes(std::string text)
{
    QString s = QString::fromStdString(text);
    // MultilineOption makes ^ and $ match at each line. $ matches before the \n, which is why the
    // \r is part of the pattern. For example, "! Start Time: 09:15:02\r\n" becomes "! Start Time:
    // T\r\n", matching the fixed clock below that returns "T". Lines not of this form are left as
    // they are.
    s.replace(QRegularExpression(QStringLiteral("^(! S\\w+ Time: )\\d\\d:\\d\\d:\\d\\d\r$"),
                                 QRegularExpression::MultilineOption),
              QStringLiteral("\\1T\r"));
    return s.toStdString();
}

/// Accepts the checker dialog after clicking the given controls.
std::function<int(QDialog&)> CheckerClicks(QList<int> controls)
{
    // The control list is captured by value, so the handler can run after the caller's list is
    // gone. The cast assumes the dialog is a CStatDlg, so queue it only before a command that
    // opens the checker dialog.
    return [controls](QDialog& d) {
        auto& dialog = static_cast<CStatDlg&>(d);
        // Clicks happen in list order, each toggling the control as a user click would, before the
        // dialog is accepted.
        for (int id : controls)
            dialog.control(id)->click();
        dialog.accept();
        // Returning the result lets the fixture see Accepted and carry on with the command.
        return dialog.result();
    };
}

}  // namespace

class OperationsTest : public QObject {
    Q_OBJECT
private slots:
    void learningMakesRuleSets();
    void learningRefusals();
    void endlessLoopShownOverProcessing();
    void ruleAccuracyTest();
    void ruleAccuracyTestRefusals();
    void absorptionAndDropping();
    void binarization();
    void replaceUnknownsAndRandomize();
    void split();
    void consistencyCommand();
    void conflictQuestionAfterLoad();
    void editBeforeAnsweringKeepsTheText();
    void csvImport();
    void emptyTableCommandsCreateNothing();
    void counterSharedByAllTypes();
    void largeTableCommands();
};

void OperationsTest::learningMakesRuleSets()
{
    // A fresh fixture per test, so the untitled counter and document list start empty.
    AppFixture f;
    // Created before the table is opened, so the rule documents made by the commands are hooked as
    // they appear.
    TextHistory history(*f.app);
    const QByteArray golf = f.read(ExamplePath("golf.d"));
    CTableDoc* table = f.openTable(f.write(Q("golf.d"), golf));
    QVERIFY(table && table->loaded);
    const dTable model = LoadModel(golf.toStdString());
    // A clock that returns "T" makes the core write the same time lines that FixTimes produces
    // from the document's real times.
    const auto fixed = [] { return std::string("T"); };

    struct Case {
        int id;
        Learner learner;
        const char* title;
    };
    // AQ is run twice to show that each run takes the next counter number (Untitled0 to
    // Untitled5), never reusing an earlier title.
    const Case cases[] = {{cmd::LearnAq, Learner::Aq, "Untitled0.r"},
                          {cmd::LearnCn2, Learner::Cn2, "Untitled1.r"},
                          {cmd::LearnAq, Learner::Aq, "Untitled2.r"},
                          {cmd::LearnCn2Standard, Learner::Cn2Standard, "Untitled3.r"},
                          {cmd::LearnCn2StandardUnordered, Learner::Cn2StandardUnordered, "Untitled4.r"},
                          {cmd::LearnRipper, Learner::Ripper, "Untitled5.r"}};
    for (const Case& c : cases) {
        // A finished command leaves its new rule document active, so the table is made active
        // again before each learner runs.
        f.app->ActivateDocument(table);
        QVERIFY(f.run(c.id));
        auto* doc = qobject_cast<CRuleDoc*>(Find(*f.app, Q(c.title)));
        QVERIFY2(doc, qPrintable(Titles(*f.app).join(Q(","))));
        NullSink sink;
        // The expected text comes from the core, run on the same model with default TableOptions.
        const LearningResult expected = RunLearningCommand(c.learner, model, TableOptions(), sink, fixed);
        QVERIFY(expected.ok);
        QCOMPARE(FixTimes(doc->ViewText()), expected.text);
        // The real document carries real times, so only their hh:mm:ss shape is checked here.
        // Their values are covered by the comparison above.
        QVERIFY(QString::fromStdString(doc->ViewText())
                    .contains(QRegularExpression(Q("^! Start Time: \\d\\d:\\d\\d:\\d\\d\r\n! Stop Time: "))));
        // The placeholder was shown before the learned rules replaced it.
        QCOMPARE(history.texts[Q(c.title)].first(), Q("Processing..."));
        QVERIFY(doc->isModified());
        // A learned rule set is new and unsaved: it has no path, but it is marked modified.
        QVERIFY(doc->pathName().isEmpty());
        QCOMPARE(doc->needsReload, 0);
        QVERIFY(doc->ruleSet.loadComplete && !doc->ruleSet.hasErrors);
        // Expected 1 for AQ and for the standard unordered CN2 only, and 0 for the others.
        QCOMPARE(doc->ruleSet.unordered, c.learner == Learner::Aq || c.learner == Learner::Cn2StandardUnordered ? 1 : 0);
        QVERIFY(!doc->FirstView()->isReadOnly());
        QVERIFY(!doc->FirstView()->IsBusy());
    }
    // Six runs, so six counter numbers used.
    QCOMPARE(f.app->untitledCounter, 6);
    QVERIFY(f.sink.shown.empty());
    // The table is left as it was.
    QVERIFY(!table->isModified());
    QCOMPARE(table->ViewText(), golf.toStdString());
}

void OperationsTest::learningRefusals()
{
    AppFixture f;
    // Opening this table asks the conflicts question. Answering No keeps the conflicting examples,
    // so the table stays inconsistent for the learners.
    f.sink.answers = {Answer::No};  // the conflicts question after the load
    CTableDoc* table = f.openTable(f.write(Q("conflicts.d"), f.read(ExamplePath("conflicts.d"))));
    QVERIFY(table && table->table.inconsistent);
    // Cleared so that only the learning commands' messages are counted below.
    f.sink.shown.clear();
    // AQ refuses conflicting examples; CN2 takes them.
    QVERIFY(f.run(cmd::LearnAq));
    QCOMPARE(f.texts(), QStringList{Q(StringText(57703).c_str())});
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Warning);
    // A refusal uses no counter number and adds no document.
    QCOMPARE(f.app->untitledCounter, 0);
    QCOMPARE(f.app->documents().size(), 1);
    QVERIFY(f.run(cmd::LearnCn2));
    // CN2 learns from the same conflicting table and adds no message to the earlier one.
    QCOMPARE(f.sink.shown.size(), size_t(1));
    QVERIFY(Find(*f.app, Q("Untitled0.r")));

    // Unknown values: 57700 before anything else, for both learners.
    f.sink.shown.clear();
    // Opening this table shows nothing. f.texts() afterwards holds only the two refusals.
    CTableDoc* unknowns = f.openTable(f.write(Q("unknowns.d"), kUnknowns));
    for (int id : {cmd::LearnAq, cmd::LearnCn2}) {
        // Re-activated for each learner so that both commands act on the same table.
        f.app->ActivateDocument(unknowns);
        QVERIFY(f.run(id));
    }
    QVERIFY2(f.texts() == QStringList({Q(StringText(57700).c_str()), Q(StringText(57700).c_str())}),
             qPrintable(f.texts().join(Q("|"))));
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Error);
    // Still 1, from the CN2 run above: neither refusal took a number.
    QCOMPARE(f.app->untitledCounter, 1);

    // AQ with noise tolerance fills the unknown values and learns.
    f.sink.shown.clear();
    // The option is set on the document's own options, which the command reads when it runs.
    unknowns->options.learners.aqNoiseStrength = 2;
    f.app->ActivateDocument(unknowns);
    QVERIFY(f.run(cmd::LearnAq));
    // This run goes on in the background, so the test polls for up to ten seconds until no job
    // runs and Untitled1.r exists.
    QTRY_VERIFY_WITH_TIMEOUT(f.app->jobs().running().isEmpty() && Find(*f.app, Q("Untitled1.r")), 10000);
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.texts().join(Q("|"))));
}

void OperationsTest::endlessLoopShownOverProcessing()
{
    AppFixture f;
    ProbeSink probe;
    // The probe replaces the fixture's sink, so onShow can inspect the application while the
    // message is up.
    SetUiSink(&probe);
    // Eight examples over x and y, with decision Q or P. With maxStar set to 1 below, AQ stops
    // early and shows a warning.
    const std::string endless =
        "< a a d >\r\n[ x y d ]\r\nb c Q ;\r\na c P ;\r\na b Q ;\r\nc b P ;\r\nc b P ;\r\nb b Q ;\r\nc a Q ;\r\nc c Q ;\r\n";
    CTableDoc* table = f.openTable(f.write(Q("endless.d"), QByteArray::fromStdString(endless)));
    QVERIFY(table && table->loaded);
    table->options.maxStar = 1;
    QString shownMeanwhile;
    bool readOnlyMeanwhile = false;
    // Records the new window's text and read-only flag at the moment the message is shown. It does
    // nothing if the rule document does not exist yet.
    probe.onShow = [&](const std::string&) {
        CDocument* doc = Find(*f.app, Q("Untitled0.r"));
        if (!doc)
            return;
        shownMeanwhile = doc->textDocument()->toPlainText();
        readOnlyMeanwhile = doc->firstView()->isReadOnly();
    };
    QVERIFY(f.run(cmd::LearnAq));
    QCOMPARE(probe.shown.size(), size_t(1));
    QCOMPARE(probe.shown[0].text, StringText(57710));
    QCOMPARE(probe.shown[0].kind, MessageKind::Warning);
    // The message came while the new window showed "Processing..." read-only.
    QCOMPARE(shownMeanwhile, Q("Processing..."));
    QVERIFY(readOnlyMeanwhile);
    // The rules found before the stop are written.
    auto* doc = qobject_cast<CRuleDoc*>(Find(*f.app, Q("Untitled0.r")));
    QVERIFY(doc);
    // Two rules were found before the stop. The times are fixed by FixTimes so the text can be
    // compared exactly.
    QCOMPARE(FixTimes(doc->ViewText()), std::string("! Start Time: T\r\n! Stop Time: T\r\n"
                                                    "( x, ~a ) ^ ( y, ~b ) -> ( d, Q ) 3 3 \r\n"
                                                    "( x, ~c ) ^ ( y, ~c ) -> ( d, Q ) 2 2 \r\n"));
    QCOMPARE(doc->ruleSet.ruleCount, 2);
}

void OperationsTest::ruleAccuracyTest()
{
    AppFixture f;
    TextHistory history(*f.app);
    const QByteArray golfTable = f.read(ExamplePath("golf.d"));
    const QByteArray golfRules = f.read(ExamplePath("golf.r"));
    CTableDoc* table = f.openTable(f.write(Q("golf.d"), golfTable));
    auto* rules = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(f.write(Q("golf.r"), golfRules)));
    QVERIFY(table && rules);
    const dTable model = LoadModel(golfTable.toStdString());
    // Parsed from the same file text, so the expected options and reports start from the same
    // rules the document holds.
    const RuleSet ruleModel = LoadRules(golfRules.toStdString());

    struct Case {
        QList<int> clicks;  // in the checker dialog
        CheckerOptions options;
        const char* title;
    };
    // InitialCheckerOptions gives the options the dialog starts with. Each case edits them to what
    // its clicks are expected to produce.
    CheckerOptions ordered = InitialCheckerOptions(ruleModel);
    ordered.reportConcepts = ordered.reportExamples = true;
    CheckerOptions noDefault = InitialCheckerOptions(ruleModel);
    noDefault.allowDefaultRule = false;
    noDefault.reportAttributes = true;
    // Each case pairs the controls to click with the options those clicks should yield and the
    // report title expected.
    const Case cases[] = {{{1009, 1010}, ordered, "Untitled0.s"}, {{1017, 1008}, noDefault, "Untitled1.s"}};
    for (const Case& c : cases) {
        f.app->ActivateDocument(table);
        // Queued before the command, so the modal checker dialog is answered as soon as it opens.
        f.dialogs.push_back(CheckerClicks(c.clicks));
        QVERIFY(f.run(cmd::RuleAccuracyTest));
        CDocument* report = Find(*f.app, Q(c.title));
        QVERIFY2(qobject_cast<CStatDoc*>(report), qPrintable(Titles(*f.app).join(Q(","))));
        NullSink sink;
        // The same file names the open documents carry are passed, so the core's report can equal
        // the document's text.
        const AccuracyRun expected = RunRuleAccuracyTest(model, "golf.d", ruleModel, "golf.r", c.options, sink);
        QVERIFY(expected.ok);
        QCOMPARE(report->ViewText(), expected.report);
        QCOMPARE(history.texts[Q(c.title)].first(), Q("Processing..."));
        QVERIFY(report->isModified());
        QVERIFY(!report->firstView()->isReadOnly());
    }
    // One checker dialog per run, with nothing else shown.
    QCOMPARE(f.dialogsShown, QStringList({Q("Rule Checker Parameters"), Q("Rule Checker Parameters")}));
    QVERIFY(f.sink.shown.empty());

    // Unordered voting on the rule set without its default rule; the vote
    // formula is remembered with the table and offered next time.
    f.app->ActivateDocument(rules);
    // Three rules with no default rule, typed over the rule document so that its rule set is
    // rebuilt from this text.
    f.typeOver(Q("( outlook, overcast ) -> ( play, yes ) 4 4 \n( humidity, normal ) -> ( play, yes ) 6 7 \n"
                 "( outlook, sunny ) -> ( play, no ) 3 5 \n"));
    // The vote formula held by the table before the dialog is used.
    QVERIFY(table->voteFormula == VoteFormula::SpecificityStrength);
    f.dialogs.push_back(CheckerClicks({1012}));
    f.app->ActivateDocument(rules);
    QVERIFY(f.run(cmd::RuleAccuracyTest));
    // The choice made in the dialog is stored on the table, though the command was run from the
    // rule document.
    QVERIFY(table->voteFormula == VoteFormula::SpecificityStrengthPerSpread);
    CDocument* voted = Find(*f.app, Q("Untitled2.s"));
    QVERIFY(voted);
    // The expected options are built from the retyped rule set and the remembered formula. The
    // check asserts that such options treat the set as unordered.
    CheckerOptions voting = InitialCheckerOptions(rules->ruleSet, VoteFormula::SpecificityStrengthPerSpread);
    QVERIFY(voting.treatAsUnordered);
    NullSink sink;
    QCOMPARE(voted->ViewText(), RunRuleAccuracyTest(model, "golf.d", rules->ruleSet, "golf.r", voting, sink).report);
    bool preselected = false;
    // This handler only reads whether the control starts checked, then cancels the dialog.
    f.dialogs.push_back([&](QDialog& d) {
        preselected = static_cast<CStatDlg&>(d).control(1012)->isChecked();
        return static_cast<int>(QDialog::Rejected);
    });
    f.app->ActivateDocument(table);
    QVERIFY(f.run(cmd::RuleAccuracyTest));
    QVERIFY(preselected);
    // Cancel: nothing made, the counter unchanged.
    QCOMPARE(f.app->untitledCounter, 3);
    // golf.d, golf.r and the three reports.
    QCOMPARE(f.app->documents().size(), 5);
    QVERIFY(f.sink.shown.empty());
}

void OperationsTest::ruleAccuracyTestRefusals()
{
    AppFixture f;
    CTableDoc* table = f.openTable(f.write(Q("golf.d"), f.read(ExamplePath("golf.d"))));
    auto* rules = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(f.write(Q("golf.r"), f.read(ExamplePath("golf.r")))));
    QVERIFY(table && rules);

    // Unordered asked of an ordered set with a default rule: refused, nothing made.
    f.dialogs.push_back(CheckerClicks({1011}));
    QVERIFY(f.run(cmd::RuleAccuracyTest));
    // An error with this text, and no counter number taken.
    QCOMPARE(f.texts(), QStringList{Q(text::kRemoveDefaultRule)});
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Error);
    QCOMPARE(f.app->untitledCounter, 0);

    // No rule fits: the report document is made, then closed after 57694,
    // and the counter has moved on.
    f.sink.shown.clear();
    f.app->ActivateDocument(rules);
    f.typeOver(Q("( wind, strong ) -> ( play, no ) 2 2 \n"));
    QStringList openDuringMessage;
    ProbeSink probe;
    // The titles open at the moment the message appears show that the report exists then and is
    // closed only afterwards.
    probe.onShow = [&](const std::string&) { openDuringMessage = Titles(*f.app); };
    SetUiSink(&probe);
    f.dialogs.push_back(CheckerClicks({}));
    QVERIFY(f.run(cmd::RuleAccuracyTest));
    // Later messages go back to the fixture's sink, whose records the following checks read.
    SetUiSink(&f.sink);
    QCOMPARE(probe.shown.size(), size_t(1));
    QCOMPARE(probe.shown[0].text, StringText(57694));
    QCOMPARE(probe.shown[0].kind, MessageKind::Error);
    QCOMPARE(openDuringMessage, QStringList({Q("golf.d"), Q("golf.r"), Q("Untitled0.s")}));
    QCOMPARE(Titles(*f.app), QStringList({Q("golf.d"), Q("golf.r")}));
    QCOMPARE(f.app->untitledCounter, 1);

    // A table still loading and a rule set in error are refused after the choice.
    f.app->ActivateDocument(rules);
    // The rule set is made valid again, so only the table's state decides the next runs.
    f.typeOver(Q("( outlook, sunny ) -> ( play, no ) 3 5 \n"));
    f.app->ActivateDocument(table);
    // Typing makes the table need a reload. Running from the table waits for that reload, so the
    // dialog opens and no message is shown.
    f.type(Q("rain hot high false yes ;\n"));
    QVERIFY(f.run(cmd::RuleAccuracyTest));  // from the table: waits for the reload
    QCOMPARE(f.texts(), QStringList());
    // The two earlier dialogs plus this one.
    QCOMPARE(f.dialogsShown.size(), 3);
    // A second edit, then a command run from the rule document. That path does not wait, so it
    // finds the table still reloading and warns.
    f.type(Q("rain hot high true no ;\n"));
    f.app->ActivateDocument(rules);
    QVERIFY(f.run(cmd::Absorption));  // from the rule set: the table reloads in the background
    QCOMPARE(f.texts(), QStringList{Q(text::kTableNotLoaded)});
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Warning);
    // Lets the background reload finish, so the next step sees a loaded table.
    QVERIFY(AppFixture::waitIdle(table));
    f.sink.shown.clear();
    // The unclosed parenthesis puts the rule set in error, which refuses the command after the
    // table has passed.
    f.typeOver(Q("( outlook, sunny -> ( play, no ) 3 5 \n"));
    QVERIFY(f.run(cmd::DroppingConditions));
    QCOMPARE(f.texts().last(), Q(text::kRulesHaveErrors));
    QCOMPARE(f.app->untitledCounter, 1);

    // A table in error is refused before the rule set is looked at.
    f.sink.shown.clear();
    f.app->ActivateDocument(table);
    // The example holds one value for two attributes, so the reload leaves the table in error.
    f.typeOver(Q("< a d >\n[ x d ]\np ;\n"));
    QVERIFY(f.run(cmd::DroppingConditions));  // from the table: waits for the reload
    QVERIFY(table->loaded && table->inError);
    QCOMPARE(f.texts().last(), Q(text::kTableHasErrors));
    QCOMPARE(f.sink.shown.back().kind, MessageKind::Warning);
    // None of these refusals took a counter number.
    QCOMPARE(f.app->untitledCounter, 1);
}

void OperationsTest::absorptionAndDropping()
{
    AppFixture f;
    TextHistory history(*f.app);
    const QByteArray golfTable = f.read(ExamplePath("golf.d"));
    // A rule set that both absorption and dropping conditions can shorten.
    const QByteArray specific = f.read(ExamplePath("golf-specific.r"));
    CTableDoc* table = f.openTable(f.write(Q("golf.d"), golfTable));
    auto* rules = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(f.write(Q("specific.r"), specific)));
    QVERIFY(table && rules);
    const dTable model = LoadModel(golfTable.toStdString());

    struct Case {
        int id;
        const char* title;
    };
    // Absorption runs twice on the unchanged source to show that each run gives the same text
    // under the next title.
    for (const Case& c : {Case{cmd::Absorption, "Untitled0.r"}, Case{cmd::DroppingConditions, "Untitled1.r"},
                          Case{cmd::Absorption, "Untitled2.r"}}) {
        f.app->ActivateDocument(rules);
        f.sink.shown.clear();
        QVERIFY(f.run(c.id));
        NullSink sink;
        // Expected text and done message come from the core on the same model and the rule set the
        // document holds.
        const SimplifyResult expected = c.id == cmd::Absorption
                                            ? ApplyAbsorption(model, rules->ruleSet, false, sink)
                                            : ApplyDroppingConditions(model, rules->ruleSet, sink);
        QVERIFY(expected.produced);
        auto* doc = qobject_cast<CRuleDoc*>(Find(*f.app, Q(c.title)));
        QVERIFY2(doc, qPrintable(Titles(*f.app).join(Q(","))));
        QCOMPARE(doc->ViewText(), expected.text);
        QCOMPARE(history.texts[Q(c.title)].first(), Q("Processing..."));
        QCOMPARE(f.texts(), QStringList{QString::fromStdString(expected.doneMessage)});
        // A successful simplification still reports its done message as a warning.
        QCOMPARE(f.sink.shown[0].kind, MessageKind::Warning);
        QVERIFY(doc->isModified());
        QCOMPARE(doc->needsReload, 0);
        // Six rules remain after absorption and eight after dropping conditions.
        QCOMPARE(doc->ruleSet.ruleCount, c.id == cmd::Absorption ? 6 : 8);
        QVERIFY(!doc->FirstView()->isReadOnly());
        // The source rule document is not changed by either command.
        QVERIFY(!rules->isModified());
        // Left open, it would make the next command ask which rule set to use.
        doc->CloseAllFrames();
    }
    // Each case clears the sink, so only the last absorption's message is left.
    QCOMPARE(f.texts(), QStringList{Q("2 rule(s) removed.")});

    // Nothing left to do on the simplified sets: a message and no document.
    struct Refusal {
        const char* rules;
        int id;
        const char* message;
    };
    // Each entry gives rule text to type, the command to run, and the message expected instead of
    // a document.
    const Refusal refusals[] = {
        {"( outlook, overcast ) -> ( play, yes ) 4 4 \n( outlook, sunny ) -> ( play, no ) 3 5 \n", cmd::Absorption,
         text::kNoRulesAbsorbed},
        {"( outlook, overcast ) -> ( play, yes ) 4 4 \n", cmd::DroppingConditions, text::kNoComplexesDropped},
        // Ordered: the default rule would absorb everything but takes no part.
        {"( outlook, overcast ) -> ( play, yes ) 4 4 \n( TRUE ) -> ( play, yes ) 9 14 \n", cmd::Absorption,
         text::kNoRulesAbsorbed},
    };
    for (const Refusal& r : refusals) {
        f.app->ActivateDocument(rules);
        f.typeOver(Q(r.rules));
        f.sink.shown.clear();
        QVERIFY(f.run(r.id));
        QCOMPARE(f.texts(), QStringList{Q(r.message)});
        QCOMPARE(f.sink.shown[0].kind, MessageKind::Warning);
    }
    // The three simplified documents from the first loop. The refusals took no number.
    QCOMPARE(f.app->untitledCounter, 3);

    // One rule that does not fit: its conditions count as removed, from the table's window too.
    f.app->ActivateDocument(rules);
    // The second rule has two conditions. If it does not fit, both count as removed, leaving only
    // the first rule.
    f.typeOver(Q("( outlook, overcast ) -> ( play, yes ) 4 4 \n( wind, strong ) ^ ( outlook, rain ) -> ( play, no ) 2 2 \n"));
    // Run from the table's window, so the command must find the rule set on its own.
    f.app->ActivateDocument(table);
    f.sink.shown.clear();
    QVERIFY(f.run(cmd::DroppingConditions));
    QCOMPARE(f.texts(), QStringList{Q("2 complex(es) removed.")});
    CDocument* kept = Find(*f.app, Q("Untitled3.r"));
    QVERIFY(kept);
    // The kept rule is written back with CRLF line ends.
    QCOMPARE(kept->ViewText(), std::string("( outlook, overcast ) -> ( play, yes ) 4 4 \r\n"));
}

void OperationsTest::binarization()
{
    AppFixture f;
    TextHistory history(*f.app);
    CTableDoc* source = f.openTable(f.write(Q("colours.d"), kColours));
    // The colour attribute has three values, so the table loads as not binary.
    QVERIFY(source && source->table.notBinary);
    // Set on the source so the new document can be checked for the same setting afterwards.
    source->options.maxStar = 4;
    QVERIFY(f.run(cmd::Binarization));
    auto* doc = qobject_cast<CTableDoc*>(Find(*f.app, Q("Untitled0.d")));
    QVERIFY(doc);
    QCOMPARE(history.texts[Q("Untitled0.d")].first(), Q("Processing..."));
    // The placeholder is replaced by the core's binarized text for the same model.
    QCOMPARE(doc->ViewText(), BinarizedText(LoadModel(kColours)));
    QVERIFY(doc->isModified());
    // The new text is loaded in the background, with the source's settings.
    QVERIFY(AppFixture::waitIdle(doc));
    QVERIFY(doc->loaded && !doc->inError);
    QVERIFY(!doc->needsReload);
    QCOMPARE(doc->table.attributeCount, 5);
    QCOMPARE(doc->options.maxStar, 4);
    QVERIFY(f.sink.shown.empty());

    // Already binary: a warning and nothing made.
    CTableDoc* binary = f.openTable(f.write(Q("binary.d"), kBinary));
    QVERIFY(binary);
    QVERIFY(f.run(cmd::Binarization));
    QCOMPARE(f.texts(), QStringList{Q(StringText(57698).c_str())});
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Warning);
    // Only the first binarization took a number.
    QCOMPARE(f.app->untitledCounter, 1);
}

void OperationsTest::replaceUnknownsAndRandomize()
{
    AppFixture f;
    TextHistory history(*f.app);
    CTableDoc* source = f.openTable(f.write(Q("unknowns.d"), kUnknowns));
    QVERIFY(source && source->table.hasUnknowns);
    NullSink sink;
    dTable replaced;
    // Both expected tables are computed once. The two Randomize runs below expect the same text,
    // so randomizing this input gives the same order each time.
    QVERIFY(ReplaceUnknowns(LoadModel(kUnknowns), sink, replaced));
    dTable shuffled;
    QVERIFY(RandomizeTable(LoadModel(kUnknowns), sink, shuffled));

    struct Case {
        int id;
        const char* title;
        std::string expected;
    };
    const Case cases[] = {{cmd::ReplaceUnknowns, "Untitled0.d", replaced.TableText()},
                          {cmd::Randomize, "Untitled1.d", shuffled.TableText()},
                          {cmd::Randomize, "Untitled2.d", shuffled.TableText()}};
    for (const Case& c : cases) {
        f.app->ActivateDocument(source);
        // start, unlike run, does not wait for the command to finish, so the new document is
        // polled for.
        QVERIFY(f.start(c.id));
        // The new table appears once the source's copy is made, then its text is written.
        CTableDoc* doc = nullptr;
        // The doubled parentheses keep the assignment inside the macro's condition, and they allow
        // the assigned pointer to be tested.
        QTRY_VERIFY((doc = qobject_cast<CTableDoc*>(Find(*f.app, Q(c.title)))));
        QVERIFY(AppFixture::waitIdle(doc));
        // Busy and read-only while written, then loaded, then free.
        QCOMPARE(history.busyStates[Q(c.title)], (QList<bool>{true, false}));
        // The placeholder, then the final text as the view shows it after ViewTextFromModel.
        QCOMPARE(history.texts[Q(c.title)], QStringList({Q("Processing..."), ViewTextFromModel(c.expected)}));
        QVERIFY(doc->isModified());
        QVERIFY(!doc->needsReload);
        QVERIFY(doc->loaded);
        // Randomizing keeps the unknown values; replacing removes them.
        QCOMPARE(doc->table.hasUnknowns, c.id == cmd::Randomize);
        QVERIFY(!doc->FirstView()->isReadOnly());
    }
    QVERIFY(f.sink.shown.empty());
    // Neither command changes the source text.
    QCOMPARE(source->ViewText(), std::string(kUnknowns));

    // No unknowns to replace.
    f.app->ActivateDocument(Find(*f.app, Q("Untitled0.d")));
    QVERIFY(f.run(cmd::ReplaceUnknowns));
    QCOMPARE(f.texts(), QStringList{Q(StringText(57697).c_str())});
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Warning);
    // The three documents above; the refusal took no number.
    QCOMPARE(f.app->untitledCounter, 3);
}

void OperationsTest::split()
{
    AppFixture f;
    CTableDoc* source = f.openTable(f.write(Q("colours.d"), kColours));
    QVERIFY(source);
    // Two train/test pairs, each with 60 percent of the examples for training.
    source->options.subTableCount = 2;
    source->options.trainPercent = 60;
    QVERIFY(f.run(cmd::Split));
    // Named after the source, not by the counter.
    QCOMPARE(Titles(*f.app), QStringList({Q("colours.d"), Q("c0"), Q("c0a"), Q("c1"), Q("c1a")}));
    // Split titles come from the source name, so the counter is untouched.
    QCOMPARE(f.app->untitledCounter, 0);
    const dTable model = LoadModel(kColours);
    SplitPart part;
    for (int r = 0; r < 2; ++r) {
        // Sixty percent of the five examples is three. That count is passed for each pair r, and
        // the remaining two examples make the testing part, as the check on c1a confirms.
        MakeSplit(model, "colours.d", r, 3, part);
        for (const auto& [title, expected] : {std::pair{part.trainingTitle, part.training.TableText()},
                                              std::pair{part.testingTitle, part.testing.TableText()}}) {
            auto* doc = qobject_cast<CTableDoc*>(Find(*f.app, QString::fromStdString(title)));
            QVERIFY(doc);
            // Each part is loaded in the background, so its text is compared only once it is idle.
            QVERIFY(AppFixture::waitIdle(doc));
            QCOMPARE(doc->ViewText(), expected);
            QVERIFY(doc->isModified());
            QVERIFY(!doc->needsReload);
        }
    }
    QCOMPARE(qobject_cast<CTableDoc*>(Find(*f.app, Q("c1a")))->table.exampleCount, 2);
    QVERIFY(f.sink.shown.empty());

    // Too few examples, or no valid count: the message, then the Defaults dialog.
    struct Case {
        int count;
        int message;
    };
    // Six pairs cannot be made from five examples, and zero is not a valid count. Each gives its
    // error, then the Defaults dialog.
    for (const Case& c : {Case{6, 57706}, Case{0, 57707}}) {
        f.app->ActivateDocument(source);
        source->options.subTableCount = c.count;
        f.sink.shown.clear();
        f.dialogsShown.clear();
        QVERIFY(f.run(cmd::Split));
        QCOMPARE(f.texts().first(), Q(StringText(c.message).c_str()));
        QCOMPARE(f.sink.shown[0].kind, MessageKind::Error);
        QCOMPARE(f.dialogsShown, QStringList{Q("Defaults")});
    }
    // The refusals leave the five documents from the first split.
    QCOMPARE(f.app->documents().size(), 5);
}

void OperationsTest::consistencyCommand()
{
    AppFixture f;
    // A consistent table: a warning, the text unchanged.
    CTableDoc* clean = f.openTable(f.write(Q("colours.d"), kColours));
    QVERIFY(clean);
    QVERIFY(f.run(cmd::ConsistencyCheck));
    QCOMPARE(f.texts(), QStringList{Q(text::kNoInconsistentData)});
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Warning);
    QCOMPARE(clean->ViewText(), std::string(kColours));

    // Conflicts: the block goes on top, then the question. No keeps the
    // block and leaves the document unmodified; the next check adds another block.
    const QByteArray original = f.read(ExamplePath("conflicts.d"));
    // Three answers in order: No to the question asked on load, No to the first check, and Yes to
    // the second check.
    f.sink.answers = {Answer::No, Answer::No, Answer::Yes};
    CTableDoc* doc = f.openTable(f.write(Q("conflicts.d"), original));
    QVERIFY(doc);
    const dTable model = LoadModel(original.toStdString());
    dTable checked = model;
    // CheckConsistency works on a copy, leaving model as it was loaded for ConflictFreeText below.
    const ConsistencyResult result = CheckConsistency(checked);
    const std::string block = result.block;
    // The load found conflicts, so one block was put above the original text before the question
    // was asked.
    QCOMPARE(doc->ViewText(), block + original.toStdString());
    f.sink.shown.clear();
    QVERIFY(f.run(cmd::ConsistencyCheck));
    QCOMPARE(f.texts(), QStringList{Q(text::kRemoveConflictsQuestion)});
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Question);
    QCOMPARE(f.sink.shown[0].caption, std::string("Kestrun"));
    // Each check that is answered No adds another block on top.
    QCOMPARE(doc->ViewText(), block + block + original.toStdString());
    // The added blocks leave the document unmodified, and it does not need a reload.
    QVERIFY(!doc->isModified());
    QVERIFY(!doc->needsReload);
    QVERIFY(!doc->conflicts);

    // Yes: the conflicting examples and every comment are gone.
    QVERIFY(f.run(cmd::ConsistencyCheck));
    // Yes rewrites the text from the model without the conflicting examples, which drops both
    // blocks and every comment.
    QCOMPARE(doc->ViewText(), ConflictFreeText(model, result.conflicts));
    // Four examples remain. The repeated "green small grape" stays, as the same values with the
    // same decision do not conflict.
    QCOMPARE(doc->ViewText(), std::string("< a a d > \r\n[ colour size fruit ]\r\ngreen big melon ; \r\n"
                                          "red big apple ; \r\ngreen small grape ; \r\ngreen small grape ; \r\n"));
    QVERIFY(doc->isModified());
    // The rewritten text needs a reload, which the next command performs before checking.
    QVERIFY(doc->needsReload);
    QVERIFY(!doc->conflicts);
    QVERIFY(!doc->FirstView()->isReadOnly());
    // The next command builds the model from the new text.
    f.sink.shown.clear();
    QVERIFY(f.run(cmd::ConsistencyCheck));
    QCOMPARE(f.texts(), QStringList{Q(text::kNoInconsistentData)});
    // The rebuilt model holds the four remaining examples.
    QCOMPARE(doc->table.exampleCount, 4);
}

void OperationsTest::conflictQuestionAfterLoad()
{
    AppFixture f;
    // A single Yes, for the question asked on load.
    f.sink.answers = {Answer::Yes};
    const QByteArray original = f.read(ExamplePath("conflicts.d"));
    CTableDoc* doc = f.openTable(f.write(Q("conflicts.d"), original));
    QVERIFY(doc);
    QCOMPARE(f.texts(), QStringList{Q(text::kRemoveConflictsQuestion)});
    NullSink sink;
    dTable model = LoadModel(original.toStdString());
    const ConsistencyResult result = CheckConsistency(model);
    // Removal happens during the open itself, with the text rebuilt from the model minus the
    // conflicts.
    QCOMPARE(doc->ViewText(), ConflictFreeText(model, result.conflicts));
    QVERIFY(doc->isModified());
    QVERIFY(doc->needsReload);
    QVERIFY(!doc->conflicts);
    QVERIFY(!doc->FirstView()->conflictQuestionDue);
    // Conflicts are removed in place, so no untitled document is made.
    QCOMPARE(f.app->untitledCounter, 0);
}

void OperationsTest::editBeforeAnsweringKeepsTheText()
{
    // The user edits the table while the question is open, then answers Yes:
    // the model is rebuilt from the edited text first.
    struct Case {
        const char* edited;
        // Rewritten texts gain a space after "<...>" and after each ";". Texts left alone keep the
        // typed form with only CRLF line ends.
        const char* expected;  // the text afterwards
    };
    const Case cases[] = {
        // Still conflicting: the renewed marks are removed.
        {"< a a d >\n[ colour size fruit ]\nred small cherry ;\nred small apple ;\nblue big plum ;\n",
         "< a a d > \r\n[ colour size fruit ]\r\nblue big plum ; \r\n"},
        // Now broken: the load fails and nothing is removed.
        {"< a a d >\n[ colour size fruit ]\nred small cherry \n", "< a a d >\r\n[ colour size fruit ]\r\nred small cherry \r\n"},
        // Now consistent: nothing to remove.
        {"< a a d >\n[ colour size fruit ]\nred small cherry ;\n", "< a a d >\r\n[ colour size fruit ]\r\nred small cherry ;\r\n"},
    };
    for (const Case& c : cases) {
        // Each case gets its own fixture, so a previous case's edits and answers cannot leak in.
        AppFixture f;
        ProbeSink probe;
        SetUiSink(&probe);
        CTableDoc* doc = f.openTable(f.write(Q("conflicts.d"), f.read(ExamplePath("conflicts.d"))));
        QVERIFY(doc);
        bool edited = false;
        // Acts only on the first showing of the conflicts question. It types the edited text, then
        // queues Yes, which the sink returns for this very message.
        probe.onShow = [&](const std::string& text) {
            if (text != text::kRemoveConflictsQuestion || edited)
                return;
            edited = true;
            f.typeOver(Q(c.edited));
            probe.answers = {Answer::Yes};
        };
        QVERIFY(f.run(cmd::ConsistencyCheck));
        QVERIFY(edited);
        // Waits for any reload after the answer before the resulting text is read.
        QVERIFY(AppFixture::waitIdle(doc));
        QCOMPARE(doc->ViewText(), std::string(c.expected));
        QVERIFY(!doc->conflicts);
        QVERIFY(!doc->IsBusy());
        // The fixture's sink is put back before the probe goes out of scope.
        SetUiSink(&f.sink);
    }
}

void OperationsTest::csvImport()
{
    AppFixture f;
    TextHistory history(*f.app);
    // A header row, an empty field, a value with a space, and a final line ending in \n alone.
    const QByteArray csv = "outlook,temp,play\r\nsunny,hot,no\r\nrain,,yes\r\nNew York,mild,yes\n";
    QString next;
    QStringList filters;
    // The chooser records each filter it is offered and returns whatever path next holds; an empty
    // path acts as Cancel.
    SetFileChooser({[&](QWidget*, const QString& filter) {
                        filters.append(filter);
                        return next;
                    },
                    {}});
    next = f.write(Q("weather.csv"), csv);
    f.run(cmd::ImportCsv);
    QCOMPARE(filters, QStringList{Q("CSV files (*.csv)")});
    auto* doc = qobject_cast<CTableDoc*>(Find(*f.app, Q("Untitled0.d")));
    QVERIFY(doc);
    QCOMPARE(doc->ViewText(), CsvTableText(csv.toStdString()));
    // The header names the attributes, the empty field becomes '?', the space becomes '_', and
    // every line ends in CRLF.
    QCOMPARE(doc->ViewText(), std::string("< A1 A1 D >\r\n[ outlook temp play ]\r\nsunny hot no ;\r\nrain ? yes ;\r\n"
                                          "New_York mild yes ;\r\n"));
    QVERIFY(doc->isModified());
    QVERIFY(AppFixture::waitIdle(doc));
    QVERIFY(doc->loaded && !doc->inError);
    // The header is not counted, so three examples remain.
    QCOMPARE(doc->table.exampleCount, 3);
    QVERIFY(doc->table.hasUnknowns);
    QVERIFY(f.sink.shown.empty());

    // Text that is not UTF-8 keeps its characters; a ragged file is created
    // and then refused by its load.
    next = f.write(Q("latin.csv"), "name,d\ncaf\xe9,x\nx\n");
    f.run(cmd::ImportCsv);
    auto* latin = qobject_cast<CTableDoc*>(Find(*f.app, Q("Untitled1.d")));
    QVERIFY(latin);
    QVERIFY(latin->textDocument()->toPlainText().contains(QString::fromUtf8("caf\xc3\xa9 x ;")));
    QVERIFY(AppFixture::waitIdle(latin));
    QVERIFY(latin->inError);
    // The failed load shows one message.
    QCOMPARE(f.sink.shown.size(), size_t(1));

    // Missing and empty files: a warning naming the full path, nothing made.
    f.sink.shown.clear();
    // A path in the fixture's directory that was never written.
    next = f.dir.filePath(Q("missing.csv"));
    f.run(cmd::ImportCsv);
    next = f.write(Q("empty.csv"), QByteArray());
    f.run(cmd::ImportCsv);
    next.clear();  // Cancel
    f.run(cmd::ImportCsv);
    // Only the missing and empty files give messages; Cancel shows nothing.
    QCOMPARE(f.texts(), QStringList({Q("Sorry, there was an issue opening the file ") + f.dir.filePath(Q("missing.csv")) +
                                         Q(" , error : 2"),
                                     Q("Sorry, there was an issue with the data in the file ") +
                                         f.dir.filePath(Q("empty.csv")) + Q(" , error : 0")}));
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Warning);
    QCOMPARE(f.sink.shown[1].kind, MessageKind::Warning);
    // The two documents created earlier; none of these three attempts took a number.
    QCOMPARE(f.app->untitledCounter, 2);
    QCOMPARE(f.app->documents().size(), 2);
}

void OperationsTest::emptyTableCommandsCreateNothing()
{
    AppFixture f;
    // An empty table document, made directly with no file behind it.
    auto* doc = qobject_cast<CTableDoc*>(f.app->NewDocument(f.app->tableType));
    QVERIFY(doc);
    struct Case {
        int id;
        std::string message;
    };
    // Each command meets the empty table with its own message. The consistency check finds nothing
    // inconsistent.
    const Case cases[] = {{cmd::LearnAq, StringText(57693)},
                          {cmd::LearnCn2, StringText(57693)},
                          {cmd::Binarization, StringText(57690)},
                          {cmd::ConsistencyCheck, text::kNoInconsistentData},
                          {cmd::ReplaceUnknowns, StringText(57689)},
                          {cmd::Randomize, StringText(57704)},
                          {cmd::Split, StringText(57705)}};
    for (const Case& c : cases) {
        f.sink.shown.clear();
        QVERIFY(f.run(c.id));
        QCOMPARE(f.texts(), QStringList{QString::fromStdString(c.message)});
    }
    QCOMPARE(f.app->documents().size(), 1);
    QCOMPARE(f.app->untitledCounter, 0);
    // Split refuses here without opening the Defaults dialog.
    QVERIFY(f.dialogsShown.isEmpty());
}

void OperationsTest::counterSharedByAllTypes()
{
    AppFixture f;
    // The chooser writes golf.csv each time it is asked and returns its path.
    SetFileChooser({[&](QWidget*, const QString&) { return f.write(Q("golf.csv"), f.read(ExamplePath("golf.csv"))); },
                    {}});
    QVERIFY(f.run(cmd::ImportCsv));
    auto* table = qobject_cast<CTableDoc*>(Find(*f.app, Q("Untitled0.d")));
    // The imported table is used by the commands that follow, so its background load must finish
    // first.
    QVERIFY(table && AppFixture::waitIdle(table));
    QVERIFY(f.run(cmd::LearnCn2));
    QVERIFY(Find(*f.app, Q("Untitled1.r")));
    f.dialogs.push_back(CheckerClicks({}));
    QVERIFY(f.run(cmd::RuleAccuracyTest));
    QVERIFY(Find(*f.app, Q("Untitled2.s")));
    // The report made last is active, so the table is made active again for Randomize.
    f.app->ActivateDocument(table);
    QVERIFY(f.run(cmd::Randomize));
    QVERIFY(Find(*f.app, Q("Untitled3.d")));
    // Table, rule set, report and table took numbers 0 to 3 from the one shared counter.
    QCOMPARE(f.app->untitledCounter, 4);
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.texts().join(Q("|"))));
}

void OperationsTest::largeTableCommands()
{
    AppFixture f;
    // 100000 examples, as the log lines below state.
    const std::string text = bench::GenerateTableText(100000, 8, 6, 3, 0);
    CTableDoc* source = f.openTable(f.write(Q("big.d"), QByteArray::fromStdString(text)));
    QVERIFY(source && source->loaded && !source->inError);
    source->options.subTableCount = 2;
    // Four queued answers of No, so any question these commands ask is declined.
    f.sink.answers.assign(4, Answer::No);

    // The handler returns once the new documents show "Processing..."; their
    // text is written in the background while the user interface runs on.
    struct Case {
        int id;
        QStringList titles;
    };
    // No document is expected from ReplaceUnknowns; its message is the only one checked
    // afterwards.
    const Case cases[] = {{cmd::Binarization, {Q("Untitled0.d")}},
                          {cmd::Randomize, {Q("Untitled1.d")}},
                          {cmd::ReplaceUnknowns, {}},
                          {cmd::Split, {Q("b0"), Q("b0a"), Q("b1"), Q("b1a")}}};
    for (const Case& c : cases) {
        f.app->ActivateDocument(source);
        // Measures how long the command handler takes to return, apart from the background work.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(f.run(c.id));
        const qint64 handler = timer.elapsed();
        int ticks = 0;
        QTimer ticker;
        // A 1 ms timer counts event-loop turns while the documents are written, showing the
        // interface keeps running meanwhile.
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(1);
        for (const QString& title : c.titles) {
            auto* doc = qobject_cast<CTableDoc*>(Find(*f.app, title));
            QVERIFY(doc);
            // A large table can take far longer than the default wait, so up to 60 seconds is
            // allowed.
            QVERIFY(AppFixture::waitIdle(doc, 60000));
            QVERIFY(doc->loaded && !doc->inError);
        }
        // Only commands that made documents have timings worth logging.
        if (!c.titles.isEmpty())
            qInfo("command %d on 100000 examples: handler %lld ms, documents ready after %lld ms, %d timer ticks meanwhile",
                  c.id, static_cast<long long>(handler), static_cast<long long>(timer.elapsed()), ticks);
    }
    // The refused ReplaceUnknowns is the only message from these four commands.
    QCOMPARE(f.texts(), QStringList{Q(StringText(57697).c_str())});

    // The Rule Accuracy Test runs in the handler.
    auto* rules = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(
        f.write(Q("big.r"), "( attr0, v0 ) ^ ( attr1, v1 ) -> ( class, c1 ) 1 1 \r\n( attr2, ~v0 ) -> ( class, c2 ) 1 1 \r\n"
                            "( TRUE ) -> ( class, c0 ) 1 1 \r\n")));
    QVERIFY(rules);
    // A copy of the list, because closing documents changes the application's own list while it is
    // walked.
    const QList<CDocument*> documents = f.app->documents();
    for (CDocument* doc : documents)
        if (doc != source && doc != rules)
            doc->CloseAllFrames();
    f.dialogs.push_back(CheckerClicks({1009, 1010}));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(f.run(cmd::RuleAccuracyTest));
    qInfo("Rule Accuracy Test on 100000 examples with the examples listed: %lld ms",
          static_cast<long long>(timer.elapsed()));
    // Untitled0.d and Untitled1.d took the first two numbers, and the split titles took none.
    QVERIFY(Find(*f.app, Q("Untitled2.s")));
}

QTEST_MAIN(OperationsTest)
#include "operations_test.moc"
