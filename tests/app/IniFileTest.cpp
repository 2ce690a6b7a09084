/*
 * Checks how values are looked up in ini files, from the rules of parsing to files that change or
 * vanish between calls. One sample text holds the odd spellings, and a table of section, key and
 * expected value runs against it, each row as a test of its own. Further tests cover several keys
 * in one call, a missing file, and edits that must show although the same path was read before.
 * Nothing found is reported as empty text throughout, never as an error.
 */
#include "IniFile.h"
#include "TempProgramDir.h"

#include <cctype>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

using ppu::IniFile;

namespace {

// The order of the lines matters: the second [Alpha] must follow the first to show that it is
// ignored, and "[NoClose" must stay inside [Gamma] so that the key after it still belongs there.
// Moving a line can change what its case proves.
const QByteArray kIni = "Orphan=before any section\n"
                        "[Alpha]\n"
                        "Plain=hello\n"
                        "  Spaced  =   padded value   \n"
                        "Quoted=\"  kept blanks  \"\n"
                        "Single='single'\n"
                        "HalfQuote=\"open\n"
                        "TwoPairs=\"\"inner\"\"\n"
                        "Equals=a=b=c\n"
                        "Empty=\n"
                        "Dup=first\n"
                        "Dup=second\n"
                        "Chinese=打印机\n"
                        "[beta]\r\n"
                        "Key=crlf\r\n"
                        "[Alpha]\n"
                        "Later=ignored\n"
                        "\t [Gamma] after the bracket\n"
                        "G=g\n"
                        "[NoClose\n"
                        "AfterNoClose=kept\n"
                        "\xEF\xBB\xBF"
                        "Bom=x\n"              // a byte-order mark past the start is part of the key
                        "\xE3\x80\x80[Wide]\n" // an ideographic space before the bracket
                        "W=w\n";

// An empty expected text stands both for a key without a value and for a key or section that isn't
// found; ReadValue gives the same result for each.
struct Case {
    const char* section;
    const char* key;
    const char* expected;
};

// The folder is shared by all rows: GoogleTest makes it before the first and deletes it after the
// last.
class IniFileTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { dir = new ppu::test::TempProgramDir; }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static inline ppu::test::TempProgramDir* dir = nullptr;
};

TEST_P(IniFileTest, LooksUpValue)
{
    // Every row writes the same content again, so a row run alone or in another order finds its
    // file.
    const QString path = dir->WriteFile("rules.ini", kIni);
    const Case& c = GetParam();
    EXPECT_EQ(IniFile::ReadValue(path, c.section, c.key).toStdString(), std::string(c.expected))
        << c.section << "/" << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, IniFileTest,
    ::testing::Values(Case{"Alpha", "Plain", "hello"}, Case{"ALPHA", "plain", "hello"}, // case-insensitive
                      Case{"alpha", "Spaced", "padded value"},    // trimmed key and value
                      Case{"Alpha", "Quoted", "  kept blanks  "}, // one pair dropped
                      Case{"Alpha", "Single", "single"}, Case{"Alpha", "HalfQuote", "\"open"},
                      Case{"Alpha", "TwoPairs", "\"inner\""},                          // only one pair
                      Case{"Alpha", "Equals", "a=b=c"},                                // after the first "="
                      Case{"Alpha", "Empty", ""}, Case{"Alpha", "Dup", "first"},       // first key wins
                      Case{"Alpha", "Chinese", "打印机"}, Case{"Beta", "key", "crlf"}, // CR LF lines
                      Case{"Alpha", "Later", ""}, // a repeated section does not extend the first
                      Case{"Alpha", "Missing", ""}, Case{"Delta", "Plain", ""}, Case{"", "Orphan", ""},
                      Case{"gamma", "G", "g"},               // blanks around the header line
                      Case{"Gamma", "AfterNoClose", "kept"}, // "[" without "]" is no header
                      Case{"Gamma", "Bom", ""}, Case{"Gamma", "W", ""}, Case{"Wide", "W", "w"}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // The index keeps names unique when rows differ only in characters that are replaced. The
        // row with the empty section becomes "_Orphan_15".
        std::string name =
            std::string(info.param.section) + "_" + info.param.key + "_" + std::to_string(info.index);
        for (char& c : name) { // a test's name holds letters, digits and '_' only
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can hold for bytes beyond ASCII.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

TEST(IniFileMany, SeveralKeysFromOneLookAtTheFile)
{
    ppu::test::TempProgramDir dir;
    const QString path = dir.WriteFile("many.ini", kIni);
    // Results come in the order of the keys asked for, with an empty text where a key is missing,
    // so a caller can pair them by position. A missing file still gives one text per key.
    EXPECT_EQ(IniFile::ReadValues(path, "ALPHA", {"plain", "Missing", "Dup", "Chinese"}),
              QStringList({"hello", "", "first", "打印机"}));
    EXPECT_EQ(IniFile::ReadValues(dir.FilesDir() + "none.ini", "Alpha", {"Plain", "Dup"}),
              QStringList({"", ""}));
}

TEST(IniFileMissing, MissingFileGivesEmptyText)
{
    ppu::test::TempProgramDir dir;
    EXPECT_TRUE(IniFile::ReadValue(dir.FilesDir() + "none.ini", "Alpha", "Plain").isEmpty());
}

TEST(IniFileEdits, AnEditShowsOnTheNextCall)
{
    ppu::test::TempProgramDir dir;
    const QString path = dir.WriteFile("edit.ini", "[S]\nK=one\n");
    EXPECT_EQ(IniFile::ReadValue(path, "S", "K"), "one");
    dir.WriteFile("edit.ini", "[S]\nK=three\n");
    // Same size is possible within one clock tick; move the time stamp on.
    QFile file(path);
    // The time stamp can be set only on an open file, and ReadWrite opens it without emptying it.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    file.close();
    EXPECT_EQ(IniFile::ReadValue(path, "S", "K"), "three");
    // The value "three" was read just before, so an answer kept from that read would show here.
    QFile::remove(path);
    EXPECT_TRUE(IniFile::ReadValue(path, "S", "K").isEmpty());
    // A folder put in its place reads like a missing file, not like the text read before.
    dir.WriteFile("edit.ini", "[S]\nK=four\n");
    // This read has to succeed first; otherwise the empty result at the end wouldn't show that the
    // earlier text was let go.
    EXPECT_EQ(IniFile::ReadValue(path, "S", "K"), "four");
    // The file has to go before mkdir, which can't make a folder where a file of that name exists.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_TRUE(IniFile::ReadValue(path, "S", "K").isEmpty());
}

} // namespace
