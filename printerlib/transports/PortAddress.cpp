#include "PortAddress.h"

#include "IpAddress.h"
#include "PrinterResult.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>

namespace ppu {

namespace {

// The port strings are read with a few plain character tests rather than regular
// expressions: ports are opened on worker threads too, and the regular expression
// engine's per-thread stack does not survive a thread's end in the Windows build
// (MinGW's thread-local storage frees it before its destructor runs).

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiAlnum(QChar c)
{
    return IsAsciiDigit(c) || IsAsciiLetter(c);
}

template <typename Pred> bool AllOf(QStringView text, Pred pred)
{
    return std::all_of(text.begin(), text.end(), pred);
}

// The number of "PREFIX<digits>" as a whole text, the prefix compared as given; digits
// from minDigits to maxDigits of them (-1: any number).
std::optional<int> NumberAfter(QStringView text, QLatin1String prefix, Qt::CaseSensitivity cs, int minDigits,
                               int maxDigits = -1)
{
    if (!text.startsWith(prefix, cs))
        return std::nullopt;
    const QStringView digits = text.mid(prefix.size());
    if (digits.size() < minDigits || (maxDigits >= 0 && digits.size() > maxDigits) ||
        !AllOf(digits, IsAsciiDigit))
        return std::nullopt;
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? std::optional<int>(n) : std::optional<int>(std::numeric_limits<int>::max());
}

bool IsDigitsAndDots(QStringView text)
{
    return !text.isEmpty() && AllOf(text, [](QChar c) { return IsAsciiDigit(c) || c == u'.'; });
}

// The text without a leading "/dev/" (compared as given).
QStringView WithoutDev(QStringView text, Qt::CaseSensitivity cs)
{
    return text.startsWith(QLatin1String("/dev/"), cs) ? text.mid(5) : text;
}

int Malformed(QString& error, const QString& portString, const QString& why)
{
    error = QStringLiteral("\"%1\": %2").arg(portString, why);
    return PrinterResult::BadPortString;
}

bool IsDevicePath(const QString& path)
{
    return path.startsWith(QLatin1String("/dev/")) && !path.contains(QLatin1String("/../")) &&
           !path.endsWith(QLatin1String("/.."));
}

// Windows-style and bare names of parallel devices.
bool ParallelDevice(const QString& name, PortAddress& address)
{
    if (const auto lpt = NumberAfter(name, QLatin1String("LPT"), Qt::CaseInsensitive, 1, 2)) {
        const int n = *lpt;
        if (n < 1)
            return false;
        // LPTn is the n-th parallel device: the kernel's printer node when the lp
        // driver is loaded, otherwise the raw parallel port, otherwise a USB adapter.
        const QString index = QString::number(n - 1);
        address.device = QStringLiteral("/dev/lp") + index;
        for (const QString& candidate :
             {QStringLiteral("/dev/lp") + index, QStringLiteral("/dev/parport") + index,
              QStringLiteral("/dev/usb/lp") + index}) {
            if (QFileInfo::exists(candidate)) {
                address.device = candidate;
                break;
            }
        }
        address.parallelNameMapped = true;
        return true;
    }
    // The kernel's printer nodes: usb/lpN, lpN, parportN, with or without "/dev/".
    const QStringView node = WithoutDev(name, Qt::CaseSensitive);
    for (const char* kind : {"usb/lp", "lp", "parport"}) {
        if (NumberAfter(node, QLatin1String(kind), Qt::CaseSensitive, 1)) {
            address.device = QStringLiteral("/dev/") + node.toString();
            return true;
        }
    }
    return false;
}

// Serial device of a name: a /dev path as it stands, a bare kernel name below /dev,
// and COMn as the n-th on-board serial port (COM1 = /dev/ttyS0).
bool SerialDevice(const QString& name, QString& device)
{
    if (const auto com = NumberAfter(name, QLatin1String("COM"), Qt::CaseInsensitive, 1, 3)) {
        const int n = *com;
        if (n < 1)
            return false;
        device = QStringLiteral("/dev/ttyS%1").arg(n - 1);
        return true;
    }
    if (name.startsWith(QLatin1Char('/'))) {
        if (!IsDevicePath(name))
            return false;
        device = name;
        return true;
    }
    // A bare kernel name: a letter, then letters, digits, '_', '.' and '-'.
    if (name.isEmpty() || !IsAsciiLetter(name.front()) ||
        !AllOf(name, [](QChar c) { return IsAsciiAlnum(c) || c == u'_' || c == u'.' || c == u'-'; }))
        return false;
    device = QStringLiteral("/dev/") + name;
    return true;
}

bool LooksLikeSerialName(const QString& name)
{
    // ttyXXN (letters, then digits), rfcommN or COMN (up to three digits), with or
    // without "/dev/", in any case.
    const QStringView device = WithoutDev(name, Qt::CaseInsensitive);
    if (NumberAfter(device, QLatin1String("rfcomm"), Qt::CaseInsensitive, 1) ||
        NumberAfter(device, QLatin1String("COM"), Qt::CaseInsensitive, 1, 3))
        return true;
    if (!device.startsWith(QLatin1String("tty"), Qt::CaseInsensitive))
        return false;
    qsizetype letters = 3;
    while (letters < device.size() && IsAsciiLetter(device[letters]))
        ++letters;
    const QStringView digits = device.mid(letters);
    return letters > 3 && !digits.isEmpty() && AllOf(digits, IsAsciiDigit);
}

int ParseNetwork(const QString& portString, const QString& target, PortAddress& address, QString& error)
{
    QString host = target;
    QString port;
    if (host.startsWith(QLatin1Char('['))) { // [IPv6]:port
        const int close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return Malformed(error, portString, QStringLiteral("unclosed '[' in the network address"));
        const QString rest = host.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return Malformed(error, portString, QStringLiteral("unexpected text after the address"));
            port = rest.mid(1);
        }
        host = host.mid(1, close - 1);
    } else if (host.count(QLatin1Char(':')) == 1) {
        port = host.section(QLatin1Char(':'), 1);
        host = host.section(QLatin1Char(':'), 0, 0);
    }
    host = host.trimmed();
    if (host.isEmpty())
        return Malformed(error, portString, QStringLiteral("no network address"));
    if (!AllOf(host, [](QChar c) {
            return IsAsciiAlnum(c) || c == u'.' || c == u'_' || c == u':' || c == u'%' || c == u'-';
        }))
        return Malformed(error, portString, QStringLiteral("the network address holds invalid characters"));
    // Colons outside brackets belong to an IPv6 address, or the text is no address
    // ("host:9100:9100"); digits and dots alone are an IPv4 address, never a name to look
    // up, so "192.168.0.300" is refused here and not sent to the name service.
    if (host.contains(u':') && !IsIpv6Address(host))
        return Malformed(error, portString, QStringLiteral("more than one ':' and no IPv6 address"));
    if (IsDigitsAndDots(host) && !ParseIpv4(host))
        return Malformed(error, portString,
                         QStringLiteral("the IPv4 address needs four numbers from 0 to 255"));
    address.tcpPort = PortAddress::RawPrintPort;
    if (!port.isNull()) {
        bool ok = false;
        const int value = port.trimmed().toInt(&ok);
        if (!ok || value < 1 || value > 65535)
            return Malformed(error, portString, QStringLiteral("the network port must be 1 to 65535"));
        address.tcpPort = value;
    }
    address.kind = PortAddress::Kind::Network;
    address.host = host;
    return PrinterResult::Ok;
}

} // namespace

