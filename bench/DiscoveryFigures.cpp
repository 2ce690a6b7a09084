// How long a network scan takes against its floor, over loopback addresses:
//   a /24 (254 addresses) with 5 virtual printers and 249 responders that answer
//   nothing, 64 at a time, 200 ms per host, median of 3   <= 1.5 x (254 / 64 x 200 ms)
// The responders that answer nothing hold the scan for their whole limit, the worst a
// network can do within the limit; the floor is what the bounds allow at best.
#include "BenchRegistry.h"
#include "BenchSupport.h"

#include "NetworkDiscovery.h"
#include "VirtualPrinterProcess.h"

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace ppu;
using namespace ppu::bench;

constexpr int Concurrency = 64;
constexpr int HostLimitMs = 200;
constexpr int Runs = 3;

// Listeners that take connections and never answer, one per address.
struct SilentListeners {
    std::vector<int> fds;
    ~SilentListeners()
    {
        for (int fd : fds)
            ::close(fd);
    }
    bool Add(quint32 address, quint16 port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(address);
        const bool ok =
            fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd, 4) == 0;
        if (fd >= 0)
            fds.push_back(fd);
        return ok;
    }
};

QList<Row> ScanFigures()
{
    const QString figure = QStringLiteral("network scan of a /24 with 5 printers");
    const QString goal = QStringLiteral("<= 1.5 x");
    const char* families[] = {"Plover", "Egret", "Crane", "Kite", "Dove"};
    const QStringList models{"Plover P58", "Egret E4", "Crane C3", "Kite Z4", "Dove D80"};
    std::vector<std::unique_ptr<test::VirtualPrinterProcess>> printers;
    quint16 port = 0;
    for (int i = 0; i < 5; ++i) {
        printers.push_back(std::make_unique<test::VirtualPrinterProcess>());
        const QString listen = QStringLiteral("127.0.0.%1:%2").arg(2 + i).arg(port);
        if (!printers.back()->Start(
                {QStringLiteral("--family"), QLatin1String(families[i]), QStringLiteral("--listen"), listen}))
            return {Failed(figure, goal, QStringLiteral("the virtual printer did not start"))};
        port = printers.back()->Port();
    }
    const AddressRange range = *AddressRange::Parse(QStringLiteral("127.0.0.0/24"));
    SilentListeners silent;
    for (quint32 address = range.First; address <= range.Last; ++address) {
        if ((address & 0xFF) >= 2 && (address & 0xFF) <= 6)
            continue;
        if (!silent.Add(address, port))
            return {Failed(figure, goal, QStringLiteral("a loopback address could not be bound"))};
    }

    QList<std::pair<QString, QString>> catalogue;
    for (const QString& model : models)
        catalogue.append({model, QString()});
    ScanOptions options;
    options.Port = port;
    options.Concurrency = Concurrency;
    options.HostLimitMs = HostLimitMs;
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        QList<FoundPrinter> found;
        times.push_back(TimeMs([&] {
            NetworkScan scan(range, options, CatalogueMatch(catalogue));
            found = scan.Run();
        }));
        QStringList named;
        for (const FoundPrinter& p : found) {
            if (!p.Model.isEmpty())
                named << p.Model;
        }
        if (found.size() != 254 || named != models)
            return {Failed(
                figure, goal,
                QStringLiteral("found %1 responders, of them %2").arg(found.size()).arg(named.join(u',')))};
        // A fresh connection per run: the silent listeners take the next ones.
        for (int fd : silent.fds) {
            for (int taken; (taken = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
                ::close(taken);
        }
    }
    const double floor = 254.0 / Concurrency * HostLimitMs;
    return {RatioAtMost(figure, Median(times), floor, QStringLiteral("ms"), 1.5,
                        QStringLiteral("median of %1 scans of 127.0.0.0/24, 5 printers named and 249 silent "
                                       "responders, %2 at a time, %3 ms per host; floor: 254 / %2 x %3 ms")
                            .arg(Runs)
                            .arg(Concurrency)
                            .arg(HostLimitMs))};
}

const Registration scan{QStringLiteral("finding printers: network scan"), ScanFigures};

} // namespace
