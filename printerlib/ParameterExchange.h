#pragma once

#include "mdlPrinterLib.h"

#include <QByteArray>
#include <QString>

namespace ppu {

// The printer's settings block: byte 0 the marker, bytes 254-255 the checksum.
constexpr int ParameterBlockSize = 256;
constexpr unsigned char ParameterBlockMarker = 0x78;

// Unsigned 16-bit sum of the first count bytes; 0 for a count of 0 or less.
quint16 ByteSum16(const QByteArray& bytes, int count);

struct ReadOutcome {
    int result = 0;   // result of the last read call
    int received = 0; // bytes appended to the destination
};

// Collects up to wanted bytes over several reads, pausing after each short one.
// The bytes are written into dest from offset `at` (dest grows as needed).
ReadOutcome ReadWithRetry(PrinterLink& link, LibraryKind kind, QByteArray& dest, int wanted, int pauseMs,
                          int tries, int at = 0);

// Reads and checks the printer's block; "OK" or the localized failure text.
// The caller's block changes only on success.
QString ReadParameterBlock(PrinterLink& link, LibraryKind kind, QByteArray& block);

// Sends the block with a fresh checksum; the caller's block is not changed.
bool WriteParameterBlock(PrinterLink& link, LibraryKind kind, const QByteArray& block);

} // namespace ppu
