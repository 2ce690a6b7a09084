#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <memory>

namespace vprinter {

class VirtualPrinter;
class ReceiptComposer;

// Interpreters report how many bytes a step used; NeedMore when the command at the
// head of the input is not complete yet.
constexpr int NeedMore = 0;

class SessionContext;

// A command whose data is taken as it arrives instead of being collected whole: a
// picture of 64 thousand rows costs the rows being drawn, not the whole picture.
class Continuation {
public:
    virtual ~Continuation() = default;
    // Bytes used from the head of the input (NeedMore: wait for more).
    virtual int Step(QByteArrayView in, SessionContext& context) = 0;
    virtual bool Done() const = 0;
    // The connection ended before the command did.
    virtual void Abandon(SessionContext&) {}
};

// What a command interpreter may do besides changing the printer: answer, print on
// the connection's receipt, and announce the data that follows its command.
class SessionContext {
public:
    virtual ~SessionContext() = default;
    virtual VirtualPrinter& Printer() = 0;
    // The receipt this connection prints on: each connection is its own job.
    virtual ReceiptComposer& Receipt() = 0;
    virtual void Answer(const QByteArray& bytes, int delayMs = 0) = 0;
    // The next 256 bytes are a parameter block to store.
    virtual void ExpectBlock() = 0;
    // Font packets follow until the last one.
    virtual void StartFontTransfer() = 0;
    // The following bytes belong to a command that takes them as they come.
    virtual void Continue(std::unique_ptr<Continuation> continuation) = 0;
    // The next count bytes are data, handed over in pieces as they arrive; done runs
    // after the last piece (at once when count is 0).
    void ReceiveData(qint64 count, std::function<void(QByteArrayView)> piece,
                     std::function<void()> done = {});
    // The next count bytes are data nobody needs.
    void SkipData(qint64 count) { ReceiveData(count, {}); }
    // Automatic status back (ESC/POS GS a): the status groups asked for, 0 for none.
    virtual void SetAutomaticStatus(int mask) = 0;
};

} // namespace vprinter
