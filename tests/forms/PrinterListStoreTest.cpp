/*
 * Checks how the printer list store reads, extends, changes and rewrites its file, mainly by
 * comparing the exact bytes before and after. An entry is one line with name, port type and port
 * string cut at bars, and rows are counted over the non-blank lines. An append leaves the existing
 * lines alone, while a replace or rewrite writes the list anew without its blank lines. Further
 * tests hold the store to these rules under trouble: two stores on one file, an old code page, a
 * write that runs out of room, and files or folders closed to the user.
 */
#include "PrinterListStore.h"
#include "AnsiCodePage.h"
#include "OrdinaryUser.h"
#include "TempProgramDir.h"
#include "TextStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace ppu {
namespace {

// Opened without the Text flag, so CR LF reaches the comparisons untouched. A file that cannot be
// opened reads like an empty one; where the difference matters a test has to ask for the file's
// existence as well.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using test::NoReach;
using test::RunAsOrdinaryUser;

// The members are built in the order they are declared, and each needs the one before it. The path
// is joined without a separator, so FilesDir() has to end in one. No list exists until a test
// writes it.
class PrinterListStoreTest : public ::testing::Test {
protected:
    test::TempProgramDir dir;
    QString path = dir.FilesDir() + QStringLiteral("PrinterList.txt");
    PrinterListStore store{path};
};

// Lines of spaces or tabs count as blank. An entry needs two bars: "NameA||" is valid with empty
// fields, "NameA|USB" throws, and whatever follows a third bar is not part of the parsed entry.
TEST_F(PrinterListStoreTest, ReadsNonBlankLinesAndCutsFieldsAtBars)
{
    dir.WriteFile(QStringLiteral("PrinterList.txt"),
                  "Plover P58|USB|USB\r\n   \r\n\t\r\nEgret E4|COM|/dev/ttyUSB0,BAUDRATE_9600\r\n");
    const QStringList lines = store.Lines();
    ASSERT_EQ(lines.size(), 2);
    const PrinterEntry second = PrinterEntry::Parse(lines[1]);
    EXPECT_EQ(second.PrinterName, QStringLiteral("Egret E4"));
    EXPECT_EQ(second.PortType, QStringLiteral("COM"));
    EXPECT_EQ(second.PortString, QStringLiteral("/dev/ttyUSB0,BAUDRATE_9600"));

    const PrinterEntry extra = PrinterEntry::Parse(QStringLiteral("NameA|USB|USB|extra"));
    EXPECT_EQ(extra.Line(), QStringLiteral("NameA|USB|USB"));
    EXPECT_EQ(PrinterEntry::Parse(QStringLiteral("NameA||")).PortString, QString());
    EXPECT_THROW(PrinterEntry::Parse(QStringLiteral("NameA|USB")), PrinterListError);
}

TEST(EntryFields, TextAndUtf8BytesOfALineEndTheirFieldsAlike)
{
    // The main window cuts the fields out of a UTF-8 list's bytes, everything else out of
    // text: both must end each field where Parse does.
    const struct {
        const char* line;
        const char* name; // nullptr: no entry
        const char* type;
        const char* port;
    } cases[] = {
        {"Plover P58|USB|USB", "Plover P58", "USB", "USB"},
        {"A|NET|NET,127.0.0.1:9100|later|fields", "A", "NET", "NET,127.0.0.1:9100"},
        {"æå°|COM|/dev/ttyUSB0,BAUDRATE_9600", "æå°", "COM", "/dev/ttyUSB0,BAUDRATE_9600"},
        {"||", "", "", ""},
        {"Name|USB", nullptr, nullptr, nullptr},
        {"NoBars", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const QByteArray bytes(c.line);
        const QString text = QString::fromUtf8(bytes);
        // Each end is the index of the bar after the field, or the line's length for the last one.
        // "Plover P58|USB|USB" gives nameEnd 10, typeEnd 14 and portEnd 18. With letters outside
        // ASCII the byte positions lie further on than the text positions, so the two results
        // cannot be swapped.
        const std::optional<EntryFields> ofText = EntryFields::Find(QStringView(text));
        const std::optional<EntryFields> ofBytes = EntryFields::Find(QByteArrayView(bytes));
        ASSERT_EQ(ofText.has_value(), c.name != nullptr) << c.line;
        ASSERT_EQ(ofBytes.has_value(), c.name != nullptr) << c.line;
        // Without two bars there are no positions to read, so the row ends here once Parse has
        // refused the line too.
        if (c.name == nullptr) {
            EXPECT_THROW(PrinterEntry::Parse(text), PrinterListError) << c.line;
            continue;
        }
        const PrinterEntry entry = PrinterEntry::Parse(text);
        EXPECT_EQ(entry.PrinterName, QString::fromUtf8(c.name));
        EXPECT_EQ(entry.PortType, QString::fromUtf8(c.type));
        EXPECT_EQ(entry.PortString, QString::fromUtf8(c.port));
        // The byte positions cut the same fields from the bytes.
        const auto field = [&bytes](qsizetype from, qsizetype to) {
            // The range is half open: the bar at "to" is left out, and the next field starts one
            // past it.
            return QString::fromUtf8(bytes.mid(from, to - from));
        };
        EXPECT_EQ(field(0, ofBytes->nameEnd), entry.PrinterName) << c.line;
        EXPECT_EQ(field(ofBytes->nameEnd + 1, ofBytes->typeEnd), entry.PortType) << c.line;
        EXPECT_EQ(field(ofBytes->typeEnd + 1, ofBytes->portEnd), entry.PortString) << c.line;
    }
}

TEST_F(PrinterListStoreTest, TheLoadedListHoldsTheLinesTheReaderReads)
{
    // The main window keeps a UTF-8 list as its bytes and where its lines lie; what it
    // shows of each line must be what the reader reads, line for line.
    const QByteArray cases[] = {
        "Plover P58|USB|USB",                                       // no line end
        "A|USB|USB\r\n\r\n \t\r\nB|NET|NET,127.0.0.1:9100\n\r\r\n", // blank lines, bare LF, CR CR LF
        "\xEF\xBB\xBF\xE6\x89\x93\xE5\x8D\xB0|USB|USB\r\n\xC2\xA0|USB|USB\r\n", // mark, CJK, no-break space
        "\xEF\xBB\xBF"
        "bad \xFF\xFE|USB|USB\r\nok|USB|USB\r\n", // a marked list with bytes no UTF-8 has
        "\xEF\xBB\xBF"
        "A|USB|USB\n\xEF\xBB\xBF\r\n\xEF\xBB\xBF"
        "B|\xEF\xBB\xBF"
        "USB|USB\n",                        // marks in lines
        "GBK \xB4\xF2\xD3\xA1|USB|USB\r\n", // an old code page
    };
    for (const QByteArray& content : cases) {
        dir.WriteFile(QStringLiteral("PrinterList.txt"), content);
        // Each list has entries, so the company printer passed in must not be added; the byte
        // comparison below would show it.
        const ListLines loaded = store.LoadWithFirstRunEntry({QStringLiteral("Egret E4")});
        // Both sides read the same file through the same store, so the row in an old code page
        // holds whichever code page the system uses.
        EXPECT_EQ(loaded.Texts(), store.Lines()) << content.toHex(' ').toStdString();
        EXPECT_EQ(readAll(path), content) << "loading changed the list";
    }
}

TEST_F(PrinterListStoreTest, ALineBeginningWithTheMarksBytesKeepsItsTextWhenItBecomesTheFirst)
{
    // The blank first line is dropped when the list is written: the next line's bytes
    // would open the file and be taken for its byte-order mark.
    dir.WriteFile(QStringLiteral("PrinterList.txt"), "\r\n\xEF\xBB\xBF\xEF\xBB\xBF"
                                                     "A|USB|USB\r\nB|USB|USB\r\n");
    const QStringList before = store.Lines();
    ASSERT_EQ(before.size(), 2);
    // The line carries the mark's bytes twice and its text one U+FEFF, so reading takes one of
    // them off. After the rewrite, when the line opens the file, the same text must come back,
    // from Lines as well as from the loading path.
    EXPECT_EQ(before[0], QString(QChar(0xFEFF)) + QStringLiteral("A|USB|USB"));
    store.RewritePrinterList(before);
    EXPECT_EQ(store.Lines(), before);
    EXPECT_EQ(store.LoadWithFirstRunEntry({QStringLiteral("Egret E4")}).Texts(), before);
}

// The exception is caught first and put into words later: Describe takes the sentence from the
// section of the chosen language and puts the excerpt in place of %1.
TEST_F(PrinterListStoreTest, ABrokenEntryIsReportedInTheUsersLanguageWithAShortExcerpt)
{
    dir.WriteFile(QStringLiteral("UtilityForMobileLanguage.ini"),
                  "[1033]\n_ErrList_Entry=Entry \"%1\" is incomplete.\n");
    ppu::TextStore texts;
    texts.SetFilesDir(dir.FilesDir());
    texts.LanguageId = QStringLiteral("1033");
    // More than five million characters without a single bar, so Parse has to refuse it and the
    // message has to shorten it.
    const QString huge = QStringLiteral("NameA") + QString(5 * 1024 * 1024, u'x');
    try {
        PrinterEntry::Parse(huge);
        FAIL() << "a line without port fields was taken";
    } catch (const PrinterListError& e) {
        const QString shown = e.Describe(texts);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Entry \"NameAxxx"))) << shown.left(80).toStdString();
        EXPECT_LT(shown.size(), 200) << "the box quotes only the beginning of the line";
    }
}

