/*
 * Carries signals through a process-wide pipe: the handler writes each number as one byte, and a
 * notifier on the event loop reads it and emits it.
 */
#include "SignalRelay.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vprinter {
namespace {

int pipeFds[2] = {-1, -1};

void onSignal(int signalNumber)
{
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
}

} // namespace

SignalRelay::SignalRelay(QObject* parent) : QObject(parent) {}

bool SignalRelay::Watch(std::initializer_list<int> signalNumbers)
{
    // Made once and shared by later calls. Non-blocking matters at both ends: a full pipe cannot
    // hold up the handler, and the loop in readPipe ends when the pipe is empty.
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalRelay::readPipe);
    for (int number : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
    return true;
}

void SignalRelay::readPipe()
{
    unsigned char byte = 0;
    while (::read(pipeFds[0], &byte, 1) == 1)
        emit Received(byte);
}

} // namespace vprinter
