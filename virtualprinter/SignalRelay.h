#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace vprinter {

// Turns Unix signals into Qt signals on the event loop (a signal handler may do
// no more than write a byte into a pipe).
class SignalRelay : public QObject {
    Q_OBJECT
public:
    explicit SignalRelay(QObject* parent = nullptr);
    // Starts relaying these signals; false when the pipe cannot be made.
    bool Watch(std::initializer_list<int> signalNumbers);

signals:
    void Received(int signalNumber);

private:
    void readPipe();
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace vprinter
