// The rules of USB printers on Windows that need no system call: outcomes of error
// codes, what an interface path names, the order of the port strings.
#include "WindowsUsb.h"

#include <winerror.h>

#include <algorithm>

namespace ppu::WindowsUsb {
namespace {

// "A device which does not exist was specified", which MinGW's headers do not name.
constexpr unsigned long NoSuchDevice = 433;

char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string folded(std::u16string text)
{
    std::transform(text.begin(), text.end(), text.begin(), lower);
    return text;
}

// The four hex digits after `key` ("vid_") in the folded path; false when they are not.
bool hexAfter(const std::u16string& path, std::u16string_view key, unsigned& value)
{
    const size_t at = path.find(key);
    if (at == std::u16string::npos || path.size() < at + key.size() + 4)
        return false;
    value = 0;
    for (size_t i = at + key.size(); i < at + key.size() + 4; ++i) {
        const char16_t c = path[i];
        unsigned digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else
            return false;
        value = value * 16 + digit;
    }
    return true;
}

std::string hex4(unsigned value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = digits[value & 0xf];
    return text;
}

} // namespace

Outcome OpenOutcome(unsigned long systemError)
{
    switch (systemError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case NoSuchDevice:
    case ERROR_DEVICE_NOT_CONNECTED:
        // The interface was listed a moment ago: the printer went away since.
        return Outcome::Gone;
    case ERROR_ACCESS_DENIED:
        return Outcome::Denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return Outcome::Busy;
    default:
        return Outcome::Failed;
    }
}

Outcome TransferOutcome(unsigned long systemError)
{
    switch (systemError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case NoSuchDevice:
    case ERROR_DEVICE_NOT_CONNECTED:
    // A printer shared through a pipe (a port redirected by another program) whose far
    // end closed.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return Outcome::Gone;
    case ERROR_OPERATION_ABORTED:
    case ERROR_SEM_TIMEOUT:
        // The printing support's own time limit, or ours cancelling the transfer.
        return Outcome::TimedOut;
    default:
        return Outcome::Failed;
    }
}

bool VendorProduct(const std::u16string& path, unsigned& vendor, unsigned& product)
{
    const std::u16string text = folded(path);
    unsigned v = 0;
    unsigned p = 0;
    if (!hexAfter(text, u"vid_", v) || !hexAfter(text, u"pid_", p))
        return false;
    vendor = v;
    product = p;
    return true;
}

std::vector<std::u16string> InPortOrder(std::vector<std::u16string> paths)
{
    std::vector<std::pair<std::u16string, std::u16string>> keyed;
    for (std::u16string& path : paths)
        keyed.emplace_back(folded(path), std::move(path));
    std::sort(keyed.begin(), keyed.end());
    keyed.erase(std::unique(keyed.begin(), keyed.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                keyed.end());
    std::vector<std::u16string> ordered;
    for (auto& [key, path] : keyed)
        ordered.push_back(std::move(path));
    return ordered;
}

std::string PortString(std::size_t index)
{
    return index == 0 ? std::string("USB") : "USB" + std::to_string(index + 1);
}

std::string Describe(const std::u16string& path)
{
    unsigned vendor = 0;
    unsigned product = 0;
    if (!VendorProduct(path, vendor, product))
        return "USB printer";
    return "USB printer " + hex4(vendor) + ":" + hex4(product);
}

} // namespace ppu::WindowsUsb
