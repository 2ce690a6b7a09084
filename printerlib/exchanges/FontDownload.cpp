/*
 * Sends a font file to the selected printer through the ESC library, one acknowledged packet per
 * call. Start checks the file, opens the port and waits for the printer's consent; only then does
 * it take over the file and fix the packet size and total. Each SendPacket reads the piece at
 * sentOffset_, wraps it, writes it, waits and judges the answer, so that offset and the packet
 * count are the state of the transfer. The caller repeats it until it reports Finished or Failed,
 * then calls Complete or Stop to release the file and the port.
 */
#include "FontDownload.h"

#include "ByteText.h"
#include "ParameterExchange.h"
#include "SendSource.h"
#include "Services.h"

#include <QFileInfo>

#include <algorithm>

namespace ppu {

namespace FontProtocol {

namespace {

constexpr unsigned char Magic[4] = {0xDD, 0xCC, 0xBB, 0xAA};
constexpr int EchoBytes = 8; // magic and index
constexpr int AckStatusAt = 8;
constexpr int AckSumAt = 10;

// Writes the low width bytes of value, lowest first: 0x01A9 in two bytes becomes A9 01. The array
// must already reach at + width, since nothing here makes it longer.
void PutLittleEndian(QByteArray& bytes, int at, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The cast keeps bytes from 0x80 up positive where char is signed; a negative one would spoil the
// OR that joins the two sum bytes in CheckAck.
unsigned char ByteAt(QByteArrayView bytes, int index)
{
    return static_cast<unsigned char>(bytes[index]);
}

} // namespace

QByteArray StartRequest()
{
    return QByteArrayLiteral("\x12\x46");
}

QByteArray StartAnswer()
{
    return QByteArrayLiteral("OK");
}

int PacketSizeFor(const ModelCatalogue& catalogue, const QString& libraryModel)
{
    return catalogue.UsesFontPacket1024B(libraryModel) ? SmallPacket : LargePacket;
}

int PacketTotal(qint64 fileSize, int packetSize)
{
    if (fileSize <= 0 || packetSize <= 0)
        return 0;
    // The added one is the closing packet that is not full: 5000 bytes at 2048 give 2 + 1 = 3, and
    // 4096 bytes also give 3, the third being empty.
    return static_cast<int>(fileSize / packetSize + 1);
}

int TotalKB(qint64 fileSize)
{
    return static_cast<int>((fileSize + 1023) / 1024);
}

int SentKB(int packetsSent, int packetSize, qint64 fileSize)
{
    // Three packets of 2048 make 6144, which is cut to the 5000 bytes of the font and shows as 5
    // KB. The product is formed in 64 bits so that it cannot overflow an int.
    const qint64 carried =
        std::clamp<qint64>(qint64{packetsSent} * packetSize, 0, std::max<qint64>(fileSize, 0));
    return TotalKB(carried);
}

QByteArray Packet(quint32 index, QByteArrayView payload, int packetSize)
{
    const int length = static_cast<int>(std::min<qsizetype>(payload.size(), packetSize));
    // The buffer starts full of 0xFF, so whatever the payload does not cover is already the
    // filling.
    QByteArray packet(HeaderBytes + packetSize + TrailerBytes, '\xFF');
    std::copy(std::begin(Magic), std::end(Magic), packet.begin());
    PutLittleEndian(packet, 4, index, 4);
    PutLittleEndian(packet, 8, static_cast<quint32>(length), 2);
    std::copy_n(payload.data(), length, packet.data() + HeaderBytes);
    // The printer checks the sum of the first two bytes only, which never changes.
    const quint16 sum = ByteSum16(packet, 2);
    PutLittleEndian(packet, HeaderBytes + packetSize, sum, 2);
    return packet;
}

AckVerdict CheckAck(QByteArrayView packet, QByteArrayView ack, int received, int readResult)
{
    // These size checks come first because the comparisons and ByteAt below read that many bytes
    // without testing again.
    if (received != AckBytes || ack.size() < AckBytes || packet.size() < EchoBytes)
        return AckVerdict::Bad;
    if (ack.first(EchoBytes) != packet.first(EchoBytes))
        return AckVerdict::Bad;
    if (readResult != 0)
        return AckVerdict::Good;
    if (ByteAt(ack, AckStatusAt) != 0 || ByteAt(ack, AckStatusAt + 1) != 0)
        return AckVerdict::Bad;
    // The sum covers the ten bytes before it, the echo and the status, and is stated low byte
    // first.
    const quint16 sum = ByteSum16(ack.first(AckSumAt).toByteArray(), AckSumAt);
    const quint16 stated = static_cast<quint16>(ByteAt(ack, AckSumAt) | (ByteAt(ack, AckSumAt + 1) << 8));
    return sum == stated ? AckVerdict::Good : AckVerdict::BadSum;
}

QString ProgressText(const QString& textTemplate, int totalKB, int sentKB)
{
    const QString first = ReplaceFirst(textTemplate, QStringLiteral("{1}"), QString::number(totalKB));
    return ReplaceFirst(first, QStringLiteral("{2}"), QString::number(sentKB));
}

} // namespace FontProtocol

FontDownload::FontDownload(PrinterLink& link) : link_(link) {}

FontDownload::~FontDownload() = default;

// Keeps the reason for LastFault and LastOutcome and reports the counts reached. The port and the
// file stay as they are, so Stop is still due.
TransferStep FontDownload::fail(FontFault fault, const ExchangeOutcome& outcome)
{
    fault_ = fault;
    outcome_ = outcome;
    return TransferStep::Failed(packetsSent_, packetTotal_);
}

ExchangeOutcome FontDownload::wrongAnswer(int readResult) const
{
    return readResult != 0 ? link_.LastOutcome() : ExchangeOutcome::Failure(ExchangeStep::BadAnswer);
}

FontDownload::StartResult FontDownload::Start(const QString& path)
{
    StartResult start;
    // What an earlier transfer left is cleared first, so the object can start again. file_ stays
    // null until the printer has agreed, and SendPacket tests just that.
    fault_ = FontFault::None;
    outcome_ = {};
    fileError_.clear();
    file_.reset();
    path_ = path;
    packetsSent_ = 0;
    sentOffset_ = 0;
    packetTotal_ = 0;

    if (path.isEmpty() || !QFileInfo::exists(path)) {
        start.fault = fault_ = FontFault::FileMissing;
        return start;
    }
    // A file that cannot be read, or gives nothing, is reported before anything goes to
    // the printer.
    SendSource source = OpenSendSource(path);
    if (!source.device) {
        start.fault = fault_ = FontFault::FileUnreadable;
        start.fileError = fileError_ = source.error;
        return start;
    }
    if (source.size == 0) {
        start.fault = fault_ = FontFault::FileEmpty;
        return start;
    }

    if (link_.CreatePrinter(LibraryKind::Esc, link_.ActivePrinter.LibraryModel) != 0)
        start.created = link_.LastOutcome();
    if (link_.OpenPort(LibraryKind::Esc, link_.ActivePrinter.PortString) != 0) {
        start.fault = fault_ = FontFault::Printer;
        start.outcome = outcome_ = link_.LastOutcome();
        return start;
    }

    // For failures after the port was opened; the returns above have no port to close. The outcome
    // is stored before ClosePort runs, so closing cannot replace it.
    const auto failStart = [&](FontFault fault, const ExchangeOutcome& outcome) {
        start.fault = fault_ = fault;
        start.outcome = outcome_ = outcome;
        link_.ClosePort(LibraryKind::Esc);
        return start;
    };
    if (link_.WriteData(LibraryKind::Esc, FontProtocol::StartRequest()) != 0)
        return failStart(FontFault::Printer, link_.LastOutcome());
    if (!link_.Pause().Sleep(FontProtocol::StartAnswerWaitMs))
        return failStart(FontFault::Stopped, {});
    QByteArray answer;
    const ReadOutcome read = ReadWithRetry(link_, LibraryKind::Esc, answer, 2, 100, 2);
    if (read.received != 2 || answer != FontProtocol::StartAnswer())
        return failStart(FontFault::Printer, wrongAnswer(read.result));

    file_ = std::move(source.device);
    fileSize_ = source.size;
    packetSize_ = FontProtocol::PacketSizeFor(link_.Catalogue(), link_.ActivePrinter.LibraryModel);
    packetTotal_ = FontProtocol::PacketTotal(fileSize_, packetSize_);
    return start;
}

TransferStep FontDownload::SendPacket()
{
    if (!file_) // no start: there is no port to write the packet to
        return fail(FontFault::Printer,
                    ExchangeOutcome::Failure(ExchangeStep::Write, PrinterResult::PortNotOpen));
    // Zero for the closing packet of an exact multiple: with 4096 bytes at 2048 the third call
    // finds offset 4096 and sends an empty payload. The size is the one taken at the start, so
    // bytes appended since are not sent.
    const qint64 length = std::clamp<qint64>(fileSize_ - sentOffset_, 0, packetSize_);
    QByteArray payload;
    if (length > 0) {
        if (!file_->seek(sentOffset_)) {
            fileError_ = file_->errorString();
            return fail(FontFault::FileUnreadable);
        }
        payload = file_->read(length);
        // A short read has to end the transfer: the offset moves by whole packets, so the bytes
        // left out would not be sent later.
        if (payload.size() != length) {
            const auto* file = qobject_cast<QFileDevice*>(file_.get());
            fileError_ = file != nullptr && file->error() != QFileDevice::NoError
                             ? file->errorString()
                             : QStringLiteral("the file became shorter while it was sent");
            return fail(FontFault::FileUnreadable);
        }
    }
    // The index counts from 0, so it equals the number of packets sent before this one.
    const QByteArray packet = FontProtocol::Packet(static_cast<quint32>(packetsSent_), payload, packetSize_);
    if (link_.WriteData(LibraryKind::Esc, packet) != 0)
        return fail(FontFault::Printer, link_.LastOutcome());

    // Counted as soon as it is written, so a failure from here on includes this packet. The offset
    // may pass the end of the file; BytesSent cuts it back.
    sentOffset_ += packetSize_;
    ++packetsSent_;
    const int waitMs = packetsSent_ == 1 ? FontProtocol::FirstPacketWaitMs : FontProtocol::PacketWaitMs;
    if (PacketWritten)
        PacketWritten(packetsSent_, waitMs);
    // Stopped while the printer works: the port is closed by whoever stopped it, and
    // the acknowledgement is not waited for.
    if (!link_.Pause().Sleep(waitMs))
        return fail(FontFault::Stopped);

    QByteArray ack;
    const ReadOutcome read = ReadWithRetry(link_, LibraryKind::Esc, ack, FontProtocol::AckBytes, 150, 5);
    switch (FontProtocol::CheckAck(packet, ack, read.received, read.result)) {
    case FontProtocol::AckVerdict::Bad:
        return fail(FontFault::Printer, wrongAnswer(read.result));
    case FontProtocol::AckVerdict::BadSum:
        return fail(FontFault::Printer, ExchangeOutcome::Failure(ExchangeStep::BadChecksum));
    case FontProtocol::AckVerdict::Good:
        break;
    }
    if (packetsSent_ < packetTotal_)
        return TransferStep::GoingAfterWait(packetsSent_, packetTotal_);
    return TransferStep::Finished(packetTotal_);
}

void FontDownload::Complete(bool printTestLine)
{
    // The test line needs the open port, so it goes out before Stop.
    if (printTestLine)
        link_.PrintTextSA(QString::fromLatin1(TestLine));
    Stop();
}

void FontDownload::Stop()
{
    // Without file_ a later SendPacket fails with PortNotOpen instead of writing to the closed
    // port.
    file_.reset();
    link_.ClosePort(LibraryKind::Esc);
}

} // namespace ppu
