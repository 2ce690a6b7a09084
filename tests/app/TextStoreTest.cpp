/*
 * These tests cover how the interface language is settled and how texts are then looked up in a
 * generated language file, followed by the start-up calls that combine this with the environment,
 * code page, catalogue and fonts. LanguageId is both input and result: a value set before
 * SelectLanguage acts as the command-line switch, and afterwards it names the section that texts
 * come from. A switch is therefore stored first, then the language is selected, then texts are
 * asked for. The start-up tests also touch process-wide state, an environment variable and the
 * current code page, which has to be put back.
 */
#include "TextStore.h"
#include "AnsiCodePage.h"
#include "Environment.h"
#include "ModelCatalogue.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

#include <QDir>

using ppu::TextStore;

namespace {

// Builds a language file with a list, an optional default and a version. The text ends with a
// newline, so a caller can append a further section.
QByteArray languageFile(const char* list, const char* defaultId, const char* version = "V9.1")
{
    QByteArray text = "[LanguageCollect]\nList=";
    text += list;
    text += "\n";
    // A null default leaves the key out altogether instead of writing it with an empty value.
    if (defaultId) {
        text += "DefaultLanguageID=";
        text += defaultId;
        text += "\n";
    }
    text += "[Global]\n_Version=";
    text += version;
    // The sections are uneven on purpose: 1028 lacks the port error text and 2052 has nothing but
    // the caption, so missing keys can be tested. There is no 1041 section.
    text += "\n[1033]\nFormMain_Mobile_Caption=Portable Printer Utility\n_MSG_Title_Error=Error\n"
            "_Err_OpenPort=Cannot open the port\n"
            "[1028]\nFormMain_Mobile_Caption=可攜式印表機工具\n_MSG_Title_Error=錯誤\n"
            "[2052]\nFormMain_Mobile_Caption=便携打印机工具\n";
    return text;
}

struct SelectCase {
    const char* name;
    const char* list;
    const char* defaultId; // nullptr: key missing
    // Empty means that no switch was given, and the system language is then considered.
    const char* switchId;  // LanguageId before selection
    int systemId;
    const char* expected;
};

class SelectLanguageTest : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectLanguageTest, SettlesLanguageId)
{
    const SelectCase& c = GetParam();
    ppu::test::TempProgramDir dir;
    dir.WriteFile(TextStore::LanguageFileName, languageFile(c.list, c.defaultId));
    TextStore store;
    store.SetFilesDir(dir.FilesDir());
    // Must be set before SelectLanguage, which reads it as the switch and overwrites it with the
    // outcome.
    store.LanguageId = c.switchId;
    store.SelectLanguage(c.systemId);
    EXPECT_EQ(store.LanguageId.toStdString(), std::string(c.expected)) << c.name;
}

