#pragma once

#include <QStringView>

#include <optional>

namespace ppu {

// Numeric network addresses as port strings, the printer editor and scan ranges write
// them, read in one place by the system's own address parser where it has one.

// An IPv4 address: four decimal numbers 0 to 255 of one to three digits each, joined
// by dots ("192.168.0.33", "192.168.000.033"); the address in host byte order.
std::optional<quint32> ParseIpv4(QStringView text);

// An IPv6 address in its text form ("fe80::1", "::ffff:192.168.0.1"), optionally
// followed by "%" and the zone of a link-local address ("fe80::1%eth0").
bool IsIpv6Address(QStringView text);

} // namespace ppu
