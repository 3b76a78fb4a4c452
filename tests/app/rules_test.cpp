// The rule set and statistics documents, and the choice of the documents
// that a combining command works on.
#include <QListWidget>
#include <QMdiArea>
#include <QtTest>

#include "app/commands.h"
#include "app/pick_dlg.h"
#include "test_support.h"

using namespace veltrane;
using namespace veltrane::app;
using namespace veltrane::app::test;

namespace {
// Three rules with one, two and three conditions and first numbers 4, 5 and 9. The Rule Info test
// expects average specificity 2.000000, which matches (1+2+3)/3, and average strength 6.000000,
// which matches (4+5+9)/3. The set has no ( TRUE ) rule, and the tests expect it to open as
// unordered.
const char* const kThreeRules =
    "( a, x ) -> ( d, p ) 4 4 \r\n"
    "( a, y ) ^ ( b, z ) -> ( d, q ) 5 6 \r\n"
    "( a, y ) ^ ( b, w ) ^ ( c, v ) -> ( d, p ) 9 9 \r\n";
// Ends with a ( TRUE ) rule. The tests expect this text to build as ordered (unordered == 0), and
// to come back to ordered after any rebuild.
const char* const kWithDefault = "( a, x ) -> ( d, p ) 4 4 \r\n( TRUE ) -> ( d, q ) 5 9 \r\n";
}  // namespace

// Each slot builds its own AppFixture, so no documents, counters or queued answers carry over from
// one test to the next.
class RulesTest : public QObject {
    Q_OBJECT
private slots:
    void openBuildsTheRules();
    void ruleInfoAndOrderMarks();
    void brokenRulesOpenAndBuildAgainAfterAnEdit();
    void combiningCommandsBuildFirst();
    void countersFollowOpenAndClose();
    void statisticsDocumentHoldsText();
    void chooseDocumentsWithoutAsking();
    void chooseDocumentsAsksWhenThereIsAChoice();
};

void RulesTest::openBuildsTheRules()
{
    AppFixture f;
    // qobject_cast gives null if the extension led to another document type, so the QVERIFY below
    // stops the test before any dereference.
    auto* doc = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(f.write(Q("three.r"), kThreeRules)));
    QVERIFY(doc);
    QCOMPARE(doc->ruleSet.ruleCount, 3);
    QCOMPARE(doc->ruleSet.unordered, 1);
    QVERIFY(doc->ruleSet.loadComplete && !doc->ruleSet.hasErrors);
    // needsReload 0 means the built rules match the text. The later tests show that typing sets it
    // to 1 and a successful build clears it.
    QCOMPARE(doc->needsReload, 0);
    QVERIFY(!doc->FirstView()->isReadOnly());
    QVERIFY(!doc->isModified());
    // A clean build shows no message at all, so any entry in the sink here would come from the
    // build.
    QVERIFY(f.sink.shown.empty());
    QCOMPARE(f.app->openRuleCount, 1);

    // A new rule set was never built: the first command builds it.
    auto* fresh = qobject_cast<CRuleDoc*>(f.app->NewDocument(f.app->ruleType));
    // A new rule set starts stale and unbuilt (needsReload 1, loadComplete 0), so the first
    // command that needs rules builds it.
    QCOMPARE(fresh->needsReload, 1);
    QCOMPARE(fresh->ruleSet.loadComplete, 0);
}

void RulesTest::ruleInfoAndOrderMarks()
{
    AppFixture f;
    auto* doc = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(f.write(Q("three.r"), kThreeRules)));
    // The Ordered and Unordered check marks follow ruleSet.unordered of the active rule set. The
    // set was just built as unordered, so only Unordered is checked.
    QVERIFY(f.frame()->QueryCommand(cmd::Unordered).checked);
    QVERIFY(!f.frame()->QueryCommand(cmd::Ordered).checked);
    QVERIFY(f.enabled(cmd::RuleInfo));
    QVERIFY(f.run(cmd::RuleInfo));
    QCOMPARE(f.sink.shown.size(), size_t(1));
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Plain);
    QCOMPARE(f.sink.shown[0].caption, std::string("Rule Information"));
    QCOMPARE(f.sink.shown[0].text,
             std::string("Rule Type:\tUnordered\r\nAvg. Specificity:\t2.000000\r\nAvg. Strength:\t6.000000\r\n"));

    // Ordered only changes the option: no rebuild, not modified.
    QVERIFY(f.run(cmd::Ordered));
    QVERIFY(f.frame()->action(cmd::Ordered)->isChecked());
    QVERIFY(!f.frame()->action(cmd::Unordered)->isChecked());
    QCOMPARE(doc->ruleSet.unordered, 0);
    QVERIFY(!doc->isModified());
    // Typing marks the document modified and stale (needsReload 1), but it starts no build.
    f.type(Q("! edited\n"));
    QVERIFY(doc->isModified());
    QCOMPARE(doc->needsReload, 1);
    // Rule Info reports the rules as last built.
    f.sink.shown.clear();
    // The Rule Type line follows the option just chosen, while the averages and ruleCount stay
    // those of the last build.
    QVERIFY(f.run(cmd::RuleInfo));
    QCOMPARE(f.sink.shown[0].text,
             std::string("Rule Type:\tOrdered\r\nAvg. Specificity:\t2.000000\r\nAvg. Strength:\t6.000000\r\n"));
    QCOMPARE(doc->ruleSet.ruleCount, 3);

    // Rule Info waits while the view is busy.
    doc->FirstView()->busy = 1;
    // Enabling is checked through f.enabled. busy is reset right after, so the later steps see an
    // idle view.
    QVERIFY(!f.enabled(cmd::RuleInfo));
    doc->FirstView()->busy = 0;

    // No rules: both averages read zero.
    f.app->NewDocument(f.app->ruleType);
    f.sink.shown.clear();
    // The new, never-built rule set is now active. With zero rules both averages are expected to
    // print as 0.000000, and the type reads Ordered.
    QVERIFY(f.run(cmd::RuleInfo));
    QCOMPARE(f.sink.shown[0].text,
             std::string("Rule Type:\tOrdered\r\nAvg. Specificity:\t0.000000\r\nAvg. Strength:\t0.000000\r\n"));
}

