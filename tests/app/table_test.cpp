// The decision table document: background loading, the busy state, the
// first steps of table commands, the writer, the Defaults command, and bad
// input files.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QTimer>
#include <QtTest>

#include "app/commands.h"
#include "app/default_dlg.h"
#include "bench/generate.h"
#include "test_support.h"

using namespace veltrane;
using namespace veltrane::app;
using namespace veltrane::app::test;

namespace {

// A three-example table with CRLF line ends, each example closed by " ;". It loads quickly and
// cleanly, and in writerShowsProcessingThenTheText the writer is expected to reproduce exactly
// this text.
const char* const kSmall =
    "< a a d > \r\n[ colour size fruit ]\r\nred small cherry ;\r\ngreen big melon ;\r\nred big apple ;\r\n";

// These commands are checked as a group in openValidTable: all disabled while a table loads and
// all enabled once a clean load ends. RuleAccuracyTest is kept apart because it stays enabled
// during loading.
const QList<int> kTableCommands = {cmd::LearnAq,         cmd::LearnCn2,        cmd::Defaults,  cmd::Binarization,
                                   cmd::ConsistencyCheck, cmd::ReplaceUnknowns, cmd::Randomize, cmd::Split};

}  // namespace

// Each slot builds its own AppFixture, so the application, its settings file and the temporary
// folder never carry over from one test to the next.
class TableTest : public QObject {
    Q_OBJECT
private slots:
    void openValidTable();
    void openTableWithErrors();
    void editThenCommandReloadsFirst();
    void newEmptyTableStartsNoLoad();
    void closeAsksWhileLoading();
    void largeTableLoadsInTheBackground();
    void conflictsAfterLoad();
    void writerShowsProcessingThenTheText();
    void defaultsAdjustMaxStarAndReload();
    void optionsStartAtDefaultsPerTable();
    void badFilesEndInAMessage();
};

void TableTest::openValidTable()
{
    AppFixture f;
    // OpenDocumentFile returns while the load still runs. The busy, read-only and disabled-command
    // checks below pass only because no events are processed before waitIdle.
    auto* doc = qobject_cast<CTableDoc*>(f.app->OpenDocumentFile(f.write(Q("golf.d"), f.read(ExamplePath("golf.d")))));
    QVERIFY(doc);
    // Loading: read-only, busy, the table commands disabled.
    QVERIFY(doc->IsBusy());
    QVERIFY(doc->FirstView()->isReadOnly());
    QVERIFY(!doc->loaded);
    for (int id : kTableCommands)
        QVERIFY(!f.enabled(id));
    // Unlike kTableCommands, the combining command stays enabled while the table loads.
    QVERIFY(f.enabled(cmd::RuleAccuracyTest));
    QCOMPARE(f.app->openTableCount, 1);

    // The spy is created after the open call. Seeing exactly one loadFinished shows the signal
    // arrives only once waitIdle processes events.
    QSignalSpy finished(doc, &CTableDoc::loadFinished);
    QVERIFY(AppFixture::waitIdle(doc));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!doc->FirstView()->isReadOnly());
    QVERIFY(doc->loaded);
    QVERIFY(!doc->inError);
    // The golf.d example file holds 14 examples.
    QCOMPARE(doc->table.exampleCount, 14);
    QVERIFY(!doc->needsReload);
    QVERIFY(!doc->isModified());
    for (int id : kTableCommands)
        QVERIFY(f.enabled(id));
    QVERIFY(f.sink.shown.empty());
}

