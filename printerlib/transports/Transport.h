#pragma once

#include <QByteArray>
#include <QString>

namespace ppu {

// Time limits of every port. The GUI thread waits in these calls, so each wait is
// bounded; a printer that stops answering or stops taking data ends the call with a
// result code.
struct TransportTimings {
    int connectTimeoutMs = 3000;  // network connect
    int firstByteTimeoutMs = 400; // a read waits this long for the first byte of an answer
    int quietGapMs = 50;          // then collects until the answer pauses this long
    int untilTimeoutMs = 1000;    // a read up to a terminator gives up after this long
    int writeStallMs = 5000;      // a write ends when the printer takes nothing for this long
    int sendBufferBytes = 0;      // network send buffer; 0 keeps the system's choice
};

// One way of reaching a printer: a network socket, a serial line, a USB printer
// interface or a parallel port. Results are PrinterResult codes; Error() describes
// the last failure in terms of the port ("127.0.0.1:9100 refused the connection").
class Transport {
public:
    explicit Transport(const TransportTimings& timings) : timings_(timings) {}
    virtual ~Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    virtual int Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // 0 only when every byte was handed to the port.
    virtual int WriteAll(const QByteArray& data) = 0;

    // What arrives within the read time limits, at most wanted bytes: the first byte
    // within firstByteTimeoutMs, then until wanted bytes or a quiet gap. Nothing
    // arriving is not a failure (0 with an empty buffer). The buffer holds what came,
    // however many bytes were asked for.
    int Read(QByteArray& out, int wanted);
    // A read takes from the port at most this much at a time.
    static constexpr int ReadPieceBytes = 64 * 1024;
    // One answer that ends in a terminator: the bytes up to and including it, at most
    // maxBytes, within untilTimeoutMs. What the printer sends after the terminator (or
    // beyond maxBytes) until it falls quiet for quietGapMs belongs to the same answer and
    // is dropped, so that the next read starts with the answer to the next command.
    int ReadUntil(QByteArray& out, int maxBytes, char terminator);

    const QString& Error() const { return error_; }
    // The port as the user knows it ("/dev/ttyUSB0", "127.0.0.1:9100").
    virtual QString Name() const = 0;

protected:
    // One read of up to max bytes that waits at most timeoutMs for data. bytes is 0
    // when the time ran out; code is non-zero on a failure (then Error() is set).
    struct Chunk {
        int bytes = 0;
        int code = 0;
    };
    virtual Chunk ReadSome(char* buffer, int max, int timeoutMs) = 0;

    int Fail(int code, const QString& description);
    // The printer stopped taking data: `sent` of `total` bytes went out before the
    // write stall limit ran out.
    int FailStalled(qsizetype sent, qsizetype total);
    void ClearPending() { pending_.clear(); }
    // Keeps bytes a port delivered beyond what the caller asked for.
    void KeepPending(const char* bytes, int count) { pending_.append(bytes, count); }

    TransportTimings timings_;
    QString error_;

private:
    // Bytes read from the port but not yet handed to a caller (a USB packet or a
    // network segment may carry more than one answer asked for).
    Chunk Fetch(char* buffer, int max, int timeoutMs);
    void DropRestOfAnswer(qint64 spentMs);
    QByteArray pending_;
};

} // namespace ppu
