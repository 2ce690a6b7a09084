#include "AnsiCodePage.h"
#include "UseCodePage.h"

#include <QOperatingSystemVersion>
#include <gtest/gtest.h>

using namespace ppu;
using ppu::test::UseCodePage;

namespace {

TEST(AnsiCodePage, ChosenFromTheSystemLocaleAsWindowsDoes)
{
    const struct {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        const char* systemLocale;
        const char* codePage;
        const char* locale;
    } cases[] = {
        /* 0 */ {"", "", "zh_CN.UTF-8", "en_US", "GBK", "zh_CN"},
        /* 1 */ {"", "", "zh_SG.UTF-8", "en_US", "GBK", "zh_SG"},
        /* 2 */ {"", "", "zh_TW.UTF-8", "en_US", "Big5", "zh_TW"},
        /* 3 */ {"", "", "zh_HK.UTF-8", "en_US", "Big5", "zh_HK"},
        /* 4 */ {"", "", "zh_MO", "en_US", "Big5", "zh_MO"},
        /* 5 */ {"", "", "ja_JP.UTF-8", "en_US", "Shift_JIS", "ja_JP"},
        /* 6 */ {"", "", "ko_KR.UTF-8", "en_US", "windows-949", "ko_KR"},
        /* 7 */ {"", "", "ru_RU.UTF-8", "en_US", "windows-1251", "ru_RU"},
        /* 8 */ {"", "", "uk_UA", "en_US", "windows-1251", "uk_UA"},
        /* 9 */ {"", "", "sr_RS.UTF-8", "en_US", "windows-1251", "sr_RS"},
        /* 10 */ {"", "", "sr_RS.UTF-8@latin", "en_US", "windows-1250", "sr_RS"},
        /* 11 */ {"", "", "el_GR.UTF-8", "en_US", "windows-1253", "el_GR"},
        /* 12 */ {"", "", "tr_TR.UTF-8", "en_US", "windows-1254", "tr_TR"},
        /* 13 */ {"", "", "pl_PL.UTF-8", "en_US", "windows-1250", "pl_PL"},
        /* 14 */ {"", "", "cs_CZ.UTF-8", "en_US", "windows-1250", "cs_CZ"},
        /* 15 */ {"", "", "he_IL.UTF-8", "en_US", "windows-1255", "he_IL"},
        /* 16 */ {"", "", "ar_EG.UTF-8", "en_US", "windows-1256", "ar_EG"},
        /* 17 */ {"", "", "fa_IR.UTF-8", "en_US", "windows-1256", "fa_IR"},
        /* 18 */ {"", "", "lt_LT.UTF-8", "en_US", "windows-1257", "lt_LT"},
        /* 19 */ {"", "", "vi_VN.UTF-8", "en_US", "windows-1258", "vi_VN"},
        /* 20 */ {"", "", "th_TH.UTF-8", "en_US", "windows-874", "th_TH"},
        /* 21 */ {"", "", "de_DE.UTF-8", "zh_CN", "windows-1252", "de_DE"},
        /* 22 */ {"", "", "pt_BR.UTF-8", "zh_CN", "windows-1252", "pt_BR"},
        // LC_ALL before LC_CTYPE before LANG; empty ones do not count.
        /* 23 */ {"ja_JP.UTF-8", "ru_RU.UTF-8", "zh_CN.UTF-8", "en_US", "Shift_JIS", "ja_JP"},
        /* 24 */ {"", "ru_RU.UTF-8", "zh_CN.UTF-8", "en_US", "windows-1251", "ru_RU"},
        // No locale named, or the plain C locale: the system's own locale decides.
        /* 25 */ {"", "", "", "zh_TW", "Big5", "zh_TW"},
        /* 26 */ {"C", "", "zh_CN.UTF-8", "ja_JP", "Shift_JIS", "ja_JP"},
        /* 27 */ {"", "POSIX", "", "en_US", "windows-1252", "en_US"},
        /* 28 */ {"", "C.UTF-8", "", "C", "windows-1252", "C"},
    };
    int row = 0;
    for (const auto& c : cases) {
        const QHash<QString, QString> environment{
            {"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}};
        const AnsiCodePage::Choice choice = AnsiCodePage::Choose(environment, QLocale(c.systemLocale));
        EXPECT_EQ(choice.name, c.codePage) << "row " << row;
        EXPECT_EQ(choice.locale, c.locale) << "row " << row;
        EXPECT_FALSE(choice.overridden) << "row " << row;
        ++row;
    }
}

TEST(AnsiCodePage, TheEnvironmentVariableOverridesTheLocale)
{
    const struct {
        const char* value;
        const char* codePage;
        bool overridden;
    } cases[] = {
        /* 0 */ {"GBK", "GBK", true},
        /* 1 */ {" windows-1251 ", "windows-1251", true},
        /* 2 */ {"936", "GBK", true},
        /* 3 */ {"950", "Big5", true},
        /* 4 */ {"932", "Shift_JIS", true},
        /* 5 */ {"1250", "windows-1250", true},
        /* 6 */ {"UTF-8", "UTF-8", true},
        /* 7 */ {"no-such-page", "windows-1252", false}, // ignored: the locale decides
        /* 8 */ {"437", "windows-1252", false},          // not a Windows ANSI code page
        /* 9 */ {"", "windows-1252", false},
    };
    int row = 0;
    for (const auto& c : cases) {
        const QHash<QString, QString> environment{{"LANG", "en_US.UTF-8"}, {"PPU_CODEPAGE", c.value}};
        const AnsiCodePage::Choice choice = AnsiCodePage::Choose(environment, QLocale::c());
        EXPECT_EQ(choice.name, c.codePage) << "row " << row << " " << c.value;
        EXPECT_EQ(choice.overridden, c.overridden) << "row " << row;
        EXPECT_EQ(choice.override, QString::fromLatin1(c.value).trimmed()) << "row " << row;
        ++row;
    }
}

TEST(AnsiCodePage, EncodesAndDecodesCommandTexts)
{
    const struct {
        const char* codePage;
        const char16_t* text;
        QByteArray bytes;
    } cases[] = {
        /* 0 */ {"GBK", u"中文 OK", QByteArray("\xd6\xd0\xce\xc4 OK")},
        /* 1 */ {"Big5", u"中文", QByteArray("\xa4\xa4\xa4\xe5")},
        /* 2 */ {"Shift_JIS", u"テスト", QByteArray("\x83\x65\x83\x58\x83\x67")},
        /* 3 */ {"windows-1252", u"caf\u00e9 \u20ac", QByteArray("caf\xe9 \x80")},
        /* 4 */ {"windows-1251", u"\u041f\u0440\u0438", QByteArray("\xcf\xf0\xe8")},
        /* 5 */ {"windows-949", u"\ud55c", QByteArray("\xc7\xd1")},
    };
    UseCodePage keep("windows-1252");
    int row = 0;
    for (const auto& c : cases) {
        AnsiCodePage::Select(QByteArray(c.codePage));
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(AnsiCodePage::Encode(text).toHex().toStdString(), c.bytes.toHex().toStdString())
            << "row " << row;
        EXPECT_EQ(AnsiCodePage::Decode(c.bytes), text) << "row " << row;
        const AnsiCodePage::Encoded checked = AnsiCodePage::EncodeChecked(text);
        EXPECT_TRUE(checked.Ok()) << "row " << row;
        EXPECT_EQ(checked.bytes, c.bytes) << "row " << row;
        ++row;
    }
}

TEST(AnsiCodePage, NamesTheFirstCharacterTheCodePageCannotHold)
{
    const struct {
        const char* codePage;
        const char16_t* text;
        qsizetype failedAt;
        const char16_t* failed;
        QByteArray lenient;        // what Encode makes of it
        QByteArray windowsLenient; // the same on Windows: the system's best fit, a '?' per UTF-16 unit
    } cases[] = {
        /* 0 */ {"windows-1252", u"A\u4e2dB\u6587", 1, u"\u4e2d", "A?B?", "A?B?"},
        /* 1 */ {"GBK", u"OK \U0001F600!", 3, u"\U0001F600", "OK ?!", "OK ??!"},
        /* 2 */ {"Shift_JIS", u"\ud55c", 0, u"\ud55c", "?", "?"},
        /* 3 */
        {"windows-1251", u"\u0416\u00e9", 1, u"\u00e9", "\xc6?",
         "\xc6"
         "e"},
    };
    const bool onWindows = QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
    int row = 0;
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const AnsiCodePage::Encoded checked = AnsiCodePage::EncodeChecked(text, c.codePage);
        EXPECT_FALSE(checked.Ok()) << "row " << row;
        EXPECT_EQ(checked.failedAt, c.failedAt) << "row " << row;
        EXPECT_EQ(checked.failed, QString::fromUtf16(c.failed)) << "row " << row;
        EXPECT_TRUE(checked.bytes.isEmpty()) << "row " << row;
        EXPECT_EQ(AnsiCodePage::Encode(text, c.codePage), onWindows ? c.windowsLenient : c.lenient)
            << "row " << row;
        ++row;
    }
    EXPECT_EQ(AnsiCodePage::DescribeCharacter(QStringLiteral("\u4e2d")), QStringLiteral("\u4e2d (U+4E2D)"));
    EXPECT_EQ(AnsiCodePage::DescribeCharacter(QString::fromUtf16(u"\U0001F600")),
              QString::fromUtf16(u"\U0001F600 (U+1F600)"));
    EXPECT_EQ(AnsiCodePage::DescribeCharacter(QStringLiteral("\x1b")), QStringLiteral("(U+001B)"));
}

} // namespace
