// Finding printers: on USB, on serial and Bluetooth ports, and on the network.
#include "CliSession.h"
#include "Commands.h"
#include "LocalDiscovery.h"
#include "NetworkDiscovery.h"
#include "PrinterListStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <csignal>

namespace ppu::cli {
namespace {

// A signal handler gets no context but the signal number, so the scan to cancel has to be
// reachable from here. Points to a local object of discover while its scan runs and is null
// otherwise.
NetworkScan* runningScan = nullptr;

// Ctrl+C during a scan cancels it: what was found so far is still shown (and added).
void cancelScan(int)
{
    if (runningScan != nullptr)
        runningScan->Cancel();
}

// Reads a whole-number option within inclusive bounds: with 1 to 65535, "0", "70000" and "abc" are
// all refused with the bounds in the message. The fallback is returned as it is, without a check
// against them.
int number(const CliSession& session, const ParsedArguments& parsed, const char* option, int fallback,
           int lowest, int highest)
{
    // A missing key makes value() return a null string, which is how an option that was not given
    // is told apart.
    const QString text = parsed.options.value(QLatin1String(option));
    if (text.isNull())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest)
        throw CliFailure(UsageError, session.Text("Cli_Err_OutOfRange",
                                                  {QStringLiteral("--") + QLatin1String(option), text,
                                                   QString::number(lowest), QString::number(highest)}));
    return value;
}

// Works in four stages: check the options, look for printers, append to the list, report. Bad
// option values are refused before a port or address is touched. The printer list is read only
// after the search, so an unreadable list fails the command once the search is over, and nothing
// is printed as a result then.
int discover(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed =
        ParseArguments(session, arguments,
                       {QStringLiteral("network"), QStringLiteral("tcp-port"), QStringLiteral("concurrency"),
                        QStringLiteral("limit")},
                       {QStringLiteral("usb"), QStringLiteral("serial"), QStringLiteral("add")});
    if (!parsed.plain.isEmpty())
        throw CliFailure(UsageError, session.Text("Cli_Err_ExtraArgument", {parsed.plain.front()}));
    const bool network = parsed.options.contains(QStringLiteral("network"));
    // Without a choice the ports of this machine are looked at; the network only when asked.
    const bool anyChosen = network || parsed.options.contains(QStringLiteral("usb")) ||
                           parsed.options.contains(QStringLiteral("serial"));
    // With no choice both are true. With --usb alone serial is false, and with --network alone
    // both are false, so a network scan does not also look at the local ports unless told to.
    const bool usb = !anyChosen || parsed.options.contains(QStringLiteral("usb"));
    const bool serial = !anyChosen || parsed.options.contains(QStringLiteral("serial"));

    std::optional<AddressRange> range;
    ScanOptions options;
    if (network) {
        const QString text = parsed.options.value(QStringLiteral("network"));
        AddressRange::Problem problem = AddressRange::Problem::None;
        range = AddressRange::Parse(text, &problem);
        // Both problems leave the range empty, so the more exact one has to be tested first; the
        // second test takes whatever remains.
        if (!range && problem == AddressRange::Problem::TooLarge)
            throw CliFailure(UsageError, session.Text("Cli_Err_RangeTooLarge",
                                                      {text, QString::number(AddressRange::MaxAddresses)}));
        if (!range)
            throw CliFailure(UsageError, session.Text("Cli_Err_BadRange", {text}));
        // The defaults live in ScanOptions: each field is passed in as its own fallback and keeps
        // its value when the option is absent. The three options are read only together with
        // --network.
        options.Port = number(session, parsed, "tcp-port", options.Port, 1, 65535);
        options.Concurrency = number(session, parsed, "concurrency", options.Concurrency, 1, 512);
        options.HostLimitMs = number(session, parsed, "limit", options.HostLimitMs, 10, 60000);
    }

    // One matcher serves both the USB search and the scan. FindSerialPorts does not take it.
    const CatalogueMatch match(session.catalogue);
    QList<FoundPrinter> found;
    if (usb)
        found << FindUsbPrinters(match);
    if (serial)
        found << FindSerialPorts();
    bool cancelled = false;
    if (range) {
        // The scan lives only in this block, so its cancelled state is copied out before the end
        // and the pointer to it is cleared here as well.
        NetworkScan scan(*range, options, match);
        // Set before the handler goes in, and cleared only after the former handler is back, so
        // that a Ctrl+C in between finds either a scan to cancel or the former behaviour. In the
        // opposite order an early Ctrl+C would be swallowed by the null test and the scan would
        // start regardless.
        runningScan = &scan;
        const auto previous = std::signal(SIGINT, cancelScan);
        const QString caption = session.Text("Cli_Discover_Scanning", {range->Text});
        found << scan.Run([&](quint64 done, quint64 total) {
            session.Progress(static_cast<qint64>(done), static_cast<qint64>(total), caption);
        });
        std::signal(SIGINT, previous);
        runningScan = nullptr;
        session.EndProgress();
        cancelled = scan.Cancelled();
    }

    // What the printer list holds already, by port string.
    const bool add = parsed.options.contains(QStringLiteral("add"));
    // The ports listed before this run. It is not updated when entries are appended, because the
    // report below uses it to tell "in the list" from "added".
    QStringList listed;
    // Without --add a missing list just means that nothing is listed yet, so it is not read. With
    // --add it is read in any case, and PrinterEntries then refuses a missing file named with
    // --list before an entry is appended.
    if (add || QFileInfo::exists(session.PrinterListPath())) {
        for (const PrinterEntry& entry : session.PrinterEntries())
            listed << entry.PortString;
    }
    QStringList added;
    if (add) {
        PrinterListStore store(session.PrinterListPath());
        for (const FoundPrinter& printer : found) {
            // Only a printer of the catalogue can be an entry; a port is listed once.
            if (printer.Model.isEmpty() || listed.contains(printer.PortString) ||
                added.contains(printer.PortString))
                continue;
            try {
                // Entries are appended one at a time, and the first one that the store refuses
                // ends the command.
                store.AppendPrinterEntry(
                    PrinterEntry::FormatPrinterEntry(printer.Model, printer.PortType, printer.PortString));
            } catch (const PrinterListError& error) {
                session.Fail(Failed, error.Describe(session.texts));
            }
            // Remembered so that a second find with the same port string is skipped, as `listed`
            // does not learn of the new entry.
            added << printer.PortString;
        }
        // Said added only for what the list now holds.
        QStringList nowListed;
        // Reads the list anew through PrinterEntries, not through the store that did the
        // appending, so the comparison is with what a later command would see. One port missing
        // from it fails the whole command, though the printers were found.
        for (const PrinterEntry& entry : session.PrinterEntries())
            nowListed << entry.PortString;
        for (const QString& port : added) {
            if (!nowListed.contains(port))
                session.Fail(Failed,
                             session.Text("Cli_Discover_NotAdded", {port, session.PrinterListPath()}));
        }
    }

    QJsonArray json;
    QStringList lines;
    for (const FoundPrinter& printer : found) {
        const bool wasListed = listed.contains(printer.PortString);
        // Compared by port string. A printer at a new port with a catalogue model gives inList
        // false and added true with --add, and false for both without it.
        const bool wasAdded = added.contains(printer.PortString) && !wasListed;
        json.append(QJsonObject{{"portType", printer.PortType},
                                {"port", printer.PortString},
                                {"model", printer.Model},
                                {"language", printer.Language},
                                {"reported", printer.Reported},
                                {"details", printer.Details},
                                {"states", QJsonArray::fromStringList(StateNames(printer.States))},
                                {"inList", wasListed},
                                {"added", wasAdded}});
        // Tab-separated columns: port, model, language, details, states, and the list mark when
        // there is one. A dash stands for an empty model, language or state list, whereas empty
        // details leave nothing between their tabs. The JSON keeps the empty values themselves.
        QString line =
            QStringList{printer.PortString, printer.Model.isEmpty() ? QStringLiteral("-") : printer.Model,
                        printer.Language.isEmpty() ? QStringLiteral("-") : printer.Language, printer.Details,
                        printer.States.isEmpty() ? QStringLiteral("-")
                                                 : StateWords(session.texts, printer.States)}
                .join(u'\t');
        if (wasListed)
            line += u'\t' + session.Text("Cli_Discover_InList");
        else if (wasAdded)
            line += u'\t' + session.Text("Cli_Discover_Added");
        lines << line;
    }
    // Has to come before the notes below are added, since they would make the list of lines
    // non-empty.
    if (lines.isEmpty())
        lines << session.Text("Cli_Discover_None");
    if (cancelled)
        lines << session.Text("Cli_Discover_Cancelled");
    // The networks a scan could cover, for the user to choose from; never scanned unasked.
    const QStringList own = OwnSubnets();
    if (!range)
        lines << session.Text("Cli_Discover_OwnSubnets",
                              {own.isEmpty() ? QStringLiteral("-") : own.join(u' ')});
    // "added" here is the number of ports appended, whereas in each printer it is a yes or no.
    QJsonObject result{{"printers", json},
                       {"added", added.size()},
                       {"cancelled", cancelled},
                       {"ownSubnets", QJsonArray::fromStringList(own)}};
    // Present only after a scan, so a reader of the JSON can tell from it whether a network was
    // searched. The port is the one used, be it the default or --tcp-port.
    if (range)
        result.insert(QStringLiteral("network"),
                      QJsonObject{{"range", range->Text},
                                  {"first", AddressRange::AddressText(range->First)},
                                  {"last", AddressRange::AddressText(range->Last)},
                                  {"port", options.Port}});
    session.Print(result, lines);
    // Finding nothing, or a cancelled scan, is a success too; a script has to look at "printers"
    // and "cancelled" to know.
    return Success;
}

} // namespace

