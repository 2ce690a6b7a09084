// Figures of the downloads, over loopback TCP, each against its floor measured in the
// same run:
//   font download to the virtual printer (first-packet pause 20 ms): the rate after the
//     first packet against the floor of one packet per 30 ms pause plus its
//     acknowledgement (the acknowledgement timed alone)                >= 0.9 x
//     at 64 KiB, 1 MiB and 8 MiB: time per packet flat                  <= 1.1 x that of 64 KiB
//   TSPL file download of 1 MiB to the virtual printer in 1024-byte pieces, several
//     to a turn of the window's timer, against one raw write of the same bytes          <= 1.2 x
//     and against the same 1024-byte writes made back to back              <= 1.2 x
//     at 64 KiB, 1 MiB and 8 MiB to a printer that takes everything:
//     time per byte flat                                               <= 1.1 x that of 64 KiB
//   64 MiB file download: the growth of the peak memory                <= 0.25 x the file
//   image download of three 576 x 800 pictures through the utility against the
//     library's own conversion and write of the same pictures           <= 1.2 x
#include "BenchRegistry.h"
#include "BenchSupport.h"

#include "EscImageCommands.h"
#include "FirstFrame.h"
#include "FontDownload.h"
#include "ImageDownload.h"
#include "LoopbackPeer.h"
#include "TsplFiles.h"
#include "VirtualPrinterProcess.h"

#include <QFile>
#include <QThread>

namespace {

using namespace ppu;
using namespace ppu::bench;

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
constexpr int FirstPacketPauseMs = 20;
const QString FontModel = QStringLiteral("LM-80"); // 2048-byte packets

QString SizeText(qint64 bytes)
{
    return bytes >= MiB ? QStringLiteral("%1 MiB").arg(bytes / MiB)
                        : QStringLiteral("%1 KiB").arg(bytes / KiB);
}

struct FontRun {
    double perPacketMs = 0; // packets 2 to N, write to write
    double pauseMs = 0;     // of that, the pauses asked for
    int packets = 0;
    QString error;
};

// One font download on the window's timer; the time per packet after the first.
FontRun FontDownloadRun(const QString& port, qint64 size)
{
    FontRun run;
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("font.bin"), size, QByteArray(1, '\x5A'));
    CountingPause pause;
    pause.shortenFrom = FontProtocol::FirstPacketWaitMs;
    pause.shortenTo = FirstPacketPauseMs;
    BenchLink l(pause);
    l.link.ActivePrinter.LibraryModel = FontModel;
    l.link.ActivePrinter.PortString = port;

    FontDownload download(l.link);
    QElapsedTimer clock;
    qint64 secondWritten = -1, lastWritten = -1;
    double pausesBefore = 0;
    download.PacketWritten = [&](int sent, int) {
        if (sent == 2) {
            secondWritten = clock.nsecsElapsed();
            pausesBefore = pause.AskedMs;
        }
        if (sent == download.PacketTotal()) {
            lastWritten = clock.nsecsElapsed();
            run.pauseMs = pause.AskedMs - pausesBefore;
        }
    };
    clock.start();
    if (!download.Start(path).Ok()) {
        run.error = QStringLiteral("the font download did not start");
        return run;
    }
    TransferRunner runner;
    const TransferRunner::End end = RunOnTimer(
        runner, [&] { return download.SendPacket(); }, FontProtocol::TickMs);
    download.Stop();
    if (end != TransferRunner::End::Finished || lastWritten < 0) {
        run.error =
            QStringLiteral("the font download ended early after %1 packets").arg(download.PacketsSent());
        return run;
    }
    run.packets = download.PacketsSent();
    run.perPacketMs = (lastWritten - secondWritten) / 1e6 / (run.packets - 2);
    run.pauseMs /= run.packets - 2;
    return run;
}

