// The status queries of the four languages: the decoder over real answers, and the
// query through our libraries against virtual printers in each state.
#include "PrinterStatusQuery.h"
#include "LinkFixture.h"
#include "PortPrinterLibrary.h"
#include "VirtualPrinterProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

using ppu::PrinterState;
using ppu::ProtocolKind;
using ppu::StatusQuery::Decode;
using S = PrinterState;

namespace {

// Takes ints so that zero bytes and values above 0x7F can be listed plainly. Zeros are kept, which
// a string literal without a length would not do.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Joins the names in list order, so a comparison also checks the order of the states, and a
// failure prints names and not numbers.
std::string Names(const QList<PrinterState>& states)
{
    QStringList names;
    for (PrinterState s : states)
        names << ppu::StateName(s);
    return names.join(u',').toStdString();
}

// Feeds fixed answers to the decoder without a printer or a port. Each row also checks that the
// raw bytes are kept and whether the state stops printing.
TEST(StatusDecoder, RealAnswersOfEachLanguageGiveTheirStates)
{
    // Three lines, each framed by STX and ETX and ended by CR LF. The literals are split after
    // \x02 because a hex escape takes in all hex digits that follow, so the digits of the first
    // field would become part of it.
    const QByteArray zplReady = "\x02"
                                "030,0,0,1245,000,0,0,0,000,0,0,0\x03\r\n"
                                "\x02"
                                "001,0,0,0,0,2,6,0,00000000,1,000\x03\r\n"
                                "\x02"
                                "1234,0\x03\r\n";
    // Derives a fault from the ready answer by setting one flag: zpl(0, 1) turns "030,0,0" into
    // "030,1,0". Lines and fields count from 0. Splitting at the line feed leaves the CR in place,
    // so joining restores the framing. Field 0 cannot be used, as its first character is the STX.
    const auto zpl = [&zplReady](int line, int field) {
        QList<QByteArray> lines = zplReady.split('\n');
        QList<QByteArray> fields = lines[line].split(',');
        fields[field][0] = '1'; // a flag field: one digit (the last one is followed by ETX)
        lines[line] = fields.join(',');
        return lines.join('\n');
    };
    // Off-line is reported as OfflineBusy only when no other byte gives a cause: the same first
    // byte 0x1A yields CoverOpen alone once the second byte shows the cover. Two causes are both
    // listed, paper before cover. A full TSPL answer has 9 bytes, one status byte and an 8-byte
    // framed part, and the explicit length keeps a leading zero byte.
    const struct {
        const char* what;
        ProtocolKind kind;
        QByteArray answer;
        QList<PrinterState> states;
    } cases[] = {
        // ESC/POS: DLE EOT 1, 2, 3, 4 and GS r 1.
        {"esc ready", ProtocolKind::Esc, Bytes({0x12, 0x12, 0x12, 0x12, 0x00}), {S::Ready}},
        {"esc paper out", ProtocolKind::Esc, Bytes({0x1A, 0x32, 0x12, 0x7E, 0x0F}), {S::PaperOut}},
        {"esc near end only", ProtocolKind::Esc, Bytes({0x12, 0x12, 0x12, 0x1E, 0x03}), {S::PaperNearEnd}},
        {"esc cover open", ProtocolKind::Esc, Bytes({0x1A, 0x56, 0x12, 0x12, 0x00}), {S::CoverOpen}},
        {"esc head hot", ProtocolKind::Esc, Bytes({0x1A, 0x52, 0x52, 0x12, 0x00}), {S::HeadTooHot}},
        {"esc off-line, no cause",
         ProtocolKind::Esc,
         Bytes({0x1A, 0x12, 0x12, 0x12, 0x00}),
         {S::OfflineBusy}},
        {"esc cover and paper",
         ProtocolKind::Esc,
         Bytes({0x1A, 0x76, 0x12, 0x7E, 0x0F}),
         {S::PaperOut, S::CoverOpen}},
        {"esc paper sensor never answered",
         ProtocolKind::Esc,
         Bytes({0x1A, 0x32, 0x12, 0x7E}),
         {S::PaperOut}},
        {"esc noise", ProtocolKind::Esc, Bytes({0xFF, 0x81, 0x00}), {S::NoAnswer}},
        // TSPL: ESC !? then ESC !S.
        {"tspl ready", ProtocolKind::Tspl, QByteArray("\x00\x02@@@@\x03\r\n", 9), {S::Ready}},
        {"tspl paper out",
         ProtocolKind::Tspl,
         QByteArray("\x04\x02"
                    "F@@A\x03\r\n",
                    9),
         {S::PaperOut}},
        {"tspl cover open",
         ProtocolKind::Tspl,
         QByteArray("\x41\x02"
                    "F@@`\x03\r\n",
                    9),
         {S::CoverOpen}},
        {"tspl head hot",
         ProtocolKind::Tspl,
         QByteArray("\x80\x02"
                    "F@A@\x03\r\n",
                    9),
         {S::HeadTooHot}},
        {"tspl memory full",
         ProtocolKind::Tspl,
         QByteArray("\x20\x02"
                    "F@P@\x03\r\n",
                    9),
         {S::BufferFull}},
        {"tspl paper low", ProtocolKind::Tspl, QByteArray("\x00\x02@A@@\x03\r\n", 9), {S::PaperNearEnd}},
        {"tspl byte alone, error", ProtocolKind::Tspl, Bytes({0x80}), {S::OfflineBusy}},
        {"tspl byte alone, paused", ProtocolKind::Tspl, Bytes({0x10}), {S::OfflineBusy}},
        // CPCL: ESC h.
        {"cpcl ready", ProtocolKind::Cpcl, Bytes({0x00}), {S::Ready}},
        {"cpcl paper out", ProtocolKind::Cpcl, Bytes({0x02}), {S::PaperOut}},
        {"cpcl latch open", ProtocolKind::Cpcl, Bytes({0x04}), {S::CoverOpen}},
        {"cpcl busy", ProtocolKind::Cpcl, Bytes({0x01}), {S::OfflineBusy}},
        // ZPL: ~HS.
        {"zpl ready", ProtocolKind::Zpl, zplReady, {S::Ready}},
        {"zpl paper out", ProtocolKind::Zpl, zpl(0, 1), {S::PaperOut}},
        {"zpl head up", ProtocolKind::Zpl, zpl(1, 2), {S::CoverOpen}},
        {"zpl over temperature", ProtocolKind::Zpl, zpl(0, 11), {S::HeadTooHot}},
        {"zpl buffer full", ProtocolKind::Zpl, zpl(0, 5), {S::BufferFull}},
        {"zpl paused", ProtocolKind::Zpl, zpl(0, 2), {S::OfflineBusy}},
        {"zpl cut short",
         ProtocolKind::Zpl,
         QByteArray("\x02"
                    "030,0,0"),
         {S::NoAnswer}},
        {"nothing", ProtocolKind::Cpcl, QByteArray(), {S::NoAnswer}},
    };
    for (const auto& c : cases) {
        const ppu::StatusReport report = Decode(c.kind, c.answer);
        EXPECT_EQ(Names(report.states), Names(c.states)) << c.what;
        EXPECT_EQ(report.raw, c.answer) << c.what;
        // Ready and a lone PaperNearEnd let printing go on. The whole list is compared, so near
        // end together with another state would still count as stopping. NoAnswer stops too.
        const bool stops = !c.states.contains(S::Ready) && c.states != QList<S>{S::PaperNearEnd};
        EXPECT_EQ(report.StopsPrinting(), stops) << c.what;
    }
}

TEST(StatusDecoder, TheAnswerIsCompleteOnlyWithAllItsBytes)
{
    const QByteArray zpl = "\x02"
                           "030,0,0,1245,000,0,0,0,000,0,0,0\x03\r\n"
                           "\x02"
                           "001,0,0,0,0,2,6,0,00000000,1,000\x03\r\n"
                           "\x02"
                           "1234,0\x03\r\n";
    using ppu::StatusQuery::BytesMissing;
    // A full ESC answer has 5 bytes, so 2 received leave 3. TSPL has 9, so 1 leaves 8, and the
    // single CPCL byte is complete by itself.
    EXPECT_EQ(BytesMissing(ProtocolKind::Esc, Bytes({0x12, 0x12})), 3);
    EXPECT_EQ(BytesMissing(ProtocolKind::Tspl, Bytes({0x00})), 8);
    EXPECT_EQ(BytesMissing(ProtocolKind::Cpcl, Bytes({0x00})), 0);
    // Never more than is still to come of an answer of the documented widths, so that no
    // read waits for bytes that never come.
    for (int cut = 0; cut < zpl.size(); ++cut) {
        // Tries each cut of the 82-byte answer. With 80 bytes in, 1 or 2 is accepted: 0 would pass
        // a cut answer off as complete, and 3 would ask for a byte that does not exist.
        const int missing = BytesMissing(ProtocolKind::Zpl, zpl.left(cut));
        EXPECT_GE(missing, 1) << cut;
        EXPECT_LE(missing, zpl.size() - cut) << cut;
    }
    EXPECT_EQ(BytesMissing(ProtocolKind::Zpl, zpl), 0);
}

// Our libraries against virtual printers on loopback TCP.
class StatusOverTcp : public ppu::test::LinkFixture {
protected:
    // A first-byte limit of 300 ms keeps the tests against a silent printer short, while
    // connecting gets a more generous 2 seconds.
    static ppu::TransportTimings Quick()
    {
        ppu::TransportTimings t;
        t.connectTimeoutMs = 2000;
        t.firstByteTimeoutMs = 300;
        return t;
    }
    ppu::PortPrinterLibrary realTspl{ppu::LibraryKind::Tspl, Quick()};
    ppu::PortPrinterLibrary realCpcl{ppu::LibraryKind::Cpcl, Quick()};
    ppu::PortPrinterLibrary realEsc{ppu::LibraryKind::Esc, Quick()};
    // Declared after the three libraries because members are built in order of declaration and the
    // link is given all three. It shares the fixture's pause, so its waits can be read from
    // pause.waits.
    ppu::PrinterLink real{realTspl, realCpcl, realEsc, catalogue, pause};

