/*
 * Resolves code page names to numbers through a small table and converts text with the Windows API
 * by those numbers. Encode and Decode each call the API twice, first to learn the size and then to
 * fill a buffer of exactly that size. Encode also works out whether the bytes stand for the text
 * unchanged, which for best-fit conversions takes a second, strict conversion. No state is kept
 * between calls.
 */
#include "WindowsCodePage.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace ppu::WindowsCodePage {
namespace {

struct Named {
    const char* name;
    unsigned number;
};

// The names the utility gives its code pages (the locale table and PPU_CODEPAGE),
// the first name of a number being the one NameOf gives.
constexpr Named names[] = {
    {"GBK", 936},           {"GB2312", 936},        {"Big5", 950},          {"Shift_JIS", 932},
    {"windows-949", 949},   {"windows-874", 874},   {"windows-1250", 1250}, {"windows-1251", 1251},
    {"windows-1252", 1252}, {"windows-1253", 1253}, {"windows-1254", 1254}, {"windows-1255", 1255},
    {"windows-1256", 1256}, {"windows-1257", 1257}, {"windows-1258", 1258}, {"UTF-8", CP_UTF8},
    {"ISO-8859-1", 28591},  {"latin1", 28591},      {"GB18030", 54936},
};

// Compares without regard to case. The sizes are compared first because std::equal would otherwise
// read past the end of a shorter b.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 may have,
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The whole text has to be a number: "437" gives 437, while "437x", an empty text or a number too
// large for unsigned gives 0, which callers take as "no number".
unsigned parsedNumber(std::string_view digits)
{
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc() && end == digits.data() + digits.size() ? number : 0;
}

// UTF-8 and GB18030 carry every character: the conversion refuses the flags and
// the default character that detect a replacement in the other code pages.
bool carriesEverything(unsigned codePage)
{
    return codePage == CP_UTF8 || codePage == 54936;
}

} // namespace

// Tries the table, then a prefix followed by digits, then bare digits. "CP437" is not in the
// table, matches the prefix "cp" and gives 437.
unsigned NumberOf(std::string_view name)
{
    unsigned number = 0;
    for (const Named& named : names) {
        if (sameName(name, named.name)) {
            number = named.number;
            break;
        }
    }
    if (number == 0) {
        for (std::string_view prefix : {"windows-", "cp"}) {
            if (name.size() > prefix.size() && sameName(name.substr(0, prefix.size()), prefix)) {
                number = parsedNumber(name.substr(prefix.size()));
                break;
            }
        }
    }
    if (number == 0)
        number = parsedNumber(name);
    // Table entries pass this check too, so even a known name gives 0 on a system that lacks the
    // code page.
    return number != 0 && IsValidCodePage(number) ? number : 0;
}

// Does not ask whether the system has the code page: 437 gives "cp437" either way.
std::string NameOf(unsigned number)
{
    for (const Named& named : names) {
        if (named.number == number)
            return named.name;
    }
    return "cp" + std::to_string(number);
}

unsigned SystemAnsiCodePage()
{
    return GetACP();
}

std::u16string SystemLocaleName()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = GetSystemDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    // The length counts the terminating null: 0 means failure, 1 an empty name. "zh-CN" gives 6,
    // of which 5 characters are kept.
    if (length <= 1)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(name), static_cast<size_t>(length - 1));
}

Converted Encode(std::u16string_view text, unsigned codePage, bool bestFit)
{
    Converted result;
    // The API treats a length of 0 as an error, so empty text is answered here, as exact.
    if (text.empty())
        return result;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    // With an explicit length the text needs no terminator, and none is added to the bytes.
    const int wideLength = static_cast<int>(text.size());
    DWORD flags = 0;
    const char defaultChar = '?';
    BOOL usedDefault = FALSE;
    const char* defaultArgument = nullptr;
    BOOL* usedArgument = nullptr;
    if (carriesEverything(codePage)) {
        // Only a lone half of a surrogate pair cannot be carried.
        flags = WC_ERR_INVALID_CHARS;
    } else {
        flags = bestFit ? 0 : WC_NO_BEST_FIT_CHARS;
        defaultArgument = &defaultChar;
        usedArgument = &usedDefault;
    }
    int size =
        WideCharToMultiByte(codePage, flags, wide, wideLength, nullptr, 0, defaultArgument, usedArgument);
    // Under WC_ERR_INVALID_CHARS the sizing call returns 0 at a lone surrogate, so 0 is the sign
    // to try again without the flag.
    if (size == 0 && carriesEverything(codePage)) {
        // Convert anyway (lone surrogates become U+FFFD), and say it was not exact.
        result.exact = false;
        flags = 0;
        size = WideCharToMultiByte(codePage, flags, wide, wideLength, nullptr, 0, nullptr, nullptr);
    }
    // Still no size, for instance for a code page the system does not know: the result is empty
    // and marked as not exact.
    if (size <= 0) {
        result.exact = false;
        return result;
    }
    result.bytes.resize(static_cast<size_t>(size));
    // The sizing call may already have set this; the answer should come from the real conversion.
    usedDefault = FALSE;
    WideCharToMultiByte(codePage, flags, wide, wideLength, result.bytes.data(), size, defaultArgument,
                        usedArgument);
    if (usedDefault)
        result.exact = false;
    // The inner call passes bestFit as false and so cannot recurse further. For "ā" fitted to "a"
    // the first pass reports no replacement, the strict one does; the bytes stay "a" and exact
    // becomes false.
    if (bestFit && result.exact && !carriesEverything(codePage)) {
        // A best fit does not count as a replacement for WideCharToMultiByte: compare
        // with the conversion that allows none.
        const Converted strict = Encode(text, codePage, false);
        result.exact = strict.exact;
    }
    return result;
}

std::u16string Decode(std::string_view bytes, unsigned codePage)
{
    if (bytes.empty())
        return {};
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    // A failed conversion gives empty text, the same answer as for empty input.
    if (size <= 0)
        return {};
    std::u16string text(static_cast<size_t>(size), u'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()), size);
    return text;
}

} // namespace ppu::WindowsCodePage