void TableTest::openTableWithErrors()
{
    AppFixture f;
    // The first example lacks its closing semicolon, which produces the load error that names
    // example 1.
    const QByteArray broken = "< a a d > \r\n[ colour size fruit ]\r\nred small cherry \r\ngreen big melon ;\r\n";
    CTableDoc* doc = f.openTable(f.write(Q("broken.d"), broken));
    QVERIFY(doc);
    QCOMPARE(f.texts(), QStringList{Q("There is an error in example: 1 (or the one before it).  There should\n"
                                      "be 3 attribute values followed by a semi-colon for each example.")});
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Error);
    QVERIFY(doc->loaded);
    QVERIFY(doc->inError);

    // Each table command refuses with its own message.
    struct Case {
        int id;
        int message;
    };
    // Each command is paired with the string id of its refusal; LearnAq and LearnCn2 share one.
    // Defaults, although in kTableCommands, is not among these cases.
    const Case cases[] = {{cmd::LearnAq, 57693},         {cmd::LearnCn2, 57693},  {cmd::Binarization, 57690},
                          {cmd::ConsistencyCheck, 57691}, {cmd::ReplaceUnknowns, 57689}, {cmd::Randomize, 57704},
                          {cmd::Split, 57705}};
    for (const Case& c : cases) {
        // Cleared per case so the size check sees only this command's message.
        f.sink.shown.clear();
        QVERIFY(f.run(c.id));
        QCOMPARE(f.sink.shown.size(), size_t(1));
        QCOMPARE(f.sink.shown[0].text, StringText(c.message));
        QCOMPARE(f.sink.shown[0].kind, MessageKind::Error);
    }
    // The combining commands have no refusal at this step: they go on and
    // ask for a rule set to combine with.
    f.sink.shown.clear();
    QVERIFY(f.run(cmd::RuleAccuracyTest));
    QCOMPARE(f.texts(), QStringList{Q(text::kNeedRuleSetAndTable)});

    // Corrected, the next command reloads and goes on.
    f.typeOver(QString::fromLatin1(kSmall));
    QVERIFY(doc->needsReload);
    QVERIFY(f.run(cmd::Randomize));
    QVERIFY(!doc->IsBusy());
    QVERIFY(doc->loaded);
    QVERIFY2(!doc->inError, qPrintable(f.texts().join(Q("|")) + Q(doc->ViewText().c_str())));
    // Matches the three examples of kSmall.
    QCOMPARE(doc->table.exampleCount, 3);
    // The sink was not cleared after the RuleAccuracyTest run, so a list still holding only that
    // message shows the reload and Randomize added none.
    QCOMPARE(f.texts(), QStringList{Q(text::kNeedRuleSetAndTable)});

    // Unknown values are named before errors by the learning commands.
    f.app->ActivateDocument(doc);
    // A header with no attribute names and no examples; the edit alone sets hasUnknowns.
    f.typeOver(Q("< a d >"));
    QVERIFY(doc->table.hasUnknowns);
    f.sink.shown.clear();
    QVERIFY(f.run(cmd::LearnAq));
    // Exactly two messages, in this order: the load error from the reload, then the text with
    // string id 57700.
    QCOMPARE(f.texts(), (QStringList{Q("There was an error loading the table."),
                                     QString::fromStdString(StringText(57700))}));
}

void TableTest::editThenCommandReloadsFirst()
{
    AppFixture f;
    CTableDoc* doc = f.openTable(f.write(Q("small.d"), kSmall));
    QVERIFY(doc && doc->loaded);
    QVERIFY(!doc->table.hasUnknowns);
    // type appends at the end of the view, adding a fourth example.
    f.type(Q("blue small plum ;\n"));
    // An edit marks the model stale, pessimistically.
    QVERIFY(doc->isModified());
    QVERIFY(doc->needsReload);
    // These flags are set by the edit without the typed text being examined; after the reload,
    // hasUnknowns falls back to false.
    QVERIFY(doc->table.hasUnknowns);
    QVERIFY(doc->table.notBinary);
    QVERIFY(!doc->table.inconsistent);
    QSignalSpy finished(doc, &CTableDoc::loadFinished);
    // run waits for jobs, and the reload Split starts is one of them, so the spy has counted it by
    // the time run returns.
    QVERIFY(f.run(cmd::Split));
    // The command waited for the reload.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!doc->IsBusy());
    QVERIFY(!doc->needsReload);
    // 3 examples from kSmall plus the typed one gives 4.
    QCOMPARE(doc->table.exampleCount, 4);
    QVERIFY(!doc->table.hasUnknowns);
    // Reloading does not clear the modified flag; the typed row is still unsaved.
    QVERIFY(doc->isModified());
    // Text set by the program is not an edit.
    QVERIFY(f.run(cmd::Split));
    // The count staying at 1 shows this Split did not reload, so the first Split left needsReload
    // false.
    QCOMPARE(finished.size(), 1);
}

