// The Windows conversions of command texts, run against the system's own code page
// tables (under Wine on the build machine, natively on Windows).
#include "WindowsCodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace ppu::WindowsCodePage {
namespace {

TEST(WindowsCodePage, NamesTheCodePagesOfTheLocaleTable)
{
    const struct {
        const char* name;
        unsigned number;
    } cases[] = {
        {"GBK", 936},
        {"gbk", 936},
        {"Big5", 950},
        {"Shift_JIS", 932},
        {"windows-949", 949},
        {"windows-874", 874},
        {"windows-1250", 1250},
        {"windows-1258", 1258},
        {"UTF-8", 65001},
        {"cp437", 437},
        {"1251", 1251},
        {"windows-850", 850},
        {"no-such-thing", 0},
        {"", 0},
        {"cp", 0},
        {"windows-99999", 0},
        {"936x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberOf(c.name), c.number) << c.name;
    // Every name the utility gives a number leads back to it.
    for (unsigned number : {936u, 950u, 932u, 949u, 874u, 1250u, 1251u, 1252u, 1258u, 65001u, 437u})
        EXPECT_EQ(NumberOf(NameOf(number)), number) << number;
    EXPECT_EQ(NameOf(936), "GBK");
    EXPECT_EQ(NameOf(437), "cp437");
}

TEST(WindowsCodePage, EncodesAndDecodesInTheMultiByteAndSingleByteCodePages)
{
    const struct {
        unsigned codePage;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {936, u"中文", "\xD6\xD0\xCE\xC4"},
        {950, u"中", "\xA4\xA4"},
        {932, u"テスト", "\x83\x65\x83\x58\x83\x67"},
        {1251, u"Жж", "\xC6\xE6"},
        {1252, u"€ é", "\x80\x20\xE9"},
        {65001, u"中", "\xE4\xB8\xAD"},
    };
    for (const auto& c : cases) {
        const Converted encoded = Encode(c.text, c.codePage, true);
        EXPECT_TRUE(encoded.exact) << c.codePage;
        EXPECT_EQ(encoded.bytes, c.bytes) << c.codePage;
        EXPECT_EQ(Decode(c.bytes, c.codePage), c.text) << c.codePage;
    }
    EXPECT_TRUE(Encode(u"", 936, true).exact);
    EXPECT_EQ(Decode("", 936), u"");
}

TEST(WindowsCodePage, ReplacesWhatTheCodePageLacksAndSaysSo)
{
    // Without a best fit a missing character becomes '?'.
    const Converted missing = Encode(u"a中b", 1252, false);
    EXPECT_FALSE(missing.exact);
    EXPECT_EQ(missing.bytes, "a?b");
    // With one, as a program that is not Unicode converts, "ā" becomes "a": still
    // not the character the user typed.
    const Converted fitted = Encode(u"\u0101", 1252, true);
    EXPECT_FALSE(fitted.exact);
    EXPECT_EQ(fitted.bytes, "a");
    EXPECT_EQ(Encode(u"\u0101", 1252, false).bytes, "?");
    // UTF-8 carries everything but half a surrogate pair.
    EXPECT_TRUE(Encode(u"\U0001F600", 65001, false).exact);
    EXPECT_FALSE(Encode(std::u16string(1, char16_t(0xD83D)), 65001, false).exact);
}

TEST(WindowsCodePage, TheSystemHasAnAnsiCodePageAndALocale)
{
    const unsigned acp = SystemAnsiCodePage();
    EXPECT_NE(acp, 0u);
    EXPECT_EQ(NumberOf(NameOf(acp)), acp);
    EXPECT_FALSE(SystemLocaleName().empty());
}

} // namespace
} // namespace ppu::WindowsCodePage
