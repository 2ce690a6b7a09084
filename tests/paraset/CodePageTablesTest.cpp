/*
 * Checks the code page and character set tables by their sizes, known rows and lookups. The code
 * page table is searched both ways, name to number and number to name, and "0" is both the answer
 * for no match and the number of its first two rows. The Pipit variant has a shorter list of its
 * own, and the last test follows the choice between the two from a printer's name through the
 * catalogue's CPCL list.
 */
#include "CodePageTables.h"
#include "ModelCatalogue.h"
#include "TextStore.h"

#include <gtest/gtest.h>

#include <set>

namespace ppu {
namespace {

TEST(CodePageTables, TablesHoldTheirRowsInOrder)
{
    const auto& table = CodePageTable();
    // A wrong size ends the test here, before the fixed indexes below could run past the end.
    ASSERT_EQ(table.size(), 46u);
    EXPECT_EQ(table.front().name, u"Default");
    EXPECT_EQ(table[1].name, u"PC437(USA:Standard Europe)");
    EXPECT_EQ(table[33].name, u"CP755(East Europe,Latvian 2)");
    EXPECT_EQ(table.back().name, u"ABICOMP");
    EXPECT_EQ(table.back().number, u"67");

    // The numbers rise from row 1 on; only rows 0 and 1 share one.
    for (std::size_t i = 2; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].number.toInt(), table[i].number.toInt()) << i;
    // The gaps complete the count: rows 1 to 45 hold 45 rising numbers from 0 to 67, and these 23
    // make up the 68 values of that range.
    const std::set<int> missing = {6,  7,  8,  9,  10, 11, 12, 22, 23, 24, 25, 27,
                                   28, 29, 30, 31, 35, 38, 41, 42, 43, 44, 53};
    for (const CodePageRow& row : table)
        EXPECT_EQ(missing.count(row.number.toInt()), 0u) << row.name.toStdString();

    const QStringList& pipit = PipitCodePageList();
    ASSERT_EQ(pipit.size(), 35);
    EXPECT_EQ(pipit.front(), u"CP437");
    EXPECT_EQ(pipit.back(), u"ISO8859-15");

    const QStringList& charsets = InternationalCharsetTable();
    ASSERT_EQ(charsets.size(), 16);
    EXPECT_EQ(charsets[4], QStringLiteral("Denmark \u2160"));
    EXPECT_EQ(charsets[10], QStringLiteral("Denmark \u2161"));
    EXPECT_EQ(charsets[11], QStringLiteral("Spain \u2161"));
    EXPECT_EQ(charsets[15], u"China");
}

TEST(CodePageTables, LookupBothWaysFirstRowWins)
{
    struct Case {
        const char16_t* name;
        const char16_t* number;
        const char16_t* expected;
    };
    // A non-empty name is looked up for its number and the number argument is ignored; only an
    // empty name turns the search round.
    const Case cases[] = {
        {u"PC437(USA:Standard Europe)", u"", u"0"},
        {u"", u"0", u"Default"}, // never PC437
        {u"", u"6", u"0"},       // no row
        {u"", u"67", u"ABICOMP"},
        {u"katakana", u"", u"0"}, // case-sensitive
        {u"Katakana", u"", u"1"},
        {u"WPC1251", u"", u"0"}, // a Pipit name the table spells differently
        {u"WPC1253", u"", u"47"},
        {u" Katakana", u"", u"0"},  // no trimming
        {u"Katakana", u"99", u"1"}, // a name given decides the direction
        {u"", u"", u"0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodePageLookup(QString::fromUtf16(c.name), QString::fromUtf16(c.number)),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.name).toStdString() << " / "
            << QString::fromUtf16(c.number).toStdString();
}

TEST(CodePageTables, EightPipitNamesAreInTheTable)
{
    // A name counts only when its number is not "0", so one spelled as in rows 0 or 1 would be
    // missed.
    int found = 0;
    for (const QString& name : PipitCodePageList())
        found += CodePageLookup(name, {}) != u"0" ? 1 : 0;
    EXPECT_EQ(found, 8);
}

TEST(CodePageTables, CharsetNumbers)
{
    // The number is the position in the table; an unknown name gives 0, the same as U.S.A.
    EXPECT_EQ(InternationalCharsetNumber(QStringLiteral("U.S.A.")), 0);
    EXPECT_EQ(InternationalCharsetNumber(QStringLiteral("Denmark \u2160")), 4);
    EXPECT_EQ(InternationalCharsetNumber(QStringLiteral("Spain \u2161")), 11);
    EXPECT_EQ(InternationalCharsetNumber(QStringLiteral("China")), 15);
    EXPECT_EQ(InternationalCharsetNumber(QStringLiteral("Denmark I")), 0); // Latin I, not the numeral
    EXPECT_EQ(InternationalCharsetNumber(QStringLiteral("china")), 0);
    EXPECT_EQ(InternationalCharsetNumber(QString()), 0);
}

TEST(CodePageTables, CodePageNamesByVariant)
{
    const QStringList standard = CodePageNames({});
    ASSERT_EQ(standard.size(), 46);
    EXPECT_EQ(standard.front(), u"Default");
    EXPECT_EQ(CodePageNames(QStringLiteral("Pipit")), PipitCodePageList());
    EXPECT_TRUE(CodePageNames(QStringLiteral("pipit")).isEmpty());
}

TEST(CodePageTables, APrinterListedForCpclIsOfferedThePipitNamesAnyOtherTheWholeTable)
{
    TextStore store;
    ModelCatalogue catalogue(store);
    // Set directly, so no catalogue file is needed. A name matches only together with its comma,
    // and the empty name must not match although the list contains bare commas.
    catalogue.ProtocolCPCL = QStringLiteral("Crane C3,XT3,Pipit P2");
    const QStringList whole = CodePageNames({});
    const struct {
        const char* printer;
        const QStringList& offered;
    } cases[] = {
        {"Crane C3", PipitCodePageList()},
        {"XT3", PipitCodePageList()},
        {"Pipit P2", whole}, // the last name of the list lacks its comma
        {"Plover P58", whole},
        {"", whole},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePageNamesOffered(catalogue, QString::fromUtf8(c.printer)), c.offered) << c.printer;
}

} // namespace
} // namespace ppu
