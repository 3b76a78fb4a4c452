// Long work off the window thread. A Job runs one function on a worker
// thread over private copies of its inputs, reports its progress and its end
// by signals, and can be stopped. While it runs its source documents are
// busy and its result documents show "Processing...".
#pragma once

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>

#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"

namespace veltrane::app {

class CDocument;

/// The hook a job's work reports through. Thread-safe: the worker reports,
/// the window thread reads and asks to stop.
class JobProgress : public Progress {
public:
    void Report(std::int64_t done, std::int64_t total, const std::string& phase) override;
    bool StopRequested() const override { return stop_.load(std::memory_order_relaxed); }
    void RequestStop() { stop_.store(true, std::memory_order_relaxed); }

    /// Called by Report (on the worker thread) at most every 50 ms and for
    /// the last unit of work.
    std::function<void(qint64 done, qint64 total, const QString& phase)> forward;

private:
    std::atomic<bool> stop_{false};
    QMutex mutex_;
    QElapsedTimer sinceForward_;
};

class Job : public QObject {
    Q_OBJECT
public:
    /// Runs on the worker thread; returns what finishes the job on the window
    /// thread (empty when there is nothing to finish).
    using Work = std::function<std::function<void()>(Job& job, JobProgress& progress)>;

    Job(QString name, Work work, QObject* parent = nullptr);
    ~Job() override;

    const QString& name() const { return name_; }
    bool isRunning() const { return running_; }
    bool isCancelled() const { return cancelled_; }
    qint64 done() const { return done_; }
    qint64 total() const { return total_; }
    const QString& phase() const { return phase_; }

    /// The documents the job reads (busy while it runs) and those it fills
    /// (closed when it is cancelled or fails).
    QList<QPointer<CDocument>> sources;
    QList<QPointer<CDocument>> results;
    bool involves(const CDocument* document) const;

    /// Runs fn on the window thread unless the job has been cancelled by
    /// then; callable from the worker thread.
    void Post(std::function<void()> fn);

    /// Stops the work: the sources are released and the results closed at
    /// once, the thread ends at its next check and its result is dropped.
    void Cancel();
    /// Blocks until the worker has returned (the program's end).
    void WaitForWorker();

signals:
    void progressed();
    /// The job has ended (finished, failed or cancelled); the sources are free again.
    void ended(Job* job);

private:
    friend class JobRunner;
    void Start(QThreadPool& pool);
    void WorkerReturned();
    void End();

    QString name_;
    Work work_;
    JobProgress progress_;
    QFutureWatcher<std::function<void()>> watcher_;
    bool running_ = false;
    bool cancelled_ = false;
    bool ended_ = false;
    qint64 done_ = 0;
    qint64 total_ = 0;
    QString phase_;
};

/// The message sink of a job's work: each message is shown on the window
/// thread unless the job has been cancelled by then; the worker goes on at
/// once (questions answer No).
class JobSink : public MessageSink {
public:
    explicit JobSink(Job& job) : job_(job) {}
    Answer show(MessageKind kind, const std::string& caption, const std::string& text) override;

private:
    Job& job_;
};

/// Starts jobs and keeps them until their workers have returned.
class JobRunner : public QObject {
    Q_OBJECT
public:
    explicit JobRunner(QObject* parent = nullptr);
    ~JobRunner() override;

    /// Starts work as a job: its sources become busy at once.
    Job* Start(const QString& name, const QList<CDocument*>& sources, const QList<CDocument*>& results,
               Job::Work work);

    /// The jobs still running (not cancelled), oldest first.
    QList<Job*> running() const;
    /// The running job that reads or fills document, or nullptr.
    Job* JobOf(const CDocument* document) const;
    /// Cancels every running job and waits for their workers.
    void StopAll();

signals:
    /// A job started, progressed or ended.
    void changed();
    void jobEnded(Job* job);

private:
    QThreadPool pool_;
    QList<Job*> jobs_;
};

}  // namespace veltrane::app
