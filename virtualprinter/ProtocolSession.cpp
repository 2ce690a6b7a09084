/*
 * Cuts one client's byte stream into commands and collects the answers. Feed buffers the input and
 * calls step until the buffer is used up or a command is incomplete; step serves an open mode
 * (firmware, continuation, parameter block, font transfer) before the printer's language gets the
 * bytes. Handlers queue their bytes through Answer, and takeReplies empties that queue and applies
 * the answer faults when Feed or StateChanged returns. Settings, stores and counters belong to the
 * printer, not to the session. End closes the session and discards answers still queued.
 */
#include "ProtocolSession.h"

#include "EscCommands.h"
#include "PrinterStatus.h"

namespace vprinter {
namespace {

constexpr char FontMagic[] = "\xDD\xCC\xBB\xAA";
constexpr int FontHeader = 10; // magic, index, length
// The same for each packet, whatever its payload: 0x1A9, which arrives low byte first as A9 01.
constexpr quint16 FontPacketSum = 0xDD + 0xCC;

// Where char is signed, 0xDD would turn negative and spoil the shifts and ORs that build numbers.
// The caller checks the range.
unsigned char at(QByteArrayView in, qsizetype i)
{
    return static_cast<unsigned char>(in[i]);
}

} // namespace

ProtocolSession::ProtocolSession(VirtualPrinter& printer) : printer_(printer), receipt_(printer) {}

ProtocolSession::~ProtocolSession() = default;

void ProtocolSession::Answer(const QByteArray& bytes, int delayMs)
{
    // A client that asks and asks without reading gets no more than a printer's buffer holds.
    if (replyBytes_ + bytes.size() > printer_.Limits().answerBacklog) {
        // The answer is dropped whole, never cut; the queue has room again after the next
        // takeReplies.
        overrun_ = true;
        return;
    }
    replyBytes_ += bytes.size();
    replies_.append(Reply{bytes, delayMs});
}

void ProtocolSession::Continue(std::unique_ptr<Continuation> continuation)
{
    continuation_ = std::move(continuation);
}

void ProtocolSession::SetAutomaticStatus(int mask)
{
    automaticStatus_ = mask;
    // Switching on reports at once and remembers that report, so StateChanged speaks up only when
    // the four bytes differ from it. The bits of the mask are not told apart here.
    if (mask != 0) {
        lastAutomaticStatus_ = PrinterStatus::Automatic(printer_.Faults());
        Answer(lastAutomaticStatus_);
    }
}

QList<Reply> ProtocolSession::StateChanged()
{
    if (automaticStatus_ != 0 && !ended_) {
        const QByteArray status = PrinterStatus::Automatic(printer_.Faults());
        if (status != lastAutomaticStatus_) {
            lastAutomaticStatus_ = status;
            Answer(status);
        }
    }
    return takeReplies();
}

void ProtocolSession::StartFontTransfer()
{
    fontTransfer_ = true;
    nextFontPacket_ = 0;
    incomingFont_ = {};
}

QList<Reply> ProtocolSession::Feed(const QByteArray& bytes)
{
    printer_.State().counters.bytesReceived += bytes.size();
    printer_.State().recent.Append(bytes);
    buffer_.append(bytes);
    qsizetype pos = 0;
    while (pos < buffer_.size()) {
        // A view into buffer_, which is why used bytes are removed only after the loop and not
        // after each command.
        const QByteArrayView in = QByteArrayView(buffer_).sliced(pos);
        const int used = step(in);
        if (used == NeedMore) {
            if (in.size() > MaxCommand) { // no printer waits that long for one command
                printer_.KeepRaw(in);
                pos = buffer_.size();
            }
            break;
        }
        pos += used;
    }
    buffer_.remove(0, pos);
    return takeReplies();
}

QList<Reply> ProtocolSession::takeReplies()
{
    QList<Reply> replies;
    replies.swap(replies_);
    // The answer limit thus applies to what one Feed or StateChanged collects, not to the whole
    // session.
    replyBytes_ = 0;
    const FaultSet& faults = printer_.Faults();
    // Silent answers are already off the queue, so they do not come out later, and they are not
    // counted as sent.
    if (faults.silent)
        return {};
    for (Reply& reply : replies) {
        reply.delayMs += faults.delayMs;
        // Halving rounds down: a four-byte status keeps two bytes, a one-byte status none. The
        // count of sent bytes below uses the shortened length.
        if (faults.shortAnswers)
            reply.bytes.truncate(reply.bytes.size() / 2);
        if (faults.garbageAnswers) {
            for (char& byte : reply.bytes)
                byte = static_cast<char>(noise_.generate() & 0xFF);
        }
        printer_.State().counters.bytesSent += reply.bytes.size();
    }
    return replies;
}

int ProtocolSession::step(QByteArrayView in)
{
    PrinterState& state = printer_.State();
    if (state.firmwareUpdateMode) {
        // Waiting for its firmware, the printer takes everything as firmware data.
        state.firmwareBytes += in.size();
        return static_cast<int>(in.size());
    }
    if (continuation_) {
        const int used = continuation_->Step(in, *this);
        if (continuation_ && continuation_->Done()) {
            continuation_.reset();
            // A continuation can finish without using these bytes. They go straight to the next
            // handler, or they would lie in the buffer until the client sends more.
            if (used == NeedMore)
                return step(in);
        }
        return used;
    }
    if (expectingBlock_) {
        // The block is taken only as a whole, so until then its bytes are never read as commands.
        if (in.size() < Block::Size)
            return NeedMore;
        expectingBlock_ = false;
        printer_.StoreBlock(in.first(Block::Size).toByteArray());
        return Block::Size;
    }
    // A result of -1 means the transfer is over, and the same bytes go on below as an ordinary
    // command.
    if (fontTransfer_) {
        const int used = stepFontPacket(in);
        if (used >= 0)
            return used;
    }
    const unsigned char first = at(in, 0);
    if (first == 0x1B && printer_.State().language != Language::Esc) {
        const int used = stepStatusQuery(in);
        if (used >= 0)
            return used;
    }
    switch (printer_.State().language) {
    case Language::Esc:
        return first < 0x20 ? EscCommands::StepCommand(in, *this) : EscCommands::StepText(in, *this);
    case Language::Tspl:
        // While tspl_ is busy, a byte that could start a binary command goes to it as well.
        if (!tspl_.Busy() && EscCommands::StartsBinaryCommand(first))
            return EscCommands::StepCommand(in, *this);
        return tspl_.Step(in, *this);
    case Language::Cpcl:
        if (EscCommands::StartsBinaryCommand(first))
            return EscCommands::StepCommand(in, *this);
        return cpcl_.Step(in, *this);
    case Language::Zpl:
        if (EscCommands::StartsBinaryCommand(first))
            return EscCommands::StepCommand(in, *this);
        return zpl_.Step(in, *this);
    }
    return static_cast<int>(in.size());
}

// The status queries of the label languages: TSPL ESC !? and ESC !S, CPCL ESC h.
// -1 when the input holds none.
int ProtocolSession::stepStatusQuery(QByteArrayView in)
{
    const Language language = printer_.State().language;
    const FaultSet& state = printer_.Faults();
    if (language == Language::Tspl) {
        // A lone ESC, or ESC with '!', may still become a query. Any other second byte goes to the
        // language at once.
        if (in.size() < 3)
            return (in.size() < 2 || in[1] == '!') ? NeedMore : -1;
        if (in[1] != '!' || (in[2] != '?' && in[2] != 'S'))
            return -1;
        ++printer_.State().counters.statusQueries;
        Answer(in[2] == '?' ? PrinterStatus::TsplStatusByte(state) : PrinterStatus::TsplStatusText(state));
        return 3;
    }
    if (language == Language::Cpcl) {
        if (in.size() < 2)
            return NeedMore;
        if (in[1] != 'h')
            return -1;
        ++printer_.State().counters.statusQueries;
        Answer(PrinterStatus::CpclStatus(state));
        return 2;
    }
    return -1;
}

// A font packet: magic, index, length, payload, sum. -1 when the input holds no
// packet, which ends the transfer.
int ProtocolSession::stepFontPacket(QByteArrayView in)
{
    // The length is given so that the literal's closing zero stays out of the comparison.
    const QByteArrayView magic(FontMagic, 4);
    // DD CC alone may be the start of a packet and waits; DD 00 cannot be and ends the transfer.
    if (in.size() < magic.size())
        return magic.startsWith(in) ? NeedMore : (fontTransfer_ = false, -1);
    if (!in.startsWith(magic)) {
        fontTransfer_ = false;
        return -1;
    }
    // The printer expects its own packet size but takes the other one the family
    // uses when the sum bytes show that the packet is of that size. The payload is
    // font data and may hold the sum bytes anywhere, so a size only counts when the
    // packet's length field fits it: behind a shorter payload comes 0xFF padding.
    const int own = printer_.Options().fontPacketSize;
    const int other = own == 1024 ? 2048 : 1024;
    bool complete = true;
    for (int size : {own, other}) {
        const int total = FontHeader + size + 2;
        if (in.size() < total) {
            complete = false;
            continue;
        }
        // With 1024 expected, a 2048 packet may happen to hold A9 01 at offset 1034. Its length
        // field of 2048 is above 1024, so the loop goes on to the size of 2060 bytes in total.
        const int length = at(in, 8) | (at(in, 9) << 8);
        const quint16 sum = at(in, total - 2) | (at(in, total - 1) << 8);
        if (sum == FontPacketSum && length <= size)
            return acknowledgeFontPacket(in.first(total), size);
    }
    if (!complete)
        return NeedMore;
    // Neither size fits, so the packet is judged by the expected one and the client gets an error
    // status instead of silence.
    return acknowledgeFontPacket(in.first(FontHeader + own + 2), own);
}

int ProtocolSession::acknowledgeFontPacket(QByteArrayView packet, int packetSize)
{
    PrinterState& state = printer_.State();
    const FaultSet& faults = printer_.Faults();
    ++state.counters.fontPackets;
    const quint32 index = at(packet, 4) | (at(packet, 5) << 8) | (at(packet, 6) << 16) |
                          (static_cast<quint32>(at(packet, 7)) << 24);
    const int length = at(packet, 8) | (at(packet, 9) << 8);
    const quint16 sum = at(packet, packet.size() - 2) | (at(packet, packet.size() - 1) << 8);

    quint16 status = 0;
    // The sum comes first, as the other fields mean little in a damaged packet. The length test
    // must pass before the payload is copied, because it keeps the copy inside the packet.
    if (sum != FontPacketSum)
        status = 2; // damaged packet
    else if (index != nextFontPacket_)
        status = 3; // out of sequence
    else if (length > packetSize)
        status = 4;
    else if (faults.rejectFontFromPacket >= 0 && index >= static_cast<quint32>(faults.rejectFontFromPacket))
        status = 1;

    // A refused packet leaves nextFontPacket_ alone, so the client can send the same index again.
    if (status == 0) {
        incomingFont_.data.append(packet.sliced(FontHeader, length));
        incomingFont_.packetSize = packetSize;
        ++incomingFont_.packets;
        ++nextFontPacket_;
        // With 1024-byte packets a length of 300 ends the font. A font of exactly 2048 bytes needs
        // a third packet of length 0.
        if (length < packetSize) { // a packet that is not full is the last one
            printer_.StoreFont(incomingFont_);
            fontTransfer_ = false;
        }
    } else {
        ++state.counters.fontPacketsRejected;
    }

    // Twelve bytes in all: magic and index echoed, status, then the sum of those ten. For index 0
    // and status 0 the sum is 0x30E, sent as 0E 03.
    QByteArray ack = packet.first(8).toByteArray();
    ack.append(static_cast<char>(status & 0xFF));
    ack.append(static_cast<char>(status >> 8));
    quint16 ackSum = 0;
    for (char c : ack)
        ackSum = static_cast<quint16>(ackSum + static_cast<unsigned char>(c));
    if (faults.badFontAckSum)
        ackSum = static_cast<quint16>(ackSum + 1);
    ack.append(static_cast<char>(ackSum & 0xFF));
    ack.append(static_cast<char>(ackSum >> 8));
    // After the first packet the printer prepares its font memory before it answers.
    Answer(ack, index == 0 ? printer_.Options().fontPauseMs : 0);
    return static_cast<int>(packet.size());
}

void ProtocolSession::End()
{
    if (ended_)
        return;
    ended_ = true;
    // An unfinished command is kept as raw bytes, but part of a parameter block is not. This has
    // to be tested before expectingBlock_ is cleared below.
    if (!buffer_.isEmpty() && !printer_.State().firmwareUpdateMode && !expectingBlock_)
        printer_.KeepRaw(buffer_);
    buffer_.clear();
    expectingBlock_ = false;
    fontTransfer_ = false;
    if (continuation_) {
        continuation_->Abandon(*this);
        continuation_.reset();
    }
    tspl_.End(*this);
    cpcl_.End(*this);
    zpl_.End(*this);
    receipt_.Cut();
    // Comes last, so that anything queued during the closing steps above is dropped too.
    replies_.clear();
    replyBytes_ = 0;
}

} // namespace vprinter
