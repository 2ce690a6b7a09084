// virtual-printer: an emulated portable printer on a loopback TCP port and/or a
// pseudo-terminal, for using, showing and testing the utility without hardware.

#include "CommandLine.h"
#include "JobRenderer.h"
#include "PrinterServer.h"
#include "PtyEndpoint.h"
#include "SignalRelay.h"
#include "StateJson.h"
#include "VirtualPrinter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTimer>
#include <csignal>
#include <cstdio>

using namespace vprinter;

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

bool writeState(const VirtualPrinter& printer, const QString& path)
{
    const QByteArray json = QJsonDocument(StateToJson(printer)).toJson(QJsonDocument::Indented);
    if (path.isEmpty()) {
        std::fwrite(json.constData(), 1, json.size(), stdout);
        std::fflush(stdout);
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
        std::fprintf(stderr, "virtual-printer: cannot write the state to %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Texts are drawn with real fonts, which needs a GUI application, but the printer
    // never shows a window: it runs the same with and without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("virtual-printer"));

    ServerOptions options;
    QString error;
    QStringList arguments = QGuiApplication::arguments();
    if (!ParseCommandLine(arguments, options, error)) {
        std::fprintf(stderr, "virtual-printer: %s\n\n%s", qPrintable(error), qPrintable(UsageText()));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(UsageText()), stdout);
        return 0;
    }

    VirtualPrinter printer(options.engine);

    QString statePath = options.stateFile;
    if (!options.outputDir.isEmpty()) {
        if (!QDir().mkpath(options.outputDir)) {
            std::fprintf(stderr, "virtual-printer: cannot create %s\n", qPrintable(options.outputDir));
            return 1;
        }
        if (statePath.isEmpty())
            statePath = QDir(options.outputDir).filePath(QStringLiteral("state.json"));
        const QString dir = options.outputDir;
        printer.SetJobSink([dir](PrintJob& job) {
            const QString path = QDir(dir).filePath(QStringLiteral("job-%1-%2.png")
                                                        .arg(job.index, 4, 10, QLatin1Char('0'))
                                                        .arg(PrintJob::KindName(job.kind)));
            if (WriteJobPng(job, path))
                job.png = QFileInfo(path).absoluteFilePath();
        });
    }
    if (!statePath.isEmpty() && QFile::exists(statePath)) {
        QFile file(statePath);
        QJsonParseError parseError;
        const QJsonDocument dump = file.open(QIODevice::ReadOnly)
                                       ? QJsonDocument::fromJson(file.readAll(), &parseError)
                                       : QJsonDocument();
        if (!dump.isObject() || !RestoreState(printer, dump.object(), &error))
            std::fprintf(stderr,
                         "virtual-printer: %s holds no usable state; starting from factory settings\n",
                         qPrintable(statePath));
    }

    // The state file follows every change shortly after it, so that it survives a crash
    // and a test can watch it.
    QTimer stateTimer;
    stateTimer.setSingleShot(true);
    stateTimer.setInterval(100);
    QObject::connect(&stateTimer, &QTimer::timeout, [&] { writeState(printer, statePath); });
    const auto changed = [&] {
        if (!statePath.isEmpty())
            stateTimer.start();
    };

    say(QStringLiteral("virtual-printer: %1 (%2 family, %3)")
            .arg(printer.State().printerName, printer.Family().name, LanguageName(printer.State().language)));

    PrinterServer server(printer);
    QObject::connect(&server, &PrinterServer::Changed, changed);
    if (options.listen) {
        if (!server.Listen(options.address, options.port, error)) {
            std::fprintf(stderr, "virtual-printer: %s\n", qPrintable(error));
            return 1;
        }
        say(QStringLiteral("listening %1:%2").arg(server.Address().toString()).arg(server.Port()));
    }
    PtyEndpoint pty(printer);
    QObject::connect(&pty, &PtyEndpoint::Changed, changed);
    if (options.pty) {
        if (!pty.Open(error)) {
            std::fprintf(stderr, "virtual-printer: %s\n", qPrintable(error));
            return 1;
        }
        say(QStringLiteral("pty %1").arg(pty.Path()));
    }
    if (!statePath.isEmpty())
        writeState(printer, statePath);

    SignalRelay signalRelay;
    signalRelay.Watch({SIGUSR1, SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalRelay, &SignalRelay::Received, [&](int signalNumber) {
        if (signalNumber == SIGUSR1) {
            if (writeState(printer, statePath) && !statePath.isEmpty())
                say(QStringLiteral("state %1").arg(QFileInfo(statePath).absoluteFilePath()));
            return;
        }
        QCoreApplication::quit();
    });
    say(QStringLiteral("ready"));

    const int result = QGuiApplication::exec();
    stateTimer.stop();
    server.CloseAll();
    pty.Close();
    writeState(printer, statePath);
    return result;
}
