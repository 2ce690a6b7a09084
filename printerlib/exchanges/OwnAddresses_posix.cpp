/*
 * Lists the machine's IPv4 addresses on POSIX systems by walking the getifaddrs list once and
 * copying out what passes the filters; a failed call gives an empty list.
 */
#include "OwnAddresses.h"

#include <bit>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace ppu {

QList<OwnAddress> OwnIpv4Addresses()
{
    QList<OwnAddress> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
        found.append({ntohl(address->sin_addr.s_addr), std::popcount(ntohl(mask->sin_addr.s_addr))});
    }
    ::freeifaddrs(list);
    return found;
}

} // namespace ppu
