#pragma once

#include <QByteArray>

namespace vprinter {

class VirtualPrinter;

// What a command interpreter may do besides changing the printer: answer, and
// announce the binary data that follows its command.
class SessionContext {
public:
    virtual ~SessionContext() = default;
    virtual VirtualPrinter& Printer() = 0;
    virtual void Answer(const QByteArray& bytes, int delayMs = 0) = 0;
    // The next 256 bytes are a parameter block to store.
    virtual void ExpectBlock() = 0;
    // Font packets follow until the last one.
    virtual void StartFontTransfer() = 0;
};

// Interpreters report how many bytes a step used; NeedMore when the command at the
// head of the input is not complete yet.
constexpr int NeedMore = 0;

} // namespace vprinter
