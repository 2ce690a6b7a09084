#pragma once

#include "PrinterLink.h"

#include <QByteArray>
#include <QString>

namespace ppu {

// The printer's settings block: byte 0 the marker, bytes 254-255 the checksum.
constexpr int ParameterBlockSize = 256;
constexpr unsigned char ParameterBlockMarker = 0x78;

// Unsigned 16-bit sum of the first count bytes; 0 for a count of 0 or less.
quint16 ByteSum16(const QByteArray& bytes, int count);

// A block with its checksum put into bytes 254 (low) and 255 (high).
QByteArray SealedBlock(const QByteArray& block);
// True when the block has 256 bytes, the marker and a checksum that fits.
bool IsSealedBlock(const QByteArray& block);

struct ReadOutcome {
    int result = 0;   // result of the last read call
    int received = 0; // bytes appended to the destination
};

// Collects up to wanted bytes over several reads, pausing after each short one.
// The bytes are written into dest from offset `at` (dest grows as needed).
ReadOutcome ReadWithRetry(PrinterLink& link, LibraryKind kind, QByteArray& dest, int wanted, int pauseMs,
                          int tries, int at = 0);

// How a block exchange ended: its outcome (a block that did not come, or came without
// the marker, is NoAnswer or BadAnswer; one whose checksum does not fit, BadChecksum)
// and, for a read, the checked 256 bytes (empty on failure).
struct BlockExchangeResult {
    ExchangeOutcome outcome;
    QByteArray block;

    bool Ok() const { return outcome.Ok(); }
};

// Opens the port, asks for the block, collects and checks it, closes the port.
BlockExchangeResult ReadParameterBlock(PrinterLink& link, LibraryKind kind);

// The same read on a port the caller has opened and closes: for forms that open the port
// in their own show steps, so that what they drained and the block come over one
// connection (a second open of the same port would start a new one, or be refused).
BlockExchangeResult ReadParameterBlockOnOpenPort(PrinterLink& link, LibraryKind kind);

// Reads and drops what the printer still had to send on the open port (an answer nobody
// collected), so that it cannot be taken for the start of the next answer: reads of up
// to 256 bytes until one brings fewer, at most maxReads of them. Returns the bytes dropped.
int DrainPendingInput(PrinterLink& link, LibraryKind kind, int maxReads = 8);

// Opens the port, sends the write command and the block with a fresh checksum, closes
// the port. The caller's block is not changed. Success means the library took both
// writes; the printer sends no answer.
BlockExchangeResult WriteParameterBlock(PrinterLink& link, LibraryKind kind, const QByteArray& block);

} // namespace ppu
