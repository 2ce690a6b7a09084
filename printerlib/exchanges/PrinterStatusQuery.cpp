#include "PrinterStatusQuery.h"

#include "PortPrinterLibrary.h"
#include "TextStore.h"

#include <QElapsedTimer>

#include <algorithm>

namespace ppu {

QString StateName(PrinterState state)
{
    switch (state) {
    case PrinterState::Ready:
        return QStringLiteral("ready");
    case PrinterState::PaperOut:
        return QStringLiteral("paperOut");
    case PrinterState::PaperNearEnd:
        return QStringLiteral("paperNearEnd");
    case PrinterState::CoverOpen:
        return QStringLiteral("coverOpen");
    case PrinterState::HeadTooHot:
        return QStringLiteral("headTooHot");
    case PrinterState::BufferFull:
        return QStringLiteral("bufferFull");
    case PrinterState::OfflineBusy:
        return QStringLiteral("offlineBusy");
    case PrinterState::NoAnswer:
        return QStringLiteral("noAnswer");
    }
    return {};
}

QString StateTextKey(PrinterState state)
{
    const QString name = StateName(state);
    return QStringLiteral("PrinterState_") + name.left(1).toUpper() + name.mid(1);
}

QString StateWords(const TextStore& texts, const QList<PrinterState>& states)
{
    QStringList words;
    for (PrinterState state : states)
        words << texts.TextOf(StateTextKey(state));
    return words.join(QStringLiteral(", "));
}

QStringList StateNames(const QList<PrinterState>& states)
{
    QStringList names;
    for (PrinterState state : states)
        names << StateName(state);
    return names;
}

bool StatusReport::StopsPrinting() const
{
    return std::any_of(states.begin(), states.end(), [](PrinterState s) {
        return s != PrinterState::Ready && s != PrinterState::PaperNearEnd;
    });
}

namespace StatusQuery {
namespace {

int byteAt(const QByteArray& bytes, int i)
{
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : -1;
}

bool bit(int value, int mask)
{
    return value >= 0 && (value & mask) != 0;
}

// The host status answer: three lines, each STX, fields separated by commas, ETX, CR LF.
constexpr int ZplLines = 3;
// Each line as long as its fields' documented widths make it (STX, fields, ETX, CR LF):
// a read asks for what is still to come at that length and returns the moment it is
// there. A printer with narrower fields ends the read by falling quiet instead.
constexpr int ZplLineBytes[ZplLines] = {1 + 32 + 3, 1 + 32 + 3, 1 + 6 + 3};

QList<QList<QByteArray>> zplLines(const QByteArray& answer)
{
    QList<QList<QByteArray>> lines;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = answer.indexOf('\x02', from);
        if (start < 0)
            break;
        const qsizetype end = answer.indexOf('\x03', start);
        if (end < 0)
            break;
        lines.append(answer.mid(start + 1, end - start - 1).split(','));
        from = end + 1;
    }
    return lines;
}

bool zplFlag(const QList<QList<QByteArray>>& lines, int line, int field)
{
    return line < lines.size() && field < lines[line].size() && lines[line][field].trimmed() == "1";
}

void add(QList<PrinterState>& states, PrinterState state)
{
    if (!states.contains(state))
        states.append(state);
}

void decodeEsc(const QByteArray& a, QList<PrinterState>& s)
{
    // Each DLE EOT answer has bits 1 and 4 set and bits 0 and 7 clear; a byte that does
    // not is no status and tells nothing.
    const auto real = [&a](int i) {
        const int v = byteAt(a, i);
        return v >= 0 && (v & 0x93) == 0x12 ? v : -1;
    };
    const int printer = real(0), offline = real(1), error = real(2), sensor = real(3);
    const int paper = byteAt(a, 4); // GS r 1
    if (bit(offline, 0x20) || bit(sensor, 0x60) || bit(paper, 0x0C))
        add(s, PrinterState::PaperOut);
    if (bit(sensor, 0x0C) || bit(paper, 0x03))
        add(s, PrinterState::PaperNearEnd);
    if (bit(offline, 0x04))
        add(s, PrinterState::CoverOpen);
    // The error these printers recover from by themselves is the head's temperature.
    if (bit(error, 0x40))
        add(s, PrinterState::HeadTooHot);
    // Off-line or in error for a reason none of the bytes names (a full receive buffer
    // shows only as off-line): busy.
    const bool unexplained = s.isEmpty() || s == QList<PrinterState>{PrinterState::PaperNearEnd};
    if (unexplained && (bit(printer, 0x08) || bit(offline, 0x40) || bit(error, 0x28)))
        add(s, PrinterState::OfflineBusy);
    if (printer < 0 && offline < 0 && error < 0 && sensor < 0)
        s.clear(); // not one status byte: no answer that can be read
}

void decodeTspl(const QByteArray& a, QList<PrinterState>& s)
{
    // ESC !? : 0x01 head open, 0x02 paper jam, 0x04 paper out, 0x08 ribbon out, 0x10
    // pause, 0x20 printing, 0x40 cover open, 0x80 other error.
    const int status = byteAt(a, 0);
    // ESC !S : STX, printer status, warning, error, error, ETX, CR, LF; each '@' with bits.
    const QByteArray text = a.mid(1, 8);
    const bool detailed = text.size() == 8 && text[0] == '\x02' && text[5] == '\x03';
    const int warning = detailed ? static_cast<unsigned char>(text[2]) : -1;
    const int errorA = detailed ? static_cast<unsigned char>(text[3]) : -1;
    const int errorB = detailed ? static_cast<unsigned char>(text[4]) : -1;
    if (bit(status, 0x04) || bit(errorB, 0x01))
        add(s, PrinterState::PaperOut);
    if (bit(warning, 0x01))
        add(s, PrinterState::PaperNearEnd);
    if (bit(status, 0x41) || bit(errorB, 0x20))
        add(s, PrinterState::CoverOpen);
    if (bit(errorA, 0x01))
        add(s, PrinterState::HeadTooHot);
    if (bit(errorA, 0x10))
        add(s, PrinterState::BufferFull);
    // Busy, paused, jammed, out of ribbon or in an error the text does not name.
    const bool named = s.contains(PrinterState::HeadTooHot) || s.contains(PrinterState::BufferFull);
    if (bit(status, 0x1A) || (bit(status, 0xA0) && !named))
        add(s, PrinterState::OfflineBusy);
}

void decodeCpcl(const QByteArray& a, QList<PrinterState>& s)
{
    // ESC h: bit 0 busy, bit 1 paper out, bit 2 latch (cover) open.
    const int status = byteAt(a, 0);
    if (bit(status, 0x02))
        add(s, PrinterState::PaperOut);
    if (bit(status, 0x04))
        add(s, PrinterState::CoverOpen);
    if (bit(status, 0x01))
        add(s, PrinterState::OfflineBusy);
}

// False when the answer holds no first line with all its fields: no state can be read.
bool decodeZpl(const QByteArray& a, QList<PrinterState>& s)
{
    const QList<QList<QByteArray>> lines = zplLines(a);
    if (lines.isEmpty() || lines[0].size() < 12)
        return false;
    // Line 1: 1 paper out, 2 pause, 5 buffer full, 11 over temperature.
    // Line 2: 2 head up, 3 ribbon out.
    if (zplFlag(lines, 0, 1))
        add(s, PrinterState::PaperOut);
    if (zplFlag(lines, 1, 2))
        add(s, PrinterState::CoverOpen);
    if (zplFlag(lines, 0, 11))
        add(s, PrinterState::HeadTooHot);
    if (zplFlag(lines, 0, 5))
        add(s, PrinterState::BufferFull);
    // A pause (or a ribbon out) no other flag explains.
    if (s.isEmpty() && (zplFlag(lines, 0, 2) || zplFlag(lines, 1, 3)))
        add(s, PrinterState::OfflineBusy);
    return true;
}

} // namespace

QByteArray Query(ProtocolKind kind)
{
    switch (kind) {
    case ProtocolKind::Esc:
        return QByteArrayLiteral("\x10\x04\x01\x10\x04\x02\x10\x04\x03\x10\x04\x04\x1D\x72\x01");
    case ProtocolKind::Tspl:
        return QByteArrayLiteral("\x1B!?\x1B!S");
    case ProtocolKind::Cpcl:
        return QByteArrayLiteral("\x1Bh");
    case ProtocolKind::Zpl:
        return QByteArrayLiteral("~HS");
    }
    return {};
}

int BytesMissing(ProtocolKind kind, const QByteArray& answer)
{
    const int have = static_cast<int>(answer.size());
    switch (kind) {
    case ProtocolKind::Esc:
        return std::max(0, 5 - have);
    case ProtocolKind::Tspl:
        return std::max(0, 9 - have);
    case ProtocolKind::Cpcl:
        return std::max(0, 1 - have);
    case ProtocolKind::Zpl: {
        const int ended = static_cast<int>(std::min<qsizetype>(answer.count('\x03'), ZplLines));
        // Bytes after the last ETX: the CR LF of that line and what came of the next.
        const int after = ended == 0 ? have : have - 1 - static_cast<int>(answer.lastIndexOf('\x03'));
        int still = ended > 0 ? 2 : 0;
        for (int line = ended; line < ZplLines; ++line)
            still += ZplLineBytes[line];
        if (ended == ZplLines)
            return std::max(0, still - after);
        // Lines longer than documented: at least one more byte.
        return std::max(1, still - after);
    }
    }
    return 0;
}

StatusReport Decode(ProtocolKind kind, const QByteArray& answer)
{
    StatusReport report;
    report.raw = answer;
    if (!answer.isEmpty()) {
        switch (kind) {
        case ProtocolKind::Esc:
            decodeEsc(answer, report.states);
            if (byteAt(answer, 0) >= 0 && (byteAt(answer, 0) & 0x93) == 0x12 && report.states.isEmpty())
                report.states.append(PrinterState::Ready);
            break;
        case ProtocolKind::Tspl:
            decodeTspl(answer, report.states);
            if (report.states.isEmpty())
                report.states.append(PrinterState::Ready);
            break;
        case ProtocolKind::Cpcl:
            decodeCpcl(answer, report.states);
            if (report.states.isEmpty())
                report.states.append(PrinterState::Ready);
            break;
        case ProtocolKind::Zpl:
            if (decodeZpl(answer, report.states) && report.states.isEmpty())
                report.states.append(PrinterState::Ready);
            break;
        }
    }
    // Paper that has run out has passed its near end; the end is what counts.
    if (report.states.contains(PrinterState::PaperOut))
        report.states.removeAll(PrinterState::PaperNearEnd);
    if (report.states.isEmpty())
        report.states.append(PrinterState::NoAnswer);
    return report;
}

} // namespace StatusQuery

