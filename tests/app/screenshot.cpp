// Draws the main window with a decision table, the rule set learned from it
// by AQ and the statistics report of the Rule Accuracy Test, tiled, into a
// PNG file: veltrane_screenshot OUT.png
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <QAbstractButton>

#include "app/commands.h"
#include "app/kestrun_app.h"
#include "app/main_frame.h"
#include "app/rule_doc.h"
#include "app/stat_dlg.h"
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
    if (!table)
        return 1;
    while (table->IsBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    // Learn via AQ from the table, then the Rule Accuracy Test of the new
    // rules with the concepts and the examples in the report.
    app.ActivateDocument(table);
    app.mainFrame()->ExecuteCommand(cmd::LearnAq);
    auto* rules = qobject_cast<CRuleDoc*>(app.mainFrame()->ActiveDocument());
    if (!rules)
        return 1;
    SetModalHook([](QDialog& dialog) {
        auto& checker = static_cast<CStatDlg&>(dialog);
        checker.control(1009)->click();
        checker.control(1010)->click();
        checker.accept();
        return checker.result();
    });
    app.mainFrame()->ExecuteCommand(cmd::RuleAccuracyTest);
    SetModalHook({});

    app.mainFrame()->mdiArea()->tileSubWindows();
    app.ActivateDocument(rules);
    Settle(600);
    QPixmap picture = app.mainFrame()->grab();
    return picture.save(out) ? 0 : 1;
}
