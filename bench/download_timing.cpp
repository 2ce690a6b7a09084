// Timing and memory figures of the downloads, measured by hand over loopback TCP:
//   1. a font download against the virtual printer reaches at least 0.9 times the
//      packet floor rate (one packet per 30 ms pause plus its acknowledgement);
//   2. a 1 MiB TSPL file download against the virtual printer finishes within 1.2
//      times the raw write of the same bytes;
//   3. a 64 MiB file download holds no copy of the file: the peak resident memory
//      grows by far less than the file.
// Each figure is one function, so that the benchmark program can take them over.
// Run: download-timing (beside virtual-printer in the build's bin folder); prints each figure with its limit
// and exits non-zero when one is missed.
#include "FontDownload.h"
#include "LoopbackPeer.h"
#include "ModelCatalogue.h"
#include "PortPrinterLibrary.h"
#include "Services.h"
#include "TextStore.h"
#include "TransferRunner.h"
#include "TsplFiles.h"
#include "VirtualPrinterProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace ppu;

namespace {

// The running program's pause without widgets: a local event loop, so the runner's
// timer and the socket keep going. The printer's 14 s flash write after the first font
// packet is shortened to the virtual printer's own first-packet pause.
class LoopPause final : public PauseService {
public:
    explicit LoopPause(int firstPacketMs) : firstPacketMs_(firstPacketMs) {}
    void Sleep(int milliseconds) override
    {
        if (milliseconds == FontProtocol::FirstPacketWaitMs)
            milliseconds = firstPacketMs_;
        QEventLoop loop;
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

private:
    int firstPacketMs_;
};

struct Link {
    explicit Link(PauseService& pause) : link(tspl, cpcl, esc, catalogue, pause)
    {
        catalogue.FontPacket1024B = QStringLiteral("LM-58,");
    }
    TransportTimings timings;
    PortPrinterLibrary tspl{LibraryKind::Tspl, timings}, cpcl{LibraryKind::Cpcl, timings},
        esc{LibraryKind::Esc, timings};
    TextStore texts;
    ModelCatalogue catalogue{texts};
    PrinterLink link;
};

// Runs a transfer on the runner's timer inside an event loop, as a window does.
TransferRunner::End RunOnTimer(TransferRunner& runner, TransferRunner::Step step, int intervalMs)
{
    QEventLoop loop;
    TransferRunner::End end = TransferRunner::End::Cancelled;
    QObject::connect(&runner, &TransferRunner::ended, &loop, [&](TransferRunner::End e) {
        end = e;
        loop.quit();
    });
    runner.Start(std::move(step), intervalMs);
    loop.exec();
    return end;
}

bool Report(const char* what, double value, const char* unit, double limit, bool atLeast)
{
    const bool ok = atLeast ? value >= limit : value <= limit;
    std::printf("%-58s %10.3f %-6s (%s %.3f) %s\n", what, value, unit, atLeast ? ">=" : "<=", limit,
                ok ? "ok" : "MISSED");
    return ok;
}

} // namespace

// The font packet rate after the first packet, against the floor of one packet per
// 30 ms pause plus its acknowledgement (the acknowledgement's time measured alone).
bool FontPacketRate()
{
    test::VirtualPrinterProcess printer;
    if (!printer.Start({QStringLiteral("--family"), QStringLiteral("Plover P58"),
                        QStringLiteral("--font-pause"), QStringLiteral("20")})) {
        std::printf("virtual printer did not start\n");
        return false;
    }
    LoopPause pause(20);
    Link l(pause);
    l.link.ActivePrinter.LibraryModel = QStringLiteral("LM-58");
    l.link.ActivePrinter.PortString = printer.PortString();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("font.bin"));
    constexpr int Packets = 120;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(Packets * 1024 - 100, '\x5A'));
    file.close();

    FontDownload download(l.link);
    QElapsedTimer clock;
    qint64 firstAcked = -1;
    download.PacketWritten = [&](int sent, int) {
        if (sent == 2)
            firstAcked = clock.nsecsElapsed();
    };
    if (!download.Start(path).Ok()) {
        std::printf("font download did not start\n");
        return false;
    }
    clock.start();
    TransferRunner runner;
    const TransferRunner::End end = RunOnTimer(
        runner, [&] { return download.SendPacket(); }, FontProtocol::TickMs);
    const double elapsedMs = (clock.nsecsElapsed() - firstAcked) / 1e6;
    download.Stop();
    if (end != TransferRunner::End::Finished) {
        std::printf("font download ended early\n");
        return false;
    }
    // Packets 2 to N (the first one's write is timed from packet 2's write).
    const double perPacketMs = elapsedMs / (download.PacketsSent() - 2);

    // The acknowledgement alone: one more download, timing only the reads.
    LoopPause quick(20);
    Link m(quick);
    m.link.ActivePrinter.LibraryModel = QStringLiteral("LM-58");
    m.link.ActivePrinter.PortString = printer.PortString();
    m.link.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM-58"));
    m.link.OpenPort(LibraryKind::Esc, printer.PortString());
    m.link.WriteData(LibraryKind::Esc, FontProtocol::StartRequest());
    QByteArray answer;
    m.link.ReadData(LibraryKind::Esc, answer, 2);
    double ackMs = 0;
    constexpr int AckRuns = 20;
    for (int i = 0; i < AckRuns; ++i) {
        const QByteArray packet = FontProtocol::Packet(i, QByteArray(1024, '\x33'), 1024);
        m.link.WriteData(LibraryKind::Esc, packet);
        if (i == 0)
            quick.Sleep(40); // the first-packet pause of the printer
        QElapsedTimer ack;
        ack.start();
        QByteArray reply;
        m.link.ReadData(LibraryKind::Esc, reply, FontProtocol::AckBytes);
        if (i > 0)
            ackMs += ack.nsecsElapsed() / 1e6;
    }
    m.link.ClosePort(LibraryKind::Esc);
    ackMs /= AckRuns - 1;
    const double floorMs = FontProtocol::PacketWaitMs + ackMs;
    std::printf("font: %d packets, %.3f ms each after the first; floor %.3f ms (30 ms + %.3f ms ack)\n",
                download.PacketsSent(), perPacketMs, floorMs, ackMs);
    return Report("font packet rate / floor rate", floorMs / perPacketMs, "x", 0.9, true);
}

