/*
 * Pins down the helpers that split, fold, convert, load and shorten text, mostly through tables of
 * inputs and expected results. Rows are checked with EXPECT in a loop, so one run reports every
 * failing row. The conversions between bytes and text, and between the two kinds of line break,
 * are tested in both directions because each undoes the other only within limits that the cases
 * spell out. No state is shared: tests that need a file write it into a temporary folder of their
 * own.
 */
#include "ByteText.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

using namespace ppu;

namespace {

// The number of pieces is always one more than the number of delimiters, so a field keeps its
// position even when its neighbours are empty. Empty text gives one empty piece, not an empty
// list.
TEST(SplitText, KeepsEveryPieceIncludingEmptyOnes)
{
    const struct {
        const char* text;
        QChar delimiter;
        QStringList pieces;
    } cases[] = {
        {"a|b", '|', {"a", "b"}},
        {"a|", '|', {"a", ""}},
        {"|a", '|', {"", "a"}},
        {"", '|', {""}},
        {"NameA|COM|COM1,BAUDRATE_9600", '|', {"NameA", "COM", "COM1,BAUDRATE_9600"}},
        {"COM1,BAUDRATE_9600", ',', {"COM1", "BAUDRATE_9600"}},
        {"a  b", ' ', {"a", "", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitText(QString::fromUtf8(c.text), c.delimiter), c.pieces) << c.text;
}

TEST(FoldCase, FoldsOnlyAsciiLettersSoNoLocaleJoinsTwoNames)
{
    const struct {
        const char16_t* a;
        const char16_t* b;
        bool same;
    } cases[] = {
        {u"LM-80Q", u"lm-80q", true},
        {u"Plover P58", u"PLOVER p58", true},
        {u"WPC1252", u"wpc1252", true},
        {u"COM3", u"com3", true},
        {u"", u"", true},
        {u"I", u"ı", false}, // dotless i is another letter, whatever the locale
        {u"É", u"é", false}, // beyond ASCII the letters are compared as they are
        {u"STRASSE", u"straße", false},
        {u"[", u"{", false}, // the codes 32 apart outside A-Z stay apart
        {u"LM-58", u"LM-58W", false},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        EXPECT_EQ(SameIgnoringCase(a, b), c.same) << a.toStdString() << " / " << b.toStdString();
    }
    EXPECT_EQ(FoldCase(QStringLiteral("Robin R2 @ USB")), QStringLiteral("robin r2 @ usb"));
}

// Bytes above 0x20 become the character of the same code, 0x7F and 0xFF included; the first byte
// of 0x20 or less ends the text, and the rest is dropped.
TEST(BytesToText, StopsAtTheFirstByteOfBlankOrBelow)
{
    // The length is given because the array holds a zero byte, at which a plain C string would
    // end.
    EXPECT_EQ(BytesToText(QByteArray("\x41\x42\x00\x43", 4)), "AB");
    EXPECT_EQ(BytesToText(QByteArray("\x41\xE9\x20", 3)), QString::fromUtf16(u"A\u00e9"));
    EXPECT_EQ(BytesToText(QByteArray("Lark L58")), "Lark");
    // The literal is in two parts because "abc" are hex digits and would otherwise be read as part
    // of the escape.
    EXPECT_EQ(BytesToText(QByteArray("\x0d"
                                     "abc")),
              "");
    EXPECT_EQ(BytesToText(QByteArray("\xff\x7f!")), QString::fromUtf16(u"\u00ff\u007f!"));
    EXPECT_EQ(BytesToText(QByteArray()), "");
}

TEST(TextToBytes, TakesTheLowByteOfEveryCodeUnit)
{
    EXPECT_EQ(TextToBytes("Pr1"), QByteArray("Pr1"));
    // U+4E2D keeps only its low byte 0x2D, so text beyond Latin-1 can't be recovered from the
    // bytes.
    EXPECT_EQ(TextToBytes(QString::fromUtf16(u"\u00e9\u4e2d")), QByteArray("\xe9\x2d", 2));
    EXPECT_EQ(TextToBytes(QString::fromUtf16(u"\U0001F600")).size(), 2) << "one byte per UTF-16 code unit";
    // Round trip over every Latin-1 character.
    QString all;
    // Starts at 0x21 because BytesToText would stop at a blank or control character and cut the
    // round trip short.
    for (int c = 0x21; c <= 0xFF; ++c)
        all.append(QChar(c));
    EXPECT_EQ(BytesToText(TextToBytes(all)), all);
}

TEST(LoadTextLines, KeepsNonBlankLinesUnchanged)
{
    test::TempProgramDir dir;
    // A line of only blanks or control characters counts as blank. The last line counts though no
    // line break follows it.
    const QString path = dir.WriteFile("lines.txt", "first\r\n  padded  \r\n\r\n \t \r\n\x01\x02\nlast");
    EXPECT_EQ(LoadTextLines(path), (QStringList{"first", "  padded  ", "last"}));
    EXPECT_TRUE(LoadTextLines(dir.FilesDir() + "missing.txt").isEmpty());
}

TEST(LoadUtf8Lines, ReadsNamesInAnyScriptAndIgnoresAByteOrderMark)
{
    test::TempProgramDir dir;
    // A mark left in place would become part of the first name, which would then equal no other
    // spelling of it.
    const QString path = dir.WriteFile("names.txt", "\xEF\xBB\xBF打印机 A\nプリンター\n\nÉtiquette\n");
    EXPECT_EQ(LoadUtf8Lines(path), (QStringList{"打印机 A", "プリンター", "Étiquette"}));
}

// The limit counts UTF-16 code units without the ellipsis, so a cut at 60 gives 61. In the row
// with a limit of 4, the cut would fall between the two halves of a surrogate pair, so it moves
// back to 3.
TEST(Excerpt, QuotesAShortPieceThatNeitherBreaksNorGarblesAMessage)
{
    const QString ellipsis(QChar(0x2026));
    const struct {
        QString text;
        int max;
        QString excerpt;
    } cases[] = {
        {"Plover P58", 60, "Plover P58"},
        {QString(5 * 1024 * 1024, 'A'), 60, QString(60, 'A') + ellipsis},
        {"a\tb\r\nc\x7f", 60, QString::fromUtf16(u"a\ufffdb\ufffd\ufffdc\ufffd")},
        // A character outside the basic plane is not cut in half.
        {QString(3, 'x') + QString::fromUtf16(u"\U0001F5A8") + "yz", 4, QString(3, 'x') + ellipsis},
        {"", 60, ""},
    };
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row)
        EXPECT_EQ(Excerpt(cases[row].text, cases[row].max), cases[row].excerpt) << "row " << row;
}

TEST(LineBreaks, CrLfAndLfTurnIntoEachOtherAndNothingElseChanges)
{
    const struct {
        const char* crlf;
        const char* lf;
    } pairs[] = {
        {"", ""},
        {"a\r\nb\r\n", "a\nb\n"},
        {"\r\n\r\n", "\n\n"},
        {"no break", "no break"},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(CrLfToLf(QString::fromLatin1(p.crlf)), QString::fromLatin1(p.lf)) << p.crlf;
        EXPECT_EQ(LfToCrLf(QString::fromLatin1(p.lf)), QString::fromLatin1(p.crlf)) << p.lf;
    }
    // A CR without its LF is a character of the text, not a break: it stays.
    EXPECT_EQ(CrLfToLf(u"a\rb\r\r\nc\r"), u"a\rb\r\nc\r");
    // Every LF gains a CR, even one that has it already, so the function must be given text with
    // bare LF breaks.
    EXPECT_EQ(LfToCrLf(u"a\r\nb"), u"a\r\r\nb");
}

TEST(HexDisplay, TwoUpperCaseDigitsAndABlankPerByte)
{
    // Each byte takes three characters, the last one included, so five bytes give fifteen with a
    // blank at the end.
    EXPECT_EQ(HexDisplay(QByteArray("\x1d\x67\x32\x00\xab", 5)), "1D 67 32 00 AB ");
    EXPECT_EQ(HexDisplay(QByteArray()), "");
}

} // namespace