// The traffic of one packet alone: its write and the read of its acknowledgement.
double AckMs(const QString& port)
{
    CountingPause pause;
    BenchLink l(pause);
    l.link.CreatePrinter(LibraryKind::Esc, FontModel);
    l.link.OpenPort(LibraryKind::Esc, port);
    l.link.WriteData(LibraryKind::Esc, FontProtocol::StartRequest());
    QByteArray answer;
    l.link.ReadData(LibraryKind::Esc, answer, 2);
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        const QByteArray packet = FontProtocol::Packet(i, QByteArray(2048, '\x33'), 2048);
        if (i == 0) { // the first packet waits for the printer's flash write
            l.link.WriteData(LibraryKind::Esc, packet);
            pause.Sleep(2 * FirstPacketPauseMs);
            l.link.ReadData(LibraryKind::Esc, answer, FontProtocol::AckBytes);
            continue;
        }
        times.push_back(TimeMs([&] {
            l.link.WriteData(LibraryKind::Esc, packet);
            QByteArray reply;
            l.link.ReadData(LibraryKind::Esc, reply, FontProtocol::AckBytes);
        }));
    }
    l.link.ClosePort(LibraryKind::Esc);
    return Median(times);
}

QList<Row> FontDownloads()
{
    const QString rateName = QStringLiteral("font download rate, 1 MiB");
    test::VirtualPrinterProcess printer;
    if (!printer.Start({QStringLiteral("--family"), QStringLiteral("Dove D80"),
                        QStringLiteral("--font-pause"), QString::number(FirstPacketPauseMs)}))
        return {Failed(rateName, QStringLiteral(">= 0.9 x"),
                       QStringLiteral("the virtual printer did not start"))};
    const double ackMs = AckMs(printer.PortString());
    QList<Row> rows;
    std::vector<FontRun> runs;
    for (const qint64 size : {64 * KiB, 1 * MiB, 8 * MiB}) {
        runs.push_back(FontDownloadRun(printer.PortString(), size));
        if (!runs.back().error.isEmpty())
            return {Failed(rateName, QStringLiteral(">= 0.9 x"), runs.back().error)};
    }
    const FontRun& oneMiB = runs[1];
    const double floorMs = oneMiB.pauseMs + ackMs;
    constexpr double PacketKB = 2048 / 1000.0;
    rows << RatioAtLeast(rateName, PacketKB / oneMiB.perPacketMs * 1000, PacketKB / floorMs * 1000,
                         QStringLiteral("kB/s"), 0.9,
                         QStringLiteral("%1 packets of 2048 bytes, %2 ms each after the first; floor: %3 ms "
                                        "pause + %4 ms for a packet and its acknowledgement alone")
                             .arg(oneMiB.packets)
                             .arg(oneMiB.perPacketMs, 0, 'f', 2)
                             .arg(oneMiB.pauseMs, 0, 'f', 1)
                             .arg(ackMs, 0, 'f', 2));
    for (size_t i = 1; i < runs.size(); ++i) {
        const qint64 size = i == 1 ? 1 * MiB : 8 * MiB;
        rows << RatioAtMost(QStringLiteral("font download time per packet, %1").arg(SizeText(size)),
                            runs[i].perPacketMs, runs[0].perPacketMs, QStringLiteral("ms"), 1.1,
                            QStringLiteral("against the same for 64 KiB (%1 packets)").arg(runs[0].packets));
    }
    return rows;
}

// A file of size bytes as the template manager sends it: it carries its download command.
QString TsplFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QByteArray head = "\"" + name.toLatin1() + "\"," + QByteArray::number(size) + ",";
    return WriteFile(dir, name, size + head.size(), head);
}

// Opens the port and sends the file in pieces on the window's timer, as the template
// manager does; false with the reason when it did not all go out.
bool SendOnTimer(TsplFileSender& sender, QString& error)
{
    if (!sender.Open()) {
        error = QStringLiteral("the port did not open");
        return false;
    }
    TransferRunner runner;
    if (RunOnTimer(
            runner, [&] { return sender.SendFor(TsplFileSender::TurnMs, TsplFileSender::TurnPieces); }, 0) !=
        TransferRunner::End::Finished) {
        error = QStringLiteral("the file download ended early");
        return false;
    }
    return true;
}

