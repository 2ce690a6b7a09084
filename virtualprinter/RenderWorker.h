#pragma once

#include "PrintJob.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vprinter {

// Draws finished jobs into PNG pictures on a thread of its own, so that taking
// bytes never waits for drawing, and writes each picture's file there too. When jobs
// finish faster than they can be drawn, only the newest `keep` wait: older ones
// would leave the history before anyone saw them.
class RenderWorker {
public:
    // Called on the worker thread with each picture and the file it was written to
    // (empty when none was asked for or it could not be written).
    using Done = std::function<void(int printer, int jobIndex, QByteArray png, QString written)>;
    RenderWorker(Done done, int keep);
    ~RenderWorker();
    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    // path: where the picture goes, empty for none.
    void Render(int printer, const PrintJob& job, const QString& path = {});
    // Waits until every job handed over so far is drawn, at most timeoutMs; jobs not
    // drawn by then are dropped (pictures can be drawn again, a program that does not
    // stop when asked cannot). False when some were dropped.
    bool Drain(int timeoutMs);

private:
    struct Task {
        int printer;
        PrintJob job;
        QString path;
    };
    void run();

    Done done_;
    int keep_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Task> tasks_;
    bool busy_ = false;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false}; // the picture being drawn is no longer wanted
    std::thread thread_;
};

} // namespace vprinter
