// Finding printers: the address ranges a scan takes, the USB device IDs and the names
// printers give matched to the catalogue, and scans of loopback addresses with virtual
// printers bound to them.
#include "DeviceId.h"
#include "LocalDiscovery.h"
#include "NetworkDiscovery.h"
#include "OwnAddresses.h"
#include "PrinterStatusQuery.h"
#include "VirtualPrinterProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QNetworkInterface>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ppu;

namespace {

TEST(AddressRange, TakesOneAddressARangeOrANetworkAndNothingBeyond)
{
    struct {
        const char* text;
        const char* first;
        const char* last;
        quint64 count;
    } const cases[] = {
        {"127.0.0.0/24", "127.0.0.1", "127.0.0.254", 254},
        {" 127.0.3.77/24 ", "127.0.3.1", "127.0.3.254", 254}, // any address of the network
        {"127.0.0.4/30", "127.0.0.5", "127.0.0.6", 2},
        {"127.0.0.4/31", "127.0.0.4", "127.0.0.5", 2},
        {"127.0.0.9/32", "127.0.0.9", "127.0.0.9", 1},
        {"127.0.0.9", "127.0.0.9", "127.0.0.9", 1},
        {"127.0.0.10-127.0.1.2", "127.0.0.10", "127.0.1.2", 249},
        {"127.0.0.10-20", "127.0.0.10", "127.0.0.20", 11},
        {"127.0.0.0/16", "127.0.0.1", "127.0.255.254", 65534},
        {" 127.000.000.010 - 12 ", "127.0.0.10", "127.0.0.12", 3}, // leading zeros, blanks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AddressRange::Problem problem;
        const auto range = AddressRange::Parse(QString::fromLatin1(c.text), &problem);
        // Has to be an ASSERT, since the lines below read the range; a refused text ends the test
        // here.
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(AddressRange::AddressText(range->First), QLatin1String(c.first));
        EXPECT_EQ(AddressRange::AddressText(range->Last), QLatin1String(c.last));
        EXPECT_EQ(range->Count(), c.count);
    }

    struct {
        const char* text;
        AddressRange::Problem problem;
    } const refused[] = {
        {"", AddressRange::Problem::Malformed},
        {"127.0.0", AddressRange::Problem::Malformed},
        {"127.0.0.256", AddressRange::Problem::Malformed},
        {"127.0.0.1/33", AddressRange::Problem::Malformed},
        {"127.0.0.1/", AddressRange::Problem::Malformed},
        {"127.0.0.1/+8", AddressRange::Problem::Malformed},
        {"127.0.0.20-10", AddressRange::Problem::Malformed},
        {"127.0.0.+1", AddressRange::Problem::Malformed},
        {"127.0.0.0001", AddressRange::Problem::Malformed},
        {"127.0.0.1.", AddressRange::Problem::Malformed},
        {"127..0.1", AddressRange::Problem::Malformed},
        {"127.0.0.1 -", AddressRange::Problem::Malformed},
        {"localhost", AddressRange::Problem::Malformed},
        {"127.0.0.0/15", AddressRange::Problem::TooLarge},
        {"10.0.0.0-10.1.0.0", AddressRange::Problem::TooLarge},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        // Set to None first, so that a refusal which gives no reason shows up as a mismatch.
        AddressRange::Problem problem = AddressRange::Problem::None;
        EXPECT_FALSE(AddressRange::Parse(QString::fromLatin1(c.text), &problem).has_value());
        EXPECT_EQ(problem, c.problem);
    }
}

// Both the short and the long spelling of the keys are read. The commands keep their order, but
// the language need not come from the first of them: EPL,ZPL gives ZPL, and TSPL2 counts as TSPL.
// With no commands left the language is empty.
TEST(DeviceId, ReadsTheFieldsOfRealWorldIdStrings)
{
    struct {
        QByteArray id;
        const char* manufacturer;
        const char* model;
        const char* commands;
        const char* language;
    } const cases[] = {
        {"MFG:Zelk;CMD:ESC/POS;MDL:Plover P58;CLS:PRINTER;", "Zelk", "Plover P58", "ESC/POS", "ESC"},
        {"MANUFACTURER:Zelk;COMMAND SET:TSPL2,EPL;MODEL:Egret E4;CLASS:PRINTER;DESCRIPTION:Label;", "Zelk",
         "Egret E4", "TSPL2|EPL", "TSPL"},
        // Blanks around keys and values, lower-case keys, fields in another order, no ';'
        // after the last field.
        {" mdl : Kite Z4 ; cmd: EPL , ZPL ;mfg:Zelk Inc.", "Zelk Inc.", "Kite Z4", "EPL|ZPL", "ZPL"},
        {"CLS:PRINTER;CMD:CPCL;MDL:Crane C3;MFG:Zelk;SN:0042;", "Zelk", "Crane C3", "CPCL", "CPCL"},
        {"MFG:Generic;MDL:POS-58;CMD:ESCPOS;", "Generic", "POS-58", "ESCPOS", "ESC"},
        // A field without a colon and empty command entries are skipped.
        {"MFG:Acme;junk;MDL:Thing;CMD:,,;", "Acme", "Thing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.constData());
        const DeviceId id = DeviceId::Parse(c.id);
        EXPECT_EQ(id.Manufacturer, QLatin1String(c.manufacturer));
        EXPECT_EQ(id.Model, QLatin1String(c.model));
        EXPECT_EQ(id.CommandSet.join(u'|'), QLatin1String(c.commands));
        EXPECT_EQ(id.Language(), QLatin1String(c.language));
    }

    // The answer of the control request: a length that counts its own two bytes, one
    // that runs past what came, and one that does not count itself.
    const QByteArray id = "MFG:Zelk;MDL:Egret E4;CMD:TSPL;";
    // The ID has 31 characters, so the length bytes are 0 and 33, high byte first. Reading has to
    // stop there and leave out the text that follows.
    const QByteArray counted = QByteArray(1, 0) + char(id.size() + 2) + id + "garbage after the length";
    EXPECT_EQ(DeviceId::ParseWithLength(counted).Model, QLatin1String("Egret E4"));
    // The length 0x0400 is 1024, far more than the bytes that came, and the ID is still read. The
    // size is given to QByteArray because the literal contains a zero byte, at which it would
    // otherwise end.
    EXPECT_EQ(DeviceId::ParseWithLength(QByteArray("\x04\x00", 2) + id).Model, QLatin1String("Egret E4"));
    // One byte is too short for the length itself; the model is then empty.
    EXPECT_EQ(DeviceId::ParseWithLength(QByteArray(1, 0)).Model, QString());
}

TEST(CatalogueMatch, FindsTheModelANameStandsFor)
{
    // Kite Z and Kite Z4 are both listed so that one name is the beginning of the other. Kite
    // Z4-203dpi must give Kite Z4, because the hyphen ends a word, while Kite Z40 must give
    // neither, because the 0 carries the word on. Case and repeated blanks do not count.
    const CatalogueMatch match({{"Egret E4", "TSPL"},
                                {"Egret E2", "TSPL"},
                                {"Kite Z4", "ZPL"},
                                {"Kite Z", "ZPL"},
                                {"Plover P58", "ESC"}});
    struct {
        const char* reported;
        const char* manufacturer;
        const char* model;
    } const cases[] = {
        {"Egret E4", "", "Egret E4"},
        {"  egret   e2 ", "", "Egret E2"},
        {"Kite Z4-203dpi", "", "Kite Z4"}, // the longer name that stands as whole words
        {"Kite Z", "", "Kite Z"},
        {"P58", "Plover", "Plover P58"}, // the maker's name in front of the model
        {"Kite Z40", "", ""},            // no whole-word match
        {"Egret", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        EXPECT_EQ(match.Find(QLatin1String(c.reported), QLatin1String(c.manufacturer)).Model,
                  QLatin1String(c.model));
    }
    // The language comes from the catalogue entry, as the reported name does not hold one.
    EXPECT_EQ(match.Find(QStringLiteral("Kite Z4")).Language, QLatin1String("ZPL"));
}

// A listener on a loopback address that takes connections and never answers; what was
// sent to it is read after the scan.
class SilentListener {
public:
    // With port 0 the system picks a free port, and getsockname reads back which one; Port() then
    // tells the scan or the next listener. The kernel completes connections up to the backlog by
    // itself, so a scan gets connected although nobody has called accept.
    SilentListener(const char* address, quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &at.sin_addr);
        // Lets the address be bound again while closed connections of an earlier test still linger
        // on it.
        const int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // A failed socket call needs no check of its own: bind then fails on -1 and Ok() returns
        // false.
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd_, 16) == 0;
        socklen_t length = sizeof at;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length);
        port_ = ntohs(at.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    bool Ok() const { return ok_; }
    quint16 Port() const { return port_; }

    // The next connection, waiting at most timeoutMs; -1 when none came.
    int Accept(int timeoutMs)
    {
        // The caller owns the returned descriptor and has to close it. Polling first puts a bound
        // on the wait, which accept alone does not have.
        pollfd wait{fd_, POLLIN, 0};
        return ::poll(&wait, 1, timeoutMs) > 0 ? ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    }

    // What the first connection sent before it was closed (the scan has ended it).
    QByteArray Received()
    {
        // SOCK_NONBLOCK applies to the accepted connection, not to this call, which waits if no
        // connection is queued. Call it after a scan has connected. What the scan sent stays
        // readable after it has closed its end.
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        QByteArray bytes;
        char buffer[1024];
        // Ends at 0, when the other side has closed, or at -1, when nothing is left to read or the
        // read fails; without a connection the loop does not start.
        for (ssize_t n; connection >= 0 && (n = ::recv(connection, buffer, sizeof buffer, 0)) > 0;)
            bytes.append(buffer, static_cast<int>(n));
        if (connection >= 0)
            ::close(connection);
        return bytes;
    }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    bool ok_ = false;
};

// One model for each of the four languages, so a model found by a scan also settles which language
// is expected.
CatalogueMatch testCatalogue()
{
    return CatalogueMatch(
        {{"Plover P58", "ESC"}, {"Egret E4", "TSPL"}, {"Crane C3", "CPCL"}, {"Kite Z4", "ZPL"}});
}

TEST(NetworkScan, FindsVirtualPrintersOnLoopbackAddressesWithTheirModels)
{
    // One printer of each language on its own loopback address, all on one port; two
    // of them out of paper or with the cover open, which the scan reads in their language.
    struct {
        const char* family;
        const char* address;
        const char* model;
        const char* language;
        const char* fault; // nullptr: ready
        // The one state the scan should report, as `fault` brings it about on the virtual printer.
        PrinterState state;
    } const printers[] = {
        {"Plover", "127.0.0.2", "Plover P58", "ESC", "paper-out", PrinterState::PaperOut},
        {"Egret", "127.0.0.3", "Egret E4", "TSPL", nullptr, PrinterState::Ready},
        {"Crane", "127.0.0.5", "Crane C3", "CPCL", "cover-open", PrinterState::CoverOpen},
        {"Kite", "127.0.0.7", "Kite Z4", "ZPL", nullptr, PrinterState::Ready},
    };
    std::vector<std::unique_ptr<test::VirtualPrinterProcess>> running;
    // Port 0 lets the first printer choose a free port. The loop passes that port on to the
    // others, because a scan tries a single port on all its addresses.
    quint16 port = 0;
    for (const auto& p : printers) {
        running.push_back(std::make_unique<test::VirtualPrinterProcess>());
        const QString listen = QStringLiteral("%1:%2").arg(QLatin1String(p.address)).arg(port);
        QStringList arguments{"--family", p.family, "--listen", listen};
        if (p.fault != nullptr)
            arguments << "--fault" << p.fault;
        ASSERT_TRUE(running.back()->Start(arguments)) << qPrintable(running.back()->Log());
        port = running.back()->Port();
    }

    ScanOptions options;
    options.Port = port;
    options.Concurrency = 16;
    options.HostLimitMs = 3000;
    // The /24 has 254 addresses to try, and just four of them have a printer started by this test.
    NetworkScan scan(*AddressRange::Parse(QStringLiteral("127.0.0.0/24")), options, testCatalogue());
    quint64 lastDone = 0, lastTotal = 0;
    bool inOrder = true;
    // Progress has to count up by one with each call, 1, 2, 3 up to 254, with no step left out or
    // repeated, although up to 16 hosts are tried at once.
    const QList<FoundPrinter> found = scan.Run([&](quint64 done, quint64 total) {
        inOrder = inOrder && done == lastDone + 1;
        lastDone = done;
        lastTotal = total;
    });

    EXPECT_TRUE(inOrder);
    EXPECT_EQ(lastDone, 254u);
    EXPECT_EQ(lastTotal, 254u);
    ASSERT_EQ(found.size(), static_cast<qsizetype>(std::size(printers)));
    // The results are compared by index, so they have to come in the order of the table, which
    // lists the addresses in ascending order. A printer added to the table has to keep to that.
    for (size_t i = 0; i < std::size(printers); ++i) {
        SCOPED_TRACE(printers[i].family);
        EXPECT_EQ(found[i].PortType, QLatin1String("NET"));
        EXPECT_EQ(found[i].PortString,
                  QStringLiteral("NET,%1:%2").arg(QLatin1String(printers[i].address)).arg(port));
        EXPECT_EQ(found[i].Model, QLatin1String(printers[i].model));
        EXPECT_EQ(found[i].Reported, QLatin1String(printers[i].model));
        EXPECT_EQ(found[i].Language, QLatin1String(printers[i].language));
        EXPECT_EQ(found[i].States, QList<PrinterState>{printers[i].state});
        // Being asked printed nothing.
        EXPECT_TRUE(running[i]->State()[QStringLiteral("jobs")].toArray().isEmpty());
    }
}

TEST(NetworkScan, AsksAResponderThatAnswersNothingInEachLanguageWithinItsLimit)
{
    // Nobody accepts the connection during the scan; the kernel holds it in the listener's queue
    // together with the bytes sent, until Received picks them up.
    SilentListener silent("127.0.0.2", 0);
    ASSERT_TRUE(silent.Ok());
    ScanOptions options;
    options.Port = silent.Port();
    options.HostLimitMs = 1000;
    NetworkScan scan(*AddressRange::Parse(QStringLiteral("127.0.0.2")), options, testCatalogue());
    const auto start = std::chrono::steady_clock::now();
    const QList<FoundPrinter> found = scan.Run();
    const auto took = std::chrono::steady_clock::now() - start;

    // Listed without a model: something listens there.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].PortString, QStringLiteral("NET,127.0.0.2:%1").arg(silent.Port()));
    EXPECT_TRUE(found[0].Model.isEmpty());
    // A host that stays silent uses up its whole limit. With 1000 ms the scan has to take at least
    // 950 and less than 2000 ms.
    EXPECT_GE(took, std::chrono::milliseconds(options.HostLimitMs - 50));
    EXPECT_LT(took, std::chrono::milliseconds(options.HostLimitMs + 1000));
    // ESC/POS model name and status first, then the label languages' own queries.
    EXPECT_EQ(silent.Received(),
              QByteArray("\x1dIC\x10\x04\x01~!T\r\n~HI\r\n! U1 getvar \"device.product_name\"\r\n"));
}

TEST(NetworkScan, AnEscPosPrinterThatAnswersOnlyItsStatusIsAskedNoLabelQuery)
{
    // A receipt printer of another maker: no model name, but the real-time status.
    SilentListener listener("127.0.0.2", 0);
    ASSERT_TRUE(listener.Ok());
    std::promise<QByteArray> received;
    // Plays the printer in a thread of its own, because scan.Run() blocks until the scan is over.
    std::thread printer([&] {
        // If the scan does not connect within five seconds this is -1: both the loop and the close
        // are skipped, and the promise still gets its empty value, so the test does not hang.
        const int connection = listener.Accept(5000);
        QByteArray bytes;
        char buffer[256];
        pollfd wait{connection, POLLIN, 0};
        // Reads until the scan closes the connection (bounded), answering DLE EOT 1.
        while (connection >= 0 && ::poll(&wait, 1, 5000) > 0) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            // 0 means that the scan has closed the connection, a negative value that reading
            // failed; both end the conversation.
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<int>(n));
            // Looks at everything received so far and not at the last piece, so the query is
            // recognised even when it arrives split over two reads. MSG_NOSIGNAL keeps a
            // connection that is already closed from raising SIGPIPE, which would end the test
            // program.
            if (bytes.endsWith("\x10\x04\x01"))
                ::send(connection, "\x12", 1, MSG_NOSIGNAL);
        }
        if (connection >= 0)
            ::close(connection);
        // Set after the loop, so the future becomes ready just when the conversation is over.
        received.set_value(bytes);
    });
    ScanOptions options;
    options.Port = listener.Port();
    options.HostLimitMs = 2000;
    NetworkScan scan(*AddressRange::Parse(QStringLiteral("127.0.0.2")), options, testCatalogue());
    const QList<FoundPrinter> found = scan.Run();
    auto bytes = received.get_future();
    const bool ended = bytes.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Joined before the assertions: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable terminates the program.
    printer.join();
    ASSERT_TRUE(ended);
    ASSERT_EQ(found.size(), 1);
    // The answered status is enough to settle the language, even though no model name came.
    EXPECT_EQ(found[0].Language, QLatin1String("ESC"));
    EXPECT_TRUE(found[0].Model.isEmpty());
    // Then its state, in its own language, and never a label query.
    EXPECT_EQ(bytes.get(), QByteArray("\x1dIC\x10\x04\x01") + StatusQuery::Query(ProtocolKind::Esc));
}

