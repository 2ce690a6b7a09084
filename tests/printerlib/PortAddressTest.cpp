/*
 * Checks how a stored port string becomes a transport with its settings, and how a network address
 * typed by a user is judged. The parser returns 0 and fills the address, or returns BadPortString
 * with a reason in the error text. The network check is a separate function that takes the address
 * without the "NET," prefix and accepts less, IPv6 being one example. One test looks at the device
 * files of the machine it runs on, so its expectation depends on them.
 */
#include "PortAddress.h"
#include "PrinterResult.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using ppu::PortAddress;
using Kind = ppu::PortAddress::Kind;

namespace {

TEST(PortString, NamesTheTransportAndItsSettings)
{
    // Numbers in USB, COM and LPT names count from 1, those of the devices from 0: USB2 is index
    // 1, COM12 is /dev/ttyS11 and lpt12 is /dev/lp11. A missing baud rate becomes 9600, a missing
    // TCP port 9100. An IPv6 address needs brackets to carry a port; without them all its colons
    // belong to the address.
    const struct {
        const char* port;
        Kind kind;
        const char* target; // device, or host for the network
        int number;         // baud rate, TCP port or USB index
    } cases[] = {
        {"USB", Kind::Usb, "", 0},
        {"usb", Kind::Usb, "", 0},
        {"USB2", Kind::Usb, "", 1},
        {"/dev/ttyUSB0,BAUDRATE_9600", Kind::Serial, "/dev/ttyUSB0", 9600},
        {"ttyACM1,BAUDRATE_115200", Kind::Serial, "/dev/ttyACM1", 115200},
        {"/dev/rfcomm0,BAUDRATE_38400", Kind::Serial, "/dev/rfcomm0", 38400},
        {"COM1,BAUDRATE_9600", Kind::Serial, "/dev/ttyS0", 9600},
        {"COM12,baudrate_4800", Kind::Serial, "/dev/ttyS11", 4800},
        {"/dev/serial/by-id/usb-Printer-if00-port0,BAUDRATE_19200", Kind::Serial,
         "/dev/serial/by-id/usb-Printer-if00-port0", 19200},
        {"/dev/ttyUSB3", Kind::Serial, "/dev/ttyUSB3", 9600}, // stored without a rate
        {"ttyS1", Kind::Serial, "/dev/ttyS1", 9600},
        {"com3", Kind::Serial, "/dev/ttyS2", 9600},
        {"RFCOMM2", Kind::Serial, "/dev/RFCOMM2", 9600},
        {"USB999", Kind::Usb, "", 998},
        {"COM999,BAUDRATE_4000000", Kind::Serial, "/dev/ttyS998", 4000000},
        {"lpt12", Kind::Parallel, "/dev/lp11", 0},
        {"/dev/usb/lp0", Kind::Parallel, "/dev/usb/lp0", 0},
        {"lp1", Kind::Parallel, "/dev/lp1", 0},
        {"/dev/parport0", Kind::Parallel, "/dev/parport0", 0},
        {"NET,192.168.0.33", Kind::Network, "192.168.0.33", 9100},
        {"net,printer.local:9101", Kind::Network, "printer.local", 9101},
        {"NET, 10.0.0.7 ", Kind::Network, "10.0.0.7", 9100},
        {"NET,[::1]:6101", Kind::Network, "::1", 6101},
        {"NET,fe80::1", Kind::Network, "fe80::1", 9100},
        {"NET,fe80::1%eth0", Kind::Network, "fe80::1%eth0", 9100},
        {"NET,[::ffff:192.168.0.1]:9101", Kind::Network, "::ffff:192.168.0.1", 9101},
        {"NET,192.168.000.033", Kind::Network, "192.168.000.033", 9100},
    };
    for (const auto& c : cases) {
        PortAddress address;
        QString error;
        ASSERT_EQ(ppu::ParsePortString(c.port, address, error), 0) << c.port << ": " << error.toStdString();
        EXPECT_EQ(address.kind, c.kind) << c.port;
        // Only the fields the transport uses are compared. The number of a parallel port and the
        // target of a USB port are fillers in the table.
        switch (c.kind) {
        case Kind::Usb:
            EXPECT_EQ(address.usbIndex, c.number) << c.port;
            break;
        case Kind::Serial:
            EXPECT_EQ(address.device, c.target) << c.port;
            EXPECT_EQ(address.baudRate, c.number) << c.port;
            break;
        case Kind::Parallel:
            EXPECT_EQ(address.device, c.target) << c.port;
            break;
        case Kind::Network:
            EXPECT_EQ(address.host, c.target) << c.port;
            EXPECT_EQ(address.tcpPort, c.number) << c.port;
            break;
        }
    }
}

TEST(PortString, LptNamesMapToTheFirstParallelDevicePresent)
{
    PortAddress address;
    QString error;
    ASSERT_EQ(ppu::ParsePortString("LPT1", address, error), 0);
    EXPECT_EQ(address.kind, Kind::Parallel);
    EXPECT_TRUE(address.parallelNameMapped);
    // The result depends on the machine. If one of these devices exists, the name must lead to an
    // existing one; otherwise it falls back to /dev/lp0, which keeps the test valid where there is
    // no parallel port.
    const bool anyPresent = QFileInfo::exists("/dev/lp0") || QFileInfo::exists("/dev/parport0") ||
                            QFileInfo::exists("/dev/usb/lp0");
    if (anyPresent)
        EXPECT_TRUE(QFileInfo::exists(address.device)) << address.device.toStdString();
    else
        EXPECT_EQ(address.device, "/dev/lp0");
}

TEST(PortString, MalformedStringsAreRejectedWithAReason)
{
    // Many rows lie just past an accepted form of the test above: USB1000 after USB999, COM1000
    // after COM999, LPT123 after lpt12, an eight-digit baud rate after 4000000, and the four-digit
    // group 0033 after 033. An address of digits and dots must be a proper IPv4 address; it is not
    // taken as a host name instead.
    const char* cases[] = {
        "",
        "   ",
        "NET,",
        "NET,:9100",
        "NET,host:0",
        "NET,host:70000",
        "NET,host:abc",
        "NET,[::1",
        "NET,a b",
        "NET,host:9100:9100",
        "NET,1:2:3",
        "NET,fe80::1%",
        "NET,fe80::g",
        "NET,192.168.0.300",
        "NET,192.168.0",
        "NET,192.168.0.1.",
        "NET,192.168.0.0033",
        "/dev/ttyUSB0,BAUDRATE_",
        "/dev/ttyUSB0,BAUDRATE_fast",
        "/dev/ttyUSB0,SPEED_9600",
        "COM0,BAUDRATE_9600",
        "/dev/../etc/passwd,BAUDRATE_9600",
        "/etc/passwd",
        "USB0",
        "garbage text",
        "LPT0",
        "/dev/ttyS0,BAUDRATE_10",
        // Names that only look like ports: no digits, too many, or other characters.
        "tty0",
        "ttyS",
        "ttyS0a",
        "lp",
        "/dev/usb/lp",
        "parportX",
        "USB1000",
        "LPT123",
        "COM1000",
        "COM1,BAUDRATE_12345678",
        "COM1,BAUDRATE_9600x",
        "1tty,BAUDRATE_9600",
        "NET,host\n.local",
    };
    for (const char* port : cases) {
        PortAddress address;
        QString error;
        EXPECT_EQ(ppu::ParsePortString(port, address, error), ppu::PrinterResult::BadPortString)
            << '"' << port << '"';
        // The caller shows this text, or can, so a refusal without a reason counts as a failure.
        EXPECT_FALSE(error.isEmpty()) << port;
    }
}

TEST(NetworkTarget, AHostNameOrAnIPv4AddressAndAPortFrom1To65535)
{
    using Verdict = ppu::NetworkTargetCheck::Verdict;
    // 63 characters is the longest label a host name may have. One more makes it invalid, and five
    // such labels with four dots make 319 characters, too long as a whole even though each label
    // is fine.
    const QString label63(63, QLatin1Char('a'));
    // The verdict also says which part is wrong. What follows a colon is judged as the port, so
    // "::1" and a second colon give BadPort, while a bad label or an IPv4 number above 255 gives
    // BadHost. Leading zeros in an IPv4 address are accepted.
    const struct {
        QString address;
        Verdict verdict;
    } cases[] = {
        {"0.0.0.0", Verdict::Ok},
        {"255.255.255.255:1", Verdict::Ok},
        {" 10.0.0.1 ", Verdict::Ok}, // blanks around it are no part of it
        {label63 + ".example", Verdict::Ok},
        {label63 + "a.example", Verdict::BadHost},             // a label of 64
        {QStringList(5, label63).join('.'), Verdict::BadHost}, // 319 characters
        {"printer.", Verdict::BadHost},
        {"printer-.local", Verdict::BadHost},
        {"256.1.1.1", Verdict::BadHost},
        {"1.2.3.4.5", Verdict::BadHost},
        {"010.000.000.001:9100", Verdict::Ok},
        {"1..3.4", Verdict::BadHost},
        {"::1", Verdict::BadPort}, // IPv6 is not offered
        {"printer_1", Verdict::BadHost},
        {"h\u00f6st", Verdict::BadHost},
        {"printer:123456", Verdict::BadPort},
        {"printer:9100:1", Verdict::BadPort},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ppu::CheckNetworkTarget(c.address).verdict, c.verdict) << c.address.toStdString();
}

} // namespace
