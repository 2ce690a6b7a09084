/*
 * Drives a serial line through QSerialPort with blocking calls that wait for a limited time. Open
 * keeps port_ only when the line opened at the requested speed, and WriteAll and ReadSome refuse
 * to work without it. Errors Qt reports on the port go through PortFailure, which reads port_ and
 * so has to run before port_ is reset. A wait that merely runs out is told apart from a broken
 * line, and its error is cleared.
 */
#include "SerialTransport.h"

#include "DeviceAccess.h"
#include "PrinterResult.h"

#include <QFileInfo>
#include <QSerialPort>

namespace ppu {

SerialTransport::SerialTransport(const QString& device, int baudRate, const TransportTimings& timings)
    : Transport(timings), device_(device), baudRate_(baudRate)
{
}

SerialTransport::~SerialTransport()
{
    // Named with its class because a destructor does not dispatch to a derived override.
    SerialTransport::Close();
}

bool SerialTransport::IsOpen() const
{
    return port_ && port_->isOpen();
}

// Qt's error decides the code, and fallbackCode stands only where no case matches: a write that
// meets a ResourceError returns ConnectionClosed, not WriteFailed.
int SerialTransport::PortFailure(int fallbackCode, const QString& what)
{
    int code = fallbackCode;
    switch (port_->error()) {
    case QSerialPort::DeviceNotFoundError:
        code = PrinterResult::PortNotFound;
        break;
    case QSerialPort::PermissionError: {
        // Qt reports a device another program holds (its lock, or the line opened
        // exclusively) as a permission error as well; the user's rights tell them apart.
        code = MayOpenDevice(device_) ? PrinterResult::PortBusy : PrinterResult::AccessDenied;
        break;
    }
    case QSerialPort::OpenError:
        code = PrinterResult::PortBusy;
        break;
    case QSerialPort::ResourceError:
        code = PrinterResult::ConnectionClosed; // the adapter or the Bluetooth link went away
        break;
    default:
        break;
    }
    if (code == PrinterResult::AccessDenied)
        return Fail(code, QStringLiteral("%1: access denied (%2); %3")
                              .arg(device_, port_->errorString(), DeviceAccessAdvice(device_)));
    return Fail(code, QStringLiteral("%1: %2 (%3)").arg(device_, what, port_->errorString()));
}

int SerialTransport::Open()
{
    if (IsOpen())
        return Fail(PrinterResult::AlreadyOpen, device_ + QStringLiteral(" is already open"));
    if (!QFileInfo::exists(device_))
        return Fail(PrinterResult::PortNotFound, device_ + QStringLiteral(": no such device"));
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(device_);
    port_->setBaudRate(baudRate_);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        // The code is fetched first, since PortFailure reads the error from port_.
        const int code = PortFailure(PrinterResult::OpenFailed, QStringLiteral("cannot open"));
        port_.reset();
        return code;
    }
    // Qt applies the speed set above during open; a line reporting another speed is closed again
    // instead of being used.
    if (port_->baudRate() != baudRate_) {
        port_->close();
        port_.reset();
        return Fail(PrinterResult::OpenFailed,
                    QStringLiteral("%1: the line does not run at %2 baud").arg(device_).arg(baudRate_));
    }
    return PrinterResult::Ok;
}

// May be called repeatedly: without a port only ClearPending runs.
void SerialTransport::Close()
{
    if (port_) {
        port_->close();
        port_.reset();
    }
    ClearPending();
}

int SerialTransport::WriteAll(const QByteArray& data)
{
    if (!IsOpen())
        return Fail(PrinterResult::PortNotOpen, device_ + QStringLiteral(": the port is not open"));
    if (data.isEmpty())
        return PrinterResult::Ok;
    // This only fills Qt's buffer; the bytes go out during the waits below.
    if (port_->write(data) != data.size())
        return PortFailure(PrinterResult::WriteFailed, QStringLiteral("write failed"));
    while (port_->bytesToWrite() > 0) {
        // The limit holds for each wait, not for the whole transfer, so a long job may take any
        // time as long as bytes keep moving.
        if (!port_->waitForBytesWritten(timings_.writeStallMs)) {
            // Counted before clear() empties the buffer: with 400 of 1000 bytes unsent, 600 are
            // reported as sent.
            const qint64 unsent = port_->bytesToWrite();
            if (port_->error() != QSerialPort::TimeoutError && port_->error() != QSerialPort::NoError)
                return PortFailure(PrinterResult::WriteFailed, QStringLiteral("write failed"));
            // The rest must not trickle out later into the next command.
            port_->clear(QSerialPort::Output);
            port_->clearError();
            return FailStalled(data.size() - unsent, data.size());
        }
    }
    return PrinterResult::Ok;
}

Transport::Chunk SerialTransport::ReadSome(char* buffer, int max, int timeoutMs)
{
    if (!IsOpen())
        return {0, Fail(PrinterResult::PortNotOpen, device_ + QStringLiteral(": the port is not open"))};
    // Bytes already buffered are returned at once, because waitForReadyRead would wait for new
    // ones. Silence until the time limit is no failure and gives {0, 0}.
    if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(timeoutMs)) {
        if (port_->error() == QSerialPort::TimeoutError || port_->error() == QSerialPort::NoError) {
            port_->clearError();
            return {0, 0};
        }
        return {0, PortFailure(PrinterResult::ReadFailed, QStringLiteral("read failed"))};
    }
    // At most max bytes are read, so the count fits the int below.
    const qint64 n = port_->read(buffer, max);
    if (n < 0)
        return {0, PortFailure(PrinterResult::ReadFailed, QStringLiteral("read failed"))};
    return {static_cast<int>(n), 0};
}

} // namespace ppu
