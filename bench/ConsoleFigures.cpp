// Figures of the command console, the real T_frmCommandTest on the benchmark's
// platform. "Responsive" is measured, not assumed: a chain of 5 ms timers runs in the
// window's event loop and records how late each one fires while the console works.
//   a 1 MiB file loaded into a page in hexadecimal mode, from the button press until
//   the page has been drawn and the event loop runs a timer at once again     < 1 s
//   10,000 repeated sends at the smallest interval (1 ms) to the virtual printer:
//   the event loop's lateness, 99th percentile                                <= 50 ms
#include "BenchRegistry.h"
#include "BenchSupport.h"
#include "WindowRig.h"

#include "FormCommandTest.h"
#include "VirtualPrinterProcess.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

namespace {

using namespace ppu;
using namespace ppu::bench;

constexpr double ResponsiveMs = 50; // the longest an input may wait to feel immediate

template <typename T> T* Child(QWidget* window, const char* name)
{
    return window->findChild<T*>(QLatin1String(name));
}

// Catches the end of the next paint of a widget.
class PaintCatcher final : public QObject {
public:
    explicit PaintCatcher(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted)
            QMetaObject::invokeMethod(
                this, [this] { painted = true; }, Qt::QueuedConnection);
        return false;
    }
    bool painted = false;
};

QList<Row> HexLoad()
{
    constexpr int Runs = 5;
    const QString name = QStringLiteral("console: 1 MiB file into a page in hexadecimal");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("commands.bin"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray bytes(1 << 20, '\0');
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        file.write(bytes);
    }
    WindowRig rig("Plover P58|NET|NET,127.0.0.1:9\r\n");
    StartShell(rig.env, rig.texts, rig.catalogue, {QStringLiteral("-EN")}, rig.env.ProgramDir);
    rig.printer.ActivatePrinter(QStringLiteral("Plover P58"), QStringLiteral("NET,127.0.0.1:9"));
    std::vector<double> times, worst;
    for (int run = 0; run <= Runs; ++run) {
        T_frmCommandTest console(rig.ctx);
        console.show();
        WaitUntil([] { return false; }, 100);
        auto* page = Child<QPlainTextEdit>(&console, "RE1");
        auto* button = Child<QPushButton>(&console, "btnLoadFile");
        PaintCatcher painted(page->viewport());
        rig.files.Queue({path});
        QElapsedTimer clock;
        clock.start();
        button->click();
        bool responsive = false;
        // Once the page has been drawn, a timer due at once must run at once.
        WaitUntil([&] { return painted.painted; }, 10000);
        QTimer::singleShot(0, &console, [&] { responsive = true; });
        WaitUntil([&] { return responsive; }, 10000);
        const double ms = clock.nsecsElapsed() / 1e6;
        LatencyProbe probe;
        probe.Start();
        WaitUntil([] { return false; }, 300);
        probe.Stop();
        if (page->document()->blockCount() < (1 << 20) / 16 || !rig.messages.boxes.isEmpty())
            return {Failed(name, QStringLiteral("< 1000 ms"),
                           QStringLiteral("the page did not show the file (%1 lines)")
                               .arg(page->document()->blockCount()))};
        if (run > 0) {
            times.push_back(ms);
            worst.push_back(probe.WorstMs());
        }
        console.reject();
    }
    return {
        AtMost(name, Median(times), 1000, QStringLiteral("ms"),
               QStringLiteral("from the button press until the page was drawn and a timer due at once ran; "
                              "then the event loop ran 5 ms timers at most %1 ms late; median of %2")
                   .arg(Median(worst), 0, 'f', 1)
                   .arg(Runs))};
}

QList<Row> RepeatedSends()
{
    constexpr int Sends = 10000;
    const QString name = QStringLiteral("console: 10,000 repeated sends at 1 ms, event loop lateness");
    test::VirtualPrinterProcess printer;
    if (!printer.Start({QStringLiteral("--family"), QStringLiteral("Plover")}))
        return {
            Failed(name, QStringLiteral("<= 50 ms"), QStringLiteral("the virtual printer did not start"))};
    WindowRig rig(QStringLiteral("Plover P58|NET|%1\r\n").arg(printer.PortString()).toUtf8());
    StartShell(rig.env, rig.texts, rig.catalogue, {QStringLiteral("-EN")}, rig.env.ProgramDir);
    rig.printer.ActivatePrinter(QStringLiteral("Plover P58"), printer.PortString());

    T_frmCommandTest console(rig.ctx);
    console.show();
    WaitUntil([] { return false; }, 100);
    Child<QPlainTextEdit>(&console, "RE1")->setPlainText(QStringLiteral("1B 40 0A"));
    Child<QCheckBox>(&console, "chkRecycle")->setChecked(true);
    Child<QLineEdit>(&console, "txtSleepTime")->setText(QStringLiteral("1"));
    auto* send = Child<QPushButton>(&console, "btnSend");

    LatencyProbe probe;
    QElapsedTimer clock;
    clock.start();
    probe.Start();
    send->click();
    const bool done = WaitUntil([&] { return console.Console.LoopCount >= Sends; }, 120000);
    probe.Stop();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const int sent = console.Console.LoopCount;
    send->click(); // stops
    console.reject();
    if (!done || !rig.messages.boxes.isEmpty())
        return {
            Failed(name, QStringLiteral("<= 50 ms"),
                   QStringLiteral("%1 sends in %2 s%3")
                       .arg(sent)
                       .arg(seconds, 0, 'f', 1)
                       .arg(rig.messages.boxes.isEmpty() ? QString()
                                                         : QStringLiteral(": ") + rig.messages.Last().text))};
    const QJsonObject state = printer.State();
    return {
        AtMost(name, probe.PercentileMs(99), ResponsiveMs, QStringLiteral("ms"),
               QStringLiteral("%1 sends in %2 s to the virtual printer (it counted %3 bytes); a 5 ms timer "
                              "ran %4 ms late at the median, %5 ms at worst")
                   .arg(sent)
                   .arg(seconds, 0, 'f', 1)
                   .arg(state.value(QStringLiteral("counters"))
                            .toObject()
                            .value(QStringLiteral("bytesReceived"))
                            .toInteger())
                   .arg(probe.MedianMs(), 0, 'f', 1)
                   .arg(probe.WorstMs(), 0, 'f', 1))};
}

const Registration hexLoad{QStringLiteral("console: hexadecimal load"), HexLoad};
const Registration sends{QStringLiteral("console: repeated sends"), RepeatedSends};

} // namespace
