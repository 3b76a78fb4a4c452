// The desktop program's message boxes, modal dialogs, file choosers and
// desktop viewer, each behind one entry point so that tests can record and
// script them without a screen.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <string>

#include "app/app_texts.h"
#include "veltrane/model/messages.h"

class QDialog;
class QWidget;

namespace veltrane::app {

/// Shows message boxes with QMessageBox on the user-interface thread, owned
/// by the active modal dialog or window.
class QtMessageSink : public MessageSink {
public:
    Answer show(MessageKind kind, const std::string& caption, const std::string& text) override;
};

/// The sink every message box of the program goes through.
MessageSink& UiSink();
/// Replaces the sink (nullptr restores the QMessageBox sink).
void SetUiSink(MessageSink* sink);

/// A sink for background threads: it hands each message to the
/// user-interface thread with a queued call and returns at once (questions
/// answer No), so a thread never waits for a message box.
class ThreadSink : public MessageSink {
public:
    Answer show(MessageKind kind, const std::string& caption, const std::string& text) override;
};

/// Runs a dialog modally and returns its result; a test may take its place.
int RunModal(QDialog& dialog);
using ModalHook = std::function<int(QDialog&)>;
void SetModalHook(ModalHook hook);

/// The file choosers: open returns an existing file, save a new name; both
/// return an empty text on Cancel.
struct FileChooser {
    std::function<QString(QWidget* parent, const QString& filters)> open;
    std::function<QString(QWidget* parent, const QString& proposed, const QString& filters)> save;
};
/// caption titles the chooser ("Open" when empty).
QString ChooseOpenFile(QWidget* parent, const QString& filters, const QString& caption = QString());
QString ChooseSaveFile(QWidget* parent, const QString& proposed, const QString& filters);
void SetFileChooser(FileChooser chooser);

/// Hands a file to the desktop's default viewer; a test may take its place
/// (and then it always succeeds). False when the desktop has no viewer for it.
bool OpenWithDesktop(const QUrl& url);
void SetDesktopOpener(std::function<void(const QUrl&)> opener);

/// Whether the clipboard holds text; asked of the clipboard once per change
/// of its content, as the enabling of Paste asks it while the program idles.
bool ClipboardHasText();

/// Text conversions between the model's texts (UTF-8, CR LF line ends) and
/// the views' texts.
QString ViewTextFromModel(const std::string& text);
std::string ModelTextFromView(const QString& text);

}  // namespace veltrane::app
