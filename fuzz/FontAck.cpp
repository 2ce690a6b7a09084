// The font download's check of a printer's acknowledgement, against packets built from
// the input.
//   input: INDEX(4) SIZE-CHOICE(1) RECEIVED(1) READ-RESULT(1) ACK(12) PAYLOAD...
#include "FontDownload.h"
#include "FuzzSupport.h"

using namespace ppu;
using ppu::fuzz::Input;

// Builds a packet and an acknowledgement from one input, checks the packet's layout, then checks
// what a good verdict promises. The received count and the read result are chosen apart from the
// acknowledgement's bytes, so they may contradict them. Verdicts other than good only have to be
// returned.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    quint32 index = 0;
    // Low byte first: input bytes 01 02 00 00 give index 513.
    for (int i = 0; i < 4; ++i)
        index |= static_cast<quint32>(input.Byte()) << (8 * i);
    const int packetSize = input.Byte() % 2 == 0 ? FontProtocol::SmallPacket : FontProtocol::LargePacket;
    const int received = input.Byte() % 16;
    const int readResult = input.Byte() % 3 == 0 ? 0 : input.Byte();
    QByteArray ack;
    for (int i = 0; i < FontProtocol::AckBytes; ++i)
        ack.append(static_cast<char>(input.Byte()));
    // A count above the 12 bytes built cuts nothing, so the check also meets counts larger than
    // the buffer.
    ack.truncate(received);
    const QByteArray payload = input.Rest();

    const QByteArray packet = FontProtocol::Packet(index, payload, packetSize);
    PPU_FUZZ_CHECK(packet.size() == packetSize + FontProtocol::HeaderBytes + FontProtocol::TrailerBytes);
    PPU_FUZZ_CHECK(packet.endsWith(QByteArrayLiteral("\xA9\x01")));
    const int length = static_cast<unsigned char>(packet[8]) | static_cast<unsigned char>(packet[9]) << 8;
    // The length field, low byte first at offset 8, counts payload bytes and stops at the packet
    // size when the payload is longer.
    PPU_FUZZ_CHECK(length == std::min<qsizetype>(payload.size(), packetSize));

    const FontProtocol::AckVerdict verdict = FontProtocol::CheckAck(packet, ack, received, readResult);
    if (verdict == FontProtocol::AckVerdict::Good) {
        PPU_FUZZ_CHECK(received == FontProtocol::AckBytes && ack.left(8) == packet.left(8));
        if (readResult == 0)
            PPU_FUZZ_CHECK(ack[8] == 0 && ack[9] == 0);
    }
    return 0;
}
