#pragma once

#include <QList>

namespace ppu {

// An IPv4 address of one of the machine's own network interfaces, as the system lists
// them (one file per platform).
struct OwnAddress {
    quint32 Address = 0; // host byte order
    int PrefixLength = 0;
};

// The IPv4 addresses of the interfaces that are up, loopback left out, in the
// system's order.
QList<OwnAddress> OwnIpv4Addresses();

} // namespace ppu
