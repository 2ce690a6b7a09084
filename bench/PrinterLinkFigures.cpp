// Figures of the printer link, measured against a stand-in printer on 127.0.0.1 in
// this process: a parameter block read with the real pauses (250 ms of them) takes at
// most 1.1 times those pauses; raw writes of 1 MiB run at 50 MB/s or more; turning a
// 576 x 800 photo-like picture into an FS q command takes less than 20 ms.
#include "EscImageCommands.h"
#include "LoopbackPeer.h"
#include "ModelCatalogue.h"
#include "MonoImage.h"
#include "ParameterExchange.h"
#include "PortPrinterLibrary.h"
#include "Services.h"
#include "TextStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchRegistry.h"

using namespace ppu;
using ppu::test::LoopbackPeer;

namespace {

// The vector comes in by value, so sorting leaves the caller's samples in run order. With an even
// count the upper of the two middle values is returned: for 8 samples that is index 4, the fifth
// smallest. The list must hold at least one value.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QByteArray ValidBlock()
{
    QByteArray block(ParameterBlockSize, '\0');
    block[0] = static_cast<char>(ParameterBlockMarker);
    // Only the low 8 bits are kept, so i = 37 gives 259 and is stored as 3. As 7 is odd, the 253
    // bytes all differ from one another, and a shifted or swapped byte shows when the block is
    // compared.
    for (int i = 1; i < 254; ++i)
        block[i] = static_cast<char>(i * 7);
    // Bytes 0 to 253, marker included, must be final before the sum is taken. It is stored low
    // byte first: a sum of 0x1234 would end the block with 0x34, 0x12.
    const quint16 sum = ByteSum16(block, 254);
    block[254] = static_cast<char>(sum & 0xFF);
    block[255] = static_cast<char>(sum >> 8);
    return block;
}

// Times each read on its own and compares what it returned with the block handed to the peer. The
// worst time is what the limit of 1.1 x 250 = 275 ms applies to, so one slow read is enough to
// miss the goal; the median only appears in the note.
QList<bench::Row> ParameterBlockRead()
{
    constexpr int Runs = 8;
    constexpr double FixedPausesMs = 250.0;
    const QByteArray block = ValidBlock();
    LoopbackPeer peer;
    peer.Serve(
        [](LoopbackPeer::Connection& c) {
            QByteArray command;
            // The block goes out only in answer to exactly these two bytes, so a wrong or short
            // command also fails the run.
            if (c.ReadExactly(command, 2) && command == "\x12\x62")
                c.SendAll(c.Given());
            c.ReadUntilClosed(2000);
        },
        Runs, block);

    PortPrinterLibrary tspl(LibraryKind::Tspl), cpcl(LibraryKind::Cpcl), esc(LibraryKind::Esc);
    TextStore texts;
    ModelCatalogue catalogue(texts);
    ThreadPause pause;
    PrinterLink link(tspl, cpcl, esc, catalogue, pause);
    link.ActivePrinter.PortString = peer.PortString();
    link.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM-58"));

    std::vector<double> times;
    bool allOk = true;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const BlockExchangeResult result = ReadParameterBlock(link, LibraryKind::Esc);
        times.push_back(clock.nsecsElapsed() / 1e6);
        allOk = allOk && result.Ok() && result.block == block;
    }
    peer.Join();
    const double worst = *std::max_element(times.begin(), times.end());
    bench::Row row =
        bench::AtMost(QStringLiteral("parameter block read over TCP, worst of 8"), worst, 1.1 * FixedPausesMs,
                      QStringLiteral("ms"),
                      QStringLiteral("median %1 ms; the read has %2 ms of fixed pauses, the goal is 1.1 x "
                                     "those")
                          .arg(Median(times), 0, 'f', 1)
                          .arg(FixedPausesMs));
    // A quick read of wrong data must not pass, so this overrides the verdict that was reached
    // from the time alone.
    if (!allOk) {
        row.met = false;
        row.note += QStringLiteral("; the block read back was wrong");
    }
    return {row};
}