void RulesTest::brokenRulesOpenAndBuildAgainAfterAnEdit()
{
    AppFixture f;
    // The consequent lacks its opening parenthesis, so the build reports errors.
    auto* doc = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(f.write(Q("broken.r"), "( a, x ) -> d, p ) 1 1\r\n")));
    QVERIFY(doc);
    QVERIFY(!f.sink.shown.empty());
    // Only the start of the last message is compared with string 57692, so whatever follows that
    // text is not checked.
    QVERIFY(QString::fromStdString(f.sink.shown.back().text).startsWith(QString::fromStdString(StringText(57692))));
    QVERIFY(doc->ruleSet.hasErrors);
    QVERIFY(doc->ruleSet.loadComplete);
    // A failed build leaves needsReload at 1 and the view writable, so the user can correct the
    // text and the next command builds again.
    QCOMPARE(doc->needsReload, 1);
    QCOMPARE(f.app->openRuleCount, 1);
    QVERIFY(!doc->FirstView()->isReadOnly());

    // The next command builds again and shows the errors again, then asks
    // for a table to combine with.
    size_t before = f.sink.shown.size();
    QVERIFY(f.run(cmd::Absorption));
    // before*2+1: the rebuild repeats as many messages as the open showed, and then one request
    // for a table follows. For example, 2 messages at open give 5 now.
    QCOMPARE(f.sink.shown.size(), before * 2 + 1);
    QCOMPARE(f.sink.shown.back().text, std::string(text::kNeedRuleSetAndTable));

    // Corrected, it builds without a message of its own.
    f.typeOver(Q("( a, x ) -> ( d, p ) 1 1 \n"));
    f.sink.shown.clear();
    QVERIFY(f.run(cmd::RuleAccuracyTest));
    // The only message is the request for a table: a successful build adds nothing of its own.
    QCOMPARE(f.texts(), QStringList{Q(text::kNeedRuleSetAndTable)});
    QCOMPARE(doc->needsReload, 0);
    QVERIFY(!doc->ruleSet.hasErrors);
}

void RulesTest::combiningCommandsBuildFirst()
{
    AppFixture f;
    auto* doc = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(f.write(Q("default.r"), kWithDefault)));
    QCOMPARE(doc->ruleSet.unordered, 0);
    // Unordered changes only the option in memory; the text is not modified by it.
    QVERIFY(f.run(cmd::Unordered));
    QCOMPARE(doc->ruleSet.unordered, 1);
    f.type(Q("! note\n"));
    // The edit makes the set stale, so DroppingConditions rebuilds first. The rebuild derives the
    // order from the text again and drops the manual Unordered.
    QVERIFY(f.run(cmd::DroppingConditions));
    // The rebuild found the default rule again: ordered.
    QCOMPARE(doc->ruleSet.unordered, 0);
    QCOMPARE(doc->needsReload, 0);
    // While busy, the commands are ignored.
    f.type(Q("! again\n"));
    doc->FirstView()->busy = 1;
    // run returns true even though the command is ignored. needsReload staying 1 shows that no
    // rebuild took place.
    QVERIFY(f.run(cmd::DroppingConditions));
    QCOMPARE(doc->needsReload, 1);
    doc->FirstView()->busy = 0;
}

void RulesTest::countersFollowOpenAndClose()
{
    AppFixture f;
    CDocument* a = f.app->OpenDocumentFile(f.write(Q("a.r"), kThreeRules));
    CDocument* b = f.app->OpenDocumentFile(f.write(Q("b.r"), kThreeRules));
    QVERIFY(a && b);
    QCOMPARE(f.app->openRuleCount, 2);
    // FileClose acts on the active document, so a is brought to the front first.
    f.app->ActivateDocument(a);
    QVERIFY(f.run(cmd::FileClose));
    QCOMPARE(f.app->openRuleCount, 1);
}