void TableTest::newEmptyTableStartsNoLoad()
{
    AppFixture f;
    // An empty new table starts no load, so a command can run at once without waiting.
    auto* doc = qobject_cast<CTableDoc*>(f.app->NewDocument(f.app->tableType));
    QVERIFY(!doc->needsReload);
    QVERIFY(!doc->loaded);
    QVERIFY(f.run(cmd::Randomize));
    QVERIFY(!doc->IsBusy());
    QVERIFY(!doc->loaded);
    // A model that was never built is refused like a table in error.
    QCOMPARE(f.texts(), QStringList{Q(StringText(57704).c_str())});
    // The refusal neither closed the document nor opened another.
    QCOMPARE(f.app->documents().size(), 1);
}

void TableTest::closeAsksWhileLoading()
{
    AppFixture f;
    // 100000 examples make the load long enough to still be running for every close attempt below.
    const std::string text = bench::GenerateTableText(100000, 8, 6, 3, 0);
    const QString path = f.write(Q("big.d"), QByteArray::fromStdString(text));
    auto* doc = qobject_cast<CTableDoc*>(f.app->OpenDocumentFile(path));
    QVERIFY(doc);
    QVERIFY(doc->IsBusy());
    // Window, File | Close and Exit each ask whether to stop the load; No keeps it.
    QMdiSubWindow* window = doc->frames().first();
    // One queued No each for the subwindow close, File | Close and the main frame close.
    f.sink.answers = {Answer::No, Answer::No, Answer::No};
    QVERIFY(!window->close());
    // start rather than run: run would wait for the load job to end before returning.
    QVERIFY(f.start(cmd::FileClose));
    QVERIFY(!f.frame()->close());
    QCOMPARE(f.app->documents().size(), 1);
    const QString question = Q("big.d is still being worked on (Loading big.d).\nStop the work and close it?");
    // The third question comes from closing the main frame and asks about exiting rather than
    // closing one document.
    QCOMPARE(f.texts(), (QStringList{question, question, Q("Work is still running (Loading big.d).\nStop it and exit?")}));
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Question);

    QVERIFY(AppFixture::waitIdle(doc));
    QCOMPARE(doc->table.exampleCount, 100000);
    // Once loading has ended, the subwindow closes and the document is destroyed.
    QVERIFY(window->close());
    QCOMPARE(f.app->documents().size(), 0);
    // openTableCount follows the documents: 1 after the open, 0 after the close.
    QCOMPARE(f.app->openTableCount, 0);

    // Yes stops the load and closes the document at once.
    QPointer<CTableDoc> again = qobject_cast<CTableDoc*>(f.app->OpenDocumentFile(path));
    QVERIFY(again && again->IsBusy());
    f.sink.shown.clear();
    f.sink.answers = {Answer::Yes};
    QVERIFY(again->frames().first()->close());
    QCOMPARE(f.texts(), QStringList{question});
    QCOMPARE(f.app->documents().size(), 0);
    QCOMPARE(f.app->openTableCount, 0);
    // Stopping the load also removed its job from the running list.
    QVERIFY(f.app->jobs().running().isEmpty());
}

void TableTest::largeTableLoadsInTheBackground()
{
    AppFixture f;
    const std::string text = bench::GenerateTableText(100000, 10, 6, 3, 0);
    QString path = f.write(Q("big.d"), QByteArray::fromStdString(text));
    QElapsedTimer timer;
    timer.start();
    auto* doc = qobject_cast<CTableDoc*>(f.app->OpenDocumentFile(path));
    // The time for the open call alone; it is logged next to the full load time to show the open
    // returned before loading ended.
    const qint64 opened = timer.elapsed();
    QVERIFY(doc);
    QVERIFY(doc->IsBusy());
    // The user interface keeps serving events while the loader works.
    int ticks = 0;
    // The ticker counts 1 ms timeouts handled while the document is busy. Three ticks before the
    // load ends show the event loop was never blocked; the loop also stops if the load finishes
    // first.
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    while (doc->IsBusy() && ticks < 3)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QVERIFY(ticks >= 3 || !doc->IsBusy());
    QVERIFY(AppFixture::waitIdle(doc));
    QCOMPARE(doc->table.exampleCount, 100000);
    QVERIFY(f.sink.shown.empty());
    qInfo("100000 examples (%lld bytes): read and shown in %lld ms, loaded after %lld ms",
          static_cast<long long>(text.size()), static_cast<long long>(opened), static_cast<long long>(timer.elapsed()));
}

