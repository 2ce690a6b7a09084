// The Windows serial and parallel ports against printers: run under Wine by
// serial-over-wine.sh, which connects the ports named in PPU_TEST_COM_PORT (COM7) and
// PPU_TEST_LPT_PORT (LPT1, when set) to Linux virtual printers on pseudo-terminals and
// afterwards checks what the printers received.
// Exit status 0 when every check held; each failed check is named on standard error.
#include "ParallelTransport.h"
#include "PortAddress.h"
#include "PrinterResult.h"
#include "SerialTransport.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace Result = ppu::PrinterResult;

namespace {

int failures = 0;

void Check(bool held, const char* what, const QString& detail = {})
{
    if (!held) {
        ++failures;
        std::fprintf(stderr, "FAILED: %s %s\n", what, qPrintable(detail));
    }
}

std::unique_ptr<ppu::Transport> Port(const QString& portString, const ppu::TransportTimings& timings)
{
    ppu::PortAddress address;
    QString error;
    if (ppu::ParsePortString(portString, address, error) != 0) {
        Check(false, "the port string is understood", error);
        return nullptr;
    }
    if (address.kind == ppu::PortAddress::Kind::Parallel)
        return ppu::NewParallelTransport(address, timings);
    if (address.kind == ppu::PortAddress::Kind::Serial)
        return ppu::NewSerialTransport(address, timings);
    Check(false, "the port string names a serial or parallel port", portString);
    return nullptr;
}

// A parallel printer takes the text and sends nothing back.
void CheckParallel(const QString& lpt, const ppu::TransportTimings& timings)
{
    auto port = Port(lpt, timings);
    if (!port)
        return;
    Check(port->Open() == 0, "the parallel port opens", port->Error());
    Check(port->WriteAll(QByteArrayLiteral("\x1b@PPU parallel over Wine\n")) == 0,
          "the text goes out on the parallel port", port->Error());
    QByteArray answer;
    Check(port->Read(answer, 8) == 0 && answer.isEmpty(), "a parallel port reads nothing");
    auto missing = Port(QStringLiteral("LPT8"), timings);
    Check(missing && missing->Open() == Result::PortNotFound, "a parallel port the system lacks is not found",
          missing ? missing->Error() : QString());
}

} // namespace

int main()
{
    const char* named = std::getenv("PPU_TEST_COM_PORT");
    const QString com = QString::fromLatin1(named != nullptr ? named : "COM7");
    ppu::TransportTimings timings;
    timings.firstByteTimeoutMs = 400;
    timings.writeStallMs = 2000;

    auto line = Port(com + QStringLiteral(",BAUDRATE_115200"), timings);
    if (!line)
        return 1;
    const int opened = line->Open();
    Check(opened == 0, "the port opens", line->Error());
    if (opened != 0)
        return 1;

    // A test text, then the printer's real-time status: one byte back over the line.
    Check(line->WriteAll(QByteArrayLiteral("\x1b@PPU serial over Wine\n")) == 0, "the text is written",
          line->Error());
    Check(line->WriteAll(QByteArrayLiteral("\x10\x04\x01")) == 0, "the status query is written",
          line->Error());
    QByteArray answer;
    Check(line->Read(answer, 1) == 0 && answer.size() == 1, "the printer's status byte comes back",
          QStringLiteral("%1 bytes; %2").arg(answer.size()).arg(line->Error()));

    // Nothing more comes: the read ends empty after its first-byte limit, not at once
    // and not much later.
    QElapsedTimer clock;
    clock.start();
    Check(line->Read(answer, 8) == 0 && answer.isEmpty(), "a read with nothing to come ends empty");
    Check(clock.elapsed() >= timings.firstByteTimeoutMs - 50 && clock.elapsed() < 3000,
          "the empty read keeps its time limit", QStringLiteral("%1 ms").arg(clock.elapsed()));

    line->Close();
    Check(line->WriteAll("x") == Result::PortNotOpen, "a closed port refuses writes");

    auto missing = Port(QStringLiteral("COM98,BAUDRATE_9600"), timings);
    Check(missing && missing->Open() == Result::PortNotFound, "a port the system lacks is not found",
          missing ? missing->Error() : QString());
    if (const char* lpt = std::getenv("PPU_TEST_LPT_PORT"))
        CheckParallel(QString::fromLatin1(lpt), timings);
    return failures == 0 ? 0 : 1;
}