StatusQueryResult QueryPrinterStatus(PrinterLink& link, int limitMs)
{
    StatusQueryResult out;
    const ProtocolKind kind = link.ActivePrinter.ProtocolKind;
    // The limit holds for the whole query, the port's opening included.
    QElapsedTimer clock;
    clock.start();
    PortSession session(link, link.DispatchedLibrary());
    if (!session.IsOpen()) {
        out.result = session.OpenOutcome();
        return out;
    }
    if (session.Write(StatusQuery::Query(kind)) != 0) {
        out.result = link.LastOutcome();
        return out;
    }
    QByteArray answer;
    qint64 emptyReadMs = 0; // how long the port waits when nothing comes
    PauseService& pause = link.Pause();
    for (int missing = StatusQuery::BytesMissing(kind, answer); missing > 0;
         missing = StatusQuery::BytesMissing(kind, answer)) {
        if (pause.Interrupted()) {
            out.cancelled = true;
            break;
        }
        // A read that would wait past the limit is not begun.
        if (clock.elapsed() + emptyReadMs >= limitMs)
            break;
        QElapsedTimer readClock;
        readClock.start();
        QByteArray piece;
        if (session.Read(piece, missing) != 0) {
            if (answer.isEmpty()) {
                out.result = link.LastOutcome();
                return out;
            }
            break; // what came before the failure is the answer
        }
        if (piece.isEmpty()) {
            emptyReadMs = readClock.elapsed();
            // Between the waits the user may stop the query (the window stays alive).
            if (!pause.Sleep(10)) {
                out.cancelled = true;
                break;
            }
        }
        answer += piece;
    }
    out.report = StatusQuery::Decode(kind, answer);
    if (answer.isEmpty() && !out.cancelled)
        out.result = ExchangeOutcome::Failure(ExchangeStep::NoAnswer);
    return out;
}

