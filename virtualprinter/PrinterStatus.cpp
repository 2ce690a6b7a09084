#include "PrinterStatus.h"

#include "ConfigPage.h"
#include "VirtualPrinter.h"

namespace vprinter::PrinterStatus {
namespace {

QByteArray one(int value)
{
    return QByteArray(1, static_cast<char>(value));
}

} // namespace

QByteArray RealTime(const FaultSet& s, int n)
{
    // Bits 1 and 4 are always set, bits 0 and 7 always clear.
    constexpr int Fixed = 0x12;
    switch (n) {
    case 1: // printer: bit 3 off-line
        return one(Fixed | (s.StopsPrinting() ? 0x08 : 0));
    case 2: // off-line cause: bit 2 cover open, bit 5 stopped by paper end, bit 6 error
        return one(Fixed | (s.coverOpen ? 0x04 : 0) | (s.paperOut ? 0x20 : 0) |
                   (s.coverOpen || s.headHot ? 0x40 : 0));
    case 3: // error cause: bit 6 automatically recoverable error (head temperature)
        return one(Fixed | (s.headHot ? 0x40 : 0));
    case 4: // paper sensor: bits 2-3 near end, bits 5-6 paper end
        return one(Fixed | (s.paperOut ? 0x0C | 0x60 : 0));
    default:
        return {};
    }
}

QByteArray Transmitted(const FaultSet& s, int n)
{
    switch (n) {
    case 1:
    case 49: // paper sensor: bits 0-1 near end, bits 2-3 paper end
        return one(s.paperOut ? 0x0F : 0x00);
    case 2:
    case 50: // drawer kick-out connector: the drawer is closed
        return one(0x00);
    default:
        return {};
    }
}

QByteArray Automatic(const FaultSet& s)
{
    QByteArray status(4, '\0');
    // 1: bit 3 off-line, bit 5 cover open (bit 4 always set).
    status[0] = static_cast<char>(0x10 | (s.StopsPrinting() ? 0x08 : 0) | (s.coverOpen ? 0x20 : 0));
    // 2: bit 6 automatically recoverable error.
    status[1] = static_cast<char>(s.headHot ? 0x40 : 0);
    // 3: bits 0-1 near end, bits 2-3 paper end.
    status[2] = static_cast<char>(s.paperOut ? 0x0F : 0);
    // 4: no paper-feed button or drawer news.
    status[3] = 0;
    return status;
}

QByteArray PrinterId(const VirtualPrinter& printer, int n)
{
    const auto text = [](const QString& value) { return QByteArray("_") + value.toLatin1() + '\0'; };
    switch (n) {
    case 1:
    case 49:
        return one(0x20); // model
    case 2:
    case 50:
        return one(0x02); // type: autocutter fitted
    case 3:
    case 51:
        return one(0x64); // firmware version 1.00
    case 65:
        return text(QStringLiteral("1.00"));
    case 66:
        return text(QStringLiteral("Virtual"));
    case 67:
        return text(printer.State().printerName);
    case 68:
        return text(QStringLiteral("VP%1").arg(printer.Family().name.toUpper()));
    case 69:
        return text(QStringLiteral("PC437"));
    default:
        return {};
    }
}

QByteArray ZplHostStatus(const VirtualPrinter& printer)
{
    const FaultSet& s = printer.Faults();
    const auto flag = [](bool on) { return on ? '1' : '0'; };
    const auto line = [](const QByteArray& body) { return "\x02" + body + "\x03\r\n"; };
    // 1: communication settings, paper out, pause, label length, formats in the buffer,
    // buffer full, diagnostic mode, partial format, unused, corrupt RAM, under and over temperature.
    const QByteArray first = QByteArray("030,") + flag(s.paperOut) + ',' + flag(s.StopsPrinting()) +
                             ",1245,000," + flag(s.bufferFull) + ",0,0,000,0,0," + flag(s.headHot);
    // 2: function settings, unused, head up, ribbon out, thermal transfer, print mode, width
    // mode, label waiting, labels remaining, format while printing, graphics stored.
    const QByteArray second = QByteArray("001,0,") + flag(s.coverOpen) + ",0,0,2,6,0,00000000,1," +
                              QByteArray::number(printer.State().images.size()).rightJustified(3, '0');
    return line(first) + line(second) + line("1234,0");
}

QByteArray ZplErrorStatus(const FaultSet& s)
{
    // Error flags (second group): 1 media out, 4 head open, 0x10 print head over temperature,
    // 0x10000 paused; a printer that stops printing is paused, as ~HS says, a full receive
    // buffer included. No warnings are kept.
    const quint32 errors = (s.paperOut ? 0x1u : 0) | (s.coverOpen ? 0x4u : 0) | (s.headHot ? 0x10u : 0) |
                           (s.StopsPrinting() ? 0x10000u : 0);
    const auto flags = [](const char* name, quint32 bits) {
        return QByteArray("   ") + name + (bits ? " 1 00000000 " : " 0 00000000 ") +
               QByteArray::number(bits, 16).toUpper().rightJustified(8, '0') + "\r\n";
    };
    return "\x02\r\n  PRINTER STATUS\r\n" + flags("ERRORS:        ", errors) + flags("WARNINGS:      ", 0) +
           "\x03\r\n";
}

QByteArray ZplConfigurationText(const VirtualPrinter& printer)
{
    QByteArray text("\x02");
    for (const QString& line : ConfigPageLines(printer))
        text += line.toUtf8() + "\r\n";
    return text + "\x03\r\n";
}

QByteArray TsplStatusByte(const FaultSet& s)
{
    // 0x01 head open, 0x04 paper out, 0x20 busy, 0x40 cover open, 0x80 other error.
    return one((s.coverOpen ? 0x41 : 0) | (s.paperOut ? 0x04 : 0) | (s.bufferFull ? 0x20 : 0) |
               (s.headHot ? 0x80 : 0));
}

QByteArray TsplStatusText(const FaultSet& s)
{
    // STX, printer status, warning, error (head overheat, memory), error (paper, head
    // open), ETX, CR, LF. Each status is '@' with its bits set.
    QByteArray text("\x02@@@@\x03\r\n", 8);
    text[1] = s.StopsPrinting() ? 'F' : '@';
    text[3] = static_cast<char>('@' | (s.headHot ? 0x01 : 0) | (s.bufferFull ? 0x10 : 0));
    text[4] = static_cast<char>('@' | (s.paperOut ? 0x01 : 0) | (s.coverOpen ? 0x20 : 0));
    return text;
}

QByteArray CpclStatus(const FaultSet& s)
{
    // bit 0 busy, bit 1 paper out, bit 2 latch (cover) open.
    return one((s.headHot || s.bufferFull ? 0x01 : 0) | (s.paperOut ? 0x02 : 0) | (s.coverOpen ? 0x04 : 0));
}

QByteArray ZplHostIdentification(const VirtualPrinter& printer)
{
    const int dotsPerMm = 8;
    return "\x02" + printer.State().printerName.toLatin1() + ",V1.00," + QByteArray::number(dotsPerMm) +
           ",8192KB\x03\r\n";
}

QByteArray TsplModelName(const VirtualPrinter& printer)
{
    return printer.State().printerName.toLatin1() + '\r';
}

QByteArray CpclProductName(const VirtualPrinter& printer)
{
    return '"' + printer.State().printerName.toLatin1() + '"';
}

} // namespace vprinter::PrinterStatus
