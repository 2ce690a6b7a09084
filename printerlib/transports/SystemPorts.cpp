/*
 * Builds the port lists from what the kernel shows in /sys/class/tty and /dev. Serial names come
 * from sysfs first and then from the rfcomm nodes, parallel names from two directories. Both lists
 * are gathered as plain paths without duplicates, sorted, and only then given their colon. The
 * access check comes last, so a closed port stays in its list and is also named in NoAccess.
 */
#include "SystemPorts.h"

#include "DeviceAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace ppu {
namespace {

// "/dev/ttyUSB2" before "/dev/ttyUSB10": digit runs compare by value.
bool naturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            const qulonglong va = a.mid(i, ei - i).toULongLong();
            const qulonglong vb = b.mid(j, ej - j).toULongLong();
            if (va != vb)
                return va < vb;
            // Equal values move on past both runs, whatever their lengths: 01 and 1 count as the
            // same.
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // The name that ran out first sorts first: /dev/lp has 0 characters left against 1 for
    // /dev/lp0.
    return a.size() - i < b.size() - j;
}

void addDeviceNodes(QStringList& names, const QString& dir, const QString& pattern)
{
    const QDir d(dir);
    // QDir::System is needed for device nodes, which are not regular files. A directory that does
    // not exist gives no entries.
    const QStringList entries = d.entryList({pattern}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QString path = d.absoluteFilePath(entry);
        if (!names.contains(path))
            names.append(path);
    }
}

QStringList withColons(QStringList names)
{
    // Sorted before the colon is added: a colon sorts after the digits, which would put /dev/lp:
    // behind /dev/lp0:.
    std::sort(names.begin(), names.end(), naturalLess);
    for (QString& name : names)
        name += QLatin1Char(':');
    return names;
}

// The terminals of the kernel that have a device behind them (on-board UARTs, USB
// serial adapters, modems); consoles and pseudo-terminals have none. An on-board
// port without a UART reports type 0 and is left out.
void addSerialDevices(QStringList& names)
{
    const QDir ttys(QStringLiteral("/sys/class/tty"));
    const QStringList entries = ttys.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : entries) {
        const QString tty = ttys.filePath(name);
        if (!QFileInfo::exists(tty + QStringLiteral("/device")))
            continue;
        QFile type(tty + QStringLiteral("/type"));
        // A port whose type cannot be read is kept; trimming removes the line end after the value.
        if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0")
            continue;
        const QString path = QStringLiteral("/dev/") + name;
        if (QFileInfo::exists(path) && !names.contains(path))
            names.append(path);
    }
}

} // namespace

SystemPorts EnumerateSystemPorts()
{
    QStringList serial;
    addSerialDevices(serial);
    // Bound Bluetooth serial links are not always reported with the other ports.
    addDeviceNodes(serial, QStringLiteral("/dev"), QStringLiteral("rfcomm*"));

    QStringList parallel;
    addDeviceNodes(parallel, QStringLiteral("/dev"), QStringLiteral("lp*"));
    addDeviceNodes(parallel, QStringLiteral("/dev/usb"), QStringLiteral("lp*"));
    SystemPorts ports{withColons(serial), withColons(parallel), {}};
    for (const QStringList* names : {&ports.Serial, &ports.Parallel}) {
        for (const QString& name : *names) {
            if (!MayOpenDevice(name.chopped(1)))
                ports.NoAccess.append(name);
        }
    }
    return ports;
}

} // namespace ppu
