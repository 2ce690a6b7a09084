#include "Transport.h"

#include "PrinterResult.h"

#include <QElapsedTimer>

#include <algorithm>

namespace ppu {

int Transport::Fail(int code, const QString& description)
{
    error_ = description;
    return code;
}

int Transport::FailStalled(qsizetype sent, qsizetype total)
{
    return Fail(PrinterResult::WriteIncomplete,
                QStringLiteral("%1: the printer took %2 of %3 bytes, then nothing for %4 ms")
                    .arg(Name())
                    .arg(sent)
                    .arg(total)
                    .arg(timings_.writeStallMs));
}

Transport::Chunk Transport::Fetch(char* buffer, int max, int timeoutMs)
{
    if (!pending_.isEmpty()) {
        const int n = std::min(max, static_cast<int>(pending_.size()));
        std::copy_n(pending_.constData(), n, buffer);
        pending_.remove(0, n);
        return {n, 0};
    }
    return ReadSome(buffer, max, timeoutMs);
}

int Transport::Read(QByteArray& out, int wanted)
{
    out.clear();
    if (!IsOpen())
        return Fail(PrinterResult::PortNotOpen, Name() + QStringLiteral(": the port is not open"));
    if (wanted <= 0)
        return PrinterResult::Ok;
    // The answer grows with what arrives: a caller may ask for far more than any
    // printer sends (the console reads as many bytes as the user types), and only
    // what came is held.
    QByteArray scratch(std::min(wanted, ReadPieceBytes), Qt::Uninitialized);
    int got = 0;
    Chunk chunk = Fetch(scratch.data(), std::min(wanted, ReadPieceBytes), timings_.firstByteTimeoutMs);
    while (chunk.code == 0 && chunk.bytes > 0) {
        out.append(scratch.constData(), chunk.bytes);
        got += chunk.bytes;
        if (got >= wanted)
            break;
        chunk = Fetch(scratch.data(), std::min(wanted - got, ReadPieceBytes), timings_.quietGapMs);
    }
    // Bytes that arrived before a failure are handed over; the failure itself shows
    // again on the next call.
    return got > 0 ? PrinterResult::Ok : chunk.code;
}

int Transport::ReadUntil(QByteArray& out, int maxBytes, char terminator)
{
    out.clear();
    if (!IsOpen())
        return Fail(PrinterResult::PortNotOpen, Name() + QStringLiteral(": the port is not open"));
    if (maxBytes <= 0)
        return PrinterResult::Ok;
    QElapsedTimer clock;
    clock.start();
    char scratch[1024];
    while (out.size() < maxBytes) {
        const int left = timings_.untilTimeoutMs - static_cast<int>(clock.elapsed());
        if (left <= 0)
            break;
        const int room = std::min(maxBytes - static_cast<int>(out.size()), static_cast<int>(sizeof scratch));
        const Chunk chunk = Fetch(scratch, room, left);
        if (chunk.code != 0)
            return out.isEmpty() ? chunk.code : PrinterResult::Ok;
        const char* end = scratch + chunk.bytes;
        const char* stop = std::find(static_cast<const char*>(scratch), end, terminator);
        if (stop != end) {
            out.append(scratch, static_cast<int>(stop - scratch) + 1);
            DropRestOfAnswer(clock.elapsed());
            return PrinterResult::Ok;
        }
        out.append(scratch, chunk.bytes);
    }
    if (out.size() >= maxBytes)
        DropRestOfAnswer(clock.elapsed());
    return PrinterResult::Ok;
}

void Transport::DropRestOfAnswer(qint64 spentMs)
{
    // A printer pads such an answer (its file list ends in a CR and a run of zero bytes):
    // what follows the terminator, in the same piece or shortly after it, is the rest of
    // this answer, never the start of the next one, which comes only after the next
    // command. Dropped until the port falls quiet, within the read's time limit.
    pending_.clear();
    char scratch[1024];
    qint64 left = timings_.untilTimeoutMs - spentMs;
    QElapsedTimer clock;
    clock.start();
    while (left > 0) {
        const Chunk chunk = ReadSome(scratch, static_cast<int>(sizeof scratch),
                                     static_cast<int>(std::min<qint64>(left, timings_.quietGapMs)));
        if (chunk.code != 0 || chunk.bytes == 0)
            break;
        left = timings_.untilTimeoutMs - spentMs - clock.elapsed();
    }
    pending_.clear(); // what a USB packet carried beyond the piece asked for
}

} // namespace ppu