namespace {

QString WriteBigFile(const QTemporaryDir& dir, const QString& name, qint64 size, const QByteArray& head)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(head);
    QByteArray block(1 << 20, '\x41');
    qint64 left = size - head.size();
    while (left > 0) {
        const qint64 n = std::min<qint64>(left, block.size());
        file.write(block.constData(), n);
        left -= n;
    }
    return path;
}

} // namespace

// A 1 MiB file to the virtual printer's flash through the file sender on the runner's
// timer, against one raw write of the same bytes on the same kind of connection.
bool FileDownloadTime()
{
    QTemporaryDir dir;
    constexpr qint64 Size = 1 << 20;
    const QByteArray head = "\"BIG.DAT\"," + QByteArray::number(Size - 20) + ",";
    const QString path = WriteBigFile(dir, QStringLiteral("big.dat"), Size - 20 + head.size(), head);
    QFile whole(path);
    whole.open(QIODevice::ReadOnly);
    const QByteArray bytes = TsplFileCommands::DownloadPrefix(TsplMemory::Flash) + whole.readAll();

    constexpr int Runs = 5;
    double raw = 1e9, paced = 1e9;
    for (int run = 0; run < Runs; ++run) {
        test::VirtualPrinterProcess printer;
        if (!printer.Start({QStringLiteral("--family"), QStringLiteral("Egret E4")}))
            return false;
        LoopPause pause(0);
        Link l(pause);
        l.link.ActivePrinter.PortString = printer.PortString();
        l.link.CreatePrinter(LibraryKind::Tspl, QStringLiteral("LM-T4"));

        // Raw: one write of the prefix and the file.
        l.link.OpenPort(LibraryKind::Tspl, printer.PortString());
        QElapsedTimer clock;
        clock.start();
        l.link.WriteData(LibraryKind::Tspl, bytes);
        l.link.WriteData(LibraryKind::Tspl, TsplFileCommands::SpaceQuery());
        QByteArray answer;
        l.link.ReadData(LibraryKind::Tspl, answer, 16); // the printer has taken it all
        raw = std::min(raw, clock.nsecsElapsed() / 1e6);
        l.link.ClosePort(LibraryKind::Tspl);

        TsplFileSender sender(l.link, TsplMemory::Flash, {path});
        clock.restart();
        if (!sender.Open())
            return false;
        TransferRunner runner;
        if (RunOnTimer(
                runner, [&] { return sender.SendNext(); }, 0) != TransferRunner::End::Finished)
            return false;
        l.link.WriteData(LibraryKind::Tspl, TsplFileCommands::SpaceQuery());
        l.link.ReadData(LibraryKind::Tspl, answer, 16);
        paced = std::min(paced, clock.nsecsElapsed() / 1e6);
        l.link.ClosePort(LibraryKind::Tspl);
    }
    std::printf("file: 1 MiB raw write %.3f ms, in 1024-byte pieces on the timer %.3f ms (best of %d)\n", raw,
                paced, Runs);
    return Report("1 MiB file download / raw write", paced / raw, "x", 1.2, false);
}

namespace {

long PeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

// A 64 MiB file sent to a loopback peer that only reads: the peak resident memory of
// the sender grows by much less than the file.
bool FileDownloadMemory()
{
    QTemporaryDir dir;
    constexpr qint64 Size = 64LL << 20;
    const QString path = WriteBigFile(dir, QStringLiteral("huge.dat"), Size, {});
    test::LoopbackPeer peer;
    // Counts what arrives and keeps none of it.
    peer.Serve([](test::LoopbackPeer::Connection& c) { c.Drain(10000); });

    LoopPause pause(0);
    Link l(pause);
    l.link.ActivePrinter.PortString = peer.PortString();
    l.link.CreatePrinter(LibraryKind::Tspl, QStringLiteral("LM-T4"));
    const long before = PeakResidentKiB();
    TsplFileSender sender(l.link, TsplMemory::Flash, {path});
    if (!sender.Open())
        return false;
    TransferRunner runner;
    QElapsedTimer clock;
    clock.start();
    const bool finished = RunOnTimer(
                              runner, [&] { return sender.SendNext(); }, 0) == TransferRunner::End::Finished;
    const double ms = clock.nsecsElapsed() / 1e6;
    l.link.ClosePort(LibraryKind::Tspl);
    peer.Join();
    const qint64 received = peer.Drained();
    const long after = PeakResidentKiB();
    std::printf(
        "memory: 64 MiB file sent in %.0f ms (%lld bytes arrived); peak resident %ld KiB before, %ld KiB "
        "after\n",
        ms, static_cast<long long>(received), before, after);
    return finished && Report("64 MiB download: growth of peak memory / file size",
                              (after - before) / 65536.0, "x", 0.25, false);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    ok = FileDownloadMemory() && ok; // first: the peak memory starts low
    ok = FontPacketRate() && ok;
    ok = FileDownloadTime() && ok;
    return ok ? 0 : 1;
}