// A missing list and one with only blank lines are both a first run. The first printer given
// becomes the only entry, and the blank lines are not kept.
TEST_F(PrinterListStoreTest, FirstRunCreatesTheFirstCompanyPrinterOnUsb)
{
    for (const QByteArray& before : {QByteArray(), QByteArray("  \r\n\r\n\t\r\n")}) {
        QFile::remove(path);
        // A null array stands for no file at all; the remove above also clears away what the
        // previous pass wrote.
        if (!before.isNull())
            dir.WriteFile(QStringLiteral("PrinterList.txt"), before);
        const QStringList lines =
            store.LoadWithFirstRunEntry({QStringLiteral("Egret E4"), QStringLiteral("Plover P58")}).Texts();
        EXPECT_EQ(lines, QStringList{QStringLiteral("Egret E4|USB|USB")});
        EXPECT_EQ(readAll(path), QByteArray("Egret E4|USB|USB\r\n"));
    }
}

// With no printer to offer there is no first entry to write. The call throws, and an empty file is
// already in place by then, which is why existence is checked apart from the content.
TEST_F(PrinterListStoreTest, FirstRunWithoutCompanyPrintersLeavesAnEmptyFileAndFails)
{
    EXPECT_THROW(store.LoadWithFirstRunEntry({}), PrinterListError);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(readAll(path).isEmpty());
}

