/*
 * Checks the rules for number boxes in the order a user meets them: which keys pass, what happens
 * to the text on leaving the box, and which limits label sizes get. The functions under test take
 * plain values, so no widget or printer is needed.
 */
#include "NumericInput.h"
#include "ConversionError.h"

#include <gtest/gtest.h>

namespace ppu {
namespace {

TEST(NumericInput, KeyFilterLetsDigitsAndEditingKeysThrough)
{
    for (char16_t c : {u'0', u'5', u'9', char16_t(8), char16_t(13), char16_t(127)})
        EXPECT_TRUE(NumberKeyPasses(QChar(c))) << int(c);
    // The Arabic zero counts as a digit in Unicode, so a filter built on QChar::isDigit would
    // wrongly pass it.
    for (char16_t c : {u'a', u'-', u'+', u' ', u'.', char16_t(22) /* Ctrl+V */, u'\u0660' /* Arabic zero */})
        EXPECT_FALSE(NumberKeyPasses(QChar(c))) << int(c);
    EXPECT_TRUE(NumberKeyPasses(QChar(u'-'), true));
}

TEST(NumericInput, LeavingABoxAppliesItsLimits)
{
    const NumericRule word;                      // 0-65535
    const NumericRule sleep{1, 99, true, false}; // minutes
    // Text within the limits comes back exactly as typed, hence "007" and " 12" are kept; only a
    // value outside is replaced by the nearer limit.
    const struct {
        const NumericRule& rule;
        const char* typed;
        const char* kept;
    } cases[] = {
        {word, "70000", "65535"}, {word, "65535", "65535"}, {word, "0", "0"},
        {word, "-3", "0"},        {word, "007", "007"},     {word, " 12", " 12"},
        {sleep, "150", "99"},     {sleep, "0", "1"},        {sleep, "5", "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckValueText(QString::fromLatin1(c.typed), c.rule), QString::fromLatin1(c.kept))
            << c.typed;
}

TEST(NumericInput, BoxWithoutANumberIsAConversionError)
{
    // "5-" consists of keys that pass when the minus is allowed, so the key filter alone does not
    // ensure a number.
    for (const char* text : {"", "abc", "5-"})
        EXPECT_THROW(CheckValueText(QString::fromLatin1(text), NumericRule{}), ConversionError) << text;
}

TEST(NumericInput, LabelSizesRunFromTenMillimetresToThePaperWidthAndTo210Along)
{
    const struct {
        int paperWidth;
        // The upper limit follows the paper width but never drops below the lower one: width 4
        // still gives 10.
        int widestLabel;
    } cases[] = {{48, 48}, {80, 80}, {108, 108}, {10, 10}, {4, 10}, {0, 10}};
    for (const auto& c : cases) {
        const LabelSizeRules rules = LabelSizeRulesFor(c.paperWidth);
        EXPECT_EQ(rules.width.lower, 10) << c.paperWidth;
        EXPECT_EQ(rules.width.upper, c.widestLabel) << c.paperWidth;
        EXPECT_EQ(rules.height.lower, 10) << c.paperWidth;
        EXPECT_EQ(rules.height.upper, 210) << c.paperWidth;
        EXPECT_TRUE(rules.width.clamp && rules.height.clamp) << "the limits are applied, not only shown";
    }
}

} // namespace
} // namespace ppu