// Hong Kong's 3076 is not in the list, yet the result is 1028 and not the default 1033, so it is
// mapped before the list is searched. A switch that is not listed goes straight to the default:
// with 1041 against "2052,1033" the result is 1033, although the system language 2052 is listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectLanguageTest,
    ::testing::Values(SelectCase{"HongKongBecomesTaiwan", "2052,1033,1028,1041", "1033", "", 3076, "1028"},
                      SelectCase{"MacaoBecomesTaiwan", "2052,1033,1028,1041", "1033", "", 5124, "1028"},
                      SelectCase{"SystemLanguageListed", "2052,1033,1028,1041", "1033", "", 2052, "2052"},
                      SelectCase{"SystemLanguageNotListed", "2052,1033,1028,1041", "1033", "", 1031, "1033"},
                      SelectCase{"SwitchNotListedTakesDefault", "2052,1033", "1033", "1041", 2052, "1033"},
                      SelectCase{"SwitchListedStays", "2052,1033", "2052", "1033", 2052, "1033"},
                      SelectCase{"SwitchWinsOverSystem", "2052,1033,1028,1041", "1033", "1041", 2052, "1041"},
                      // The list is searched as plain text, in any readable form.
                      SelectCase{"ListIsPlainText", "Chinese(2052) English(1033)", "2052", "", 1033, "1033"},
                      SelectCase{"NoDefaultLeavesEmpty", "2052", nullptr, "", 1041, ""}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

TEST(SelectLanguage, MissingLanguageFileLeavesEmptyLanguage)
{
    ppu::test::TempProgramDir dir;
    TextStore store;
    store.SetFilesDir(dir.FilesDir());
    store.SelectLanguage(1033);
    // Without the file there is neither a list nor a default to fall back on.
    EXPECT_TRUE(store.LanguageId.isEmpty());
    EXPECT_TRUE(store.TextOf("FormMain_Mobile_Caption").isEmpty());
}

TEST(WindowsLanguageId, FollowsTheSystemLocale)
{
    // Hong Kong and Macao keep their own numbers here; turning them into 1028 is left to
    // SelectLanguage.
    const struct {
        const char* locale;
        int id;
    } cases[] = {{"zh_CN", 2052}, {"en_US", 1033}, {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh_MO", 5124},
                 {"ja_JP", 1041}, {"en_GB", 2057}, {"de_DE", 1031}, {"fr_FR", 1036}, {"ko_KR", 1042}};
    for (const auto& c : cases)
        EXPECT_EQ(TextStore::WindowsLanguageId(QLocale(QString::fromLatin1(c.locale))), c.id) << c.locale;
}

TEST(TextStoreTexts, LookupsGlobalsAndCaption)
{
    ppu::test::TempProgramDir dir;
    dir.WriteFile(TextStore::LanguageFileName, languageFile("2052,1033,1028", "1033"));
    TextStore store;
    store.SetFilesDir(dir.FilesDir());
    store.LanguageId = "1028";
    store.SelectLanguage(1033);
    EXPECT_EQ(store.TextOf("FormMain_Mobile_Caption"), "可攜式印表機工具");
    // The caption is the text of the language, two blanks and the version from the [Global]
    // section.
    EXPECT_EQ(store.MainWindowCaption(), "可攜式印表機工具  V9.1");
    EXPECT_TRUE(store.TextOf("FormMain_Mobile_btnQuit").isEmpty()) << "a missing key gives the empty text";

    // The shared texts are read on the first one asked for, in the language settled.
    EXPECT_EQ(store.Global("_MSG_Title_Error"), "錯誤");
    EXPECT_TRUE(store.Global("_Err_OpenPort").isEmpty()) << "missing in this section";

    // Global texts are kept: a later edit of the file does not change them.
    dir.WriteFile(TextStore::LanguageFileName, languageFile("2052,1033,1028", "1033", ""));
    EXPECT_EQ(store.Global("_MSG_Title_Error"), "錯誤");

    // Another language reads them again.
    store.LanguageId = "1033";
    // Assigning LanguageId is enough; no second SelectLanguage is needed for the shared texts to
    // follow.
    EXPECT_EQ(store.Global("_MSG_Title_Error"), "Error");
    EXPECT_EQ(store.Global("_Err_OpenPort"), "Cannot open the port");
}

TEST(TextStoreTexts, EmptyVersionLeavesTwoBlanks)
{
    ppu::test::TempProgramDir dir;
    dir.WriteFile(TextStore::LanguageFileName, languageFile("1033", "1033", ""));
    TextStore store;
    store.SetFilesDir(dir.FilesDir());
    store.LanguageId = "1033";
    EXPECT_EQ(store.MainWindowCaption(), "Portable Printer Utility  ");
}

TEST(LanguageSwitch, OnlyTheExactFirstArgumentCounts)
{
    // Case and blanks count, so "-en" and "-JP " give nothing, and "-EN" is ignored when another
    // argument stands before it.
    const struct {
        QStringList args;
        const char* id;
    } cases[] = {{{"-CN"}, "2052"},        {{"-EN"}, "1033"}, {{"-TW"}, "1028"},
                 {{"-JP"}, "1041"},        {{"-en"}, ""},     {{"x", "-EN"}, ""},
                 {{"-CN", "-EN"}, "2052"}, {{}, ""},          {{"-JP "}, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ppu::LanguageSwitchOf(c.args).toStdString(), std::string(c.id))
            << c.args.join(' ').toStdString();
}

TEST(InitEnvironment, SetsLocationsListLanguageTextsAndCodePage)
{
    ppu::test::TempProgramDir dir;
    dir.WriteFile(TextStore::LanguageFileName, languageFile("2052,1033,1028", "1033"));
    // The empty line and the line of blanks must not turn into printer names.
    dir.WriteFile(ppu::Environment::CompanyPrinterListFile, "Plover P58\n\n  \nEgret E4\n");
    ppu::Environment env;
    TextStore store;
    store.LanguageId = "2052"; // from the command line
    // The code page of command texts follows the system, not the language switch.
    const QByteArray savedOverride = qgetenv("PPU_CODEPAGE");
    // Has to be set before InitEnvironment, which settles the code page.
    qputenv("PPU_CODEPAGE", "windows-1251");
    ppu::InitEnvironment(env, store, dir.ProgramDir(), 1033);
    if (savedOverride.isEmpty())
        qunsetenv("PPU_CODEPAGE");
    else
        qputenv("PPU_CODEPAGE", savedOverride);

    EXPECT_EQ(env.ProgramDir, QDir::toNativeSeparators(dir.ProgramDir()));
    // No separator is put before "files", so ProgramDir itself has to end with one.
    EXPECT_EQ(env.FilesDir, env.ProgramDir + "files" + QDir::separator());
    EXPECT_EQ(store.FilesDir(), env.FilesDir);
    EXPECT_EQ(env.CompanyPrinterList, (QStringList{"Plover P58", "Egret E4"}));
    EXPECT_EQ(store.LanguageId, "2052");
    EXPECT_EQ(ppu::AnsiCodePage::Current(), "windows-1251");
    EXPECT_TRUE(ppu::AnsiCodePage::CurrentChoice().overridden);
    // The code page choice is reached through static calls and outlives this test, so a fixed one
    // is selected for the tests that follow.
    ppu::AnsiCodePage::Select(QByteArray("windows-1252"));
}

TEST(StartShell, RunsTheWindowlessStartUpFromTheArgumentsToTheListsAndFonts)
{
    ppu::test::TempProgramDir dir;
    // The appended section supplies the fonts for 1041. That number must also be in the list, or
    // "-JP" would fall back to 1033.
    dir.WriteFile(TextStore::LanguageFileName,
                  languageFile("2052,1033,1041", "1033") + "\n[1041]\n_FontName=JP Font\n_FontSize=10\n");
    dir.WriteFile(ppu::ModelCatalogue::TypeListFile, "[ParameterSet]\nIsbtnHeadFeed=Plover P58,\n");
    dir.WriteFile(ppu::ModelCatalogue::ProtocolFile, "[Protocol]\nTSPL=Egret E4,\n");
    ppu::Environment env;
    TextStore store;
    ppu::ModelCatalogue catalogue(store);
    ppu::StartShell(env, store, catalogue, {"-JP"}, dir.ProgramDir());
    EXPECT_EQ(store.LanguageId, "1041");
    EXPECT_EQ(store.FontName, "JP Font");
    EXPECT_EQ(store.FontSize, "10");
    EXPECT_EQ(catalogue.IsbtnHeadFeed, "Plover P58,");
    EXPECT_EQ(catalogue.ClassifyProtocol("Egret E4", ppu::ProtocolKind::Esc), ppu::ProtocolKind::Tspl);

    // The command-line start reads the same lists but no fonts.
    TextStore cliStore;
    ppu::ModelCatalogue cliCatalogue(cliStore);
    ppu::StartShell(env, cliStore, cliCatalogue, {"-JP"}, dir.ProgramDir(), ppu::ShellFonts::Skip);
    EXPECT_EQ(cliStore.LanguageId, "1041");
    EXPECT_TRUE(cliStore.FontName.isEmpty());
    EXPECT_EQ(cliCatalogue.IsbtnHeadFeed, "Plover P58,");
}

} // namespace
