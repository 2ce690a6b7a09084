#include "ParameterExchange.h"

#include "Services.h"

#include <algorithm>

namespace ppu {

namespace {

constexpr int ChecksumOffset = ParameterBlockSize - 2; // bytes 254 (low) and 255 (high)

// What the exchange of one library does differently from the others.
struct ExchangeRules {
    bool acceptsOpen5; // TSPL takes "already open" as an open port
    int tailReads;     // CPCL collects a late block tail twice, the others once
};

ExchangeRules RulesOf(LibraryKind kind)
{
    switch (kind) {
    case LibraryKind::Tspl:
        return {true, 1};
    case LibraryKind::Cpcl:
        return {false, 2};
    case LibraryKind::Esc:
        break;
    }
    return {false, 1};
}

// TSPL printers take the block commands as text; every other printer driven
// through the TSPL library, and the ESC and CPCL printers, take DC2 'b' / DC2 'c'.
bool UsesTsplCommands(const PrinterLink& link, LibraryKind kind)
{
    return kind == LibraryKind::Tspl && link.ActivePrinter.ProtocolKind == ProtocolKind::Tspl;
}

QByteArray ParameterReadCommand(const PrinterLink& link, LibraryKind kind)
{
    return UsesTsplCommands(link, kind) ? QByteArrayLiteral("ZZZCR\n") : QByteArrayLiteral("\x12\x62");
}

QByteArray ParameterWriteCommand(const PrinterLink& link, LibraryKind kind)
{
    return UsesTsplCommands(link, kind) ? QByteArrayLiteral("ZZZCW ") : QByteArrayLiteral("\x12\x63");
}

unsigned char ByteAt(const QByteArray& bytes, int index)
{
    return static_cast<unsigned char>(bytes.at(index));
}

BlockExchangeResult Failed(const ExchangeOutcome& outcome)
{
    return {outcome, {}};
}

} // namespace

quint16 ByteSum16(const QByteArray& bytes, int count)
{
    const int n = qMin(count, static_cast<int>(bytes.size()));
    quint16 sum = 0;
    for (int i = 0; i < n; ++i)
        sum = static_cast<quint16>(sum + ByteAt(bytes, i));
    return sum;
}

ReadOutcome ReadWithRetry(PrinterLink& link, LibraryKind kind, QByteArray& dest, int wanted, int pauseMs,
                          int tries, int at)
{
    ReadOutcome outcome;
    if (wanted <= 0)
        return outcome;
    for (int attempt = 0; attempt < tries; ++attempt) {
        // A stopped exchange reads no more.
        if (link.Pause().Interrupted())
            break;
        const int missing = wanted - outcome.received;
        QByteArray scratch;
        outcome.result = link.ReadData(kind, scratch, missing);
        // A library must never hand over more than asked; should one do so, the
        // surplus would belong to the next answer, not to this one.
        const int arrived = qMin(static_cast<int>(scratch.size()), missing);
        if (arrived > 0) {
            const int end = at + outcome.received + arrived;
            if (dest.size() < end)
                dest.resize(end, '\0');
            std::copy_n(scratch.constData(), arrived, dest.data() + at + outcome.received);
            outcome.received += arrived;
        }
        if (outcome.received == wanted || !link.Pause().Sleep(pauseMs))
            break;
    }
    return outcome;
}

QByteArray SealedBlock(const QByteArray& block)
{
    QByteArray sealed = block.left(ParameterBlockSize);
    sealed.resize(ParameterBlockSize, '\0');
    const quint16 sum = ByteSum16(sealed, ChecksumOffset);
    sealed[ChecksumOffset] = static_cast<char>(sum & 0xFF);
    sealed[ChecksumOffset + 1] = static_cast<char>(sum >> 8);
    return sealed;
}

bool IsSealedBlock(const QByteArray& block)
{
    if (block.size() != ParameterBlockSize || ByteAt(block, 0) != ParameterBlockMarker)
        return false;
    const quint16 sum = ByteSum16(block, ChecksumOffset);
    return ByteAt(block, ChecksumOffset) == (sum & 0xFF) && ByteAt(block, ChecksumOffset + 1) == (sum >> 8);
}

BlockExchangeResult ReadParameterBlock(PrinterLink& link, LibraryKind kind)
{
    const ExchangeRules rules = RulesOf(kind);
    PortSession port(link, kind,
                     rules.acceptsOpen5 ? PortSession::OpenRule::AlreadyOpenIsOpen
                                        : PortSession::OpenRule::ZeroOnly);
    if (!port.IsOpen())
        return Failed(port.OpenOutcome());
    return ReadParameterBlockOnOpenPort(link, kind);
}

BlockExchangeResult ReadParameterBlockOnOpenPort(PrinterLink& link, LibraryKind kind)
{
    const ExchangeRules rules = RulesOf(kind);
    QByteArray buffer(ParameterBlockSize, '\0');
    if (link.WriteData(kind, ParameterReadCommand(link, kind)) != 0)
        return Failed(link.LastOutcome());

    link.Pause().Sleep(200);
    const ReadOutcome first = ReadWithRetry(link, kind, buffer, ParameterBlockSize, 100, 2);
    int received = first.received;
    link.Pause().Sleep(50);

    // A printer that is slow to send the end of the block leaves the checksum bytes
    // empty: collect the missing tail behind what has already arrived.
    for (int tail = 0; tail < rules.tailReads; ++tail) {
        const bool checksumMissing =
            ByteAt(buffer, ChecksumOffset) == 0 && ByteAt(buffer, ChecksumOffset + 1) == 0;
        if (!checksumMissing || received >= ParameterBlockSize)
            break;
        const ReadOutcome more =
            ReadWithRetry(link, kind, buffer, ParameterBlockSize - received, 100, 2, received);
        received += more.received;
    }

    if (ByteAt(buffer, 0) != ParameterBlockMarker) {
        // The last read failed: its outcome says why; else the printer sent nothing, or
        // something that is no block.
        if (!link.LastOutcome().Ok())
            return Failed(link.LastOutcome());
        return Failed(
            ExchangeOutcome::Failure(received == 0 ? ExchangeStep::NoAnswer : ExchangeStep::BadAnswer));
    }
    if (!IsSealedBlock(buffer.left(ParameterBlockSize)))
        return Failed(ExchangeOutcome::Failure(ExchangeStep::BadChecksum));
    BlockExchangeResult outcome;
    outcome.block = buffer.left(ParameterBlockSize);
    return outcome;
}

int DrainPendingInput(PrinterLink& link, LibraryKind kind, int maxReads)
{
    int dropped = 0;
    for (int read = 0; read < maxReads; ++read) {
        QByteArray scratch;
        link.ReadData(kind, scratch, ParameterBlockSize);
        dropped += static_cast<int>(scratch.size());
        if (scratch.size() < ParameterBlockSize)
            break;
    }
    return dropped;
}

BlockExchangeResult WriteParameterBlock(PrinterLink& link, LibraryKind kind, const QByteArray& block)
{
    const ExchangeRules rules = RulesOf(kind);
    PortSession port(link, kind,
                     rules.acceptsOpen5 ? PortSession::OpenRule::AlreadyOpenIsOpen
                                        : PortSession::OpenRule::ZeroOnly);
    if (!port.IsOpen())
        return Failed(port.OpenOutcome());

    const QByteArray sealed = SealedBlock(block);
    if (port.Write(ParameterWriteCommand(link, kind)) != 0)
        return Failed(link.LastOutcome());
    link.Pause().Sleep(20);
    if (port.Write(sealed) != 0)
        return Failed(link.LastOutcome());
    return {};
}

} // namespace ppu