// The entry ends in a bare LF, and loading must not turn it into CR LF: only a change to the list
// writes the file.
TEST_F(PrinterListStoreTest, ExistingListIsLoadedUnchanged)
{
    dir.WriteFile(QStringLiteral("PrinterList.txt"), "Gull G80|NET|NET,127.0.0.1:9100\n");
    EXPECT_EQ(store.LoadWithFirstRunEntry({QStringLiteral("Egret E4")}).Texts(),
              QStringList{QStringLiteral("Gull G80|NET|NET,127.0.0.1:9100")});
    EXPECT_EQ(readAll(path), QByteArray("Gull G80|NET|NET,127.0.0.1:9100\n"));
}

// The last line has no end of its own. Appending must close it first, or the new entry would run
// on as "lp0C|USB|USB" in one line. The blank line in the middle stays, unlike in a replace.
TEST_F(PrinterListStoreTest, AppendKeepsEverythingAndEndsEachLineWithCrLf)
{
    dir.WriteFile(QStringLiteral("PrinterList.txt"), "A|USB|USB\r\n\r\nB|LPT|/dev/usb/lp0");
    store.AppendPrinterEntry(QStringLiteral("C|USB|USB"));
    EXPECT_EQ(readAll(path), QByteArray("A|USB|USB\r\n\r\nB|LPT|/dev/usb/lp0\r\nC|USB|USB\r\n"));
}

