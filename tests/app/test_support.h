// Shared pieces of the desktop program's tests: an application with a
// recording message sink, scripted dialogs and files in a temporary folder.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>

#include "app/kestrun_app.h"
#include "app/main_frame.h"
#include "app/rule_doc.h"
#include "app/stat_doc.h"
#include "app/table_doc.h"
#include "app/ui_services.h"
#include "app/worker.h"
#include "veltrane/model/messages.h"

namespace veltrane::app::test {

/// An application started without splash screen, whose message boxes are
/// recorded (and answered from `sink.answers`) and whose modal dialogs run
/// the scripted handlers in order (Cancel when none is left).
class AppFixture {
public:
    RecordingSink sink;
    std::deque<std::function<int(QDialog&)>> dialogs;
    QStringList dialogsShown;
    QTemporaryDir dir;
    std::unique_ptr<KestrunApp> app;

    explicit AppFixture(const QStringList& arguments = {QStringLiteral("-Embedding")})
    {
        SetUiSink(&sink);
        SetModalHook([this](QDialog& dialog) {
            dialogsShown.append(dialog.windowTitle());
            if (dialogs.empty())
                return static_cast<int>(QDialog::Rejected);
            auto handler = std::move(dialogs.front());
            dialogs.pop_front();
            return handler(dialog);
        });
        app = std::make_unique<KestrunApp>();
        app->SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        app->InitInstance(arguments);
    }

    ~AppFixture()
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetModalHook({});
        SetFileChooser({});
        SetDesktopOpener({});
        SetUiSink(nullptr);
    }

    CMainFrame* frame() const { return app->mainFrame(); }

    /// Writes a file into the temporary folder and returns its path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /// Processes events until the document is no longer busy.
    static bool waitIdle(CDocument* doc, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        // Posted follow-ups (such as the conflicts message) run too, and
        // what they start in the background is waited for as well.
        do {
            while (doc && doc->IsBusy()) {
                if (timer.elapsed() > timeoutMs)
                    return false;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            QCoreApplication::processEvents();
        } while (doc && doc->IsBusy());
        return true;
    }

    CTableDoc* openTable(const QString& path)
    {
        auto* doc = qobject_cast<CTableDoc*>(app->OpenDocumentFile(path));
        waitIdle(doc);
        return doc;
    }

    /// Runs a command as a menu item or button would, and waits until the
    /// background work it started has ended.
    bool run(int id)
    {
        bool ran = frame()->ExecuteCommand(id);
        waitForJobs();
        return ran;
    }
    /// Runs a command without waiting for its background work.
    bool start(int id) { return frame()->ExecuteCommand(id); }

    /// Processes events until no background job runs (and their follow-ups ran).
    bool waitForJobs(int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        // A job's follow-up may start another (answering the conflicts
        // question removes them in the background): wait for those too.
        do {
            while (!app->jobs().running().isEmpty()) {
                if (timer.elapsed() > timeoutMs)
                    return false;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            QCoreApplication::processEvents();
        } while (!app->jobs().running().isEmpty());
        return true;
    }
    bool enabled(int id) const { return frame()->QueryCommand(id).enabled; }

    /// Types text at the end of the active view, as the user does.
    void type(const QString& text)
    {
        CTextView* view = frame()->ActiveView();
        QTextCursor cursor = view->textCursor();
        cursor.movePosition(QTextCursor::End);
        view->setTextCursor(cursor);
        typeHere(text);
    }

    /// Selects the whole text of the active view and types text over it.
    void typeOver(const QString& text)
    {
        frame()->ActiveView()->selectAll();
        typeHere(text);
    }

    void typeHere(const QString& text)
    {
        CTextView* view = frame()->ActiveView();
        for (QChar c : text) {
            if (c == u'\r')
                continue;
            if (c == u'\n')
                QTest::keyClick(view, Qt::Key_Return);
            else
                QTest::keyClicks(view, QString(c));
        }
    }

    QStringList texts() const
    {
        QStringList out;
        for (const auto& e : sink.shown)
            out.append(QString::fromStdString(e.text));
        return out;
    }
};

inline QString ExamplePath(const char* name)
{
    return QStringLiteral(VELTRANE_SOURCE_DIR "/examples/") + QLatin1String(name);
}

inline QString Q(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace veltrane::app::test