TEST(NetworkScan, CancelEndsTheScanWithinTheHostLimit)
{
    // Responders that never answer, more of them than are tried at once.
    std::vector<std::unique_ptr<SilentListener>> silent;
    // The first listener gets a free port from the system, and the others are bound to the same
    // number on their own addresses, as the scan uses one port.
    silent.push_back(std::make_unique<SilentListener>("127.0.0.2", 0));
    for (const char* address : {"127.0.0.3", "127.0.0.4", "127.0.0.5"})
        silent.push_back(std::make_unique<SilentListener>(address, silent.front()->Port()));
    for (const auto& s : silent)
        ASSERT_TRUE(s->Ok());

    ScanOptions options;
    options.Port = silent.front()->Port();
    // Two of the four hosts are tried at a time and each holds its place for up to 4 seconds, so
    // at the moment of cancelling two are waiting and two have not begun.
    options.Concurrency = 2;
    options.HostLimitMs = 4000;
    NetworkScan scan(*AddressRange::Parse(QStringLiteral("127.0.0.2-5")), options, testCatalogue());
    std::promise<QList<FoundPrinter>> result;
    // Atomic because the scan writes it while it runs in the worker's call, apart from the thread
    // of the test.
    std::atomic<quint64> done{0};
    std::thread worker([&] { result.set_value(scan.Run([&](quint64 d, quint64) { done = d; })); });
    auto ended = result.get_future();
    // Cancel once the scan waits on its first hosts.
    EXPECT_EQ(ended.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    const auto cancelledAt = std::chrono::steady_clock::now();
    scan.Cancel();
    const bool endedInTime =
        ended.wait_for(std::chrono::milliseconds(options.HostLimitMs)) == std::future_status::ready;
    const auto took = std::chrono::steady_clock::now() - cancelledAt;
    // Joined before the assertion below can leave the test, as a joinable thread must not be
    // destroyed. If the scan were late, this line would wait for it.
    worker.join();
    ASSERT_TRUE(endedInTime);
    EXPECT_LT(took, std::chrono::milliseconds(options.HostLimitMs));
    EXPECT_TRUE(scan.Cancelled());
    // Hosts broken off by the cancel do not count as done, and they are not listed as found
    // either.
    EXPECT_EQ(done.load(), 0u);
    EXPECT_TRUE(ended.get().isEmpty());
}

// A device tree as the kernel shows it, cut down to what is read: a USB printer bound to
// the printer driver, a USB serial adapter, a bound rfcomm link, an on-board port with a
// UART, a placeholder port without one and a console.
class DeviceTree {
public:
    // Uses the helpers write and link for all checks on files: the ASSERT macros contain a return,
    // which a constructor does not allow.
    DeviceTree()
    {
        const QString usb = QStringLiteral("sys/devices/pci0000:00/0000:00:14.0/usb1/");
        write(usb + "1-1/", {{"idVendor", "0483"},
                             {"idProduct", "5743"},
                             {"manufacturer", "Zelk"},
                             {"product", "Label Printer"},
                             {"serial", "E4-0001"},
                             {"busnum", "1"},
                             {"devnum", "3"}});
        // An interface has a folder of its own below its device. Class 07 is the USB printer
        // class; the serial adapter further down has ff, the vendor-specific one, and must not be
        // taken for a printer.
        write(usb + "1-1/1-1:1.0/", {{"bInterfaceClass", "07"},
                                     {"ieee1284_id", "MFG:Zelk;CMD:TSPL,EPL;MDL:Egret E4;CLS:PRINTER;\n"}});
        // The name of this folder is where the lp0 in the expected /dev/usb/lp0 comes from.
        QDir(root()).mkpath(usb + "1-1/1-1:1.0/usbmisc/lp0");
        write(usb + "1-2/", {{"idVendor", "067b"},
                             {"idProduct", "2303"},
                             {"manufacturer", "Prolific Technology Inc."},
                             {"product", "USB-Serial Controller"},
                             {"serial", "A1B2"},
                             {"busnum", "1"},
                             {"devnum", "4"}});
        write(usb + "1-2/1-2:1.0/", {{"bInterfaceClass", "ff"}});
        QDir(root()).mkpath(usb + "1-2/1-2:1.0/ttyUSB0");
        // Devices and interfaces are linked side by side in one flat folder, but an interface lies
        // inside its device. The part before the colon names that device: 1-1 points to usb1/1-1,
        // and 1-1:1.0 to usb1/1-1/1-1:1.0.
        for (const char* name : {"1-1", "1-1:1.0", "1-2", "1-2:1.0"}) {
            const QString path = QString::fromLatin1(name);
            link("sys/bus/usb/devices/" + path,
                 usb + (path.contains(u':') ? path.section(u':', 0, 0) + u'/' : "") + path);
        }
        write("sys/class/tty/ttyUSB0/", {{"dev", "188:0"}});
        // The way from the port to the adapter: the link ends below the interface, and the folder
        // two levels further up holds the maker, product and serial number that the test expects
        // for ttyUSB0.
        link("sys/class/tty/ttyUSB0/device", usb + "1-2/1-2:1.0/ttyUSB0");
        // The address is in lower case here, while the expected details show it in upper case.
        write("sys/class/tty/rfcomm0/", {{"address", "00:11:22:aa:bb:cc"}, {"channel", "1"}});
        QDir(root()).mkpath("sys/devices/platform/serial8250");
        // Both ports have the same device link and differ in `type` alone: 4 for ttyS0, which has
        // to be listed, and 0 for ttyS1, which has to be left out. The string_view makes the
        // comparison go by content, not by pointer.
        for (const char* name : {"ttyS0", "ttyS1"}) {
            write(QStringLiteral("sys/class/tty/%1/").arg(QLatin1String(name)),
                  {{"type", name == std::string_view("ttyS0") ? "4" : "0"}});
            link(QStringLiteral("sys/class/tty/%1/device").arg(QLatin1String(name)),
                 "sys/devices/platform/serial8250");
        }
        // A console has no device link, and it must not appear among the serial ports.
        write("sys/class/tty/tty0/", {{"dev", "4:0"}});
    }
    QString root() const { return dir_.path(); }

private:
    // Creates the folder and one file for each name and content, the way sysfs presents
    // attributes.
    void write(const QString& folder, std::initializer_list<std::pair<const char*, const char*>> files)
    {
        QDir(root()).mkpath(folder);
        for (const auto& [name, content] : files) {
            QFile file(QDir(root()).filePath(folder + QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
            // Attributes end with a line break, so one is added unless the content brings its own,
            // as the ieee1284_id above does.
            file.write(QByteArray(content).endsWith('\n') ? "" : "\n");
        }
    }
    // A relative link, as sysfs makes them, so that it stays inside the tree.
    void link(const QString& at, const QString& target)
    {
        // The target is worked out from the folder of the link. For sys/bus/usb/devices/1-1 it
        // begins with ../../../devices, three steps up to sys and down again. An absolute target
        // would hold the path of the temporary folder instead.
        const QString from = QDir(root()).filePath(at);
        QDir(root()).mkpath(QFileInfo(at).path());
        ASSERT_TRUE(QFile::link(QFileInfo(from).dir().relativeFilePath(QDir(root()).filePath(target)), from));
    }
    // Owns the tree and deletes it on destruction, so the DeviceTree has to outlive the calls that
    // get its root().
    QTemporaryDir dir_;
};

TEST(LocalDiscovery, ReadsUsbPrintersAndSerialPortsFromTheDeviceTree)
{
    DeviceTree tree;
    const QList<FoundPrinter> usb = FindUsbPrinters(testCatalogue(), tree.root());
    // One entry, although the tree has two USB devices. Its model comes from the MDL field of the
    // ID and not from the product text, which is Label Printer and appears in the details.
    ASSERT_EQ(usb.size(), 1);
    EXPECT_EQ(usb[0].PortType, QLatin1String("USB"));
    EXPECT_EQ(usb[0].PortString, QLatin1String("USB"));
    EXPECT_EQ(usb[0].Model, QLatin1String("Egret E4"));
    EXPECT_EQ(usb[0].Language, QLatin1String("TSPL"));
    EXPECT_EQ(usb[0].Reported, QLatin1String("Egret E4"));
    EXPECT_EQ(usb[0].Details,
              QLatin1String("Zelk Label Printer, USB 0483:5743, serial E4-0001, /dev/usb/lp0"));

    // The order in which the ports are expected. The on-board port has neither a name nor details;
    // for the USB adapter, maker and product together make up the reported name.
    struct {
        const char* port;
        const char* reported;
        const char* details;
    } const serial[] = {
        {"/dev/rfcomm0,BAUDRATE_9600", "", "Bluetooth 00:11:22:AA:BB:CC, channel 1"},
        {"/dev/ttyS0,BAUDRATE_9600", "", ""},
        {"/dev/ttyUSB0,BAUDRATE_9600", "Prolific Technology Inc. USB-Serial Controller",
         "Prolific Technology Inc. USB-Serial Controller, USB 067b:2303, serial A1B2"},
    };
    // Three of the five entries under class/tty are listed; ttyS1 and tty0 drop out.
    const QList<FoundPrinter> ports = FindSerialPorts(tree.root());
    ASSERT_EQ(ports.size(), static_cast<qsizetype>(std::size(serial)));
    for (size_t i = 0; i < std::size(serial); ++i) {
        SCOPED_TRACE(serial[i].port);
        EXPECT_EQ(ports[i].PortType, QLatin1String("COM"));
        EXPECT_EQ(ports[i].PortString, QLatin1String(serial[i].port));
        EXPECT_EQ(ports[i].Reported, QLatin1String(serial[i].reported));
        EXPECT_EQ(ports[i].Details, QLatin1String(serial[i].details));
    }
}

// The machine's own networks come from the system's interface list: the same up,
// non-loopback IPv4 addresses and prefixes as Qt's view of the interfaces.
TEST(OwnSubnets, TheSameAddressesAsTheSystemsInterfaceList)
{
    // Built from the machine the test runs on, so nothing here depends on particular addresses.
    // With no such network both lists are empty and agree.
    QStringList expected;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        // An interface that is down or a loopback is passed over, and of the others just the IPv4
        // entries are taken.
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                expected << QStringLiteral("%1/%2").arg(entry.ip().toString()).arg(entry.prefixLength());
        }
    }
    QStringList listed;
    for (const ppu::OwnAddress& own : ppu::OwnIpv4Addresses())
        listed << QStringLiteral("%1/%2").arg(AddressRange::AddressText(own.Address)).arg(own.PrefixLength);
    // The two sources may list interfaces in different orders, so both are sorted; an address that
    // is missing, surplus or has another prefix still shows.
    expected.sort();
    listed.sort();
    EXPECT_EQ(listed, expected);
}

} // namespace
