// Draws the main window with a decision table, a rule set and a statistics
// report open, tiled, into a PNG file: veltrane_screenshot OUT.png
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include "algorithms/classify.h"
#include "app/kestrun_app.h"
#include "app/main_frame.h"
#include "app/rule_doc.h"
#include "app/table_doc.h"
#include "app/ui_services.h"

using namespace veltrane;
using namespace veltrane::app;

static void Settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir settings;
    KestrunApp app;
    app.SetSettingsFile(settings.filePath(QStringLiteral("settings.ini")));
    app.InitInstance({QStringLiteral("-Embedding")});
    const QString examples = QStringLiteral(VELTRANE_SOURCE_DIR "/examples/");
    auto* table = qobject_cast<CTableDoc*>(app.OpenDocumentFile(examples + QStringLiteral("golf.d")));
    auto* rules = qobject_cast<CRuleDoc*>(app.OpenDocumentFile(examples + QStringLiteral("golf.r")));
    if (!table || !rules)
        return 1;
    while (table->IsBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    CheckerOptions options = InitialCheckerOptions(rules->ruleSet, table->voteFormula);
    options.reportConcepts = true;
    options.reportExamples = true;
    AccuracyRun run = RunRuleAccuracyTest(table->table, table->title().toStdString(), rules->ruleSet,
                                          rules->title().toStdString(), options, UiSink());
    CDocument* report = app.CreateGeneratedDocument(app.statType);
    report->SetViewText(run.report);

    app.mainFrame()->mdiArea()->tileSubWindows();
    app.ActivateDocument(rules);
    Settle(600);
    QPixmap picture = app.mainFrame()->grab();
    return picture.save(out) ? 0 : 1;
}
