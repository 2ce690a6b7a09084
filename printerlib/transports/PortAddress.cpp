#include "PortAddress.h"

#include "IpAddress.h"
#include "PrinterResult.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace ppu {

namespace {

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
    static const QRegularExpression lpt(QStringLiteral("^LPT(\\d{1,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = lpt.match(name);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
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
    static const QRegularExpression node(QStringLiteral("^(/dev/)?(usb/lp\\d+|lp\\d+|parport\\d+)$"));
    const QRegularExpressionMatch n = node.match(name);
    if (n.hasMatch()) {
        address.device = QStringLiteral("/dev/") + n.captured(2);
        return true;
    }
    return false;
}

// Serial device of a name: a /dev path as it stands, a bare kernel name below /dev,
// and COMn as the n-th on-board serial port (COM1 = /dev/ttyS0).
bool SerialDevice(const QString& name, QString& device)
{
    static const QRegularExpression com(QStringLiteral("^COM(\\d{1,3})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(name);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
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
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z][A-Za-z0-9_.-]*$"));
    if (!bare.match(name).hasMatch())
        return false;
    device = QStringLiteral("/dev/") + name;
    return true;
}

bool LooksLikeSerialName(const QString& name)
{
    static const QRegularExpression serial(
        QStringLiteral("^(/dev/)?(tty[A-Za-z]+\\d+|rfcomm\\d+|COM\\d{1,3})$"),
        QRegularExpression::CaseInsensitiveOption);
    return serial.match(name).hasMatch();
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
    static const QRegularExpression hostChars(QStringLiteral("^[A-Za-z0-9._:%-]+$"));
    if (!hostChars.match(host).hasMatch())
        return Malformed(error, portString, QStringLiteral("the network address holds invalid characters"));
    // Colons outside brackets belong to an IPv6 address, or the text is no address
    // ("host:9100:9100"); digits and dots alone are an IPv4 address, never a name to look
    // up, so "192.168.0.300" is refused here and not sent to the name service.
    if (host.contains(u':') && !IsIpv6Address(host))
        return Malformed(error, portString, QStringLiteral("more than one ':' and no IPv6 address"));
    static const QRegularExpression dotted(QStringLiteral("^[0-9.]+$"));
    if (dotted.match(host).hasMatch() && !ParseIpv4(host))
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
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        if (!digits.match(port).hasMatch() || port.toInt() < 1 || port.toInt() > 65535)
            return {NetworkTargetCheck::Verdict::BadPort, port};
    }
    const auto badHost = NetworkTargetCheck{NetworkTargetCheck::Verdict::BadHost, host};
    // Only digits and dots: it must be an IPv4 address ("192.168.0.300" is no host name).
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]+$"));
    if (numeric.match(host).hasMatch())
        return ParseIpv4(host) ? check : badHost;
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    if (host.isEmpty() || host.size() > 253)
        return badHost;
    for (const QString& part : host.split(QLatin1Char('.'))) {
        if (!label.match(part).hasMatch())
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

    static const QRegularExpression usb(QStringLiteral("^USB(\\d{0,3})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch usbMatch = usb.match(text);
    if (usbMatch.hasMatch()) {
        const int n = usbMatch.captured(1).isEmpty() ? 1 : usbMatch.captured(1).toInt();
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
        static const QRegularExpression baud(QStringLiteral("^BAUDRATE_(\\d{1,7})$"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = baud.match(option);
        if (!m.hasMatch())
            return Malformed(error, portString,
                             QStringLiteral("expected \",BAUDRATE_\" and a number after the port"));
        const int rate = m.captured(1).toInt();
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
