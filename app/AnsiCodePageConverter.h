#pragma once

#include <QByteArray>

// What the code page rules (AnsiCodePage.cpp) need of the platform's converters.
// Each platform has its own file: AnsiCodePage_posix.cpp (Qt's converters, the code
// page chosen from the locale) and AnsiCodePage_windows.cpp (the system's
// conversions and its ANSI code page). Those files also define Encode, Decode,
// EncodeChecked and SelectForSystem of AnsiCodePage.h.
namespace ppu::AnsiCodePage::Converter {

// The name stands for a code page this platform can convert in.
bool Known(const QByteArray& name);

} // namespace ppu::AnsiCodePage::Converter
