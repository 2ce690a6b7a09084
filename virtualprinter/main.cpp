// virtual-printer: emulated portable printers on loopback TCP ports and/or
// pseudo-terminals, for using, showing and testing the utility without hardware.

#include "CommandLine.h"
#include "LiveView.h"
#include "PrinterInstance.h"
#include "RenderWorker.h"
#include "SignalRelay.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <csignal>
#include <cstdio>
#include <memory>

using namespace vprinter;

namespace {

// A stopping program ends within this time: what is left of it after the state dumps
// (as long as the last ones took) goes to the pictures of the last jobs.
constexpr qint64 StopMs = 600;
constexpr qint64 MinStopDrawingMs = 100;

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    // Texts are drawn with real fonts, which needs a GUI application, but the printer
    // never shows a window: it runs the same with and without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("virtual-printer"));

    QList<ServerOptions> printerOptions;
    QString error;
    if (!ParseCommandLines(QGuiApplication::arguments(), printerOptions, error)) {
        std::fprintf(stderr, "virtual-printer: %s\n\n%s", qPrintable(error), qPrintable(UsageText()));
        return 2;
    }
    if (printerOptions.first().help) {
        std::fputs(qPrintable(UsageText()), stdout);
        return 0;
    }
    if (printerOptions.first().version) {
        std::printf("virtual-printer %s\n", PPU_VERSION);
        return 0;
    }

    int keep = 1;
    for (const ServerOptions& options : std::as_const(printerOptions))
        keep = std::max(keep, options.engine.limits.keepPictures);
    QList<PrinterInstance*> printers;
    // Pictures are drawn on a thread of their own and handed back to the event loop.
    QPointer<QGuiApplication> application(&app);
    RenderWorker renderer(
        [&printers, application](int printer, int jobIndex, QByteArray png, QString written) {
            if (!application)
                return;
            QMetaObject::invokeMethod(
                application.data(),
                [&printers, printer, jobIndex, png, written] {
                    for (PrinterInstance* instance : std::as_const(printers)) {
                        if (instance->Number() == printer)
                            instance->PictureDone(jobIndex, png, written);
                    }
                },
                Qt::QueuedConnection);
        },
        keep * static_cast<int>(printerOptions.size()));

    std::vector<std::unique_ptr<PrinterInstance>> owned;
    for (int i = 0; i < printerOptions.size(); ++i) {
        owned.push_back(std::make_unique<PrinterInstance>(i + 1, printerOptions[i], renderer, say));
        printers << owned.back().get();
        if (!owned.back()->Start(error)) {
            std::fprintf(stderr, "virtual-printer: %s\n", qPrintable(error));
            return 1;
        }
    }

    std::unique_ptr<LiveView> view;
    const ServerOptions& first = printerOptions.first();
    if (first.http) {
        view = std::make_unique<LiveView>(printers);
        const quint16 port = view->Listen(first.httpAddress, first.httpPort);
        if (port == 0) {
            std::fprintf(stderr, "virtual-printer: cannot serve the live view on %s:%u\n",
                         qPrintable(first.httpAddress.toString()), first.httpPort);
            return 1;
        }
        QString host = first.httpAddress.toString();
        if (first.httpAddress.protocol() == QAbstractSocket::IPv6Protocol)
            host = QStringLiteral("[%1]").arg(host);
        say(QStringLiteral("http http://%1:%2/").arg(host).arg(port));
    }

    SignalRelay signalRelay;
    signalRelay.Watch({SIGUSR1, SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalRelay, &SignalRelay::Received, [&](int signalNumber) {
        if (signalNumber == SIGUSR1) {
            for (PrinterInstance* printer : std::as_const(printers)) {
                if (printer->WriteState() && !printer->StatePath().isEmpty())
                    say(QStringLiteral("state %1").arg(QFileInfo(printer->StatePath()).absoluteFilePath()));
            }
            return;
        }
        QCoreApplication::quit();
    });
    say(QStringLiteral("ready"));

    const int result = QGuiApplication::exec();
    for (PrinterInstance* printer : std::as_const(printers))
        printer->Stop();
    // The pictures of the last jobs belong in the last dump, as far as they are drawn
    // within the time a stopping program may take; the state is written in any case.
    qint64 dumping = 0;
    for (PrinterInstance* printer : std::as_const(printers))
        dumping += printer->LastWriteMs();
    renderer.Drain(static_cast<int>(std::max(MinStopDrawingMs, StopMs - dumping)));
    QCoreApplication::processEvents();
    for (PrinterInstance* printer : std::as_const(printers))
        printer->WriteState();
    view.reset();
    printers.clear();
    owned.clear();
    return result;
}
