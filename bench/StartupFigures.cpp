// Start-up figures. The utility and a bare Qt Widgets window of the same size (the
// bare-window program, built the same way) each report their first frame themselves
// (--first-frame-and-quit): the time from the launch to that frame and the peak memory
// up to it. Each copy runs from a program folder of its own, with the delivered data and
// a printer list of 10, 1,000, 10,000 or 100,000 entries; launches go round all folders
// in turn, and each figure is the median of its runs.
//   start-up with 10 printers            <= 1.2 x the bare window, peak memory <= 1.15 x
//   the same against the bare window drawing one caption in the language's font (the
//   font database and the font are a cost of any window with text), and against the
//   bare window holding the main window's controls (what Qt costs for such a window)
//   1,000 and 10,000 printers            <= 1.1 x the time and memory of 10
//   100,000 printers                     <= 2 x the time and memory of 10
#include "BenchRegistry.h"
#include "BenchSupport.h"

#include "Environment.h"

#include "FirstFrame.h"
#include "FormMain_Mobile.h"
#include "TempProgramDir.h"
#include "TestLocations.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace ppu;
using namespace ppu::bench;

constexpr int Runs = 11;

struct Launch {
    double ms = 0;
    double peakMiB = 0;
    QString error;
};

qint64 wallClockNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Starts the program (posix_spawn: the launch costs the same whatever this process
// holds), reads its report and waits for its end.
Launch LaunchOnce(const QString& program, const QStringList& arguments, const QString& errorLog)
{
    Launch launch;
    QList<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words << argument.toLocal8Bit();
    const SpawnedProgram spawned = SpawnWithOutputPipe(words, QFile::encodeName(errorLog), wallClockNs);
    if (!spawned.error.isEmpty()) {
        launch.error = spawned.error;
        return launch;
    }
    const int output = spawned.output;
    const pid_t pid = spawned.pid;
    const qint64 launched = spawned.startedNs;
    QByteArray report;
    char buffer[4096];
    pollfd entry{output, POLLIN, 0};
    while (::poll(&entry, 1, 60000) > 0) {
        const ssize_t n = ::read(output, buffer, sizeof buffer);
        if (n <= 0)
            break;
        report.append(buffer, static_cast<int>(n));
    }
    ::close(output);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }

    static const QRegularExpression line(
        QStringLiteral("first-frame ms=\\S+ epoch-ns=(\\d+) peak-kib=(\\d+)"));
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(report));
    if (!match.hasMatch()) {
        QFile log(errorLog);
        log.open(QIODevice::ReadOnly);
        launch.error =
            QStringLiteral("%1 reported no first frame: %2")
                .arg(QFileInfo(program).fileName(), QString::fromLocal8Bit(log.readAll().right(400)));
        return launch;
    }
    launch.ms = (match.captured(1).toLongLong() - launched) / 1e6;
    launch.peakMiB = match.captured(2).toLongLong() / 1024.0;
    return launch;
}

// A printer list of n entries: the delivered printers in turn on network ports.
QByteArray PrinterList(int n)
{
    static const char* const names[] = {"Plover P58", "Ibis I58",  "Dove D80",  "Wren W58",
                                        "Finch F58",  "Quail Q80", "Robin R58", "Gull G80",
                                        "Crane C3",   "Egret E4",  "Kite Z4"};
    QByteArray list;
    for (int i = 0; i < n; ++i) {
        list += names[i % std::size(names)];
        list += "|NET|NET,127.0.0.1:" + QByteArray::number(9101 + i % 20000) + "\r\n";
    }
    return list;
}

// One program folder: a copy of the program, the delivered data and a printer list.
struct Folder {
    QString label;
    int printers = 0; // 0: the bare window
    QStringList arguments;
    test::TempProgramDir dir;
    QString program;
    std::vector<double> ms, peakMiB;
    QString error;
};

bool Prepare(Folder& folder)
{
    const QString name =
        folder.printers == 0 ? QStringLiteral("bare-window") : QStringLiteral("PortablePrinterUtility");
    folder.program = folder.dir.ProgramDir() + name;
    if (!QFile::copy(QDir(test::BinDir()).filePath(name), folder.program)) {
        folder.error = QStringLiteral("cannot copy %1 from %2").arg(name, test::BinDir());
        return false;
    }
    if (folder.printers > 0) {
        test::CopyDeliveredData(folder.dir.ProgramDir());
        folder.dir.WriteFile(QStringLiteral("PrinterList.txt"), PrinterList(folder.printers));
    }
    return true;
}

