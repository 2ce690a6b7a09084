#pragma once

#include "PrintJob.h"

#include <QByteArray>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vprinter {

// Draws finished jobs into PNG pictures on a thread of its own, so that taking
// bytes never waits for drawing. When jobs finish faster than they can be drawn,
// only the newest `keep` wait: older ones would leave the history before anyone saw
// them.
class RenderWorker {
public:
    // Called on the worker thread with each picture; the receiver hands it on.
    using Done = std::function<void(int printer, int jobIndex, QByteArray png)>;
    RenderWorker(Done done, int keep);
    ~RenderWorker();
    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    void Render(int printer, const PrintJob& job);
    // Waits until every job handed over so far is drawn (for the state at exit).
    void Drain();

private:
    struct Task {
        int printer;
        PrintJob job;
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
    std::thread thread_;
};

} // namespace vprinter