NetworkTargetCheck CheckNetworkTarget(const QString& address)
{
    const QString text = address.trimmed();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? text : text.left(colon);
    NetworkTargetCheck check;
    if (colon >= 0) {
        const QString port = text.mid(colon + 1);
        if (port.isEmpty() || port.size() > 5 || !AllOf(port, IsAsciiDigit) || port.toInt() < 1 ||
            port.toInt() > 65535)
            return {NetworkTargetCheck::Verdict::BadPort, port};
    }
    const auto badHost = NetworkTargetCheck{NetworkTargetCheck::Verdict::BadHost, host};
    // Only digits and dots: it must be an IPv4 address ("192.168.0.300" is no host name).
    if (IsDigitsAndDots(host))
        return ParseIpv4(host) ? check : badHost;
    if (host.isEmpty() || host.size() > 253)
        return badHost;
    // Each label: 1 to 63 letters, digits and '-', beginning and ending with a letter or digit.
    for (QStringView part : QStringView(host).split(u'.')) {
        if (part.isEmpty() || part.size() > 63 || !IsAsciiAlnum(part.front()) || !IsAsciiAlnum(part.back()) ||
            !AllOf(part, [](QChar c) { return IsAsciiAlnum(c) || c == u'-'; }))
            return badHost;
    }
    return check;
}

int ParsePortString(const QString& portString, PortAddress& address, QString& error)
{
    address = PortAddress{};
    const QString text = portString.trimmed();
    if (text.isEmpty())
        return Malformed(error, portString, QStringLiteral("empty port string"));

    if (const auto usb = NumberAfter(text, QLatin1String("USB"), Qt::CaseInsensitive, 0, 3)) {
        // "USB" alone is the first printer.
        const int n = text.size() == 3 ? 1 : *usb;
        if (n < 1)
            return Malformed(error, portString, QStringLiteral("USB printers are counted from 1"));
        address.kind = PortAddress::Kind::Usb;
        address.usbIndex = n - 1;
        return PrinterResult::Ok;
    }

    if (text.startsWith(QLatin1String("NET,"), Qt::CaseInsensitive))
        return ParseNetwork(portString, text.mid(4), address, error);

    const int comma = text.indexOf(QLatin1Char(','));
    const QString name = (comma < 0 ? text : text.left(comma)).trimmed();
    address.portName = name;
    if (comma >= 0) {
        const QString option = text.mid(comma + 1).trimmed();
        const auto baud = NumberAfter(option, QLatin1String("BAUDRATE_"), Qt::CaseInsensitive, 1, 7);
        if (!baud)
            return Malformed(error, portString,
                             QStringLiteral("expected \",BAUDRATE_\" and a number after the port"));
        const int rate = *baud;
        if (rate < 50 || rate > 4000000)
            return Malformed(error, portString, QStringLiteral("baud rate %1 out of range").arg(rate));
        if (!SerialDevice(name, address.device))
            return Malformed(error, portString, QStringLiteral("\"%1\" is no serial device name").arg(name));
        address.kind = PortAddress::Kind::Serial;
        address.baudRate = rate;
        return PrinterResult::Ok;
    }

    if (ParallelDevice(name, address)) {
        address.kind = PortAddress::Kind::Parallel;
        return PrinterResult::Ok;
    }
    // A serial line stored without its rate runs at the default speed.
    if (LooksLikeSerialName(name) && SerialDevice(name, address.device)) {
        address.kind = PortAddress::Kind::Serial;
        address.baudRate = PortAddress::DefaultBaudRate;
        return PrinterResult::Ok;
    }
    return Malformed(error, portString, QStringLiteral("not a USB, serial, parallel or network port"));
}

} // namespace ppu
