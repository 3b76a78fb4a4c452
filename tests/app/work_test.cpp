// Long work off the window thread: the window keeps answering while jobs
// run, progress reaches its end, Cancel and closing stop the work cleanly,
// and the results equal the core's.
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/learning.h"
#include "app/commands.h"
#include "app/pick_dlg.h"
#include "app/stat_dlg.h"
#include "bench/generate.h"
#include "test_support.h"

using namespace veltrane;
using namespace veltrane::app;
using namespace veltrane::app::test;

namespace {

/// Measures the longest pause of the window thread's event loop: a 50 ms
/// timer notes the time between its ticks.
class GapMeter : public QObject {
public:
    GapMeter()
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            longest = std::max(longest, clock_.restart());
            ++ticks;
        });
        clock_.start();
        timer_.start(50);
    }
    qint64 longest = 0;
    int ticks = 0;

private:
    QTimer timer_;
    QElapsedTimer clock_;
};

/// The text without its start and stop time lines, which differ per run.
QString WithoutTimes(const std::string& text)
{
    QStringList kept;
    for (const QString& line : QString::fromStdString(text).split(QStringLiteral("\r\n")))
        if (!line.startsWith(QLatin1String("! Start Time:")) && !line.startsWith(QLatin1String("! Stop Time:")))
            kept.append(line);
    return kept.join(QStringLiteral("\r\n"));
}

CDocument* Find(KestrunApp& app, const QString& title)
{
    for (CDocument* doc : app.documents())
        if (doc->title() == title)
            return doc;
    return nullptr;
}

/// Waits while the event loop runs until the job's result document exists.
template <class Pred>
bool RunUntil(Pred pred, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

/// Accepts the checker parameters as they are offered (learned AQ rules
/// are unordered, so is the test).
int AcceptAsOffered(QDialog& d)
{
    d.accept();
    return d.result();
}

}  // namespace

class WorkTest : public QObject {
    Q_OBJECT
private slots:
    void learningAndTestingKeepTheWindowAnswering();
    void cancelInTheMiddle();
    void closingWhileWorkRunsAsks();
    void enablingFollowsTheEndOfABackgroundLoad();
    void tablesWithTheSameTitleAreBothChoosable();
    void aMillionExamplesOpenWhileTheWindowAnswers();
};

void WorkTest::learningAndTestingKeepTheWindowAnswering()
{
    AppFixture f;
    const std::string text = bench::GenerateTableText(100000, 8, 6, 3, 0);
    CTableDoc* table = f.openTable(f.write(Q("big.d"), QByteArray::fromStdString(text)));
    QVERIFY(table && table->loaded && !table->inError);

    // Learning: the window answers throughout, the bar reaches its end, and
    // the rules are those the core learns.
    qint64 lastDone = -1, lastTotal = 0;
    connect(&f.app->jobs(), &JobRunner::changed, this, [&] {
        for (Job* job : f.app->jobs().running()) {
            lastDone = job->done();
            lastTotal = job->total();
        }
    });
    QElapsedTimer clock;
    clock.start();
    GapMeter meter;
    QVERIFY(f.start(cmd::LearnAq));
    QVERIFY(table->IsBusy());
    QVERIFY(!f.enabled(cmd::LearnAq));
    QVERIFY(f.frame()->progressBar()->isVisibleTo(f.frame()));
    QVERIFY(f.waitForJobs());
    qInfo("AQ on 100000 examples in the background: %lld ms, longest event-loop gap %lld ms, %d ticks", static_cast<long long>(clock.elapsed()),
          static_cast<long long>(meter.longest), meter.ticks);
    QVERIFY2(meter.longest < 250, qPrintable(QStringLiteral("gap of %1 ms").arg(meter.longest)));
    QVERIFY(lastTotal > 0);
    QCOMPARE(lastDone, lastTotal);
    auto* rules = qobject_cast<CRuleDoc*>(Find(*f.app, Q("Untitled0.r")));
    QVERIFY(rules);
    NullSink sink;
    LearningResult expected = RunLearningCommand(Learner::Aq, table->table, table->options, sink);
    QVERIFY(expected.ok);
    QCOMPARE(WithoutTimes(rules->ViewText()), WithoutTimes(expected.text));
    f.app->ActivateDocument(table);
    QVERIFY(!table->IsBusy() && f.enabled(cmd::LearnAq));
    QVERIFY(!f.frame()->progressBar()->isVisibleTo(f.frame()));

    // An unordered Rule Accuracy Test of those rules.
    f.app->ActivateDocument(table);
    f.dialogs.push_back(AcceptAsOffered);
    GapMeter testMeter;
    clock.restart();
    QVERIFY(f.run(cmd::RuleAccuracyTest));
    qInfo("unordered Rule Accuracy Test on 100000 examples: %lld ms, longest gap %lld ms",
          static_cast<long long>(clock.elapsed()), static_cast<long long>(testMeter.longest));
    QVERIFY2(testMeter.longest < 250, qPrintable(QStringLiteral("gap of %1 ms").arg(testMeter.longest)));
    CDocument* report = Find(*f.app, Q("Untitled1.s"));
    QVERIFY(report);
    CheckerOptions options = InitialCheckerOptions(rules->ruleSet, table->voteFormula);
    QVERIFY(options.treatAsUnordered);
    AccuracyRun run = RunRuleAccuracyTest(table->table, "big.d", rules->ruleSet, "Untitled0.r", options, sink);
    QVERIFY(run.ok);
    QCOMPARE(QString::fromStdString(report->ViewText()), QString::fromStdString(run.report));

    // For comparison, the same learning run on the window thread, as the
    // command handler once ran it: the gap is the whole run.
    clock.restart();
    RunLearningCommand(Learner::Aq, table->table, table->options, sink);
    qInfo("AQ on 100000 examples on the window thread: the event loop stops for %lld ms",
          static_cast<long long>(clock.elapsed()));
}

