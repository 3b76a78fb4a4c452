/*
 * Imports ARFF and delimited data files and discretizes an open table. Each does its quick steps
 * on the window thread: choosing a file, running a dialog and reading earlier cuts. The heavy
 * parsing or cut work then goes to a background job. A job that succeeds returns the closure built
 * by OpenGeneratedTable, which runs on the window thread and opens the result as a new untitled
 * table. A failed job returns an empty function, so no document appears; its errors go to the
 * job's sink, while errors found before the job starts go to UiSink.
 */
#include "app/data_commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <memory>

#include "veltrane/algorithms/arff.h"
#include "veltrane/algorithms/delimited.h"
#include "veltrane/algorithms/discretize.h"
#include "app/data_dialogs.h"
#include "app/kestrun_app.h"
#include "app/table_doc.h"
#include "app/ui_services.h"
#include "app/worker.h"

namespace veltrane::app {

namespace {

/// The whole file, or false after a message naming it.
bool ReadWholeFile(const QString& path, std::string& data, MessageSink& sink)
{
    QFile file(path);
    // Directories and files that fail to open are handled alike: one error naming the path, and
    // false with data left untouched.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        sink.error((path + QStringLiteral(": the file cannot be read (") + file.errorString() + QStringLiteral(")."))
                       .toStdString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Data is replaced rather than appended; an empty file gives an empty string and true.
    data.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

/// What finishes an import or a discretization on the window thread: a new
/// untitled table document holding text, loaded as usual.
std::function<void()> OpenGeneratedTable(std::string text)
{
    // Converted on the worker: a large table's text is not decoded twice.
    QStringDecoder utf8(QStringDecoder::Utf8);
    auto shown = std::make_shared<QString>(utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))));
    // One invalid UTF-8 sequence sends the whole text to Latin-1, which maps every byte to a
    // character, so the text is always shown in some form.
    if (utf8.hasError())
        *shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    // CRLF line ends become single newlines before the document sees the text.
    shown->replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return [shown] {
        KestrunApp* app = KestrunApp::instance();
        // If the application is gone or the new document is not a table, the result is dropped
        // without a message.
        auto* doc = app ? qobject_cast<CTableDoc*>(app->CreateGeneratedDocument(app->tableType)) : nullptr;
        if (!doc)
            return;
        doc->SetViewText(*shown);
        doc->ReloadTable();
    };
}

QString ChooseFile(const QString& filters)
{
    KestrunApp* app = KestrunApp::instance();
    const QString chosen = ChooseOpenFile(app ? app->mainWidget() : nullptr, filters, QStringLiteral("Open..."));
    // A cancelled dialog gives an empty string, which is passed back unchanged; otherwise the path
    // is made absolute and given native separators.
    return chosen.isEmpty() ? chosen : QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
}

void StartWork(const QString& name, const QList<CDocument*>& sources, Job::Work work)
{
    // Without an application instance the work is not started and nothing is reported.
    if (KestrunApp* app = KestrunApp::instance())
        app->jobs().Start(name, sources, {}, std::move(work));
}

}  // namespace

void ImportArffFile()
{
    const QString path = ChooseFile(QStringLiteral("ARFF files (*.arff)"));
    if (path.isEmpty())
        return;
    StartWork(QStringLiteral("Importing %1").arg(QFileInfo(path).fileName()), {},
              [path](Job& job, JobProgress& progress) -> std::function<void()> {
                  JobSink sink(job);
                  std::string data;
                  std::string text;
                  // The file is read inside the job, so a large ARFF file is read off the window
                  // thread.
                  if (!ReadWholeFile(path, data, sink) ||
                      !ImportArff(data, path.toStdString(), ArffOptions(), sink, text, &progress))
                      return {};
                  return OpenGeneratedTable(std::move(text));
              });
}

void ImportDataFile()
{
    const QString path = ChooseFile(QStringLiteral("Data files (*.csv *.tsv *.txt);;All files (*)"));
    // Held by a shared pointer so the job's capture does not copy the file bytes.
    auto data = std::make_shared<std::string>();
    // Unlike ARFF, the file is read on the window thread, because the dialog is built from its
    // contents before the options are known.
    if (path.isEmpty() || !ReadWholeFile(path, *data, UiSink()))
        return;
    KestrunApp* app = KestrunApp::instance();
    ImportDataDlg dialog(*data, path, app ? app->mainWidget() : nullptr);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const DelimitedOptions options = dialog.options();
    StartWork(QStringLiteral("Importing %1").arg(QFileInfo(path).fileName()), {},
              [path, data, options](Job& job, JobProgress& progress) -> std::function<void()> {
                  JobSink sink(job);
                  std::string text;
                  if (!ImportDelimited(*data, path.toStdString(), options, sink, text, &progress))
                      return {};
                  return OpenGeneratedTable(std::move(text));
              });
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
    // Sources and titles are filled in step, so the dialog's sourceIndex picks the same position
    // in sources.
    for (CDocument* other : app->documents())
        if (auto* table = qobject_cast<CTableDoc*>(other); table && table != doc) {
            sources << table;
            titles << table->title();
        }
    DiscretizeDlg dialog(doc->table, titles, app->mainWidget());
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // Cuts kept by another table or a file are read now; new cuts are found
    // by the job.
    auto cuts = std::make_shared<CutSet>();
    bool fresh = false;
    if (dialog.sourceIndex() >= 0) {
        CTableDoc* source = sources[dialog.sourceIndex()];
        // The chosen table may have closed while the modal dialog ran, so it must still be open
        // before its text is read.
        if (!app->documents().contains(source) ||
            !ReadCuts(source->ViewText(), source->title().toStdString(), UiSink(), *cuts))
            return;
    } else if (!dialog.sourceFile().isEmpty()) {
        std::string data;
        if (!ReadWholeFile(dialog.sourceFile(), data, UiSink()) ||
            !ReadCuts(data, dialog.sourceFile().toStdString(), UiSink(), *cuts))
            return;
        cuts->origin = "from " + QFileInfo(dialog.sourceFile()).fileName().toStdString();
    } else {
        fresh = true;
        // The column check applies only to fresh cuts; cuts that are read name their own columns.
        if (dialog.options().columns.empty()) {
            UiSink().warning("No column is chosen to discretize.");
            return;
        }
    }
    // A table in error is refused as the core refuses an empty one, before
    // the cuts are found or applied.
    if (doc->inError) {
        UiSink().error(text::kCannotDiscretize);
        return;
    }
    // The job gets a const snapshot of the table, so edits made to the document while the job runs
    // do not reach the worker.
    auto model = std::make_shared<const dTable>(doc->table);
    const DiscretizeOptions options = dialog.options();
    StartWork(QStringLiteral("Discretizing"), {doc},
              [model, cuts, fresh, options](Job& job, JobProgress& progress) -> std::function<void()> {
                  JobSink sink(job);
                  // When fresh is false, cuts already hold what was read and FindCuts is skipped;
                  // either way ApplyCuts writes the new table text.
                  if (fresh && !FindCuts(*model, options, sink, *cuts, &progress))
                      return {};
                  std::string text;
                  if (!ApplyCuts(*model, *cuts, sink, text, &progress))
                      return {};
                  return OpenGeneratedTable(std::move(text));
              });
}

}  // namespace veltrane::app
