// The status query of a ready printer over loopback TCP against its round trip: the
// same query bytes written and the same answer read on a port opened and closed as the
// query does, through the same library. What the query adds beyond that is its
// bookkeeping and the decoding of the answer.
//   status query of a ready printer, per command language        <= 1.1 x the round trip
// And the main window asking a host that never answers: how long the window stands still
// at most while its query waits, and how long until it says "no answer".
//   longest stall of the window                                  <= 100 ms
//   "no answer" shown                                            <= the query's limit + 10 %
#include "BenchRegistry.h"
#include "BenchSupport.h"
#include "WindowRig.h"

#include "FormMain_Mobile.h"
#include "MuteHost.h"
#include "PrinterStatusQuery.h"
#include "VirtualPrinterProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace {

using namespace ppu;
using namespace ppu::bench;

constexpr int Runs = 31;
constexpr double MaxRatio = 1.1;

Row StatusFigure(const char* family, const char* model, ProtocolKind kind)
{
    const QString figure = QStringLiteral("status query of a ready %1 printer over loopback TCP").arg(family);
    const QString goal = QStringLiteral("<= %1 x").arg(MaxRatio);
    test::VirtualPrinterProcess printer;
    if (!printer.Start({QStringLiteral("--family"), QLatin1String(family)}))
        return Failed(figure, goal, QStringLiteral("the virtual printer did not start: ") + printer.Log());
    CountingPause pause;
    BenchLink l(pause);
    l.link.ActivePrinter.PortString = printer.PortString();
    l.link.ActivePrinter.ProtocolKind = kind;
    const LibraryKind library = l.link.DispatchedLibrary();
    l.link.CreatePrinter(library, QLatin1String(model));

    const QByteArray query = StatusQuery::Query(kind);
    int answerBytes = 0;
    std::vector<double> queryMs, tripMs;
    for (int run = 0; run <= Runs; ++run) { // run 0 warms up
        StatusQueryResult result;
        const double asked = TimeMs([&] { result = QueryPrinterStatus(l.link); });
        if (!result.result.Ok() || result.report.states != QList<PrinterState>{PrinterState::Ready})
            return Failed(figure, goal,
                          QStringLiteral("the query did not read a ready printer (step %1, %2 answer bytes)")
                              .arg(static_cast<int>(result.result.step))
                              .arg(result.report.raw.size()));
        answerBytes = static_cast<int>(result.report.raw.size());
        QByteArray answer;
        const double trip = TimeMs([&] {
            PortSession session(l.link, library);
            session.Write(query);
            session.Read(answer, answerBytes);
        });
        if (answer.size() != answerBytes)
            return Failed(
                figure, goal,
                QStringLiteral("the round trip read %1 of %2 bytes").arg(answer.size()).arg(answerBytes));
        if (run == 0)
            continue;
        queryMs.push_back(asked);
        tripMs.push_back(trip);
    }
    return RatioAtMost(figure, Median(queryMs), Median(tripMs), QStringLiteral("ms"), MaxRatio,
                       QStringLiteral("median of %1, alternating with the round trip (open, %2 query bytes, "
                                      "%3 answer bytes, close)")
                           .arg(Runs)
                           .arg(query.size())
                           .arg(answerBytes));
}

// The window selects a printer on a mute host and asks it; a timer ticks every 5 ms in the
// window's thread meanwhile. Worst of the runs.
QList<Row> MuteHostFigures(const char* host, bool connectHangs)
{
    constexpr int WindowRuns = 5;
    const QString stallFigure =
        QStringLiteral("main window's longest stall while asking a host that %1").arg(host);
    const QString answerFigure =
        QStringLiteral("main window says \"no answer\" for a host that %1").arg(host);
    double longestGap = 0, longestAnswer = 0;
    for (int run = 0; run < WindowRuns; ++run) {
        test::MuteHost mute(connectHangs);
        if (!mute.Ok())
            return {
                Failed(stallFigure, QStringLiteral("<= 100 ms"), QStringLiteral("no listener on loopback"))};
        WindowRig rig("Crane C3|NET|" + mute.PortString() + "\r\n");
        T_frmMain_Mobile window(rig.ctx, {QStringLiteral("-EN")});
        window.AskStateOnSelection = true;
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = -1, askedAt = -1;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!window.StateQueryRunning()) {
                lastTick = -1;
                return;
            }
            if (askedAt < 0)
                askedAt = clock.elapsed();
            if (lastTick >= 0)
                longestGap = std::max<double>(longestGap, double(clock.elapsed() - lastTick));
            lastTick = clock.elapsed();
        });
        ticker.start();
        window.show();
        const QString noAnswer = rig.texts.TextOf(StateTextKey(PrinterState::NoAnswer));
        auto* words = window.findChild<QLabel*>(QStringLiteral("lblStatusWords"));
        while (words->text() != noAnswer && clock.elapsed() < 10 * StatusQueryLimitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (words->text() != noAnswer || askedAt < 0)
            return {Failed(answerFigure, QStringLiteral("<= %1 ms").arg(StatusQueryLimitMs * 1.1),
                           QStringLiteral("the window showed \"%1\"").arg(words->text()))};
        longestAnswer = std::max<double>(longestAnswer, double(clock.elapsed() - askedAt));
    }
    const QString note =
        QStringLiteral("worst of %1 windows, from the first tick that finds the query running")
            .arg(WindowRuns);
    return {AtMost(stallFigure, longestGap, 100, QStringLiteral("ms"), note),
            AtMost(answerFigure, longestAnswer, StatusQueryLimitMs * 1.1, QStringLiteral("ms"), note)};
}

QList<Row> StatusFigures()
{
    QList<Row> rows{StatusFigure("Plover", "LM-58", ProtocolKind::Esc),
                    StatusFigure("Egret", "LM-T4", ProtocolKind::Tspl),
                    StatusFigure("Crane", "LM-C3", ProtocolKind::Cpcl),
                    StatusFigure("Kite", "LM-Z4", ProtocolKind::Zpl)};
    rows << MuteHostFigures("takes the connection and stays silent", false)
         << MuteHostFigures("never completes the connect", true);
    return rows;
}

const Registration status{QStringLiteral("status: query of a ready printer"), StatusFigures};

} // namespace