// The file sender on the window's timer until the last piece went out, then until the
// printer answers the space query (it has taken everything before it).
double PacedDownloadMs(PrinterLink& link, const QString& path, QString& error)
{
    TsplFileSender sender(link, TsplMemory::Flash, {path});
    QElapsedTimer clock;
    clock.start();
    if (!SendOnTimer(sender, error))
        return 0;
    link.WriteData(LibraryKind::Tspl, TsplFileCommands::SpaceQuery());
    QByteArray answer;
    link.ReadData(LibraryKind::Tspl, answer, SpaceAnswerBytes);
    const double ms = clock.nsecsElapsed() / 1e6;
    link.ClosePort(LibraryKind::Tspl);
    if (answer.size() != SpaceAnswerBytes)
        error = QStringLiteral("the printer did not answer the space query");
    return ms;
}

// The same bytes written straight through the port, in pieces of pieceBytes one after
// the other with nothing between them (all at once when 0), until the printer answers
// the space query behind them.
double RawWriteMs(PrinterLink& link, const QByteArray& bytes, qsizetype pieceBytes, QString& error)
{
    QElapsedTimer clock;
    clock.start();
    if (link.OpenPort(LibraryKind::Tspl, link.ActivePrinter.PortString) != 0) {
        error = QStringLiteral("the port did not open");
        return 0;
    }
    const qsizetype step = pieceBytes > 0 ? pieceBytes : std::max<qsizetype>(bytes.size(), 1);
    for (qsizetype at = 0; at < bytes.size(); at += step)
        link.WriteData(LibraryKind::Tspl, bytes.mid(at, step));
    link.WriteData(LibraryKind::Tspl, TsplFileCommands::SpaceQuery());
    QByteArray answer;
    link.ReadData(LibraryKind::Tspl, answer, SpaceAnswerBytes);
    const double ms = clock.nsecsElapsed() / 1e6;
    link.ClosePort(LibraryKind::Tspl);
    if (answer.size() != SpaceAnswerBytes)
        error = QStringLiteral("the printer did not answer the space query");
    return ms;
}

QList<Row> FileDownload()
{
    constexpr int Runs = 7;
    const QString name = QStringLiteral("TSPL file download of 1 MiB");
    QTemporaryDir dir;
    const QString path = TsplFile(dir, QStringLiteral("BIG.DAT"), MiB);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = TsplFileCommands::DownloadPrefix(TsplMemory::Flash) + file.readAll();

    test::VirtualPrinterProcess printer;
    if (!printer.Start({QStringLiteral("--family"), QStringLiteral("Egret E4")}))
        return {
            Failed(name, QStringLiteral("<= 1.2 x"), QStringLiteral("the virtual printer did not start"))};
    CountingPause pause;
    BenchLink l(pause);
    l.link.ActivePrinter.PortString = printer.PortString();
    l.link.CreatePrinter(LibraryKind::Tspl, QStringLiteral("LM-T4"));
    std::vector<double> raw, pieces, paced;
    QString error;
    for (int run = 0; run <= Runs && error.isEmpty(); ++run) { // run 0 warms up
        const double r = RawWriteMs(l.link, bytes, 0, error);
        const double w = RawWriteMs(l.link, bytes, TsplFileSender::PieceBytes, error);
        const double p = PacedDownloadMs(l.link, path, error);
        if (run > 0) {
            raw.push_back(r);
            pieces.push_back(w);
            paced.push_back(p);
        }
    }
    if (!error.isEmpty())
        return {Failed(name, QStringLiteral("<= 1.2 x"), error)};
    return {
        RatioAtMost(name, Median(paced), Median(raw), QStringLiteral("ms"), 1.2,
                    QStringLiteral("1024-byte pieces, up to 64 to a turn of the window's timer, against "
                                   "one write of the same bytes, each until the printer answers the space "
                                   "query behind them; medians of %1, alternating")
                        .arg(Runs)),
        RatioAtMost(QStringLiteral("TSPL file download of 1 MiB against its pieces written"), Median(paced),
                    Median(pieces), QStringLiteral("ms"), 1.2,
                    QStringLiteral("the same download against the same 1024-byte writes made back to back: "
                                   "what the window's timer and the sender add to the writes a download "
                                   "must make; medians of %1, alternating")
                        .arg(Runs))};
}

