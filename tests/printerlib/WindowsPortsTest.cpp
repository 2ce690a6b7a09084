// The serial and parallel ports of the Windows port lists, from the spooler's names.
#include "WindowsPorts.h"

#include <gtest/gtest.h>

namespace ppu::WindowsPorts {
namespace {

using Names = std::vector<std::u16string>;

TEST(WindowsPorts, TakesTheComAndLptPortsInTheOrderOfTheirNumbers)
{
    const struct {
        const char* what;
        Names spooler;
        Names serial;
        Names parallel;
    } cases[] = {
        {"a usual spooler list",
         {u"LPT1:", u"LPT2:", u"COM1:", u"COM2:", u"FILE:", u"USB001", u"PORTPROMPT:", u"nul:"},
         {u"COM1:", u"COM2:"},
         {u"LPT1:", u"LPT2:"}},
        {"numbers, not letters, order them",
         {u"COM10:", u"COM2:", u"COM1:"},
         {u"COM1:", u"COM2:", u"COM10:"},
         {}},
        {"any case, with or without the colon, once", {u"com3", u"COM3:", u"lpt1:"}, {u"COM3:"}, {u"LPT1:"}},
        {"names that only look like ports",
         {u"COM:", u"COMX:", u"COM1A:", u"COM0:", u"LPT:", u"ACOM1:", u"COM1234:", u"\\\\.\\COM5"},
         {},
         {}},
        {"nothing", {}, {}, {}},
    };
    for (const auto& c : cases) {
        const Ports ports = Classify(c.spooler);
        EXPECT_EQ(ports.Serial, c.serial) << c.what;
        EXPECT_EQ(ports.Parallel, c.parallel) << c.what;
    }
}

TEST(WindowsPorts, ReadsTheSpoolersPortList)
{
    // Every Windows spooler (and Wine's) lists at least one serial or parallel port
    // or the FILE: port; an empty answer means the call itself went wrong.
    EXPECT_FALSE(SpoolerPortNames().empty());
}

} // namespace
} // namespace ppu::WindowsPorts
