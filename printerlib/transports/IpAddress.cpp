#include "IpAddress.h"

#include <QByteArray>

// inet_pton: the same function on both platforms, declared in different headers.
#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace ppu {

std::optional<quint32> ParseIpv4(QStringView text)
{
    // By hand rather than inet_pton: the system's parser refuses leading zeros, which
    // printer lists written by the utility have always been allowed to hold.
    quint32 address = 0;
    int parts = 0;
    qsizetype i = 0;
    while (true) {
        int value = 0;
        int digits = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            if (++digits > 3)
                return std::nullopt;
            value = value * 10 + (text[i].unicode() - u'0');
        }
        if (digits == 0 || value > 255)
            return std::nullopt;
        address = (address << 8) | quint32(value);
        ++parts;
        if (i == text.size())
            break;
        if (text[i] != u'.' || parts == 4)
            return std::nullopt;
        ++i;
    }
    if (parts != 4)
        return std::nullopt;
    return address;
}

bool IsIpv6Address(QStringView text)
{
    const qsizetype percent = text.indexOf(u'%');
    if (percent >= 0) {
        const QStringView zone = text.mid(percent + 1);
        if (zone.isEmpty() || zone.contains(u'%'))
            return false;
        text = text.left(percent);
    }
    // Anything outside ASCII is no address; the check keeps the Latin-1 form exact.
    for (QChar c : text) {
        if (c.unicode() == 0 || c.unicode() > 0x7F)
            return false;
    }
    const QByteArray ascii = text.toLatin1();
    unsigned char address[16];
    return inet_pton(AF_INET6, ascii.constData(), address) == 1;
}

} // namespace ppu
