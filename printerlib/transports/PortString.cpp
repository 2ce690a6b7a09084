/*
 * Converts between the printer editor's separate port fields and the one string a printer list
 * entry stores. FormatPortString joins the fields of the chosen type, and PortDetailsOf splits a
 * string for the type its caller names. The colon one removes is the colon the other adds, so the
 * two must change together. Neither checks a name, speed or address.
 */
#include "PortString.h"

#include "PortAddress.h"

namespace ppu {
namespace {

const QString PortUSB = QStringLiteral("USB");
const QString PortCOM = QStringLiteral("COM");
const QString PortLPT = QStringLiteral("LPT");
const QString PortNET = QStringLiteral("NET");
const QString NetPrefix = QStringLiteral("NET,");
const QString BaudPrefix = QStringLiteral(",BAUDRATE_");

// Works on its own copy and takes out one colon: "COM3:" gives "COM3", and a name without a colon
// comes back unchanged.
QString withoutFirstColon(QString name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        name.remove(colon, 1);
    return name;
}

} // namespace

QStringList PortTypes()
{
    return {PortUSB, PortCOM, PortLPT, PortNET};
}

QStringList BaudRates()
{
    return {QStringLiteral("4800"),  QStringLiteral("9600"),  QStringLiteral("19200"),
            QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}

QString FormatPortString(const PortDetails& port)
{
    if (port.PortType == PortUSB)
        return PortUSB;
    if (port.PortType == PortCOM)
        return withoutFirstColon(port.SerialPort) + BaudPrefix + port.BaudRate;
    if (port.PortType == PortLPT)
        return withoutFirstColon(port.ParallelPort);
    if (port.PortType == PortNET)
        return NetPrefix + port.Address;
    return QStringLiteral("Invalid");
}

PortDetails PortDetailsOf(const QString& portType, const QString& portString)
{
    PortDetails port;
    port.PortType = portType;
    if (portType == PortCOM) {
        const QStringList parts = portString.split(QLatin1Char(','));
        port.SerialPort = parts.value(0) + QLatin1Char(':');
        // No comma, as in "COM3": the speed shown is the one ParsePortString applies to such a
        // string.
        if (parts.size() < 2) {
            port.BaudRate = QString::number(PortAddress::DefaultBaudRate);
        } else {
            // "BAUDRATE_19200" gives "19200"; an option without an underscore is shown whole.
            const qsizetype underscore = parts[1].indexOf(QLatin1Char('_'));
            port.BaudRate = underscore >= 0 ? parts[1].mid(underscore + 1) : parts[1];
        }
    } else if (portType == PortLPT) {
        port.ParallelPort = portString + QLatin1Char(':');
    } else if (portType == PortNET) {
        port.Address = portString.startsWith(NetPrefix) ? portString.mid(NetPrefix.size()) : portString;
    }
    return port;
}

} // namespace ppu
