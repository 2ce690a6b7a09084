/*
 * Finds network printers by trying one TCP port on each address of a range and asking whoever
 * accepts what it is. Run keeps many connections open at once as Host records and moves each
 * through the questions as poll reports events or its time runs out: ESC name, ESC status, TSPL,
 * ZPL and CPCL until one is answered, then the printer's state. A host that accepted is listed
 * even if it stays silent. Cancel sets a flag and wakes the poll through a pair of descriptors.
 * AddressRange turns typed text into the bounds to scan, and OwnSubnets offers the machine's own
 * networks in that form.
 */
#include "NetworkDiscovery.h"

#include "IpAddress.h"
#include "OwnAddresses.h"
#include "PrinterStatusQuery.h"

#include "Sockets.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <vector>

namespace ppu {
namespace {

std::optional<quint32> parseAddress(const QString& text)
{
    return ParseIpv4(QStringView(text).trimmed());
}

// The steady clock keeps the deadlines right when the system time is changed during a scan.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What a host is being asked, in the order of the questions (see NetworkScan).
enum class Ask { Connect, EscName, EscStatus, Tspl, Zpl, Cpcl, State };

struct Question {
    QByteArray bytes;
    const char* language;
};

Question questionOf(Ask ask)
{
    switch (ask) {
    case Ask::EscName:
        return {QByteArray("\x1d\x49\x43", 3), "ESC"};
    case Ask::EscStatus:
        return {QByteArray("\x10\x04\x01", 3), "ESC"};
    case Ask::Tspl:
        return {"~!T\r\n", "TSPL"};
    case Ask::Zpl:
        return {"~HI\r\n", "ZPL"};
    case Ask::Cpcl:
        return {"! U1 getvar \"device.product_name\"\r\n", "CPCL"};
    // The state question has no fixed text: its bytes depend on the printer's language and come
    // from StatusQuery.
    case Ask::State:
    case Ask::Connect:
        break;
    }
    return {};
}

// The name in a complete answer to the question, or nothing while it is incomplete.
std::optional<QString> nameIn(Ask ask, const QByteArray& answer)
{
    // An empty name is still a complete answer; only nullopt means that more bytes are to be read.
    const auto text = [](const QByteArray& bytes) { return QString::fromLatin1(bytes).trimmed(); };
    switch (ask) {
    case Ask::EscName: { // "_" name NUL
        const qsizetype end = answer.indexOf('\0');
        if (end < 0)
            return std::nullopt;
        // "_AB" and a NUL give "AB"; a name without the underscore is taken from its first byte.
        return text(answer.left(end).mid(answer.startsWith('_') ? 1 : 0));
    }
    case Ask::Tspl: { // name CR
        const qsizetype end = answer.indexOf('\r') >= 0 ? answer.indexOf('\r') : answer.indexOf('\n');
        if (end < 0)
            return std::nullopt;
        return text(answer.left(end));
    }
    case Ask::Zpl: { // STX model,firmware,... ETX
        const qsizetype start = answer.indexOf('\x02');
        // Without an STX start is -1 and this search begins at 0, so it may find an ETX; the test
        // of both positions still calls the answer incomplete. A full answer of "M1,V2,8" between
        // the marks gives "M1".
        const qsizetype end = answer.indexOf('\x03', start + 1);
        if (start < 0 || end < 0)
            return std::nullopt;
        return text(answer.mid(start + 1, end - start - 1).split(',').value(0));
    }
    case Ask::Cpcl: { // "value"
        const qsizetype start = answer.indexOf('"');
        const qsizetype end = answer.indexOf('"', start + 1);
        if (start < 0 || end < 0)
            return std::nullopt;
        return text(answer.mid(start + 1, end - start - 1));
    }
    case Ask::EscStatus:
    case Ask::State:
    case Ask::Connect:
        break;
    }
    return std::nullopt;
}

// Gives nothing for an empty or unknown language. Run dereferences the result without a test while
// a state is being asked, which holds because askState lets only known languages through.
std::optional<ProtocolKind> kindOf(const QString& language)
{
    if (language == u"ESC")
        return ProtocolKind::Esc;
    if (language == u"TSPL")
        return ProtocolKind::Tspl;
    if (language == u"CPCL")
        return ProtocolKind::Cpcl;
    if (language == u"ZPL")
        return ProtocolKind::Zpl;
    return std::nullopt;
}

// Connect stands for "no question" here. ESC ends there too, since a printer that gave its ESC
// name has already answered in that language.
Ask ownQuestion(const QString& language)
{
    if (language == u"TSPL")
        return Ask::Tspl;
    if (language == u"ZPL")
        return Ask::Zpl;
    if (language == u"CPCL")
        return Ask::Cpcl;
    return Ask::Connect; // none
}

// One address under way. An fd of -1 marks a finished host, which Run removes at the end of the
// round, and waitUntil does not go past deadline.
struct Host {
    quint32 address = 0;
    int fd = -1;
    Ask ask = Ask::Connect;
    bool confirming = false; // asking a label printer again in its own language
    qint64 deadline = 0;     // the host's whole time
    qint64 waitUntil = 0;    // the current question's time
    QByteArray answer;
    FoundPrinter found;
};

} // namespace

// Takes a subnet (base/bits), a span (first-last) or a single address, looking for the slash
// first. problem may be null; otherwise it is None on success and holds the reason on failure.
std::optional<AddressRange> AddressRange::Parse(const QString& given, Problem* problem)
{
    const auto fail = [&](Problem p) -> std::optional<AddressRange> {
        if (problem)
            *problem = p;
        return std::nullopt;
    };
    if (problem)
        *problem = Problem::None;
    const QString text = given.trimmed();
    AddressRange range;
    range.Text = text;
    if (const qsizetype slash = text.indexOf(u'/'); slash >= 0) {
        const std::optional<quint32> base = parseAddress(text.left(slash));
        bool ok = false;
        const QString bitsText = text.mid(slash + 1);
        const uint bits = bitsText.toUInt(&ok, 10);
        // The digit test turns away forms that toUInt accepts, such as "+24".
        if (!base || !ok || bitsText.isEmpty() || !bitsText.front().isDigit() || bits > 32)
            return fail(Problem::Malformed);
        const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
        range.First = *base & mask;
        range.Last = range.First | ~mask;
        if (bits <= 30) { // the network and broadcast addresses are no hosts
            ++range.First;
            --range.Last;
        }
    } else if (const qsizetype dash = text.indexOf(u'-'); dash >= 0) {
        const std::optional<quint32> first = parseAddress(text.left(dash));
        QString lastText = text.mid(dash + 1).trimmed();
        if (first && !lastText.contains(u'.')) // "192.168.0.10-20": the last part only
            lastText = text.left(dash).trimmed().section(u'.', 0, 2) + u'.' + lastText;
        const std::optional<quint32> last = parseAddress(lastText);
        if (!first || !last || *last < *first)
            return fail(Problem::Malformed);
        range.First = *first;
        range.Last = *last;
    } else {
        const std::optional<quint32> single = parseAddress(text);
        if (!single)
            return fail(Problem::Malformed);
        range.First = range.Last = *single;
    }
    if (range.Count() > MaxAddresses)
        return fail(Problem::TooLarge);
    return range;
}

// The highest byte comes first: 0xC0A8010A gives 192.168.1.10.
QString AddressRange::AddressText(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

QStringList OwnSubnets()
{
    QStringList subnets;
    for (const OwnAddress& own : OwnIpv4Addresses()) {
        const int bits = own.PrefixLength;
        if (bits < 16 || bits > 32) // a larger network is no place for a blind scan
            continue;
        // The test above keeps this shift between 0 and 16, so /0 needs no case of its own as it
        // does in Parse.
        const quint32 mask = ~quint32(0) << (32 - bits);
        const QString subnet =
            AddressRange::AddressText(own.Address & mask) + QStringLiteral("/%1").arg(bits);
        // Two addresses of this machine in the same network give that network once.
        if (!subnets.contains(subnet))
            subnets << subnet;
    }
    return subnets;
}

NetworkScan::NetworkScan(AddressRange range, ScanOptions options, CatalogueMatch match)
    : range_(std::move(range)), options_(options), match_(std::move(match))
{
    // With a concurrency of 0 Run would loop without ever starting a host, so at least one is
    // allowed.
    options_.Concurrency = std::clamp(options_.Concurrency, 1, 512);
    options_.HostLimitMs = std::max(options_.HostLimitMs, 10);
    // Without the pair Cancel only sets its flag, which Run sees the next time it tests it.
    if (!net::OpenWakePair(wake_))
        wake_[0] = wake_[1] = -1;
}

NetworkScan::~NetworkScan()
{
    for (int fd : wake_) {
        if (fd >= 0)
            net::Close(fd);
    }
}

void NetworkScan::Cancel()
{
    // The flag is set before the wake, so a Run that wakes up finds it. Run does not clear it: a
    // scan cancelled before it starts asks nobody.
    cancelled_.store(true);
    if (wake_[1] >= 0)
        net::Wake(wake_[1]);
}

QString NetworkScan::PortStringOf(const QString& address, int port)
{
    return port == 9100 ? QStringLiteral("NET,") + address
                        : QStringLiteral("NET,%1:%2").arg(address).arg(port);
}

// Each round fills up the active hosts, polls until the earliest wait is over and moves each host
// on by at most one step. Progress is called from this thread once for each finished host,
// including those that refused. After a cancel the result holds the hosts finished until then.
QList<FoundPrinter> NetworkScan::Run(const Progress& progress)
{
    const quint64 total = range_.Count();
    // A question gets a fifth of the host's time (there are at most five), so that a
    // printer that answers none is still asked in each language before its time is up.
    const qint64 slice = std::max(options_.HostLimitMs / 5, 2);
    // Keyed by address, so the result is in address order however the answers came in.
    std::map<quint32, FoundPrinter> found;
    std::vector<Host> active;
    quint64 next = 0, done = 0;

    // Ends a host: stores what was found, closes the socket and counts it. One that connected but
    // answered nothing is stored with its port string and no model or language.
    const auto finish = [&](Host& host) {
        if (host.ask != Ask::Connect) { // it took the connection: something listens there
            FoundPrinter& printer = host.found;
            // A state answer cut short by the time still tells what it holds.
            if (host.ask == Ask::State && printer.States.isEmpty() && !host.answer.isEmpty()) {
                const StatusReport report = StatusQuery::Decode(*kindOf(printer.Language), host.answer);
                printer.States = report.states;
            }
            printer.PortType = QStringLiteral("NET");
            printer.PortString = PortStringOf(AddressRange::AddressText(host.address), options_.Port);
            found[host.address] = printer;
        }
        if (host.fd >= 0)
            net::Close(host.fd);
        host.fd = -1;
        ++done;
        if (progress)
            progress(done, total);
    };
    const auto ask = [&](Host& host, Ask question) {
        host.ask = question;
        host.answer.clear();
        // With a host limit of 2000 ms a question gets 400 ms, or less when the host's deadline is
        // nearer.
        host.waitUntil = std::min(host.deadline, nowMs() + slice);
        const std::optional<ProtocolKind> kind = kindOf(host.found.Language);
        const QByteArray bytes = question == Ask::State ? (kind ? StatusQuery::Query(*kind) : QByteArray())
                                                        : questionOf(question).bytes;
        // A wait of 0 is already past, so the next poll does not block and the host moves on to
        // its next question.
        if (net::Send(host.fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) != bytes.size())
            host.waitUntil = 0; // the question did not go out: no answer will come
    };
    // The next question after the current one went unanswered; false when none is left.
    const auto askNext = [&](Host& host) {
        // A host being confirmed has already given a name, and the state is the last question, so
        // silence ends either one with what is known.
        if (host.confirming || host.ask == Ask::State)
            return false;
        switch (host.ask) {
        case Ask::EscName:
            ask(host, Ask::EscStatus);
            return true;
        case Ask::EscStatus:
            ask(host, Ask::Tspl);
            return true;
        case Ask::Tspl:
            ask(host, Ask::Zpl);
            return true;
        case Ask::Zpl:
            ask(host, Ask::Cpcl);
            return true;
        case Ask::Cpcl:
        case Ask::State:
        case Ask::Connect:
            break;
        }
        return false;
    };
    // Once its language is known, a printer is asked its state with the read-only
    // status query of that language; false when there is nothing to ask.
    const auto askState = [&](Host& host) {
        if (!kindOf(host.found.Language))
            return false;
        ask(host, Ask::State);
        return true;
    };
    // Takes a complete answer; false when the host has told all it will.
    const auto take = [&](Host& host) {
        if (host.ask == Ask::State) {
            const StatusReport report = StatusQuery::Decode(*kindOf(host.found.Language), host.answer);
            host.found.States = report.states;
            return false;
        }
        if (host.ask == Ask::EscStatus) {
            // Bits 1 and 4 set, 0 and 7 clear: an ESC/POS printer of unknown model.
            const auto byte = static_cast<unsigned char>(host.answer.front());
            // 0x93 picks bits 0, 1, 4 and 7, and 0x12 wants just 1 and 4 of them: 0x16 passes,
            // while the letter A (0x41) leaves 0x01 and fails. A byte that fails counts as no
            // answer, and the next language is tried.
            if ((byte & 0x93) != 0x12)
                return askNext(host);
            host.found.Language = QStringLiteral("ESC");
            return askState(host);
        }
        const QString name = *nameIn(host.ask, host.answer);
        const CatalogueMatch::Match match = match_.Find(name);
        // The second name is used only if the catalogue knows it; otherwise the name, model and
        // language from the ESC answer are kept.
        if (host.confirming && match.Model.isEmpty())
            return askState(host); // the first answer stands
        host.found.Reported = name;
        host.found.Model = match.Model;
        // Label printers may answer the ESC name question as well, so its language comes from the
        // catalogue; an answer to any other question proves its own language.
        host.found.Language =
            host.ask == Ask::EscName ? match.Language : QLatin1String(questionOf(host.ask).language);
        // Asks once more in the catalogue's language for the printer. This cannot repeat, because
        // the question is then no longer EscName.
        if (host.ask == Ask::EscName && ownQuestion(match.Language) != Ask::Connect) {
            host.confirming = true;
            ask(host, ownQuestion(match.Language));
            return true;
        }
        return askState(host);
    };

    std::vector<net::Watch> fds;
    while ((next < total || !active.empty()) && !cancelled_.load()) {
        while (active.size() < static_cast<size_t>(options_.Concurrency) && next < total &&
               !cancelled_.load()) {
            Host host;
            host.address = range_.First + static_cast<quint32>(next++);
            host.deadline = nowMs() + options_.HostLimitMs;
            host.waitUntil = host.deadline;
            const net::Address to = net::Ipv4(host.address, options_.Port);
            host.fd = net::OpenStream(to.family);
            // A connection in progress is the normal case, and poll tells later how it ended. One
            // made at once takes the same path, since its socket is writable straight away.
            if (host.fd < 0 || (net::Connect(host.fd, to) != 0 && errno != EINPROGRESS)) {
                finish(host); // refused at once (or no socket to try with)
                continue;
            }
            active.push_back(std::move(host));
        }
        if (active.empty())
            continue;

        fds.clear();
        // The wake descriptor is entry 0, so host i is entry i + 1. The active list must not
        // change until the events have been read.
        fds.push_back({wake_[0], net::Readable, 0});
        qint64 wakeAt = active.front().waitUntil;
        for (const Host& host : active) {
            // A socket becomes writable when its connection attempt ends, whether it succeeded or
            // not.
            fds.push_back({host.fd, host.ask == Ask::Connect ? net::Writable : net::Readable, 0});
            wakeAt = std::min(wakeAt, host.waitUntil);
        }
        // A wait already past gives a negative time, which poll takes as no limit; the clamp makes
        // it 0.
        const int timeout = static_cast<int>(std::clamp<qint64>(wakeAt - nowMs(), 0, options_.HostLimitMs));
        // After an interruption the events are still the zeros set above, so the round only checks
        // the times.
        if (net::Poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (cancelled_.load())
            break;

        const qint64 now = nowMs();
        for (size_t i = 0; i < active.size(); ++i) {
            Host& host = active[i];
            const short events = fds[i + 1].revents;
            bool goOn = true;
            if (host.ask == Ask::Connect && events != 0) {
                // Writable does not yet mean connected: the pending error tells a refusal apart. A
                // refused host finishes while still in Connect and so is counted but not listed.
                goOn = net::PendingError(host.fd) == 0;
                if (goOn)
                    ask(host, Ask::EscName);
            } else if (events & (net::Readable | net::HungUp | net::Failed)) {
                char buffer[512];
                const long got = net::Receive(host.fd, buffer, sizeof buffer);
                if (got <= 0) {
                    goOn = false; // the printer closed the connection
                } else {
                    host.answer.append(buffer, got);
                    // An answer may come in pieces, so bytes are gathered until the question's own
                    // end mark is there. One byte is enough for the ESC status, and a state is
                    // complete when StatusQuery misses no more bytes.
                    const bool complete =
                        host.ask == Ask::EscStatus || nameIn(host.ask, host.answer).has_value() ||
                        (host.ask == Ask::State &&
                         StatusQuery::BytesMissing(*kindOf(host.found.Language), host.answer) == 0);
                    if (complete)
                        goOn = take(host);
                    else if (host.answer.size() > 4096) // no answer of ours is that long
                        goOn = askNext(host);
                }
            } else if (now >= host.deadline) {
                goOn = false;
            } else if (now >= host.waitUntil && host.ask != Ask::Connect) {
                goOn = askNext(host);
            }
            // Holds also for a host that has just answered and been given a new question, so a
            // printer that keeps talking cannot outlast its time.
            if (goOn && now >= host.deadline)
                goOn = false;
            if (!goOn)
                finish(host);
        }
        // Removed only after the loop, because erasing earlier would shift the hosts against their
        // entries in fds.
        std::erase_if(active, [](const Host& host) { return host.fd < 0; });
    }
    // Hosts are left here only after a cancel or a failed poll; they are closed without being
    // counted or listed.
    for (Host& host : active)
        net::Close(host.fd);

    QList<FoundPrinter> printers;
    for (auto& [address, printer] : found)
        printers << printer;
    return printers;
}

} // namespace ppu