// The one command here needs no printer, as it is what finds one, and therefore names no feature
// either.
std::vector<Command> DiscoverCommands()
{
    static const char* const help =
        "Looks for printers and lists each with the port string the printer list would store, the "
        "catalogue model it was matched to, its command language and what the system knows of its port. "
        "--usb: USB printers by their IEEE 1284 device ID. --serial: serial ports (USB serial adapters with "
        "their vendor, product and serial number, on-board ports) and bound Bluetooth rfcomm links with "
        "their "
        "remote address. Without --usb, --serial or --network both of these are looked at. "
        "--network RANGE: connects to every address of RANGE (one address, FIRST-LAST, or a network such as "
        "192.168.0.0/24; at most 65534 addresses, only those given) on TCP port 9100 (or --tcp-port N), "
        "--concurrency N at a time (64), each within --limit MS (1000), and asks each printer that answers "
        "its "
        "model in its own language. No network is scanned unless named: without --network the networks of "
        "this machine are shown to choose from. Ctrl+C ends a scan early with what it found. "
        "--add appends the printers found that match a catalogue model to the printer list; a port the list "
        "holds already is marked and not added again. "
        "JSON: {printers: [{portType, port, model, language, reported, details, inList, added}], added, "
        "cancelled, network: {range, first, last, port}, ownSubnets: [...]}.";
    return {
        {{QStringLiteral("discover")},
         "[--usb] [--serial] [--network RANGE [--tcp-port N] [--concurrency N] [--limit MS]] [--add]",
         "find printers on USB, serial and Bluetooth ports and the network",
         help,
         false,
         discover},
    };
}

} // namespace ppu::cli
