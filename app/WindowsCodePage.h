#pragma once

// The Windows conversions between UTF-16 text and 8-bit code pages, the way a
// Windows program that is not Unicode converts its texts: WideCharToMultiByte and
// MultiByteToWideChar with the code page's number. Standard C++ only in this
// header, so that the Qt layer above it never sees <windows.h> and its macros.

#include <string>
#include <string_view>

namespace ppu::WindowsCodePage {

// The number of a code page named the way the rest of the utility names them
// ("GBK" 936, "Big5" 950, "Shift_JIS" 932, "windows-1251" 1251, "UTF-8" 65001,
// "cp437" or "437"); 0 when the name is unknown or the system cannot convert in it.
unsigned NumberOf(std::string_view name);

// The name the utility uses for a code page number: the inverse of NumberOf for the
// code pages it names, "cpNNN" for the others.
std::string NameOf(unsigned number);

// The ANSI code page of the system (GetACP): the one programs that are not Unicode
// convert their texts with.
unsigned SystemAnsiCodePage();

// The system locale the ANSI code page belongs to, as Windows names it ("zh-CN").
std::u16string SystemLocaleName();

struct Converted {
    std::string bytes;
    // Every character was carried as itself: none became the default character '?'
    // or, by a best fit, another character.
    bool exact = true;
};

// Text -> bytes in the code page. With bestFit a character the code page lacks may
// become a similar one (as for any program that is not Unicode: "ā" -> "a");
// without, it becomes '?'. Either way exact tells whether anything was replaced.
Converted Encode(std::u16string_view text, unsigned codePage, bool bestFit);

// Bytes in the code page -> text; bytes without a character become U+FFFD.
std::u16string Decode(std::string_view bytes, unsigned codePage);

} // namespace ppu::WindowsCodePage