// Sends 32 blocks of 1 MiB over one open port and takes two speeds: that of each write call, and
// that of the whole 33,554,432 bytes up to their arrival at the peer. Only the second is held to
// the goal.
QList<bench::Row> RawWrites()
{
    constexpr int Runs = 32;
    constexpr qsizetype Size = 1024 * 1024;
    constexpr qint64 Total = Size * Runs;
    LoopbackPeer peer;
    peer.Serve([](LoopbackPeer::Connection& c) { c.Drain(); });

    PortPrinterLibrary esc(LibraryKind::Esc);
    PrinterHandle handle = nullptr;
    esc.PrtPrinterCreatorW(&handle, QStringLiteral("LM-80"));
    if (esc.PrtPortOpenW(handle, peer.PortString()) != 0) {
        peer.Join();
        return {bench::Failed(
            QStringLiteral("raw writes of 1 MiB over TCP"), QStringLiteral(">= 50 MB/s"),
            QStringLiteral("cannot open %1: %2").arg(peer.PortString(), esc.LastErrorDescription(handle)))};
    }
    QByteArray payload(Size, '\0');
    for (qsizetype i = 0; i < Size; ++i)
        payload[i] = static_cast<char>(i * 31);
    std::vector<double> rates;
    bool allOk = true;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        // After a failed write the && skips the remaining ones, and the row is marked as not met
        // further down.
        allOk = allOk && esc.PrtWriteData(handle, payload) == 0;
        // Decimal megabytes: 1,048,576 bytes in 10 ms give about 104.9 MB/s.
        rates.push_back(Size / (clock.nsecsElapsed() / 1e9) / 1e6);
    }
    // Sustained rate: until the stand-in printer holds every byte, not just until
    // the socket buffer took them.
    while (peer.Drained() < Total && total.elapsed() < 10000)
        QThread::usleep(100);
    // The clock has run since before the first write, and the port is still open, so closing it is
    // not timed. All 32 MiB in 0.5 s would give about 67.1 MB/s.
    const double sustained = peer.Drained() / (total.nsecsElapsed() / 1e9) / 1e6;
    esc.PrtPortClose(handle);
    peer.Join();
    // The count is read again after the join; it must match exactly, so surplus bytes fail the row
    // as well as missing ones.
    allOk = allOk && peer.Drained() == Total;
    const double slowest = *std::min_element(rates.begin(), rates.end());
    bench::Row row = bench::AtLeast(
        QStringLiteral("raw writes of 1 MiB over TCP, sustained"), sustained, 50.0, QStringLiteral("MB/s"),
        QStringLiteral("%1 writes until the stand-in printer held every byte; the slowest "
                       "single write at %2 MB/s")
            .arg(Runs)
            .arg(slowest, 0, 'f', 0));
    if (!allOk) {
        row.met = false;
        row.note += QStringLiteral("; bytes were lost");
    }
    return {row};
}

// Smooth gradients, soft shapes and grain: what a photograph gives the ditherer.
QImage PhotoLikePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same grain in every run, which keeps the timings and the command
    // size comparable.
    QRandomGenerator random(20240611);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Brightness falls from 200 in the top row to just above 80 in the bottom one.
            const double sky = 200.0 - 120.0 * y / height;
            const double hill = 60.0 * std::sin(x / 57.0) * std::cos(y / 83.0);
            const double dx = x - width * 0.6, dy = y - height * 0.35;
            // Adds 90 at the centre, 60 % across and 35 % down, and about 33 at a distance of 95
            // pixels.
            const double sun = 90.0 * std::exp(-(dx * dx + dy * dy) / 9000.0);
            const int grain = static_cast<int>(random.bounded(24)) - 12;
            // The parts can add up to more than 255, and qRgb keeps only the low 8 bits of a
            // channel, so an unclamped 275 would turn into a dark 19. The shifted red and blue are
            // clamped again for the same reason.
            const int v = std::clamp(static_cast<int>(sky + hill + sun) + grain, 0, 255);
            line[x] = qRgb(std::clamp(v + 20, 0, 255), v, std::clamp(v - 25, 0, 255));
        }
    }
    return image;
}

// Measures the conversion twice per run, from the picture in memory and from its JPEG file, so
// that the difference shows what reading and decoding the file costs.
QList<bench::Row> PictureConversion()
{
    constexpr int Runs = 15;
    QTemporaryDir dir;
    const QImage photo = PhotoLikePicture(576, 800);
    const QString path = dir.path() + QStringLiteral("/photo.jpg");
    if (!photo.save(path, "JPEG", 90))
        return {bench::Failed(QStringLiteral("576 x 800 photo to FS q"), QStringLiteral("< 20 ms"),
                              QStringLiteral("cannot write %1").arg(path))};
    std::vector<double> fromImage, fromFile;
    qsizetype commandSize = 0;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        QByteArray command;
        QString error;
        EscImageCommands::EncodeNvImages({ToMonochrome(photo, 576, true)}, command, error);
        fromImage.push_back(clock.nsecsElapsed() / 1e6);

        // Restarted after the first sample is stored, so this one covers the file route alone.
        clock.restart();
        const int result = EscImageCommands::DefineNvImages({path}, 576, true, command, error);
        fromFile.push_back(clock.nsecsElapsed() / 1e6);
        // One failed conversion gives up the whole figure: a single failed row replaces both
        // results.
        if (result != 0)
            return {
                bench::Failed(QStringLiteral("576 x 800 photo to FS q"), QStringLiteral("< 20 ms"), error)};
        commandSize = command.size();
    }
    const QString note = QStringLiteral("median of %1; the command is %2 bytes").arg(Runs).arg(commandSize);
    return {bench::AtMost(QStringLiteral("576 x 800 photo to FS q, from the picture"), Median(fromImage),
                          20.0, QStringLiteral("ms"), note),
            bench::AtMost(QStringLiteral("576 x 800 photo to FS q, reading the JPEG file too"),
                          Median(fromFile), 20.0, QStringLiteral("ms"), note)};
}

// These constants pass each function to the registry together with its title during static
// initialization; nothing else here calls the three functions.
const bench::Registration blockRead{QStringLiteral("printer link: parameter block read"), ParameterBlockRead};
const bench::Registration rawWrites{QStringLiteral("printer link: raw writes"), RawWrites};
const bench::Registration pictures{QStringLiteral("printer link: picture conversion"), PictureConversion};

} // namespace
