#include "RenderWorker.h"

#include "JobRenderer.h"

#include <pthread.h>
#include <sched.h>

namespace vprinter {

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
    wake_.notify_all();
    thread_.join();
}

void RenderWorker::Render(int printer, const PrintJob& job)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(Task{printer, job});
        while (static_cast<int>(tasks_.size()) > keep_)
            tasks_.pop_front();
    }
    wake_.notify_one();
}

void RenderWorker::Drain()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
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
        QByteArray png = JobPng(task.job);
        const int index = task.job.index;
        task.job = PrintJob(); // the bitmaps go before the picture is handed on
        done_(task.printer, index, std::move(png));
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

} // namespace vprinter
