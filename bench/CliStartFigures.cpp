// printer-cli's start, which a fleet script pays on every call. printer-cli asked for
// `where`, `models` and `--help`, and a bare Qt Core program (bare-core, built the same
// way), each launched in turn from this process until its end, standard output to a
// pipe that is read to the end; each figure is the median of its launches.
//   printer-cli where / models / --help          <= 1.3 x the bare Qt Core program
#include "BenchRegistry.h"
#include "BenchSupport.h"

#include "TestLocations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace ppu;
using namespace ppu::bench;

constexpr int Runs = 31;
constexpr double Goal = 1.3;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Launch {
    double ms = 0;
    QString error;
};

// Starts the program (posix_spawn: the launch costs the same whatever this process
// holds), reads its standard output to the end and waits for its exit.
Launch LaunchOnce(const QStringList& command)
{
    Launch launch;
    QList<QByteArray> words;
    for (const QString& word : command)
        words << QFile::encodeName(word);
    const SpawnedProgram spawned = SpawnWithOutputPipe(words, "/dev/null", monotonicNs);
    if (!spawned.error.isEmpty()) {
        launch.error = spawned.error;
        return launch;
    }
    const int output = spawned.output;
    const pid_t pid = spawned.pid;
    const qint64 started = spawned.startedNs;
    qint64 bytes = 0;
    char buffer[4096];
    for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        bytes += n;
    }
    ::close(output);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    launch.ms = (monotonicNs() - started) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes == 0)
        launch.error = QStringLiteral("%1 ended with status %2 after %3 bytes of output")
                           .arg(command.mid(1).join(u' '))
                           .arg(status)
                           .arg(bytes);
    return launch;
}

struct Subject {
    QString figure;
    QStringList command;
    std::vector<double> ms;
    QString error;
};

QList<Row> CliStart()
{
    const QDir bin(test::BinDir());
    const QString cli = bin.filePath(QStringLiteral("printer-cli"));
    // A printer list of its own, so that no run reads or settles the user's.
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("PrinterList.txt"));
    QFile listFile(list);
    if (!listFile.open(QIODevice::WriteOnly) || listFile.write("Plover P58|USB|USB\r\n") <= 0)
        return {Failed(QStringLiteral("printer-cli start"), QStringLiteral("<= 1.3 x"),
                       QStringLiteral("cannot write ") + list)};
    listFile.close();
    const QStringList withList{cli, QStringLiteral("--list"), list};
    std::vector<Subject> subjects{
        {QStringLiteral("bare Qt Core program"), {bin.filePath(QStringLiteral("bare-core"))}, {}, {}},
        {QStringLiteral("printer-cli where"), withList + QStringList{QStringLiteral("where")}, {}, {}},
        {QStringLiteral("printer-cli models"), withList + QStringList{QStringLiteral("models")}, {}, {}},
        {QStringLiteral("printer-cli --help"), {cli, QStringLiteral("--help")}, {}, {}},
    };
    for (int run = 0; run <= Runs; ++run) { // run 0 warms the page cache up
        for (Subject& subject : subjects) {
            if (!subject.error.isEmpty())
                continue;
            const Launch launch = LaunchOnce(subject.command);
            if (!launch.error.isEmpty())
                subject.error = launch.error;
            else if (run > 0)
                subject.ms.push_back(launch.ms);
        }
    }

    QList<Row> rows;
    const Subject& bare = subjects.front();
    for (size_t i = 1; i < subjects.size(); ++i) {
        const Subject& subject = subjects[i];
        const QString why = subject.error.isEmpty() ? bare.error : subject.error;
        if (!why.isEmpty()) {
            rows << Failed(subject.figure + QStringLiteral(" start"), QStringLiteral("<= %1 x").arg(Goal),
                           why);
            continue;
        }
        rows << RatioAtMost(subject.figure + QStringLiteral(" start"), Median(subject.ms), Median(bare.ms),
                            QStringLiteral("ms"), Goal,
                            QStringLiteral("launch to exit against the bare Qt Core program (%1 ms), medians "
                                           "of %2 alternating launches")
                                .arg(Median(bare.ms), 0, 'f', 1)
                                .arg(Runs));
    }
    return rows;
}

const Registration registration{QStringLiteral("printer-cli start"), CliStart};

} // namespace
