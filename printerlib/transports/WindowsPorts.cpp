/*
 * Turns the port names known to the Windows spooler into sorted lists of COM and LPT ports.
 * SpoolerPortNames reads the raw names; Classify has portNumber recognise each name it is given
 * and named write the numbers back in one uniform form. Names of other kinds are dropped.
 */
#include "WindowsPorts.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <utility>

namespace ppu::WindowsPorts {
namespace {

char16_t upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The number of "COMn" / "COMn:" for the prefix "COM"; 0 when the name is another.
unsigned portNumber(const std::u16string& name, std::u16string_view prefix)
{
    std::u16string_view rest(name);
    if (!rest.empty() && rest.back() == u':')
        rest.remove_suffix(1);
    // One to three digits must follow the prefix: COM and COM1234 both give 0.
    if (rest.size() <= prefix.size() || rest.size() > prefix.size() + 3)
        return 0;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (upper(rest[i]) != prefix[i])
            return 0;
    }
    unsigned number = 0;
    for (char16_t c : rest.substr(prefix.size())) {
        if (c < u'0' || c > u'9')
            return 0;
        number = number * 10 + static_cast<unsigned>(c - u'0');
    }
    return number;
}

// Sorting numbers instead of text puts COM9: before COM10:, and COM3 and com3: merge into one
// COM3:.
std::vector<std::u16string> named(std::vector<unsigned> numbers, std::u16string_view prefix)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::u16string> names;
    for (unsigned number : numbers) {
        std::u16string name(prefix);
        for (char c : std::to_string(number))
            name += static_cast<char16_t>(c);
        name += u':';
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace

Ports Classify(const std::vector<std::u16string>& spoolerNames)
{
    std::vector<unsigned> serial;
    std::vector<unsigned> parallel;
    for (const std::u16string& name : spoolerNames) {
        if (const unsigned com = portNumber(name, u"COM"); com > 0)
            serial.push_back(com);
        else if (const unsigned lpt = portNumber(name, u"LPT"); lpt > 0)
            parallel.push_back(lpt);
    }
    return {named(std::move(serial), u"COM"), named(std::move(parallel), u"LPT")};
}

std::vector<std::u16string> SpoolerPortNames()
{
    DWORD needed = 0;
    DWORD count = 0;
    // Called without a buffer just to learn the size in needed. If the list has outgrown that size
    // by the second call, that call fails and the result is empty.
    EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count);
    if (needed == 0)
        return {};
    std::vector<BYTE> buffer(needed);
    if (!EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &count))
        return {};
    std::vector<std::u16string> names;
    // The pName pointers lead into buffer, so the names are copied out before it is freed.
    const auto* ports = reinterpret_cast<const PORT_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if (ports[i].pName)
            names.emplace_back(reinterpret_cast<const char16_t*>(ports[i].pName));
    }
    return names;
}

} // namespace ppu::WindowsPorts
