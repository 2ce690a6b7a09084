#pragma once

// The serial and parallel ports Windows offers, from its print spooler's port list
// (EnumPortsW). Standard C++ only in this header, so that the Qt layer above it never
// sees <windows.h> and its macros.

#include <string>
#include <vector>

namespace ppu::WindowsPorts {

struct Ports {
    // "COM1:", "COM10:", ... and "LPT1:", ... in the order of their numbers, named as
    // Windows names them; a stored port string drops the colon ("COM3").
    std::vector<std::u16string> Serial;
    std::vector<std::u16string> Parallel;
};

// Sorts the spooler's port names: COMn and LPTn ports (any case, with or without the
// colon, always given back as "COMn:" / "LPTn:"), each once; the others (FILE:,
// USB001, network and virtual ports) are not ports the utility opens.
Ports Classify(const std::vector<std::u16string>& spoolerNames);

// The port names of the spooler (EnumPortsW, level 1); empty when it has none to give.
std::vector<std::u16string> SpoolerPortNames();

} // namespace ppu::WindowsPorts
