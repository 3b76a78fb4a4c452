#include "app/data_commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringDecoder>

#include "algorithms/arff.h"
#include "algorithms/delimited.h"
#include "algorithms/discretize.h"
#include "app/data_dialogs.h"
#include "app/kestrun_app.h"
#include "app/table_doc.h"
#include "app/ui_services.h"

namespace veltrane::app {

namespace {

/// The wait cursor while the work runs; messages show the normal cursor.
class BusySink : public MessageSink {
public:
    BusySink() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusySink() override { QGuiApplication::restoreOverrideCursor(); }
    BusySink(const BusySink&) = delete;
    BusySink& operator=(const BusySink&) = delete;

    Answer show(MessageKind kind, const std::string& caption, const std::string& text) override
    {
        QGuiApplication::restoreOverrideCursor();
        Answer answer = UiSink().show(kind, caption, text);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        return answer;
    }
};

/// The whole file, or false after a message naming it.
bool ReadWholeFile(const QString& path, std::string& data)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        UiSink().error((path + QStringLiteral(": the file cannot be read (") + file.errorString() +
                        QStringLiteral(")."))
                           .toStdString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    data.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

/// A new untitled table document holding text, loaded as usual.
void OpenGeneratedTable(const std::string& text)
{
    KestrunApp* app = KestrunApp::instance();
    auto* doc = app ? qobject_cast<CTableDoc*>(app->CreateGeneratedDocument(app->tableType)) : nullptr;
    if (!doc)
        return;
    CTableView* view = doc->FirstView();
    if (view)
        view->busy = true;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString shown = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (utf8.hasError())
        shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    doc->SetViewText(shown);
    doc->SetReadOnly(false);
    if (view)
        view->busy = false;
    doc->ReloadTable();
}

QString ChooseFile(const QString& filters)
{
    KestrunApp* app = KestrunApp::instance();
    const QString chosen = ChooseOpenFile(app ? app->mainWidget() : nullptr, filters, QStringLiteral("Open..."));
    return chosen.isEmpty() ? chosen : QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
}

}  // namespace

void ImportArffFile()
{
    const QString path = ChooseFile(QStringLiteral("ARFF files (*.arff)"));
    std::string data;
    if (path.isEmpty() || !ReadWholeFile(path, data))
        return;
    std::string text;
    {
        BusySink sink;
        if (!ImportArff(data, path.toStdString(), ArffOptions(), sink, text))
            return;
    }
    OpenGeneratedTable(text);
}

void ImportDataFile()
{
    const QString path = ChooseFile(QStringLiteral("Data files (*.csv *.tsv *.txt);;All files (*)"));
    std::string data;
    if (path.isEmpty() || !ReadWholeFile(path, data))
        return;
    KestrunApp* app = KestrunApp::instance();
    ImportDataDlg dialog(data, path, app ? app->mainWidget() : nullptr);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    std::string text;
    {
        BusySink sink;
        if (!ImportDelimited(data, path.toStdString(), dialog.options(), sink, text))
            return;
    }
    OpenGeneratedTable(text);
}

void DiscretizeTable(CTableView& view)
{
    CTableDoc* doc = view.GetDocument();
    KestrunApp* app = KestrunApp::instance();
    if (!doc || !app)
        return;
    // The other open tables whose cuts may be used.
    QList<CTableDoc*> sources;
    QStringList titles;
    for (CDocument* other : app->documents())
        if (auto* table = qobject_cast<CTableDoc*>(other); table && table != doc) {
            sources << table;
            titles << table->title();
        }
    DiscretizeDlg dialog(doc->table, titles, app->mainWidget());
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    BusySink sink;
    CutSet cuts;
    const bool fresh = dialog.sourceIndex() < 0 && dialog.sourceFile().isEmpty();
    if (fresh && dialog.options().columns.empty()) {
        sink.warning("No column is chosen to discretize.");
        return;
    }
    if (dialog.sourceIndex() >= 0) {
        CTableDoc* source = sources[dialog.sourceIndex()];
        if (!app->documents().contains(source))
            return;
        if (!ReadCuts(source->ViewText(), source->title().toStdString(), sink, cuts))
            return;
    } else if (!dialog.sourceFile().isEmpty()) {
        std::string data;
        if (!ReadWholeFile(dialog.sourceFile(), data) ||
            !ReadCuts(data, dialog.sourceFile().toStdString(), sink, cuts))
            return;
        cuts.origin = "from " + QFileInfo(dialog.sourceFile()).fileName().toStdString();
    } else if (!FindCuts(doc->table, dialog.options(), sink, cuts)) {
        return;
    }
    std::string text;
    if (!ApplyCuts(doc->table, cuts, sink, text))
        return;
    OpenGeneratedTable(text);
}

}  // namespace veltrane::app
