#include "RenderWorker.h"

#include "JobRenderer.h"

#include <QFile>
#include <chrono>

#include <pthread.h>
#include <sched.h>

namespace vprinter {
namespace {

// A picture is written without waiting for the disk: it can be drawn again from the
// job, and a sync per picture would cost more than the drawing. It appears under its
// name whole or not at all.
bool writePicture(const QString& path, const QByteArray& png)
{
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(png) == png.size();
    file.close();
    if (!written || (QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(part, path)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

} // namespace

RenderWorker::RenderWorker(Done done, int keep) : done_(std::move(done)), keep_(std::max(1, keep))
{
    thread_ = std::thread([this] { run(); });
}

RenderWorker::~RenderWorker()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    cancel_ = true;
    wake_.notify_all();
    thread_.join();
}

void RenderWorker::Render(int printer, const PrintJob& job, const QString& path)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(Task{printer, job, path});
        while (static_cast<int>(tasks_.size()) > keep_)
            tasks_.pop_front();
    }
    wake_.notify_one();
}

bool RenderWorker::Drain(int timeoutMs)
{
    // The last pictures are drawn with the priority of the program that waits for them.
    sched_param normal{};
    pthread_setschedparam(thread_.native_handle(), SCHED_OTHER, &normal);
    std::unique_lock lock(mutex_);
    const bool drawn = idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [this] { return tasks_.empty() && !busy_; });
    if (!drawn) {
        tasks_.clear();
        cancel_ = true; // the picture being drawn is left unfinished
        idle_.wait(lock, [this] { return !busy_; });
        cancel_ = false;
    }
    return drawn;
}

void RenderWorker::run()
{
    // Drawing waits for the processor time that taking bytes leaves over: a printer
    // that draws late loses nothing, one that reads late makes its clients wait.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_)
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            busy_ = true;
        }
        QByteArray png = JobPng(task.job, &cancel_);
        const int index = task.job.index;
        task.job = PrintJob(); // the bitmaps go before the picture is handed on
        if (!png.isEmpty()) {
            const QString written =
                !task.path.isEmpty() && writePicture(task.path, png) ? task.path : QString();
            done_(task.printer, index, std::move(png), written);
        }
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

} // namespace vprinter