TEST_F(PrinterListStoreTest, ReplaceRewritesWithoutBlankLines)
{
    dir.WriteFile(QStringLiteral("PrinterList.txt"), "A|USB|USB\r\n\r\nB|USB|USB\r\n");
    // B is on the third line of the file but is row 1, as the blank line does not count. The
    // rewritten list then has rows 0 and 1, so row 2 below is out of range and must throw before
    // anything is written.
    store.ReplacePrinterEntry(1, QStringLiteral("B|NET|NET,10.0.0.1"));
    EXPECT_EQ(readAll(path), QByteArray("A|USB|USB\r\nB|NET|NET,10.0.0.1\r\n"));

    EXPECT_THROW(store.ReplacePrinterEntry(2, QStringLiteral("X|USB|USB")), PrinterListError);
    EXPECT_EQ(readAll(path), QByteArray("A|USB|USB\r\nB|NET|NET,10.0.0.1\r\n"));
}

// A store remembers the list as it last read or wrote it, and a row given to it means the entry it
// remembers there. On a change it looks for that entry in the file as it is now and returns the
// row where it found it. In the second case P1 is deleted by the other store, so this one's row 1,
// P2, is found and modified at row 0.
TEST_F(PrinterListStoreTest, TwoCopiesOnOneListChangeTheEntriesTheyMeantAndLoseNoneOfTheOther)
{
    const QByteArray start = "P1|USB|USB\r\nP2|USB|USB\r\nP3|USB|USB\r\n";
    enum Op { Append, Delete, Replace };
    const struct {
        const char* what;
        Op other;     // what the second copy does first
        int otherRow; // its row (Delete, Replace)
        // What this copy does afterwards; only Delete and Replace appear here, and the loop takes
        // whatever is not Delete for a Replace.
        Op mine;      // then this copy, on the list as it read it
        int mineRow;
        int result; // the row it changed, or EntryGone
        QByteArray after;
    } cases[] = {
        {"a delete keeps an entry added meanwhile", Append, 0, Delete, 1, 1,
         "P1|USB|USB\r\nP3|USB|USB\r\nNEW|NET|NET,10.0.0.9\r\n"},
        {"a modify changes the entry, not the row", Delete, 0, Replace, 1, 0,
         "P2|NET|NET,10.0.0.2\r\nP3|USB|USB\r\n"},
        {"a delete takes its entry where it went", Delete, 0, Delete, 2, 1, "P2|USB|USB\r\n"},
        {"a deleted entry is not brought back by a delete", Delete, 1, Delete, 1, PrinterListStore::EntryGone,
         "P1|USB|USB\r\nP3|USB|USB\r\n"},
        {"a deleted entry is not brought back by a modify", Delete, 2, Replace, 2,
         PrinterListStore::EntryGone, "P1|USB|USB\r\nP2|USB|USB\r\n"},
        {"an entry the other copy modified is gone", Replace, 1, Delete, 1, PrinterListStore::EntryGone,
         "P1|USB|USB\r\nP2|NET|NET,10.0.0.7\r\nP3|USB|USB\r\n"},
        {"entries added at the end leave the rows", Append, 0, Replace, 2, 2,
         "P1|USB|USB\r\nP2|USB|USB\r\nP3|NET|NET,10.0.0.2\r\nNEW|NET|NET,10.0.0.9\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.WriteFile(QStringLiteral("PrinterList.txt"), start);
        PrinterListStore mine(path), other(path);
        // Both stores load before either changes anything, so that each holds the starting list.
        // The empty set of company printers does no harm, because the file has entries.
        mine.LoadWithFirstRunEntry({});
        other.LoadWithFirstRunEntry({});
        switch (c.other) {
        case Append:
            other.AppendPrinterEntry(QStringLiteral("NEW|NET|NET,10.0.0.9"));
            break;
        case Delete:
            other.DeletePrinterEntry(c.otherRow);
            break;
        case Replace:
            other.ReplacePrinterEntry(c.otherRow, QStringLiteral("P2|NET|NET,10.0.0.7"));
            break;
        }
        // Read after the other copy's change, so that for EntryGone it shows that this copy wrote
        // nothing on top.
        const QByteArray before = readAll(path);
        // The name follows the row in the starting list: row 1 gives P2, the entry this copy
        // means, wherever it has moved to.
        const QString changed = QStringLiteral("P%1|NET|NET,10.0.0.2").arg(c.mineRow + 1);
        const int result = c.mine == Delete ? mine.DeletePrinterEntry(c.mineRow)
                                            : mine.ReplacePrinterEntry(c.mineRow, changed);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(readAll(path), c.after);
        if (result == PrinterListStore::EntryGone) {
            EXPECT_EQ(readAll(path), before) << "nothing is written";
        }
    }

    // Equal entries are alike: each copy deletes one of them.
    dir.WriteFile(QStringLiteral("PrinterList.txt"), "X|USB|USB\r\nY|USB|USB\r\nX|USB|USB\r\n");
    PrinterListStore mine(path), other(path);
    mine.LoadWithFirstRunEntry({});
    other.LoadWithFirstRunEntry({});
    EXPECT_EQ(other.DeletePrinterEntry(0), 0);
    // This store's row 2 is the second X. After the other delete the file holds Y and X, so an X
    // is found at row 1 and Y alone remains. The next delete counts in that new list, where Y is
    // row 0.
    EXPECT_EQ(mine.DeletePrinterEntry(2), 1);
    EXPECT_EQ(readAll(path), QByteArray("Y|USB|USB\r\n"));
    // A store goes on from what it wrote.
    EXPECT_EQ(mine.DeletePrinterEntry(0), 0);
    EXPECT_EQ(readAll(path), QByteArray());
}

TEST_F(PrinterListStoreTest, NamesInAnyScriptRoundTripAsUtf8WithoutBom)
{
    const QString name = QStringLiteral("打印机 プリンタ É");
    store.RewritePrinterList(
        {PrinterEntry::FormatPrinterEntry(name, QStringLiteral("USB"), QStringLiteral("USB"))});
    const QByteArray bytes = readAll(path);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes, (name + QStringLiteral("|USB|USB\r\n")).toUtf8());
    EXPECT_EQ(PrinterEntry::Parse(store.Lines().value(0)).PrinterName, name);
}