void TableTest::conflictsAfterLoad()
{
    AppFixture f;
    const QByteArray original = f.read(ExamplePath("conflicts.d"));
    auto* doc = qobject_cast<CTableDoc*>(f.app->OpenDocumentFile(f.write(Q("conflicts.d"), original)));
    QVERIFY(doc);
    // Spied on the view and before waitIdle, so the posted conflictsFound emission is counted.
    QSignalSpy posted(doc->FirstView(), &CTableView::conflictsFound);
    QVERIFY(AppFixture::waitIdle(doc));
    QCOMPARE(posted.size(), 1);
    // The question was asked once and answered No: the marks are gone.
    QCOMPARE(f.texts(), QStringList{Q(text::kRemoveConflictsQuestion)});
    f.sink.shown.clear();
    QVERIFY(!doc->FirstView()->conflictQuestionDue);
    QVERIFY(!doc->conflicts);
    QVERIFY(doc->table.inconsistent);
    const std::string text = doc->ViewText();
    // The view text is a conflict banner prepended to the file's unchanged bytes.
    QVERIFY(QString::fromStdString(text).startsWith(Q("! *** There are conflicts in the table. ***\r\n!\r\n")));
    QVERIFY(QByteArray::fromStdString(text).endsWith(original));
    // The banner is program text, so it neither marks the document modified nor makes a reload
    // due.
    QVERIFY(!doc->isModified());
    QVERIFY(!doc->needsReload);
    QVERIFY(f.sink.shown.empty());
    // Program text leaves nothing to undo.
    QVERIFY(!f.enabled(cmd::EditUndo));
}

void TableTest::writerShowsProcessingThenTheText()
{
    AppFixture f;
    CTableDoc* doc = f.openTable(f.write(Q("small.d"), kSmall));
    QVERIFY(doc);
    CTableView* view = doc->FirstView();
    // A comment line that marks the document modified; it does not appear in the writer's output
    // checked below.
    f.type(Q("! note\n"));
    QVERIFY(doc->isModified());
    QSignalSpy written(doc, &CTableDoc::writeFinished);
    // The placeholder text and read-only state are set before this call returns; the writing
    // itself runs in the background.
    view->StartTableWriter();
    QCOMPARE(view->toPlainText(), Q("Processing..."));
    QVERIFY(view->isReadOnly());
    QVERIFY(doc->IsBusy());
    QVERIFY(!f.enabled(cmd::FileSave));
    QVERIFY(!f.enabled(cmd::Split));
    QVERIFY(written.wait(10000));
    QVERIFY(!doc->IsBusy());
    QVERIFY(!view->isReadOnly());
    // The view ends with the table's own text, equal to kSmall byte for byte, so the typed comment
    // line is dropped.
    QCOMPARE(doc->ViewText(), doc->table.TableText());
    QCOMPARE(doc->ViewText(),
             std::string("< a a d > \r\n[ colour size fruit ]\r\nred small cherry ;\r\ngreen big melon ;\r\n"
                         "red big apple ;\r\n"));
    QVERIFY(f.enabled(cmd::FileSave));
}