void RulesTest::statisticsDocumentHoldsText()
{
    AppFixture f;
    const QByteArray report = "Statistics report\r\nline two\r\n";
    CDocument* doc = f.app->OpenDocumentFile(f.write(Q("r.s"), report));
    QVERIFY(qobject_cast<CStatDoc*>(doc));
    // The title is the file name alone, without its directory.
    QCOMPARE(doc->title(), Q("r.s"));
    // ViewText gives back the file's CR LF lines unchanged.
    QCOMPARE(doc->ViewText(), report.toStdString());
    f.type(Q("three"));
    QVERIFY(f.run(cmd::FileSave));
    // The typed text is expected after the original bytes, and the saved file keeps the CR LF
    // lines as they were read.
    QCOMPARE(f.read(f.dir.filePath(Q("r.s"))), report + "three");
    // A statistics document counts neither as a table nor as a rule set.
    QCOMPARE(f.app->openTableCount + f.app->openRuleCount, 0);
}

void RulesTest::chooseDocumentsWithoutAsking()
{
    AppFixture f;
    // The example is copied into the fixture's directory, so edits and saves never touch the
    // example file.
    CTableDoc* table = f.openTable(f.write(Q("t.d"), f.read(ExamplePath("golf.d"))));
    auto* rules = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(f.write(Q("g.r"), f.read(ExamplePath("golf.r")))));
    QVERIFY(table && rules);
    // With exactly one table and one rule set open, no dialog is shown and both are chosen.
    ChosenDocuments chosen = f.app->ChooseDocuments();
    QVERIFY(f.dialogsShown.isEmpty());
    QVERIFY(chosen.both());
    QCOMPARE(chosen.table, table);
    QCOMPARE(chosen.rules, rules);

    // Stale models are rebuilt: the table in the background, the rules at once.
    f.app->ActivateDocument(table);
    f.type(Q("! x\n"));
    f.app->ActivateDocument(rules);
    f.type(Q("! y\n"));
    chosen = f.app->ChooseDocuments();
    // A stale table is rebuilt in the background, so it is still busy when ChooseDocuments
    // returns. The rule set is rebuilt before it returns.
    QVERIFY(table->IsBusy());
    QCOMPARE(rules->needsReload, 0);
    // The test waits for the background build to end, so that the check and the fixture's teardown
    // see an idle table.
    QVERIFY(AppFixture::waitIdle(table));
    QVERIFY(!table->needsReload);
}

void RulesTest::chooseDocumentsAsksWhenThereIsAChoice()
{
    AppFixture f;
    CTableDoc* table = f.openTable(f.write(Q("golf.d"), f.read(ExamplePath("golf.d"))));
    auto* zeta = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(f.write(Q("zeta.r"), kThreeRules)));
    // Alpha.r is opened after zeta.r but is listed first, so the list is sorted by name, not kept
    // in the order of opening.
    auto* alpha = qobject_cast<CRuleDoc*>(f.app->OpenDocumentFile(f.write(Q("Alpha.r"), kThreeRules)));
    QVERIFY(table && zeta && alpha);

    QStringList rulesListed;
    QStringList tablesListed;
    f.dialogs.push_back([&](QDialog& d) {
        // The two lists are found by the object names "1000" and "1001".
        auto* ruleList = d.findChild<QListWidget*>(Q("1000"));
        auto* tableList = d.findChild<QListWidget*>(Q("1001"));
        for (int i = 0; i < ruleList->count(); ++i)
            rulesListed.append(ruleList->item(i)->text());
        for (int i = 0; i < tableList->count(); ++i)
            tablesListed.append(tableList->item(i)->text());
        // The handler rejects unless both lists start on their first row, so a wrong first
        // selection shows up as a failed choice.
        if (ruleList->currentRow() != 0 || tableList->currentRow() != 0)
            return static_cast<int>(QDialog::Rejected);
        // After sorting, row 1 is zeta.r, so chosen.rules must be zeta.
        ruleList->setCurrentRow(1);
        d.accept();
        return d.result();
    });
    ChosenDocuments chosen = f.app->ChooseDocuments();
    QCOMPARE(f.dialogsShown, QStringList{Q("Choose A Rule Set And A Decision Table")});
    QCOMPARE(rulesListed, (QStringList{Q("Alpha.r"), Q("zeta.r")}));
    QCOMPARE(tablesListed, QStringList{Q("golf.d")});
    QCOMPARE(chosen.rules, zeta);
    QCOMPARE(chosen.table, table);

    // Cancel chooses nothing.
    chosen = f.app->ChooseDocuments();
    QVERIFY(!chosen.table && !chosen.rules);

    // With no table open, the dialog offers an empty table list; the choice is incomplete.
    f.app->ActivateDocument(table);
    QVERIFY(f.run(cmd::FileClose));
    // Accepts with the first selections left as they are: Alpha.r for the rules and no row in the
    // empty table list.
    f.dialogs.push_back([](QDialog& d) {
        d.accept();
        return d.result();
    });
    chosen = f.app->ChooseDocuments();
    // both() is false because the table is null, even though a rule set was chosen.
    QVERIFY(!chosen.both());
    QCOMPARE(chosen.rules, alpha);
}

// QTEST_MAIN creates the application object and runs every private slot in turn.
QTEST_MAIN(RulesTest)
#include "rules_test.moc"
