#include "app/worker.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "app/document.h"
#include "app/ui_services.h"

namespace veltrane::app {

// ---------------------------------------------------------------------------
// JobProgress

void JobProgress::Report(std::int64_t done, std::int64_t total, const std::string& phase)
{
    QMutexLocker lock(&mutex_);
    // The window thread hears of the work a few times a second, and always of
    // its last unit, so that a bar reaches its end.
    if (sinceForward_.isValid() && sinceForward_.elapsed() < 50 && done < total)
        return;
    sinceForward_.start();
    if (forward)
        forward(done, total, QString::fromStdString(phase));
}

// ---------------------------------------------------------------------------
// Job

Job::Job(QString name, Work work, QObject* parent) : QObject(parent), name_(std::move(name)), work_(std::move(work))
{
    progress_.forward = [this](qint64 done, qint64 total, const QString& phase) {
        Post([this, done, total, phase] {
            done_ = done;
            total_ = total;
            phase_ = phase;
            emit progressed();
        });
    };
    connect(&watcher_, &QFutureWatcher<std::function<void()>>::finished, this, &Job::WorkerReturned);
}

Job::~Job()
{
    WaitForWorker();
}

bool Job::involves(const CDocument* document) const
{
    for (const auto& d : sources)
        if (d == document)
            return true;
    for (const auto& d : results)
        if (d == document)
            return true;
    return false;
}

void Job::Post(std::function<void()> fn)
{
    // The job outlives its worker (JobRunner deletes it only after the worker
    // has returned), so the queued call always has a live receiver.
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn)] {
            if (!cancelled_ && !ended_)
                fn();
        },
        Qt::QueuedConnection);
}

void Job::Start(QThreadPool& pool)
{
    running_ = true;
    for (const auto& doc : sources)
        if (doc)
            doc->SetBusy(true);
    Work work = std::move(work_);
    watcher_.setFuture(QtConcurrent::run(&pool, [work = std::move(work), this]() -> std::function<void()> {
        // Below the window thread, so that the window always answers first.
        QThread::currentThread()->setPriority(QThread::LowPriority);
        if (progress_.StopRequested())
            return {};
        return work(*this, progress_);
    }));
}

void Job::WorkerReturned()
{
    if (cancelled_ || ended_)
        return;
    std::function<void()> finish = watcher_.future().result();
    // Posted calls made by the worker before it returned have all run by now:
    // they were queued before the watcher heard of the end.
    End();
    if (finish && !progress_.StopRequested())
        finish();
    else
        for (const auto& doc : results)
            if (doc)
                doc->CloseAllFrames();
    emit ended(this);
}

void Job::End()
{
    ended_ = true;
    running_ = false;
    if (total_ > 0)
        done_ = total_;
    for (const auto& doc : sources)
        if (doc)
            doc->SetBusy(false);
}

void Job::Cancel()
{
    if (ended_)
        return;
    cancelled_ = true;
    progress_.RequestStop();
    End();
    for (const auto& doc : results)
        if (doc)
            doc->CloseAllFrames();
    emit ended(this);
}

void Job::WaitForWorker()
{
    if (watcher_.isRunning())
        watcher_.waitForFinished();
}

Answer JobSink::show(MessageKind kind, const std::string& caption, const std::string& text)
{
    job_.Post([kind, caption, text] { UiSink().show(kind, caption, text); });
    return kind == MessageKind::Question || kind == MessageKind::SaveQuestion ? Answer::No : Answer::Ok;
}

// ---------------------------------------------------------------------------
// JobRunner

JobRunner::JobRunner(QObject* parent) : QObject(parent)
{
    pool_.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

JobRunner::~JobRunner()
{
    StopAll();
}

Job* JobRunner::Start(const QString& name, const QList<CDocument*>& sources, const QList<CDocument*>& results,
                      Job::Work work)
{
    auto* job = new Job(name, std::move(work), this);
    for (CDocument* doc : sources)
        job->sources.append(doc);
    for (CDocument* doc : results)
        job->results.append(doc);
    jobs_.append(job);
    connect(job, &Job::progressed, this, &JobRunner::changed);
    connect(job, &Job::ended, this, [this](Job* ended) {
        emit jobEnded(ended);
        emit changed();
    });
    // A job is let go once its worker has returned, whether it ended by then or not.
    connect(&job->watcher_, &QFutureWatcher<std::function<void()>>::finished, this, [this, job] {
        jobs_.removeOne(job);
        job->deleteLater();
    });
    job->Start(pool_);
    emit changed();
    return job;
}

QList<Job*> JobRunner::running() const
{
    QList<Job*> out;
    for (Job* job : jobs_)
        if (job->isRunning())
            out.append(job);
    return out;
}

Job* JobRunner::JobOf(const CDocument* document) const
{
    for (Job* job : jobs_)
        if (job->isRunning() && job->involves(document))
            return job;
    return nullptr;
}

void JobRunner::StopAll()
{
    const QList<Job*> jobs = jobs_;
    for (Job* job : jobs)
        job->Cancel();
    pool_.waitForDone();
    for (Job* job : jobs_)
        job->WaitForWorker();
}

}  // namespace veltrane::app