void WorkTest::cancelInTheMiddle()
{
    AppFixture f;
    const std::string text = bench::GenerateTableText(60000, 8, 6, 3, 0);
    CTableDoc* table = f.openTable(f.write(Q("big.d"), QByteArray::fromStdString(text)));
    QVERIFY(table && table->loaded);
    const std::string before = table->ViewText();
    const int counter = f.app->untitledCounter;

    // Esc, and the Cancel button, each stop the work under way.
    for (bool escape : {true, false}) {
        f.app->ActivateDocument(table);
        QVERIFY(f.start(cmd::LearnAq));
        QVERIFY(RunUntil([&] { return Find(*f.app, QStringLiteral("Untitled%1.r").arg(f.app->untitledCounter - 1)); }));
        QVERIFY(table->IsBusy());
        if (escape)
            QTest::keyClick(f.frame(), Qt::Key_Escape);
        else
            f.frame()->cancelButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.app->documents().size(), 1);
        QVERIFY(!table->IsBusy());
        QVERIFY(!table->FirstView()->isReadOnly());
        QVERIFY(f.enabled(cmd::LearnAq));
        QCOMPARE(table->ViewText(), before);
        QCOMPARE(f.frame()->statusBar()->currentMessage(), Q("Learning via AQ cancelled."));
        QVERIFY(f.app->jobs().running().isEmpty());
        QVERIFY(f.sink.shown.empty());
    }
    // Nothing is left of the stopped runs, and a new run works.
    QVERIFY(f.run(cmd::LearnAq));
    QCOMPARE(f.app->documents().size(), 2);
    QCOMPARE(f.app->untitledCounter, counter + 3);
}

void WorkTest::closingWhileWorkRunsAsks()
{
    AppFixture f;
    const std::string text = bench::GenerateTableText(60000, 8, 6, 3, 0);
    const QString path = f.write(Q("big.d"), QByteArray::fromStdString(text));
    CTableDoc* table = f.openTable(path);
    QVERIFY(table && table->loaded);

    // The source document: No keeps the work and the window, Yes stops both.
    QVERIFY(f.start(cmd::LearnAq));
    f.sink.answers = {Answer::No};
    QVERIFY(!table->frames().first()->close());
    QCOMPARE(f.texts(), QStringList{Q("big.d is still being worked on (Learning via AQ).\nStop the work and close it?")});
    QVERIFY(!f.app->jobs().running().isEmpty());
    f.sink.shown.clear();
    f.sink.answers = {Answer::Yes};
    QVERIFY(table->frames().first()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.app->jobs().running().isEmpty());
    QVERIFY(RunUntil([&] { return f.app->documents().isEmpty(); }, 5000));
    QVERIFY(f.waitForJobs());
    QCOMPARE(f.app->documents().size(), 0);

    // The program: No keeps it running, Yes stops the work and exits.
    table = f.openTable(path);
    QVERIFY(f.start(cmd::LearnAq));
    f.sink.shown.clear();
    f.sink.answers = {Answer::No};
    QVERIFY(!f.frame()->close());
    QCOMPARE(f.texts(), QStringList{Q("Work is still running (Learning via AQ).\nStop it and exit?")});
    QVERIFY(!f.app->jobs().running().isEmpty());
    f.sink.answers = {Answer::Yes};
    QVERIFY(f.frame()->close());
    QVERIFY(f.app->jobs().running().isEmpty());
    QCOMPARE(f.app->documents().size(), 0);
    // The application ends with no worker left behind.
    f.app.reset();
}

