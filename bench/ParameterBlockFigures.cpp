// Figures of the parameter block exchange against the virtual printer. Each exchange is
// made of fixed pauses (the printer's time to answer or to store) and the traffic; the
// floor is the pauses the exchange actually asked for in that run, so the ratio is what
// the exchange costs beyond the waits it cannot avoid.
//   over loopback TCP: a read and a write, alternating            <= 1.05 x the pauses
//   over a pty at 115200 baud: the same                           <= 1.1 x the pauses + line time
//   the parameter form, from the main window's button press to
//   the settings shown in it                                      <= 1.1 x the pauses
#include "BenchRegistry.h"
#include "BenchSupport.h"

#include "FormContext.h"
#include "FormMain_Mobile.h"
#include "ParameterExchange.h"
#include "ParameterForm.h"
#include "QtServices.h"
#include "VirtualPrinterProcess.h"
#include "WindowRig.h"

#include <QApplication>
#include <QPushButton>

namespace {

using namespace ppu;
using namespace ppu::bench;

constexpr int Runs = 9;
// A line of 8N1 carries 10 bits per byte.
constexpr double BitsPerByte = 10;
// Bytes on the line: the two-byte command and the 256-byte block.
constexpr int ExchangeBytes = 2 + ParameterBlockSize;

struct Exchanges {
    std::vector<double> readMs, readFloorMs, writeMs, writeFloorMs;
    QString error;
};

// Reads the block and writes the same block back, alternating, on one port.
Exchanges Exchange(const QString& port, double lineMs)
{
    Exchanges out;
    CountingPause pause;
    BenchLink l(pause);
    l.link.ActivePrinter.PortString = port;
    l.link.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM-58"));
    for (int run = 0; run <= Runs; ++run) { // run 0 warms up
        pause.AskedMs = 0;
        BlockExchangeResult read;
        const double readMs = TimeMs([&] { read = ReadParameterBlock(l.link, LibraryKind::Esc); });
        const double readFloor = pause.AskedMs + lineMs;
        if (!read.Ok()) {
            out.error = QStringLiteral("the read failed: %1 %2 (%3)")
                            .arg(OutcomeKey(read.outcome.step))
                            .arg(read.outcome.code)
                            .arg(read.outcome.description);
            return out;
        }
        pause.AskedMs = 0;
        BlockExchangeResult written;
        const double writeMs =
            TimeMs([&] { written = WriteParameterBlock(l.link, LibraryKind::Esc, read.block); });
        const double writeFloor = pause.AskedMs + lineMs;
        if (!written.Ok()) {
            out.error = QStringLiteral("the write failed: %1 %2")
                            .arg(OutcomeKey(written.outcome.step))
                            .arg(written.outcome.code);
            return out;
        }
        if (run == 0)
            continue;
        out.readMs.push_back(readMs);
        out.readFloorMs.push_back(readFloor);
        out.writeMs.push_back(writeMs);
        out.writeFloorMs.push_back(writeFloor);
    }
    return out;
}

QList<Row> ExchangeRows(const QString& over, const Exchanges& e, double maxRatio, const QString& floorText)
{
    const QString read = QStringLiteral("parameter block read over %1").arg(over);
    const QString write = QStringLiteral("parameter block write over %1").arg(over);
    const QString goal = QStringLiteral("<= %1 x").arg(maxRatio);
    if (!e.error.isEmpty())
        return {Failed(read, goal, e.error), Failed(write, goal, e.error)};
    const QString note = QStringLiteral("median of %1 reads and writes, alternating; floor: %2").arg(Runs);
    return {RatioAtMost(read, Median(e.readMs), Median(e.readFloorMs), QStringLiteral("ms"), maxRatio,
                        note.arg(floorText)),
            RatioAtMost(write, Median(e.writeMs), Median(e.writeFloorMs), QStringLiteral("ms"), maxRatio,
                        note.arg(floorText))};
}

QList<Row> OverTcp()
{
    test::VirtualPrinterProcess printer;
    if (!printer.Start({QStringLiteral("--family"), QStringLiteral("Plover")}))
        return {Failed(QStringLiteral("parameter block over loopback TCP"), QStringLiteral("<= 1.05 x"),
                       QStringLiteral("the virtual printer did not start: ") + printer.Log())};
    return ExchangeRows(QStringLiteral("loopback TCP"), Exchange(printer.PortString(), 0), 1.05,
                        QStringLiteral("the pauses the exchange asked for"));
}

QList<Row> OverPty()
{
    constexpr int Baud = 115200;
    test::VirtualPrinterProcess printer;
    if (!printer.Start({QStringLiteral("--family"), QStringLiteral("Plover"), QStringLiteral("--pty")}) ||
        printer.PtyPath().isEmpty())
        return {Failed(QStringLiteral("parameter block over a pty at 115200 baud"),
                       QStringLiteral("<= 1.1 x"),
                       QStringLiteral("the virtual printer did not start: ") + printer.Log())};
    const double lineMs = ExchangeBytes * BitsPerByte * 1000.0 / Baud;
    return ExchangeRows(
        QStringLiteral("a pty at 115200 baud"),
        Exchange(QStringLiteral("%1,BAUDRATE_%2").arg(printer.PtyPath()).arg(Baud), lineMs), 1.1,
        QStringLiteral("the pauses + %1 ms line time (%2 bytes x 10 bits at 115200 baud; a pty "
                       "itself does not pace the bytes)")
            .arg(lineMs, 0, 'f', 1)
            .arg(ExchangeBytes));
}

// Catches the first frame of a parameter form: the time it took since Arm, whether the
// block was read, and closes the form.
class FormFrameCatcher final : public QObject {
public:
    void Arm()
    {
        clock.start();
        caught = false;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* form = qobject_cast<ParameterForm*>(watched);
        if (form != nullptr && event->type() == QEvent::Paint && !caught) {
            caught = true;
            // Queued: the frame is complete once its paint and flush have run.
            QMetaObject::invokeMethod(
                form,
                [this, form] {
                    ms = clock.nsecsElapsed() / 1e6;
                    blockRead = form->BlockRead();
                    form->reject();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    QElapsedTimer clock;
    bool caught = false;
    double ms = 0;
    bool blockRead = false;
};

QList<Row> ParameterFormShow()
{
    const QString figure = QStringLiteral("parameter form: button press to shown settings");
    test::VirtualPrinterProcess printer;
    if (!printer.Start({QStringLiteral("--family"), QStringLiteral("Plover")}))
        return {Failed(figure, QStringLiteral("<= 1.1 x"),
                       QStringLiteral("the virtual printer did not start: ") + printer.Log())};
    WindowRig rig(QStringLiteral("Plover P58|NET|%1\r\n").arg(printer.PortString()).toUtf8());
    T_frmMain_Mobile window(rig.ctx, {QStringLiteral("-EN")}, nullptr, [] { return SystemPorts{}; });
    window.show();
    auto* button = window.findChild<QPushButton*>(QStringLiteral("btnParameterSetting"));
    if (button == nullptr || !button->isVisible())
        return {
            Failed(figure, QStringLiteral("<= 1.1 x"), QStringLiteral("the main window shows no button"))};
    WaitUntil([] { return false; }, 200); // the window's first frames

    FormFrameCatcher catcher;
    qApp->installEventFilter(&catcher);
    std::vector<double> times, floors;
    QString error;
    for (int run = 0; run <= Runs && error.isEmpty(); ++run) {
        rig.pause.AskedMs = 0;
        rig.messages.Clear();
        catcher.Arm();
        button->click(); // returns when the form has closed
        if (!catcher.caught || !catcher.blockRead || !rig.messages.boxes.isEmpty())
            error = QStringLiteral("the form did not show the printer's settings%1")
                        .arg(rig.messages.boxes.isEmpty() ? QString()
                                                          : QStringLiteral(": ") + rig.messages.Last().text);
        if (run > 0 && error.isEmpty()) {
            times.push_back(catcher.ms);
            floors.push_back(rig.pause.AskedMs);
        }
    }
    qApp->removeEventFilter(&catcher);
    if (!error.isEmpty())
        return {Failed(figure, QStringLiteral("<= 1.1 x"), error)};
    return {RatioAtMost(figure, Median(times), Median(floors), QStringLiteral("ms"), 1.1,
                        QStringLiteral("Plover form over loopback TCP, median of %1; floor: the pauses the "
                                       "form's read asked for")
                            .arg(Runs))};
}

const Registration tcp{QStringLiteral("parameter block: loopback TCP"), OverTcp};
const Registration pty{QStringLiteral("parameter block: pty at 115200 baud"), OverPty};
const Registration form{QStringLiteral("parameter block: parameter form"), ParameterFormShow};

} // namespace
