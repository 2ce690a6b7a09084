#pragma once

#include "PrinterLink.h"
#include "TransferRunner.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>

namespace ppu {

// The font packet protocol of the ESC printers: DC2 'F' asks for a download and the
// printer answers "OK"; the font follows in packets of a fixed size, each acknowledged
// by the printer before the next is sent. A packet that is not full ends the font, so a
// font of an exact multiple of the packet size ends with an empty packet.
namespace FontProtocol {

constexpr int HeaderBytes = 10; // magic, index, length
constexpr int TrailerBytes = 2; // the constant sum bytes
constexpr int AckBytes = 12;    // echo of the magic and index, status, sum
constexpr int SmallPacket = 1024;
constexpr int LargePacket = 2048;

// The printer stores the font into flash after the first packet and acknowledges it
// only then; every later packet gets a short breath before its acknowledgement is read.
constexpr int StartAnswerWaitMs = 100;
constexpr int FirstPacketWaitMs = 14000;
constexpr int PacketWaitMs = 30;
// The window's pace between packets; a packet step waits longer in itself.
constexpr int TickMs = 10;

QByteArray StartRequest(); // 12 46
QByteArray StartAnswer();  // "OK"

// 1024 for library models in the catalogue's FontPacket1024B list, else 2048.
int PacketSizeFor(const ModelCatalogue& catalogue, const QString& libraryModel);
// Packets of a font: one more than whole packets fit, 0 for an empty file.
int PacketTotal(qint64 fileSize, int packetSize);
// The font's size in KB, rounded up (for the progress text).
int TotalKB(qint64 fileSize);
// The KB of the font that the first packetsSent packets carried, rounded up like the
// total: never more than the total (the last packets are not full, or carry nothing).
int SentKB(int packetsSent, int packetSize, qint64 fileSize);

// The packet with this index: DD CC BB AA, the index and the payload length (little
// endian), the payload filled up with 0xFF to packetSize, and the sum bytes A9 01 (the
// 16-bit sum of the first two packet bytes, the same in every packet).
QByteArray Packet(quint32 index, QByteArrayView payload, int packetSize);

// What an acknowledgement says about the packet it answers.
enum class AckVerdict { Good, Bad, BadSum };
// received: bytes that arrived; readResult: the library result of the last read.
// A short answer or a wrong echo is Bad. The status and the sum are looked at only
// when the read reported success; a read that reported a failure but brought the
// whole echo counts as good.
AckVerdict CheckAck(QByteArrayView packet, QByteArrayView ack, int received, int readResult);

// The progress text: "{1}" becomes the font's KB, then "{2}" the KB sent.
QString ProgressText(const QString& textTemplate, int totalKB, int sentKB);

} // namespace FontProtocol

// Why a font download stopped.
enum class FontFault {
    None,
    FileMissing,    // nothing at the path
    FileUnreadable, // a file that cannot be opened or read: fileError says why
    FileEmpty,      // a font of no bytes: the printer would replace its font by nothing
    Printer,        // the port did not open, or the printer did not take or acknowledge a
                    // request or a packet: the outcome says which step failed
    Stopped,        // the user stopped the download while it waited for the printer
};

// A font file sent to the selected printer through the ESC library, one packet per
// step. The file is read a packet at a time, so a font of any size costs one packet of
// memory.
class FontDownload {
public:
    explicit FontDownload(PrinterLink& link);
    ~FontDownload();
    FontDownload(const FontDownload&) = delete;
    FontDownload& operator=(const FontDownload&) = delete;

    struct StartResult {
        FontFault fault = FontFault::None;
        ExchangeOutcome outcome; // Printer: the step that failed
        ExchangeOutcome created; // the ESC printer made afresh; a failure does not stop the start
        QString fileError;       // why the file could not be read
        bool Ok() const { return fault == FontFault::None; }
    };

    // Checks the file (it must exist, be readable and hold at least one byte; nothing is
    // sent otherwise), makes the ESC printer for the selected model, opens the port,
    // asks for a download and waits for "OK". The port is closed again when the start
    // fails after opening it, so that the next start can open it.
    StartResult Start(const QString& path);

    // Sends the next packet, waits and checks its acknowledgement: Going (paced: the
    // wait for the acknowledgement is the pace), Finished after the last packet, or
    // Failed (LastFault says why; the port stays open until Stop).
    TransferStep SendPacket();

    // After the last packet: the test line when asked for, then the port is closed.
    void Complete(bool printTestLine);
    // Ends a transfer early (or after a failure): closes the ESC port.
    void Stop();

    // Told when a packet has been written, before its acknowledgement is waited for.
    std::function<void(int packetsSent, int waitMs)> PacketWritten;

    FontFault LastFault() const { return fault_; }
    const ExchangeOutcome& LastOutcome() const { return outcome_; }
    const QString& FileError() const { return fileError_; }
    const QString& Path() const { return path_; }

    qint64 FileSize() const { return fileSize_; }
    // The font bytes the packets sent so far carried.
    qint64 BytesSent() const { return std::min(sentOffset_, fileSize_); }
    int PacketSize() const { return packetSize_; }
    int PacketUnitKB() const { return packetSize_ / 1024; }
    int TotalKB() const { return FontProtocol::TotalKB(fileSize_); }
    int PacketsSent() const { return packetsSent_; }
    int PacketTotal() const { return packetTotal_; }
    int SentKB() const { return SentKB(packetsSent_); }
    int SentKB(int packetsSent) const { return FontProtocol::SentKB(packetsSent, packetSize_, fileSize_); }

    static constexpr const char* TestLine = "Print test text.";

private:
    TransferStep fail(FontFault fault, const ExchangeOutcome& outcome = {});
    // The outcome of an answer that is not the one waited for: the read's failure, or
    // an answer that came wrong.
    ExchangeOutcome wrongAnswer(int readResult) const;

    PrinterLink& link_;
    std::unique_ptr<QIODevice> file_;
    QString path_;
    qint64 fileSize_ = 0;
    int packetSize_ = FontProtocol::LargePacket;
    int packetsSent_ = 0;
    qint64 sentOffset_ = 0;
    int packetTotal_ = 0;
    FontFault fault_ = FontFault::None;
    ExchangeOutcome outcome_;
    QString fileError_;
};

} // namespace ppu