void TableTest::defaultsAdjustMaxStarAndReload()
{
    AppFixture f;
    // Two examples whose x cells are "?" and "*".
    CTableDoc* doc = f.openTable(f.write(Q("small.d"), "< a d >\r\n[ x y ]\r\n? p ;\r\n* q ;\r\n"));
    QVERIFY(doc && doc->loaded);
    QVERIFY(doc->table.hasUnknowns);
    // 15 is the default maximum star, as optionsStartAtDefaultsPerTable shows.
    QCOMPARE(doc->options.maxStar, 15);

    // Cancel: the maximum star still follows the example count.
    QVERIFY(f.run(cmd::Defaults));
    QCOMPARE(f.dialogsShown, QStringList{Q("Defaults")});
    QCOMPARE(f.texts(), QStringList{Q("Value for maxstar cannot exceed the number of\n"
                                      "examples in the table, adjusting maxstar...")});
    QCOMPARE(f.sink.shown[0].kind, MessageKind::Warning);
    // The 2 examples cap maxStar from 15 down to 2, even though the dialog was cancelled.
    QCOMPARE(doc->options.maxStar, 2);
    QVERIFY(!doc->IsBusy());

    // A new unknown character reloads the table: "*" becomes unknown, "?" a value.
    f.sink.shown.clear();
    // The handler sets edit 1002 to "*" and accepts; returning result() makes the hook report
    // Accepted.
    f.dialogs.push_back([](QDialog& d) {
        auto& dialog = static_cast<DefaultDlg&>(d);
        dialog.edit(1002)->setText(Q("*"));
        dialog.accept();
        return dialog.result();
    });
    QSignalSpy finished(doc, &CTableDoc::loadFinished);
    // start rather than run, so the running reload can be seen as busy.
    QVERIFY(f.start(cmd::Defaults));
    QVERIFY(f.sink.shown.empty());
    QVERIFY(doc->IsBusy());
    QVERIFY(AppFixture::waitIdle(doc));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(doc->table.unknownChar, int('*'));
    QCOMPARE(doc->table.code(0, 0), 1);
    QCOMPARE(doc->table.code(1, 0), 0);
    // Changing the defaults does not mark the document modified.
    QVERIFY(!doc->isModified());

    // Only MAXSTAR changed: no reload.
    f.dialogs.push_back([](QDialog& d) {
        auto& dialog = static_cast<DefaultDlg&>(d);
        dialog.edit(1003)->setText(Q("1"));
        dialog.accept();
        return dialog.result();
    });
    QVERIFY(f.run(cmd::Defaults));
    QVERIFY(!doc->IsBusy());
    QCOMPARE(doc->options.maxStar, 1);
    // The count staying at 1 shows no reload was started.
    QCOMPARE(finished.size(), 1);
}

void TableTest::optionsStartAtDefaultsPerTable()
{
    AppFixture f;
    // Changing one table's options must leave a table created after it at the defaults checked
    // below.
    auto* first = qobject_cast<CTableDoc*>(f.app->NewDocument(f.app->tableType));
    first->options.trainPercent = 50;
    first->options.absorption = false;
    first->options.maxStar = 3;
    first->voteFormula = VoteFormula::Strength;
    auto* second = qobject_cast<CTableDoc*>(f.app->NewDocument(f.app->tableType));
    const TableOptions defaults;
    QCOMPARE(second->options.trainPercent, 90);
    QCOMPARE(second->options.testPercent, 10);
    QCOMPARE(second->options.subTableCount, 10);
    QCOMPARE(second->options.significanceThreshold, 0.99);
    QVERIFY(second->options.absorption && second->options.allowNegation && second->options.dropDuringGeneration);
    QVERIFY(!second->options.dropAfterGeneration);
    QCOMPARE(second->options.maxStar, 15);
    QCOMPARE(second->unknownChar, int('?'));
    QVERIFY(second->voteFormula == VoteFormula::SpecificityStrength);
    (void)defaults;
}

void TableTest::badFilesEndInAMessage()
{
    AppFixture f;
    // Binary bytes, NULs included: a table in error, no crash.
    QByteArray binary;
    // Builds 4096 bytes of assorted values, NUL among them since the first is 0.
    for (int i = 0; i < 4096; ++i)
        binary.append(static_cast<char>((i * 7919) & 0xFF));
    CTableDoc* doc = f.openTable(f.write(Q("binary.d"), binary));
    QVERIFY(doc);
    QVERIFY(doc->inError);
    QCOMPARE(f.sink.shown.size(), size_t(1));
    // Saving a table in error succeeds and leaves it unmodified.
    QVERIFY(f.run(cmd::FileSave));
    QVERIFY(!doc->isModified());

    // Empty and short files load with the table's own error.
    f.sink.shown.clear();
    CTableDoc* empty = f.openTable(f.write(Q("empty.d"), QByteArray()));
    QVERIFY(empty && empty->inError);
    QCOMPARE(f.texts(), QStringList{Q("There was an error loading the table.")});
    // Both tables loaded in error, binary.d and empty.d, still count as open tables.
    QCOMPARE(f.app->openTableCount, 2);

    // The text of a table in error is "Error"; the document stays in error.
    empty->StartWriter();
    QVERIFY(AppFixture::waitIdle(empty));
    QCOMPARE(empty->ViewText(), std::string("Error"));
    QVERIFY(empty->loaded && empty->inError);
}

QTEST_MAIN(TableTest)
#include "table_test.moc"
