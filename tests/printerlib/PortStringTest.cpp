/*
 * Checks the conversion between a stored port string and the separate fields that describe a port,
 * in both directions. Formatting picks the fields by the port type; taking a stored string apart
 * fills only the fields of that type. The second test also feeds the stored string to the port
 * parser, so that the speed shown and the speed used cannot drift apart.
 */
#include "PortString.h"
#include "PortAddress.h"

#include <gtest/gtest.h>

using ppu::PortDetails;

namespace {

TEST(PortStringFormat, EachPortTypeGivesTheStoredForm)
{
    // The type alone decides which fields count: row 1 fills them all and still gives just "USB".
    // One colon is removed from a device name, the first, so "odd:name:" keeps its last one. Types
    // are compared with their case, so "usb" is invalid.
    const struct {
        PortDetails port;
        const char* expected;
    } cases[] = {
        /* 1 */ {{"USB", "COM3:", "9600", "LPT1:", "10.0.0.1"}, "USB"},
        /* 2 */ {{"COM", "COM3:", "115200", {}, {}}, "COM3,BAUDRATE_115200"},
        /* 3 */ {{"COM", "/dev/ttyUSB0:", "9600", {}, {}}, "/dev/ttyUSB0,BAUDRATE_9600"},
        /* 4 */ {{"COM", {}, "115200", {}, {}}, ",BAUDRATE_115200"}, // no port to choose
        /* 5 */ {{"COM", "odd:name:", "4800", {}, {}}, "oddname:,BAUDRATE_4800"},
        /* 6 */ {{"LPT", {}, {}, "LPT1:", {}}, "LPT1"},
        /* 7 */ {{"LPT", {}, {}, "/dev/usb/lp0:", {}}, "/dev/usb/lp0"},
        /* 8 */ {{"NET", {}, {}, {}, "192.168.0.33"}, "NET,192.168.0.33"},
        /* 9 */ {{"NET", {}, {}, {}, {}}, "NET,"},
        /* 10 */ {{"usb", {}, {}, {}, {}}, "Invalid"},
        /* 11 */ {{{}, {}, {}, {}, {}}, "Invalid"},
    };
    int row = 0;
    for (const auto& c : cases) {
        ++row;
        EXPECT_EQ(ppu::FormatPortString(c.port), QLatin1String(c.expected)) << "row " << row;
    }
}

TEST(PortStringParse, StoredPortsShowTheirDetailsAndFormatBackUnchanged)
{
    // The flag is false where formatting gives another string than the stored one: row 3 gains
    // ",BAUDRATE_9600", row 5 gains the word BAUDRATE_, row 10 gains "NET,", and the lower-case
    // type in row 12 formats as "Invalid".
    const struct {
        const char* type;
        const char* stored;
        PortDetails shown;
        bool roundTrip;
    } cases[] = {
        /* 1 */ {"COM", "COM5,BAUDRATE_9600", {"COM", "COM5:", "9600", {}, {}}, true},
        /* 2 */ {"COM", "COM3,BAUDRATE_115200", {"COM", "COM3:", "115200", {}, {}}, true},
        // Without a speed: the one the libraries open the line at.
        /* 3 */ {"COM", "/dev/ttyUSB1", {"COM", "/dev/ttyUSB1:", "9600", {}, {}}, false},
        /* 4 */ {"COM", "/dev/rfcomm0,BAUDRATE_2400", {"COM", "/dev/rfcomm0:", "2400", {}, {}}, true},
        /* 5 */ {"COM", "COM2,19200", {"COM", "COM2:", "19200", {}, {}}, false},
        /* 6 */ {"LPT", "LPT1", {"LPT", {}, {}, "LPT1:", {}}, true},
        /* 7 */ {"LPT", "/dev/usb/lp0", {"LPT", {}, {}, "/dev/usb/lp0:", {}}, true},
        /* 8 */ {"NET", "NET,192.168.0.33", {"NET", {}, {}, {}, "192.168.0.33"}, true},
        /* 9 */ {"NET", "NET,10.1.2.3:9100", {"NET", {}, {}, {}, "10.1.2.3:9100"}, true},
        /* 10 */ {"NET", "10.0.0.9", {"NET", {}, {}, {}, "10.0.0.9"}, false},
        /* 11 */ {"USB", "USB", {"USB", {}, {}, {}, {}}, true},
        /* 12 */ {"usb", "USB", {"usb", {}, {}, {}, {}}, false},
    };
    int row = 0;
    for (const auto& c : cases) {
        ++row;
        // The serial and parallel names come back with a colon at the end, which formatting takes
        // off again.
        const PortDetails shown = ppu::PortDetailsOf(QLatin1String(c.type), QLatin1String(c.stored));
        EXPECT_EQ(shown.PortType, c.shown.PortType) << "row " << row;
        EXPECT_EQ(shown.SerialPort, c.shown.SerialPort) << "row " << row;
        EXPECT_EQ(shown.BaudRate, c.shown.BaudRate) << "row " << row;
        EXPECT_EQ(shown.ParallelPort, c.shown.ParallelPort) << "row " << row;
        EXPECT_EQ(shown.Address, c.shown.Address) << "row " << row;
        if (c.roundTrip) {
            EXPECT_EQ(ppu::FormatPortString(shown), QLatin1String(c.stored)) << "row " << row;
        }

        // A serial entry shows the speed the libraries open it at.
        ppu::PortAddress address;
        QString error;
        // Stored forms the parser refuses are left out, as there is no opening speed to compare.
        // Row 3 has no speed in its string, so there both sides must arrive at 9600 on their own.
        if (shown.PortType == QLatin1String("COM") && ppu::ParsePortString(c.stored, address, error) == 0) {
            EXPECT_EQ(address.kind, ppu::PortAddress::Kind::Serial) << "row " << row;
            EXPECT_EQ(shown.BaudRate, QString::number(address.baudRate)) << "row " << row;
        }
    }
}

} // namespace
