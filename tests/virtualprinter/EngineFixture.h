#pragma once

#include "ProtocolSession.h"
#include "VirtualPrinter.h"

#include <QByteArray>
#include <memory>

namespace vprinter::test {

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A 256-byte block with the marker, some content and a right checksum.
inline QByteArray SealedBlock(char fill)
{
    QByteArray block(Block::Size, fill);
    block[0] = static_cast<char>(Block::Marker);
    Block::Seal(block);
    return block;
}

// One printer of a family and one connection to it.
class Engine {
public:
    explicit Engine(const char* family, Language language, FaultSet faults = {})
    {
        EngineOptions options = EngineOptions::ForFamily(*FindFamily(QString::fromLatin1(family)));
        options.language = language;
        options.faults = faults;
        printer = std::make_unique<VirtualPrinter>(options);
        session = printer->OpenSession();
    }
    explicit Engine(const char* family) : Engine(family, FindFamily(QString::fromLatin1(family))->language) {}

    // The answers to the bytes, joined.
    QByteArray Send(const QByteArray& bytes)
    {
        last = session->Feed(bytes);
        QByteArray joined;
        for (const Reply& reply : last)
            joined += reply.bytes;
        return joined;
    }
    // Ends the connection and opens a new one.
    void Reconnect()
    {
        session->End();
        session = printer->OpenSession();
    }
    PrinterState& State() { return printer->State(); }

    std::unique_ptr<VirtualPrinter> printer;
    std::unique_ptr<ProtocolSession> session;
    QList<Reply> last;
};

} // namespace vprinter::test