namespace {
constexpr int QueryReadMs = 100;
} // namespace

std::unique_ptr<PrinterLibrary> MakePortLibrary(LibraryKind kind, const TransportTimings& timings)
{
    return std::make_unique<PortPrinterLibrary>(kind, timings);
}

BackgroundStatusQuery::BackgroundStatusQuery(const ModelCatalogue& catalogue,
                                             const ActivePrinterRecord& printer,
                                             const LibraryMaker& makeLibrary, std::function<void()> ended,
                                             int limitMs)
    : catalogue_(catalogue), printer_(printer), ended_(std::move(ended))
{
    // Handles belong to the libraries that made them: the query makes its own.
    printer_.TsplHandle = printer_.CpclHandle = printer_.EscHandle = nullptr;
    // A host that takes no connection uses up the query's time, never more.
    TransportTimings timings;
    timings.connectTimeoutMs = limitMs;
    // Short reads, one after another until the limit: a cancel waits for one of them only.
    timings.firstByteTimeoutMs = std::min(QueryReadMs, limitMs);
    tspl_ = makeLibrary(LibraryKind::Tspl, timings);
    cpcl_ = makeLibrary(LibraryKind::Cpcl, timings);
    esc_ = makeLibrary(LibraryKind::Esc, timings);
    thread_ = std::thread([this, limitMs] { run(limitMs); });
}

BackgroundStatusQuery::~BackgroundStatusQuery()
{
    Cancel();
    Wait();
}

void BackgroundStatusQuery::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

void BackgroundStatusQuery::run(int limitMs)
{
    PrinterLink link(*tspl_, *cpcl_, *esc_, catalogue_, pause_);
    link.ActivePrinter = printer_;
    const int created = link.CreatePrinter(printer_.LibraryModel);
    if (created != 0) {
        result_.result = link.LastOutcome();
        result_.report = StatusQuery::Decode(printer_.ProtocolKind, {});
    } else {
        result_ = QueryPrinterStatus(link, limitMs);
    }
    finished_ = true;
    if (ended_)
        ended_();
}

} // namespace ppu
