/*
 * Lists the machine's IPv4 addresses on Windows from the adapter list of GetAdaptersAddresses, one
 * entry per unicast address, so an adapter with two addresses gives two; a failed query gives an
 * empty list.
 */
#include "OwnAddresses.h"

// Winsock before the IP helper, whose header needs its types.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <vector>

namespace ppu {

QList<OwnAddress> OwnIpv4Addresses()
{
    QList<OwnAddress> found;
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list's size is known only once asked; it may grow between two calls.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // On overflow the call writes the size it needs into size, and the next pass resizes to it; a
    // third overflow ends the attempts with an empty list.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return found;
    // The entries and their addresses lie inside buffer, so it must not be resized or released
    // during the walk.
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET)
                continue;
            const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
            found.append({ntohl(ipv4->sin_addr.s_addr), int(unicast->OnLinkPrefixLength)});
        }
    }
    return found;
}

} // namespace ppu
