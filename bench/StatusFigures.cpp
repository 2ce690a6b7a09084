// The status query of a ready printer over loopback TCP against its round trip: the
// same query bytes written and the same answer read on a port opened and closed as the
// query does, through the same library. What the query adds beyond that is its
// bookkeeping and the decoding of the answer.
//   status query of a ready printer, per command language        <= 1.1 x the round trip
#include "BenchRegistry.h"
#include "BenchSupport.h"

#include "PrinterStatusQuery.h"
#include "VirtualPrinterProcess.h"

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

QList<Row> StatusFigures()
{
    return {StatusFigure("Plover", "LM-58", ProtocolKind::Esc),
            StatusFigure("Egret", "LM-T4", ProtocolKind::Tspl),
            StatusFigure("Crane", "LM-C3", ProtocolKind::Cpcl),
            StatusFigure("Kite", "LM-Z4", ProtocolKind::Zpl)};
}

const Registration status{QStringLiteral("status: query of a ready printer"), StatusFigures};

} // namespace
