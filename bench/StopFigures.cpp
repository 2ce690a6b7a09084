// How quickly a stop ends a transfer, through the real font download window, the
// program's pause and a virtual printer on loopback TCP:
//   Stop pressed (or Escape) during the printer's 14 s flash wait after the first
//   packet -> port closed, median of 10                             <= 100 ms
// The press is queued as the window system queues one, so it waits behind whatever
// the window is doing, as a user's press does.
#include "BenchRegistry.h"
#include "BenchSupport.h"

#include "Environment.h"
#include "FormContext.h"
#include "FormDownloadFont.h"
#include "PortPrinterLibrary.h"
#include "QtServices.h"
#include "RecordingFileChooser.h"
#include "RecordingMessageBoxService.h"
#include "RecordingProcessLauncher.h"
#include "TempProgramDir.h"
#include "VirtualPrinterProcess.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <optional>

namespace {

using namespace ppu;
using namespace ppu::bench;
using Async = QWindowSystemInterface::AsynchronousDelivery;

constexpr int Runs = 10;

// The font window's world in the running program: the program's pause, our libraries,
// message boxes and file dialogs recorded instead of shown.
struct StopRig {
    test::TempProgramDir dir;
    Environment env;
    TextStore texts;
    ModelCatalogue catalogue{texts};
    test::RecordingMessageBoxService messages;
    EventLoopPause pause;
    test::RecordingProcessLauncher launcher;
    test::RecordingFileChooser files;
    PortPrinterLibrary tspl{LibraryKind::Tspl}, cpcl{LibraryKind::Cpcl}, esc{LibraryKind::Esc};
    PrinterLink printer{tspl, cpcl, esc, catalogue, pause};
    FormContext ctx{env, texts, catalogue, messages, pause, launcher, files, printer};

    StopRig()
    {
        test::CopyDeliveredData(dir.ProgramDir());
        env.ProgramDir = dir.ProgramDir();
        StartShell(env, texts, catalogue, {QStringLiteral("-EN")}, dir.ProgramDir());
    }
};

void QueueStop(T_frmDownloadFont& window, bool escape)
{
    QWindow* handle = window.windowHandle();
    if (escape) {
        QWindowSystemInterface::handleKeyEvent<Async>(handle, QEvent::KeyPress, Qt::Key_Escape,
                                                      Qt::NoModifier);
        QWindowSystemInterface::handleKeyEvent<Async>(handle, QEvent::KeyRelease, Qt::Key_Escape,
                                                      Qt::NoModifier);
        return;
    }
    auto* button = window.findChild<QPushButton*>(QStringLiteral("btnDownload"));
    const QPointF local = button->mapTo(&window, button->rect().center());
    const QPointF global = button->mapToGlobal(button->rect().center());
    QWindowSystemInterface::handleMouseEvent<Async>(handle, local, global, Qt::LeftButton, Qt::LeftButton,
                                                    QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Async>(handle, local, global, Qt::NoButton, Qt::LeftButton,
                                                    QEvent::MouseButtonRelease);
}

// One download stopped during the flash wait: milliseconds from the queued stop to the
// closed port, or nothing when the transfer did not end that way.
std::optional<double> StopOnce(StopRig& rig, const QString& port, const QString& fontPath, bool escape)
{
    rig.printer.ActivatePrinter(QStringLiteral("Plover P58"), port);
    rig.messages.Clear();
    T_frmDownloadFont window(rig.ctx);
    window.show();
    rig.files.Queue({fontPath});
    window.findChild<QAbstractButton*>(QStringLiteral("Button2"))->click();
    QElapsedTimer clock;
    double closedAfterMs = -1;
    // Connected after the window's own handler, which closes the port.
    QObject::connect(&window.Runner(), &TransferRunner::ended, &window, [&](TransferRunner::End end) {
        if (end == TransferRunner::End::Cancelled && clock.isValid() &&
            rig.printer.WriteData(LibraryKind::Esc, QByteArray()) != 0)
            closedAfterMs = clock.nsecsElapsed() / 1e6;
    });
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window.findChild<QLabel*>(QStringLiteral("lblWaitInfo"))->text().isEmpty())
            return;
        watch.stop();
        clock.start();
        QueueStop(window, escape);
    });
    watch.start();
    window.findChild<QAbstractButton*>(QStringLiteral("btnDownload"))->click();
    WaitUntil([&] { return !window.Sending(); }, 20000);
    if (closedAfterMs < 0)
        return std::nullopt;
    return closedAfterMs;
}

QList<Row> StopFigures()
{
    QList<Row> rows;
    test::VirtualPrinterProcess printer;
    const QString clickName = QStringLiteral("Stop pressed during the font flash wait -> port closed");
    const QString escapeName = QStringLiteral("Escape during the font flash wait -> port closed");
    if (!printer.Start({QStringLiteral("--family"), QStringLiteral("Plover P58")}))
        return {Failed(clickName, QStringLiteral("<= 100 ms"),
                       QStringLiteral("the virtual printer did not start"))};
    StopRig rig;
    QTemporaryDir dir;
    const QString font = WriteFile(dir, QStringLiteral("font.bin"), 300 * 1024, QByteArray(1, '\x5A'));
    for (const bool escape : {false, true}) {
        const QString name = escape ? escapeName : clickName;
        std::vector<double> times;
        for (int i = 0; i < Runs; ++i) {
            const std::optional<double> ms = StopOnce(rig, printer.PortString(), font, escape);
            if (!ms) {
                rows << Failed(name, QStringLiteral("<= 100 ms"),
                               QStringLiteral("the download did not end on the stop"));
                break;
            }
            times.push_back(*ms);
        }
        if (times.size() != Runs)
            continue;
        const double worst = *std::max_element(times.begin(), times.end());
        rows << AtMost(name, Median(times), 100, QStringLiteral("ms"),
                       QStringLiteral("median of %1, worst %2 ms").arg(Runs).arg(worst, 0, 'f', 1));
    }
    return rows;
}

const Registration stops{QStringLiteral("stops: font download"), StopFigures};

} // namespace
