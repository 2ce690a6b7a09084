// The Windows USB transport and the printers and ports found on a Windows machine, as
// the printer libraries, the Find printers window and printer-cli use them.
#include "LocalDiscovery.h"
#include "PrinterResult.h"
#include "UsbTransport.h"
#include "WindowsPorts.h"
#include "WindowsUsb.h"

#include <gtest/gtest.h>

namespace ppu {
namespace {

TEST(WindowsUsbTransport, APrinterThatIsNotAttachedIsNotFound)
{
    // Far beyond any machine's printers (and Wine has none at all).
    UsbTransport transport(998, TransportTimings{});
    EXPECT_EQ(transport.Open(), PrinterResult::PortNotFound);
    EXPECT_EQ(transport.Error(), QStringLiteral("no USB printer number 999 attached"));
    EXPECT_FALSE(transport.IsOpen());
    EXPECT_EQ(transport.WriteAll("PRINT 1\r\n"), PrinterResult::PortNotOpen);
    QByteArray answer;
    EXPECT_EQ(transport.Read(answer, 16), PrinterResult::PortNotOpen);
    EXPECT_TRUE(UsbTransport::KernelPrinterNode(0).isEmpty());
}

TEST(WindowsUsbTransport, FindsEveryUsbPrinterUnderThePortStringThatOpensIt)
{
    const CatalogueMatch match(
        QList<std::pair<QString, QString>>{{QStringLiteral("Kite Z4"), QStringLiteral("ZPL")}});
    const QList<FoundPrinter> found = FindUsbPrinters(match);
    ASSERT_EQ(static_cast<size_t>(found.size()), WindowsUsb::PrinterPaths().size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].PortType, QStringLiteral("USB"));
        EXPECT_EQ(found[i].PortString, i == 0 ? QStringLiteral("USB") : QStringLiteral("USB%1").arg(i + 1));
    }
}

TEST(WindowsUsbTransport, FindsTheSpoolersSerialPortsAsComPortStrings)
{
    const std::vector<std::u16string> serial =
        WindowsPorts::Classify(WindowsPorts::SpoolerPortNames()).Serial;
    const QList<FoundPrinter> found = FindSerialPorts();
    ASSERT_EQ(static_cast<size_t>(found.size()), serial.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].PortType, QStringLiteral("COM"));
        // "COM3:" in the spooler's list stays COM3 in the printer list.
        QString name = QString::fromStdU16String(serial[static_cast<size_t>(i)]);
        name.chop(1);
        EXPECT_EQ(found[i].PortString, name + QStringLiteral(",BAUDRATE_9600"));
    }
}

} // namespace
} // namespace ppu
