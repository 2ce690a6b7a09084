#pragma once

#include "Transport.h"

#include <memory>

class QSerialPort;

namespace ppu {

// A serial line (RS-232, USB serial adapter, Bluetooth serial port profile):
// the given baud rate, 8 data bits, no parity, 1 stop bit, no flow control.
class SerialTransport final : public Transport {
public:
    SerialTransport(const QString& device, int baudRate, const TransportTimings& timings);
    ~SerialTransport() override;

    int Open() override;
    void Close() override;
    bool IsOpen() const override;
    int WriteAll(const QByteArray& data) override;
    QString Name() const override { return device_; }

protected:
    Chunk ReadSome(char* buffer, int max, int timeoutMs) override;

private:
    int PortFailure(int fallbackCode, const QString& what);

    QString device_;
    int baudRate_;
    std::unique_ptr<QSerialPort> port_;
};

} // namespace ppu
