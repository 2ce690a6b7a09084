#include "SystemPorts.h"

#include "WindowsPorts.h"

namespace ppu {
namespace {

QStringList listOf(const std::vector<std::u16string>& names)
{
    QStringList list;
    for (const std::u16string& name : names)
        list.append(QString::fromStdU16String(name));
    return list;
}

} // namespace

// The COM and LPT ports of the spooler's port list, "COM1:" and "LPT1:" as Windows
// names them. Windows decides who may open a port when it is opened (a port in use
// by another program is the usual refusal), so none is marked closed in advance.
SystemPorts EnumerateSystemPorts()
{
    const WindowsPorts::Ports ports = WindowsPorts::Classify(WindowsPorts::SpoolerPortNames());
    return {listOf(ports.Serial), listOf(ports.Parallel), {}};
}

} // namespace ppu
