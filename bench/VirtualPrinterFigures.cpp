// Figures of the virtual printer: how fast it takes a stream over loopback TCP and
// how much memory it needs while doing so. Each stream goes to a fresh
// virtual-printer process of the build (an ESC printer keeping its pictures in a
// temporary folder) as fast as the socket takes it; the stream counts as taken when
// the printer has closed the connection after the last byte.
//   text intake      100 MiB of receipt lines (32 characters and a line feed)   >= 20 MB/s
//   random intake    100 MiB of seeded random bytes                             >= 20 MB/s
//   peak memory      the process's peak resident size over each stream          <= 64 MiB
//   stop time        SIGTERM right after a 20 MB text stream was taken -> the
//                    process has ended with its state file written              <= 1 s
#include "BenchRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using ppu::bench::Row;

constexpr qint64 StreamBytes = 100LL * 1024 * 1024;
constexpr double IntakeGoal = 20.0; // MB/s
constexpr double MemoryGoal = 64.0; // MiB
constexpr qint64 StopStreamBytes = 20LL * 1000 * 1000;
constexpr double StopGoal = 1000.0; // ms

// The kB value of one line of /proc/PID/status, -1 when it cannot be read.
qint64 statusKb(qint64 pid, const char* key)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

struct Result {
    double megabytesPerSecond = 0;
    double peakMiB = 0;
    double stopMs = 0; // SIGTERM to the end of the process
    QString error;
};

// Sends total bytes of chunk after chunk to a fresh printer; its intake, its peak
// size and how long it takes to end on SIGTERM once the stream was taken.
Result stream(const QByteArray& chunk, qint64 total = StreamBytes)
{
    Result result;
    QTemporaryDir dir;
    QProcess printer;
    printer.setProgram(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("virtual-printer")));
    const QString statePath = dir.filePath(QStringLiteral("state.json"));
    printer.setArguments({"--family", "Plover", "--listen", "127.0.0.1:0", "--output-dir", dir.path(),
                          "--state-file", statePath});
    printer.start();
    QByteArray output;
    quint16 port = 0;
    QElapsedTimer wait;
    wait.start();
    while (!output.contains("ready\n") && wait.elapsed() < 10000) {
        printer.waitForReadyRead(100);
        output += printer.readAllStandardOutput();
    }
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("listening "))
            port = static_cast<quint16>(line.mid(line.lastIndexOf(':') + 1).toUInt());
    }
    if (port == 0) {
        result.error = QStringLiteral("the virtual printer did not start: ") +
                       QString::fromLocal8Bit(output) +
                       QString::fromLocal8Bit(printer.readAllStandardError());
        printer.kill();
        printer.waitForFinished();
        return result;
    }

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        result.error = QStringLiteral("cannot connect to port %1").arg(port);
    } else {
        QElapsedTimer clock;
        clock.start();
        qint64 sent = 0;
        while (sent < total && result.error.isEmpty()) {
            qsizetype done = 0;
            while (done < chunk.size()) {
                const ssize_t n =
                    ::send(fd, chunk.constData() + done, static_cast<size_t>(chunk.size() - done), 0);
                if (n <= 0) {
                    result.error =
                        QStringLiteral("the printer stopped taking bytes after %1").arg(sent + done);
                    break;
                }
                done += n;
            }
            sent += done;
        }
        ::shutdown(fd, SHUT_WR);
        char sink[4096];
        while (::recv(fd, sink, sizeof sink, 0) > 0) {
        }
        result.megabytesPerSecond = sent / (clock.nsecsElapsed() / 1e9) / 1e6;
    }
    ::close(fd);
    result.peakMiB = statusKb(printer.processId(), "VmHWM:") / 1024.0;
    QFile::remove(statePath);
    QElapsedTimer stop;
    stop.start();
    printer.terminate();
    if (!printer.waitForFinished(30000)) {
        printer.kill();
        printer.waitForFinished();
        if (result.error.isEmpty())
            result.error = QStringLiteral("still running 30 s after SIGTERM");
    }
    result.stopMs = stop.nsecsElapsed() / 1e6;
    // A stop that lost the printer's state is no stop.
    if (result.error.isEmpty() && !QFile::exists(statePath))
        result.error = QStringLiteral("ended without writing its state file");
    return result;
}

QByteArray textChunk()
{
    QByteArray chunk;
    for (int i = 0; chunk.size() < 1024 * 1024; ++i)
        chunk += QByteArray::number(i % 100000).rightJustified(6, '0') + " ITEM DESCRIPTION  12.34 EUR\n";
    return chunk;
}

QByteArray randomChunk()
{
    QRandomGenerator random(20241216);
    QByteArray chunk(1024 * 1024, '\0');
    random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
    return chunk;
}

QList<Row> intake(const QString& kind, const QByteArray& chunk)
{
    const Result r = stream(chunk);
    const QString intakeName = QStringLiteral("virtual printer %1 intake over TCP").arg(kind);
    const QString memoryName = QStringLiteral("virtual printer peak memory, 100 MiB of %1").arg(kind);
    if (!r.error.isEmpty())
        return {ppu::bench::Failed(intakeName, QStringLiteral(">= %1 MB/s").arg(IntakeGoal), r.error)};
    return {
        ppu::bench::AtLeast(intakeName, r.megabytesPerSecond, IntakeGoal, QStringLiteral("MB/s"),
                            QStringLiteral("100 MiB in 1 MiB sends until the printer closed the connection")),
        ppu::bench::AtMost(memoryName, r.peakMiB, MemoryGoal, QStringLiteral("MiB"),
                           QStringLiteral("peak resident size (VmHWM) of the process, start-up included"))};
}

QList<Row> stopAfterStream()
{
    const QString name = QStringLiteral("virtual printer stop after a 20 MB text stream (SIGTERM -> exit)");
    const Result r = stream(textChunk(), StopStreamBytes);
    if (!r.error.isEmpty())
        return {ppu::bench::Failed(name, QStringLiteral("<= %1 ms").arg(StopGoal), r.error)};
    return {ppu::bench::AtMost(name, r.stopMs, StopGoal, QStringLiteral("ms"),
                               QStringLiteral("SIGTERM once the printer closed the connection after the last "
                                              "byte, until the process ended with its state file written"))};
}

const ppu::bench::Registration text{QStringLiteral("virtual printer: text stream"),
                                    [] { return intake(QStringLiteral("text"), textChunk()); }};
const ppu::bench::Registration random{QStringLiteral("virtual printer: random stream"),
                                      [] { return intake(QStringLiteral("random bytes"), randomChunk()); }};

const ppu::bench::Registration stopping{QStringLiteral("virtual printer: stop after a stream"),
                                        stopAfterStream};

} // namespace