// The file sender on the window's timer to a printer that takes everything at once:
// until the printer holds every byte.
double DownloadToSinkMs(const QString& path, qint64 bytes, QString& error)
{
    test::LoopbackPeer peer;
    peer.Serve([](test::LoopbackPeer::Connection& c) { c.Drain(10000); });
    CountingPause pause;
    BenchLink l(pause);
    l.link.ActivePrinter.PortString = peer.PortString();
    l.link.CreatePrinter(LibraryKind::Tspl, QStringLiteral("LM-T4"));
    TsplFileSender sender(l.link, TsplMemory::Flash, {path});
    QElapsedTimer clock;
    clock.start();
    if (!SendOnTimer(sender, error))
        return 0;
    while (peer.Drained() < bytes && clock.elapsed() < 60000)
        QThread::usleep(20);
    const double ms = clock.nsecsElapsed() / 1e6;
    l.link.ClosePort(LibraryKind::Tspl);
    peer.Join();
    if (peer.Drained() != bytes)
        error = QStringLiteral("%1 of %2 bytes arrived").arg(peer.Drained()).arg(bytes);
    return ms;
}

QList<Row> FileDownloadGrowth()
{
    constexpr int Runs = 9;
    const QList<qint64> sizes{64 * KiB, 1 * MiB, 8 * MiB};
    QTemporaryDir dir;
    QStringList paths;
    QList<qint64> totals;
    const qint64 prefix = TsplFileCommands::DownloadPrefix(TsplMemory::Flash).size();
    for (const qint64 size : sizes) {
        paths << TsplFile(dir, QStringLiteral("F%1.DAT").arg(size), size);
        totals << prefix + QFileInfo(paths.back()).size();
    }
    std::vector<std::vector<double>> times(sizes.size());
    QString error;
    for (int run = 0; run <= Runs && error.isEmpty(); ++run) {
        for (qsizetype i = 0; i < sizes.size() && error.isEmpty(); ++i) {
            const double ms = DownloadToSinkMs(paths[i], totals[i], error);
            if (run > 0)
                times[i].push_back(ms);
        }
    }
    const QString name = QStringLiteral("TSPL file download time per byte, %1");
    if (!error.isEmpty())
        return {Failed(name.arg(QStringLiteral("64 KiB to 8 MiB")), QStringLiteral("<= 1.1 x"), error)};
    // Each download's whole time, the connection and the command included: a cost that
    // does not grow with the file weighs most at 64 KiB, so the figure catches a cost
    // that grows faster than the file, not the fixed one. (Taking a download of no
    // bytes off instead left differences smaller than the machine's noise.)
    const auto perByteNs = [&](qsizetype i) { return Median(times[i]) * 1e6 / sizes[i]; };
    QList<Row> rows;
    for (qsizetype i = 1; i < sizes.size(); ++i)
        rows << RatioAtMost(name.arg(SizeText(sizes[i])), perByteNs(i), perByteNs(0), QStringLiteral("ns"),
                            1.1,
                            QStringLiteral("to a printer that takes everything at once, against the same for "
                                           "64 KiB (%1 ms); medians of %2")
                                .arg(Median(times[0]), 0, 'f', 2)
                                .arg(Runs));
    return rows;
}

// Resets the peak resident size of this process to its current size (Linux 4.0 on).
bool ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

