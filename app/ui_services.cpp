/*
 * Sends the program's message boxes, modal dialogs, file choosers and desktop openings through
 * hooks kept in file-level globals, and falls back to QMessageBox, QDialog::exec, QFileDialog and
 * QDesktopServices when a hook is unset. ThreadSink hands messages on to UiSink, either directly
 * on the application thread or through a queued call on the application object. The file also
 * caches whether the clipboard holds text and converts line ends between model texts and view
 * texts.
 */
#include "app/ui_services.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

namespace veltrane::app {

namespace {
// When this is null, UiSink falls back to its own QtMessageSink.
MessageSink* g_sink = nullptr;
ModalHook g_modalHook;
FileChooser g_chooser;
std::function<void(const QUrl&)> g_opener;

// False when no application object exists.
bool OnUiThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}
}  // namespace

Answer QtMessageSink::show(MessageKind kind, const std::string& caption, const std::string& text)
{
    // A box parented to the active modal dialog stays above it; with neither a dialog nor a
    // window, the box has no owner.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (kind) {
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageKind::Question:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageKind::SaveQuestion:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case MessageKind::Plain:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    // Yes, No and Cancel map to their answers; any other result, such as the OK of kinds that set
    // no buttons, gives Ok.
    int result = box.exec();
    if (result == QMessageBox::Yes)
        return Answer::Yes;
    if (result == QMessageBox::No)
        return Answer::No;
    if (result == QMessageBox::Cancel)
        return Answer::Cancel;
    return Answer::Ok;
}

MessageSink& UiSink()
{
    // Built on first use and kept for the rest of the program's life.
    static QtMessageSink qtSink;
    return g_sink ? *g_sink : qtSink;
}

void SetUiSink(MessageSink* sink)
{
    g_sink = sink;
}

Answer ThreadSink::show(MessageKind kind, const std::string& caption, const std::string& text)
{
    if (OnUiThread())
        return UiSink().show(kind, caption, text);
    // The lambda holds its own copies of caption and text, which outlive the caller's strings
    // until the queued call runs.
    QMetaObject::invokeMethod(
        qApp, [kind, caption, text] { UiSink().show(kind, caption, text); }, Qt::QueuedConnection);
    // The caller gets its answer before the box is shown: No for questions, so that a worker never
    // takes the Yes path unasked.
    return kind == MessageKind::Question || kind == MessageKind::SaveQuestion ? Answer::No : Answer::Ok;
}

int RunModal(QDialog& dialog)
{
    if (g_modalHook)
        return g_modalHook(dialog);
    return dialog.exec();
}

void SetModalHook(ModalHook hook)
{
    g_modalHook = std::move(hook);
}

QString ChooseOpenFile(QWidget* parent, const QString& filters, const QString& caption)
{
    if (g_chooser.open)
        return g_chooser.open(parent, filters);
    return QFileDialog::getOpenFileName(parent, caption.isEmpty() ? QObject::tr("Open") : caption, QString(),
                                        filters);
}

QString ChooseSaveFile(QWidget* parent, const QString& proposed, const QString& filters)
{
    if (g_chooser.save)
        return g_chooser.save(parent, proposed, filters);
    return QFileDialog::getSaveFileName(parent, QObject::tr("Save As"), proposed, filters);
}

void SetFileChooser(FileChooser chooser)
{
    g_chooser = std::move(chooser);
}

bool OpenWithDesktop(const QUrl& url)
{
    // A hook counts as success, since it returns no result of its own.
    if (g_opener) {
        g_opener(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void SetDesktopOpener(std::function<void(const QUrl&)> opener)
{
    g_opener = std::move(opener);
}

bool ClipboardHasText()
{
    // The cache holds -1 for not known, 0 for no text and 1 for text; dataChanged, connected only
    // once, sets it back to -1.
    static int known = -1;  // -1: to be asked
    static bool connected = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    if (!connected) {
        QObject::connect(clipboard, &QClipboard::dataChanged, [] { known = -1; });
        connected = true;
    }
    if (known < 0) {
        const QMimeData* data = clipboard->mimeData();
        known = data && data->hasText() ? 1 : 0;
    }
    return known == 1;
}

QString ViewTextFromModel(const std::string& text)
{
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // CR LF becomes LF, so "a\r\nb" gives "a\nb"; a lone CR is kept.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

std::string ModelTextFromView(const QString& text)
{
    QString s = text;
    // Qt's paragraph and line separators become LF first, then every LF becomes CR LF, so "a\nb"
    // gives "a\r\nb" as UTF-8.
    s.replace(QChar::ParagraphSeparator, u'\n');
    s.replace(QChar::LineSeparator, u'\n');
    s.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return s.toStdString();
}

}  // namespace veltrane::app
