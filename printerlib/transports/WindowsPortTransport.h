#pragma once

#include "Transport.h"

namespace ppu {

// A COM or LPT port of Windows, opened with CreateFileW on \\.\COMn or \\.\LPTn and
// driven with overlapped ReadFile / WriteFile, so that every wait has the time limits
// of the other ports. A serial port is set up through its DCB (the speed, 8 data bits,
// no parity, 1 stop bit, no flow control); a parallel port only takes data.
class WindowsPortTransport final : public Transport {
public:
    enum class Kind { Serial, Parallel };
    // port: the name the printer list holds ("COM3", "LPT1").
    WindowsPortTransport(Kind kind, const QString& port, int baudRate, const TransportTimings& timings);
    ~WindowsPortTransport() override;

    int Open() override;
    void Close() override;
    bool IsOpen() const override { return handle_ != nullptr; }
    int WriteAll(const QByteArray& data) override;
    QString Name() const override { return port_; }

protected:
    Chunk ReadSome(char* buffer, int max, int timeoutMs) override;

private:
    int OpenFailure(unsigned long error);
    int SetUpLine();
    int TransferFailure(int fallbackCode, const QString& what, unsigned long error);
    QString Describe(const QString& what, unsigned long error) const;
    // One overlapped transfer that waits at most timeoutMs; done receives the bytes
    // moved, a timed-out transfer is cancelled. 0 or the system's error code.
    unsigned long Transfer(bool write, char* data, unsigned long size, int timeoutMs, unsigned long& done);

    Kind kind_;
    QString port_;
    int baudRate_;
    void* handle_ = nullptr; // HANDLE; nullptr while closed
    void* event_ = nullptr;  // the event of the overlapped transfers
};

} // namespace ppu