void WorkTest::enablingFollowsTheEndOfABackgroundLoad()
{
    AppFixture f;
    const std::string text = bench::GenerateTableText(100000, 8, 6, 3, 0);
    auto* table = qobject_cast<CTableDoc*>(f.app->OpenDocumentFile(f.write(Q("big.d"), QByteArray::fromStdString(text))));
    QVERIFY(table && table->IsBusy());
    QAction* learn = f.frame()->action(cmd::LearnAq);
    QVERIFY(!learn->isEnabled());
    // No idle timer: the end of the load itself enables the commands.
    QSignalSpy loaded(table, &CTableDoc::loadFinished);
    QVERIFY(loaded.wait(60000));
    QTRY_VERIFY_WITH_TIMEOUT(learn->isEnabled(), 1000);
    QVERIFY(f.frame()->action(cmd::Split)->isEnabled());
}

void WorkTest::tablesWithTheSameTitleAreBothChoosable()
{
    AppFixture f;
    const QByteArray golf = f.read(ExamplePath("golf.d"));
    QVERIFY(QDir(f.dir.path()).mkpath(Q("a")) && QDir(f.dir.path()).mkpath(Q("b")));
    CTableDoc* first = f.openTable(f.write(Q("a/golf.d"), golf));
    CTableDoc* second = f.openTable(f.write(Q("b/golf.d"), golf));
    QVERIFY(first && second && first != second);
    QCOMPARE(first->title(), second->title());
    CRuleDoc* rules = qobject_cast<CRuleDoc*>(f.app->NewDocument(f.app->ruleType));
    QVERIFY(rules);

    for (int row : {0, 1}) {
        f.dialogs.push_back([row](QDialog& d) {
            auto& dialog = static_cast<PickDlg&>(d);
            dialog.tableList()->setCurrentRow(row);
            dialog.accept();
            return dialog.result();
        });
        ChosenDocuments chosen = f.app->ChooseDocuments();
        QCOMPARE(chosen.rules, rules);
        QVERIFY(chosen.table == first || chosen.table == second);
        QCOMPARE(QFileInfo(chosen.table->pathName()).dir().dirName(), row == 0 ? Q("a") : Q("b"));
    }
}

void WorkTest::aMillionExamplesOpenWhileTheWindowAnswers()
{
    AppFixture f;
    const QByteArray text = QByteArray::fromStdString(bench::GenerateTableText(1000000, 8, 6, 3, 0));
    QVERIFY(text.size() > CDocument::kLargeTextBytes);
    const QString path = f.write(Q("million.d"), text);

    GapMeter meter;
    QElapsedTimer clock;
    clock.start();
    auto* table = qobject_cast<CTableDoc*>(f.app->OpenDocumentFile(path));
    const qint64 shown = clock.elapsed();
    QVERIFY(table && table->isLarge());
    QVERIFY(table->IsBusy());
    // Said in the title bar; shown as a read-only grid.
    QCOMPARE(f.frame()->mdiArea()->currentSubWindow()->windowTitle(), Q("million.d (large table, read-only)[*]"));
    QVERIFY(table->FirstView()->grid());
    QVERIFY(table->FirstView()->isReadOnly());
    QVERIFY(AppFixture::waitIdle(table, 120000));
    qInfo("1000000 examples (%lld bytes): window shown after %lld ms, loaded after %lld ms, longest gap %lld ms",
          static_cast<long long>(text.size()), static_cast<long long>(shown), static_cast<long long>(clock.elapsed()),
          static_cast<long long>(meter.longest));
    QVERIFY(shown < 2000);
    QVERIFY2(meter.longest < 250, qPrintable(QStringLiteral("gap of %1 ms").arg(meter.longest)));
    QCOMPARE(table->table.exampleCount, 1000000);
    QCOMPARE(table->FirstView()->grid()->model()->rowCount(), 1000000);
    QCOMPARE(table->FirstView()->grid()->model()->index(0, 0).data().toString(),
             QString::fromStdString(table->table.ValueText(0, table->table.code(0, 0))));
    QVERIFY(f.enabled(cmd::LearnAq));

    // Saved as it was read, byte for byte.
    const QString copy = f.dir.filePath(Q("copy.d"));
    QVERIFY(table->DoSave(copy));
    QVERIFY(f.read(copy) == text);
}

QTEST_MAIN(WorkTest)
#include "work_test.moc"