// Lists an older installation wrote in the system code page: their names read
// right, every line a change does not touch keeps its bytes, changed and new lines
// are written in the list's code page, and a name it cannot hold is refused.
TEST_F(PrinterListStoreTest, ListsInTheSystemCodePageKeepTheirBytesThroughEveryChange)
{
    const struct {
        const char* codePage;
        // A search for bars in the raw bytes could cut such a character in two, so the text must
        // be decoded before the fields are cut.
        QStringList names; // the third holds a byte '|' or '\\' inside a character
        QString added;
    } cases[] = {
        /* 1 */ {"GBK", {"打印机甲", "标签机乙", "億联票据机"}, "新打印机"},
        /* 2 */ {"Big5", {"印表機甲", "標籤機乙", "功能機丙"}, "新印表機"},
        /* 3 */ {"Shift_JIS", {"プリンタ甲", "ラベル機乙", "ポータブル"}, "新プリンタ"},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << ++row << ": " << c.codePage);
        const auto bytes = [&](const QString& text) { return AnsiCodePage::Encode(text, c.codePage); };
        const QByteArray first = bytes(c.names[0]) + "|USB|USB";
        const QByteArray second = bytes(c.names[1]) + "|NET|NET,10.0.0.1";
        // The fourth field is there to be watched: parsing drops it, and the steps below check
        // that the file keeps it as long as the entry itself is not changed.
        const QByteArray third = bytes(c.names[2]) + "|COM|COM1,BAUDRATE_9600|kept";
        const QByteArray original = first + "\r\n\t\r\n" + second + "\r\n" + third + "\r\n";
        // A list that happened to be valid UTF-8 would be read as such, and the row would then
        // test nothing about its code page.
        ASSERT_FALSE(QByteArrayView(original).isValidUtf8());
        dir.WriteFile(QStringLiteral("PrinterList.txt"), original);
        PrinterListStore legacy(path, c.codePage);
        EXPECT_EQ(legacy.Encoding(), c.codePage);
        ASSERT_EQ(legacy.Lines(), (QStringList{c.names[0] + "|USB|USB", c.names[1] + "|NET|NET,10.0.0.1",
                                               c.names[2] + "|COM|COM1,BAUDRATE_9600|kept"}));
        EXPECT_EQ(PrinterEntry::Parse(legacy.Lines()[2]).PrinterName, c.names[2]);

        // Add: the file as it was, and the new entry in the list's code page.
        legacy.AppendPrinterEntry(c.added + "|USB|USB");
        const QByteArray added = bytes(c.added) + "|USB|USB";
        EXPECT_EQ(readAll(path), original + added + "\r\n");

        // Modify the second entry; an entry saved unchanged keeps its bytes.
        legacy.ReplacePrinterEntry(1, c.names[1] + "|NET|NET,10.0.0.2");
        const QByteArray changed = bytes(c.names[1]) + "|NET|NET,10.0.0.2";
        EXPECT_EQ(readAll(path), first + "\r\n" + changed + "\r\n" + third + "\r\n" + added + "\r\n");
        // The text passed in lacks the fourth field, but its three fields equal the stored ones.
        // It therefore counts as unchanged, and the stored line with "|kept" stays.
        legacy.ReplacePrinterEntry(2, c.names[2] + "|COM|COM1,BAUDRATE_9600");
        EXPECT_EQ(readAll(path), first + "\r\n" + changed + "\r\n" + third + "\r\n" + added + "\r\n");

        // Delete the first, as the main window writes its remaining rows back.
        QStringList rows;
        // Parse and Line shorten each row to three fields, yet the rewrite must find the old line
        // behind each one and write its bytes, fourth field included.
        for (const QString& line : legacy.Lines().mid(1))
            rows << PrinterEntry::Parse(line).Line();
        legacy.RewritePrinterList(rows);
        const QByteArray kept = changed + "\r\n" + third + "\r\n" + added + "\r\n";
        EXPECT_EQ(readAll(path), kept);

        // A name the code page cannot hold is refused; nothing is written.
        const QString foreign = QStringLiteral("Printer 🖨 ñ 한");
        // All three ways of writing get the same name. The error has to list the characters that
        // do not fit and leave out those that do, such as the P, and each attempt must leave the
        // file alone.
        for (const auto& step : std::initializer_list<std::function<void()>>{
                 [&] { legacy.AppendPrinterEntry(foreign + "|USB|USB"); },
                 [&] { legacy.ReplacePrinterEntry(0, foreign + "|USB|USB"); },
                 [&] { legacy.RewritePrinterList({foreign + "|USB|USB"}); }}) {
            try {
                step();
                ADD_FAILURE() << "a name the code page cannot hold was written";
            } catch (const PrinterListEncodingError& e) {
                EXPECT_TRUE(e.characters().contains(QStringLiteral("🖨"))) << e.what();
                EXPECT_FALSE(e.characters().contains(QLatin1Char('P')));
                EXPECT_EQ(e.codePage(), c.codePage);
            }
            EXPECT_EQ(readAll(path), kept);
        }
    }
}

