// Figures of the command console, the real T_frmCommandTest on the benchmark's
// platform. "Responsive" is measured, not assumed: a chain of 5 ms timers runs in the
// window's event loop and records how late each one fires while the console works.
//   a file of 1, 4 and 16 MiB loaded into a page in hexadecimal mode, from the button
//   press until the page has been drawn and the event loop runs a timer at once again,
//   against a plain text box given the same text                              <= 1.2 x
//   10,000 repeated sends at the smallest interval (1 ms) to the virtual printer:
//   the event loop's lateness, 99th percentile                                <= 50 ms
#include "BenchRegistry.h"
#include "BenchSupport.h"
#include "WindowRig.h"

#include "FormCommandTest.h"
#include "VirtualPrinterProcess.h"

#include <QCheckBox>
#include <QFontDatabase>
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

// Milliseconds from start() until the widget has been drawn and a timer due at once ran:
// what the user waits for before the page shows and the window answers again.
double UntilDrawnAndResponsive(QWidget* widget, QWidget* context, const std::function<void()>& start)
{
    PaintCatcher painted(widget);
    QElapsedTimer clock;
    clock.start();
    start();
    WaitUntil([&] { return painted.painted; }, 120000);
    bool responsive = false;
    QTimer::singleShot(0, context, [&] { responsive = true; });
    WaitUntil([&] { return responsive; }, 120000);
    return clock.nsecsElapsed() / 1e6;
}

// The console's hexadecimal page against a plain text box of the same size and font given
// the same text: what the console adds to what showing so much text costs the editor.
QList<Row> HexLoad()
{
    const QString name = QStringLiteral("console: %1 MiB file into a hexadecimal page");
    const struct {
        int mebibytes;
        int runs;
    } sizes[] = {{1, 5}, {4, 3}, {16, 2}};
    QTemporaryDir dir;
    WindowRig rig("Plover P58|NET|NET,127.0.0.1:9\r\n");
    StartShell(rig.env, rig.texts, rig.catalogue, {QStringLiteral("-EN")}, rig.env.ProgramDir);
    rig.printer.ActivatePrinter(QStringLiteral("Plover P58"), QStringLiteral("NET,127.0.0.1:9"));
    QList<Row> rows;
    bool warmedUp = false;
    for (const auto& size : sizes) {
        const QString figure = name.arg(size.mebibytes);
        const QString path = dir.filePath(QStringLiteral("commands-%1.bin").arg(size.mebibytes));
        QByteArray bytes(size.mebibytes << 20, '\0');
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
        // The same text the page shows, built before the clock starts.
        const QString text = BytesToHexLines(bytes, 16, u"\n");
        bytes.clear();
        std::vector<double> console, plain;
        for (int run = warmedUp ? 1 : 0; run <= size.runs; ++run) {
            {
                T_frmCommandTest window(rig.ctx);
                window.show();
                WaitUntil([] { return false; }, 100);
                auto* page = Child<QPlainTextEdit>(&window, "RE1");
                auto* button = Child<QPushButton>(&window, "btnLoadFile");
                rig.files.Queue({path});
                const double ms =
                    UntilDrawnAndResponsive(page->viewport(), &window, [&] { button->click(); });
                if (page->document()->blockCount() < (size.mebibytes << 20) / 16 ||
                    !rig.messages.boxes.isEmpty())
                    return rows << Failed(figure, QStringLiteral("<= 1.2 x"),
                                          QStringLiteral("the page did not show the file (%1 lines)")
                                              .arg(page->document()->blockCount()));
                if (run > 0)
                    console.push_back(ms);
                window.reject();
            }
            {
                // The baseline: the page's editor alone, as the console sets it up.
                QPlainTextEdit box;
                box.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                box.resize(560, 240);
                box.show();
                WaitUntil([] { return false; }, 100);
                const double ms =
                    UntilDrawnAndResponsive(box.viewport(), &box, [&] { box.setPlainText(text); });
                if (run > 0)
                    plain.push_back(ms);
            }
            warmedUp = true;
        }
        rows << RatioAtMost(
            figure, Median(console), Median(plain), QStringLiteral("ms"), 1.2,
            QStringLiteral("from the load button until the page was drawn and a timer due at once "
                           "ran, against a plain text box of the same font given the same text; "
                           "medians of %1 alternating runs")
                .arg(size.runs));
    }
    return rows;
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
