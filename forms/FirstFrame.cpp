#include "FirstFrame.h"

#include "ProcessClock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace ppu {
namespace {

// The window's first paint event is followed by the flush of what was drawn; a call
// queued from it runs once that frame is complete.
class FirstFrameWatch final : public QObject {
public:
    explicit FirstFrameWatch(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { report(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void report()
    {
        const qint64 epoch = EpochNanoseconds();
        const double ms = MsSinceProcessStart();
        std::printf("first-frame ms=%.1f epoch-ns=%lld peak-kib=%lld\n", ms, static_cast<long long>(epoch),
                    static_cast<long long>(PeakResidentKiB()));
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    bool seen_ = false;
};

} // namespace

bool TakeFirstFrameOption(QStringList& arguments)
{
    return arguments.removeAll(QLatin1String(FirstFrameOption)) > 0;
}

void ReportFirstFrameAndQuit(QWidget* window)
{
    new FirstFrameWatch(window);
}

} // namespace ppu