QList<Row> FileDownloadMemory()
{
    constexpr qint64 Size = 64 * MiB;
    const QString name = QStringLiteral("64 MiB file download: growth of peak memory");
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("huge.dat"), Size);
    if (!ResetPeakMemory())
        return {Failed(name, QStringLiteral("<= 16 MiB"), QStringLiteral("the peak memory cannot be reset"))};
    const qint64 before = PeakResidentKiB();
    QString error;
    const double ms =
        DownloadToSinkMs(path, Size + TsplFileCommands::DownloadPrefix(TsplMemory::Flash).size(), error);
    const qint64 after = PeakResidentKiB();
    if (!error.isEmpty())
        return {Failed(name, QStringLiteral("<= 16 MiB"), error)};
    return {
        AtMost(name, (after - before) / 1024.0, Size / MiB / 4.0, QStringLiteral("MiB"),
               QStringLiteral("a quarter of the file at most: the sender holds one piece, not the file (%1 "
                              "ms)")
                   .arg(ms, 0, 'f', 0))};
}

// Asks for the printer status and waits for the answer: the printer has taken
// everything sent before.
bool PrinterCaughtUp(PrinterLink& link)
{
    link.WriteData(LibraryKind::Esc, QByteArrayLiteral("\x10\x04\x01"));
    QByteArray answer;
    link.ReadData(LibraryKind::Esc, answer, 1);
    return answer.size() == 1;
}

QList<Row> ImageDownload()
{
    constexpr int Runs = 9;
    const QString name = QStringLiteral("image download of three 576 x 800 pictures");
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        if (!PhotoLikePicture(576, 800, 20240611 + i).save(paths.back(), "JPEG", 90))
            return {Failed(name, QStringLiteral("<= 1.2 x"), QStringLiteral("cannot write the pictures"))};
    }
    QByteArray command;
    QString error;
    if (EscImageCommands::DefineNvImages(paths, 576, true, command, error) != 0)
        return {Failed(name, QStringLiteral("<= 1.2 x"), error)};

    test::VirtualPrinterProcess printer;
    if (!printer.Start({QStringLiteral("--family"), QStringLiteral("Dove D80")}))
        return {
            Failed(name, QStringLiteral("<= 1.2 x"), QStringLiteral("the virtual printer did not start"))};
    CountingPause pause;
    BenchLink l(pause);
    l.link.ActivePrinter.PortString = printer.PortString();
    l.link.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM-80"));
    std::vector<double> download, write;
    bool ok = true;
    for (int run = 0; run <= Runs && ok; ++run) {
        ok = l.link.OpenPort(LibraryKind::Esc, printer.PortString()) == 0;
        const double d =
            TimeMs([&] { ok = ok && DefineNVImages(l.link, paths) == 0 && PrinterCaughtUp(l.link); });
        // The library's own work: the pictures converted to the stored-image command and
        // written, without the utility's layers around it.
        const double w = TimeMs([&] {
            QByteArray converted;
            QString why;
            ok = ok && EscImageCommands::DefineNvImages(paths, 576, true, converted, why) == 0 &&
                 l.link.WriteData(LibraryKind::Esc, converted) == 0 && PrinterCaughtUp(l.link);
        });
        l.link.ClosePort(LibraryKind::Esc);
        if (run > 0) {
            download.push_back(d);
            write.push_back(w);
        }
    }
    if (!ok)
        return {Failed(name, QStringLiteral("<= 1.2 x"), l.link.LastErrorDescription(LibraryKind::Esc))};
    return {RatioAtMost(
        name, Median(download), Median(write), QStringLiteral("ms"), 1.2,
        QStringLiteral("JPEG files to the printer through the utility's image download, against the "
                       "library converting them and writing the %1 bytes itself; each until the "
                       "printer answers a status query behind them; medians of %2, alternating")
            .arg(command.size())
            .arg(Runs))};
}

const Registration fonts{QStringLiteral("downloads: font"), FontDownloads};
const Registration file{QStringLiteral("downloads: TSPL file"), FileDownload};
const Registration images{QStringLiteral("downloads: images"), ImageDownload};
const Registration fileGrowth{QStringLiteral("growth: file download sizes"), FileDownloadGrowth};
const Registration fileMemory{QStringLiteral("growth: file download memory"), FileDownloadMemory};

} // namespace