// The bytes are valid UTF-8, and that decides over the code page handed to the store. The appended
// name holds an emoji GBK has no code for, so a store that fell back to GBK would refuse it.
TEST_F(PrinterListStoreTest, AUtf8ListStaysUtf8WhateverTheSystemCodePage)
{
    const QByteArray original = QStringLiteral("打印机甲|USB|USB\r\n").toUtf8();
    dir.WriteFile(QStringLiteral("PrinterList.txt"), original);
    PrinterListStore store(path, "GBK");
    EXPECT_EQ(store.Encoding(), "UTF-8");
    store.AppendPrinterEntry(QStringLiteral("プリンター 🖨|USB|USB"));
    EXPECT_EQ(readAll(path), original + QStringLiteral("プリンター 🖨|USB|USB\r\n").toUtf8());
}

// A write that runs out of space must leave the previous list as it was.
TEST_F(PrinterListStoreTest, FailedWriteKeepsThePreviousList)
{
    const QByteArray previous("A|USB|USB\r\nB|USB|USB\r\n");
    dir.WriteFile(QStringLiteral("PrinterList.txt"), previous);

    // The file size limit stands in for a full disk; it applies to root as well.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit fails with an error the store can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Both writes need more than 16 bytes: the old list alone has 22, and the first line of the
    // new one is longer than the limit. Only the soft limit is lowered, so it can be raised again
    // afterwards.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    // The outcomes are only noted here and checked once the limit and the signal handler are back,
    // as an assertion leaving the test in between would pass both on to the tests that follow.
    bool rewriteFailed = false;
    bool appendFailed = false;
    try {
        store.RewritePrinterList(
            {QStringLiteral("A long printer name|USB|USB"), QStringLiteral("B|USB|USB")});
    } catch (const PrinterListError&) {
        rewriteFailed = true;
    }
    try {
        store.AppendPrinterEntry(QStringLiteral("C|USB|USB"));
    } catch (const PrinterListError&) {
        appendFailed = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(rewriteFailed);
    EXPECT_TRUE(appendFailed);
    EXPECT_EQ(readAll(path), previous);
    // No half-written replacement is left beside the list.
    EXPECT_EQ(QDir(dir.FilesDir()).entryList(QDir::Files), QStringList{QStringLiteral("PrinterList.txt")});
}

// Exists() is false for a directory of that name, but a write still cannot go through. It has to
// fail with an error that names the file and leave the directory in place.
TEST_F(PrinterListStoreTest, DirectoryInPlaceOfTheFileIsReported)
{
    ASSERT_TRUE(QDir(dir.FilesDir()).mkdir(QStringLiteral("PrinterList.txt")));
    EXPECT_FALSE(store.Exists());
    try {
        store.RewritePrinterList({QStringLiteral("A|USB|USB")});
        FAIL() << "writing over a directory succeeded";
    } catch (const PrinterListError& e) {
        EXPECT_TRUE(e.Values().join(u' ').contains(QStringLiteral("PrinterList.txt")));
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// Permissions of the folder and of the list, as an administrator may set them.
class PrinterListPermissionsTest : public PrinterListStoreTest {
protected:
    // Other users get read and enter rights on the program folder, as the list's folder is reached
    // through it.
    PrinterListPermissionsTest()
    {
        QFile::setPermissions(dir.ProgramDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther);
    }
    // Runs before the members of the base fixture are destroyed, so the folder still exists at
    // this point.
    ~PrinterListPermissionsTest() override { SetFolder(QFile::WriteOther); }
    // setPermissions replaces the whole set, so calling this with nothing extra takes the write
    // right away from other users again.
    void SetFolder(QFile::Permissions extra)
    {
        QFile::setPermissions(dir.FilesDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther | extra);
    }
};

// Other users may write the list but cannot create a file next to it, so a replacement file moved
// over the old one is out of the question. Append and replace both have to write into the existing
// file.
TEST_F(PrinterListPermissionsTest, WritableListInAFolderWithoutNewFilesIsWrittenInPlace)
{
    dir.WriteFile(QStringLiteral("PrinterList.txt"), "A|USB|USB\r\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    SetFolder({});
    // The body returns true when its steps went through, which the tests expect to see as 0;
    // NoReach means that the user could not get to the folder, and the test is skipped.
    const int result = RunAsOrdinaryUser(dir.FilesDir(), [this] {
        store.AppendPrinterEntry(QStringLiteral("B|USB|USB"));
        store.ReplacePrinterEntry(0, QStringLiteral("A|NET|NET,127.0.0.1"));
        return true;
    });
    if (result == NoReach)
        GTEST_SKIP() << "the temporary folder is closed to ordinary users";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readAll(path), QByteArray("A|NET|NET,127.0.0.1\r\nB|USB|USB\r\n"));
}

// Here other users may write the list and its folder but not read the list. A store that took the
// failed read for an empty list would go on as on a first run and put the single entry Egret E4
// over two real ones, with no permission to stop it.
TEST_F(PrinterListPermissionsTest, UnreadableListIsReportedNotStartedAfresh)
{
    const QByteArray list("A|USB|USB\r\nB|USB|USB\r\n");
    dir.WriteFile(QStringLiteral("PrinterList.txt"), list);
    QFile::setPermissions(path, QFile::WriteOwner | QFile::WriteOther);
    SetFolder(QFile::WriteOther);
    const int result = RunAsOrdinaryUser(dir.FilesDir(), [this] {
        try {
            store.LoadWithFirstRunEntry({QStringLiteral("Egret E4")});
        } catch (const PrinterListError& e) {
            return e.Values().join(u' ').contains(QStringLiteral("PrinterList.txt"));
        }
        return false;
    });
    if (result == NoReach)
        GTEST_SKIP() << "the temporary folder is closed to ordinary users";
    EXPECT_EQ(result, 0);
    // Read by the test itself, as the owner: both entries must still be there.
    EXPECT_EQ(readAll(path), list);
}

} // namespace
} // namespace ppu
