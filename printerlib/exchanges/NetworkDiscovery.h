#pragma once

#include "DeviceId.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace ppu {

// IPv4 addresses to scan, as the user gave them: one address ("192.168.0.33"), a range
// ("192.168.0.10-192.168.0.20" or "192.168.0.10-20") or a network in CIDR notation
// ("192.168.0.0/24": its hosts, without the network and broadcast addresses where the
// network has them). Nothing outside what the user gave is ever tried.
struct AddressRange {
    quint32 First = 0; // host byte order, inclusive
    quint32 Last = 0;
    QString Text; // as the user gave it

    // At most this many addresses (a /16) are scanned in one go.
    static constexpr quint64 MaxAddresses = 65534;

    enum class Problem { None, Malformed, TooLarge };
    // The range of the text, or nothing with the problem set.
    static std::optional<AddressRange> Parse(const QString& text, Problem* problem = nullptr);

    quint64 Count() const { return quint64(Last) - First + 1; }
    static QString AddressText(quint32 address);
};

// The machine's own IPv4 networks (up, not loopback) in CIDR notation: what a scan
// covers when the user names no range. Computed to be shown and offered; never scanned
// unless the user asks for it.
QStringList OwnSubnets();

struct ScanOptions {
    int Port = 9100;
    int Concurrency = 64;   // hosts tried at once
    int HostLimitMs = 1000; // from the connect to the last answer, per host
};

// Finds printers on raw TCP ports: connects to every address of the range, at most
// Concurrency at a time, and asks each responder its model, each within HostLimitMs.
//
// The first question is ESC/POS GS I 67 (the model name), which every printer of the
// family answers whatever language it prints in; a printer that names a label printer of
// the catalogue is then asked again in that printer's own language (TSPL ~!T, ZPL ~HI,
// CPCL getvar "device.product_name"), whose answer wins. A printer that does not answer
// GS I is asked DLE EOT 1: an ESC/POS printer answers that, and is asked nothing more
// (label queries would print as text on it). Only then are the label queries tried in
// turn. A responder that answers nothing is still listed, without a model.
//
// Run works in the calling thread; Cancel may be called from any thread and makes Run
// return at once with what it found so far.
class NetworkScan {
public:
    NetworkScan(AddressRange range, ScanOptions options, CatalogueMatch match);
    ~NetworkScan();
    NetworkScan(const NetworkScan&) = delete;
    NetworkScan& operator=(const NetworkScan&) = delete;

    using Progress = std::function<void(quint64 done, quint64 total)>;
    // The printers found, in address order. Progress is called (in the calling thread)
    // after every address.
    QList<FoundPrinter> Run(const Progress& progress = {});

    void Cancel();
    bool Cancelled() const { return cancelled_.load(); }

    // The port string the printer list stores for a printer at that address and port.
    static QString PortStringOf(const QString& address, int port);

private:
    AddressRange range_;
    ScanOptions options_;
    CatalogueMatch match_;
    std::atomic<bool> cancelled_{false};
    int wake_[2] = {-1, -1}; // a wake pair (Sockets.h) that ends the scan's wait on Cancel
};

} // namespace ppu