QList<Row> StartUp()
{
    const QString size =
        QStringLiteral("%1x%2").arg(T_frmMain_Mobile::ClientWidth).arg(T_frmMain_Mobile::ClientHeight);
    // The second bare window draws the list's caption in the language's font.
    const QStringList bareWindow{QStringLiteral("--size"), size};
    QStringList withCaption = bareWindow;
    {
        test::TempProgramDir data;
        test::CopyDeliveredData(data.ProgramDir());
        Environment env;
        TextStore texts;
        InitEnvironment(env, texts, data.ProgramDir());
        texts.LanguageId = QStringLiteral("1033");
        texts.SelectLanguage();
        texts.LoadGlobalTexts();
        texts.LoadFontSettings();
        withCaption << QStringLiteral("--caption")
                    << texts.TextOf(QStringLiteral("FormMain_Mobile_lblPrinterList"))
                    << QStringLiteral("--font") << texts.FontName;
    }
    const QStringList withControls = withCaption + QStringList{QStringLiteral("--controls")};
    std::vector<std::unique_ptr<Folder>> folders;
    for (int printers : {0, -1, -2, 10, 1000, 10000, 100000}) {
        auto folder = std::make_unique<Folder>();
        folder->printers = std::max(printers, 0);
        folder->label = QLocale::c().toString(printers);
        folder->arguments = printers == 0    ? bareWindow
                            : printers == -1 ? withCaption
                            : printers == -2 ? withControls
                                             : QStringList{QStringLiteral("-EN")};
        if (!Prepare(*folder))
            return {Failed(QStringLiteral("start-up to the first frame"), QStringLiteral("<= 1.2 x"),
                           folder->error)};
        folders.push_back(std::move(folder));
    }
    for (int run = 0; run <= Runs; ++run) { // run 0 warms the page cache up
        for (auto& folder : folders) {
            if (!folder->error.isEmpty())
                continue;
            const Launch launch = LaunchOnce(
                folder->program, folder->arguments + QStringList{QString::fromLatin1(FirstFrameOption)},
                folder->dir.ProgramDir() + QStringLiteral("stderr.txt"));
            if (!launch.error.isEmpty()) {
                folder->error = launch.error;
            } else if (run > 0) {
                folder->ms.push_back(launch.ms);
                folder->peakMiB.push_back(launch.peakMiB);
            }
        }
    }

    QList<Row> rows;
    // A time row and a memory row for one folder against a baseline folder.
    const auto compare = [&rows](const QString& time, const QString& memory, const Folder& measured,
                                 const Folder& baseline, double timeLimit, double memoryLimit,
                                 const QString& note) {
        const QString why = measured.error.isEmpty() ? baseline.error : measured.error;
        if (!why.isEmpty()) {
            rows << Failed(time, QStringLiteral("<= %1 x").arg(timeLimit), why)
                 << Failed(memory, QStringLiteral("<= %1 x").arg(memoryLimit), why);
            return;
        }
        rows << RatioAtMost(time, Median(measured.ms), Median(baseline.ms), QStringLiteral("ms"), timeLimit,
                            note)
             << RatioAtMost(memory, Median(measured.peakMiB), Median(baseline.peakMiB), QStringLiteral("MiB"),
                            memoryLimit, note);
    };
    const Folder& bare = *folders[0];
    const Folder& captioned = *folders[1];
    const Folder& withSameControls = *folders[2];
    const Folder& ten = *folders[3];
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    compare(
        QStringLiteral("start-up to the first frame"), QStringLiteral("peak memory at the first frame"), ten,
        bare, 1.2, 1.15,
        QStringLiteral("utility with 10 printers against the bare window, medians of %1 alternating launches "
                       "on the %2 platform")
            .arg(Runs)
            .arg(platform));
    compare(QStringLiteral("start-up against a window with one caption"),
            QStringLiteral("peak memory against a window with one caption"), ten, captioned, 1.2, 1.15,
            QStringLiteral("the bare window drawing the list's caption in the language's font (%1): what any "
                           "window with text pays is in this baseline too")
                .arg(withCaption.value(withCaption.indexOf(QStringLiteral("--font")) + 1)));
    compare(
        QStringLiteral("start-up against a window with the same controls"),
        QStringLiteral("peak memory against a window with the same controls"), ten, withSameControls, 1.2,
        1.15,
        QStringLiteral("the bare window holding the main window's controls, captioned in the same font: "
                       "what the utility adds is its data files, its icon, its printer list and its rules"));
    for (size_t i = 4; i < folders.size(); ++i) {
        const Folder& folder = *folders[i];
        const double limit = folder.printers >= 100000 ? 2.0 : 1.1;
        compare(QStringLiteral("start-up with %1 printers").arg(folder.label),
                QStringLiteral("peak memory with %1 printers").arg(folder.label), folder, ten, limit, limit,
                QStringLiteral("against the same with 10 printers, medians of %1").arg(Runs));
    }
    return rows;
}

const Registration startUp{QStringLiteral("start-up: main window and printer lists"), StartUp};

} // namespace