    void SetUp() override
    {
        if (!QFile::exists(ppu::test::VirtualPrinterProcess::Program()))
            GTEST_SKIP() << "virtual-printer is not built";
    }
};

// Runs five states on four printers, 20 combinations, each through activation, a real connection
// and the decoder. The printer's own dump then shows that the query left no trace but the query
// counter.
TEST_F(StatusOverTcp, EachStateOfEachLanguageIsReadBackAndNothingIsPrinted)
{
    const struct {
        const char* family;
        const char* printer;
    } printers[] = {
        {"Plover", "Plover P58"}, {"Egret", "Egret E4"}, {"Crane", "Crane C3"}, {"Kite", "Kite Z4"}};
    // Where a language has no word for a state, the printer says it is busy.
    const struct {
        const char* fault;
        S esc, tspl, cpcl, zpl;
    } states[] = {
        {nullptr, S::Ready, S::Ready, S::Ready, S::Ready},
        {"paper-out", S::PaperOut, S::PaperOut, S::PaperOut, S::PaperOut},
        {"cover-open", S::CoverOpen, S::CoverOpen, S::CoverOpen, S::CoverOpen},
        {"head-hot", S::HeadTooHot, S::HeadTooHot, S::OfflineBusy, S::HeadTooHot},
        {"buffer-full", S::OfflineBusy, S::BufferFull, S::OfflineBusy, S::BufferFull},
    };
    for (const auto& state : states) {
        for (int p = 0; p < 4; ++p) {
            // The order has to match the printers table: Plover is ESC, Egret TSPL, Crane CPCL and
            // Kite ZPL. Swapping rows in one place only would compare against the wrong language.
            const S expected[] = {state.esc, state.tspl, state.cpcl, state.zpl};
            const std::string what =
                std::string(printers[p].printer) + " " + (state.fault ? state.fault : "ready");
            // A new process for each combination, so jobs, raw bytes and counters in the dump
            // belong to this one query.
            ppu::test::VirtualPrinterProcess vp;
            QStringList arguments{QStringLiteral("--family"), QLatin1String(printers[p].family)};
            if (state.fault)
                arguments << QStringLiteral("--fault") << QLatin1String(state.fault);
            ASSERT_TRUE(vp.Start(arguments)) << vp.Log().toStdString();
            ASSERT_EQ(real.ActivatePrinter(QLatin1String(printers[p].printer), vp.PortString()), 0) << what;

            const ppu::StatusQueryResult result = ppu::QueryPrinterStatus(real);
            ASSERT_TRUE(result.result.Ok()) << what << " stage " << static_cast<int>(result.result.step);
            EXPECT_FALSE(result.cancelled) << what;
            EXPECT_EQ(Names(result.report.states), Names({expected[p]})) << what;
            // The answer was read to its end, so no rest of it is waiting to be taken for the
            // answer to a later command.
            EXPECT_EQ(ppu::StatusQuery::BytesMissing(real.ActivePrinter.ProtocolKind, result.report.raw), 0)
                << what;

            // A question only: no job, no stray bytes, the settings as they were.
            const QJsonObject dump = vp.State();
            EXPECT_TRUE(dump.value(QStringLiteral("jobs")).toArray().isEmpty()) << what;
            EXPECT_TRUE(dump.value(QStringLiteral("rawBytes")).toString().isEmpty()) << what;
            EXPECT_GE(dump.value(QStringLiteral("counters"))
                          .toObject()
                          .value(QStringLiteral("statusQueries"))
                          .toInt(),
                      1)
                << what;
        }
    }
}

// A pause whose first wait is stopped by the user.
class StoppedAtFirstWait final : public ppu::PauseService {
public:
    // Returns at once without waiting. It both marks the interruption and reports the wait as not
    // completed.
    bool Sleep(int) override
    {
        Interrupt();
        return false;
    }
};

// Silence and a stop by the user both end in the state NoAnswer; only the cancelled flag tells
// them apart.
TEST_F(StatusOverTcp, ASilentPrinterIsNoAnswerWithinTheLimitAndAStopEndsTheWait)
{
    ppu::test::VirtualPrinterProcess vp;
    ASSERT_TRUE(vp.Start({QStringLiteral("--family"), QStringLiteral("Crane"), QStringLiteral("--fault"),
                          QStringLiteral("silent")}))
        << vp.Log().toStdString();
    ASSERT_EQ(real.ActivatePrinter(QStringLiteral("Crane C3"), vp.PortString()), 0);

    QElapsedTimer clock;
    clock.start();
    const ppu::StatusQueryResult silent = ppu::QueryPrinterStatus(real, 1000);
    // The limit covers the whole query, not each read, so the 300 ms first-byte timeouts must not
    // add up beyond it.
    EXPECT_LT(clock.elapsed(), 1000 + 500); // the limit, and the connection's own set-up
    EXPECT_EQ(silent.result.step, ppu::ExchangeStep::NoAnswer);
    EXPECT_FALSE(silent.cancelled);
    EXPECT_EQ(Names(silent.report.states), Names({S::NoAnswer}));
    EXPECT_GE(pause.waits.size(), 1); // the user could stop it between the waits

    StoppedAtFirstWait stop;
    ppu::PrinterLink stoppable{realTspl, realCpcl, realEsc, catalogue, stop};
    // The new link has its own ActivePrinter record, so it needs its own activation although it
    // shares the libraries with the first.
    ASSERT_EQ(stoppable.ActivatePrinter(QStringLiteral("Crane C3"), vp.PortString()), 0);
    // The limit of 60000 is far too long to be reached in a normal run, so a query that ignored
    // the stop would show up as a long hang.
    const ppu::StatusQueryResult stopped = ppu::QueryPrinterStatus(stoppable, 60000);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(Names(stopped.report.states), Names({S::NoAnswer}));
}

TEST_F(StatusOverTcp, APortThatCannotBeOpenedStopsAtTheOpen)
{
    // Succeeds although the address is not expected to accept connections: activation only creates
    // the handle and leaves the port alone. The failure first appears when the query opens the
    // port.
    ASSERT_EQ(real.ActivatePrinter(QStringLiteral("Plover P58"), QStringLiteral("NET,127.0.0.1:1")), 0);
    const ppu::StatusQueryResult result = ppu::QueryPrinterStatus(real);
    EXPECT_EQ(result.result.step, ppu::ExchangeStep::OpenPort);
    EXPECT_NE(result.result.code, 0);
}

} // namespace
