/*
 * Checks the commands, the answer parsers and the file sender for TSPL printer memory, mostly byte
 * for byte. The first tests are plain tables of input and expected output and touch no port. The
 * fixture tests work through a recording printer: a test queues answers or result codes, runs a
 * listing or a sender, then compares the recorded writes, waits and faults. A sender has to be
 * opened before it is stepped, and stepping goes on until the runner reports an end. The record
 * lasts across the phases and rows of a test, so it is cleared between them.
 */
#include "TsplFiles.h"
#include "LinkFixture.h"
#include "TransferRunner.h"

#include <QFile>

using ppu::LibraryKind;
using ppu::TransferRunner;
using ppu::TsplFileSender;
using ppu::TsplMemory;
using ppu::test::Bytes;
namespace Commands = ppu::TsplFileCommands;

namespace {

TEST(TsplFileCommands, NameTheMemoryAndQuoteTheName)
{
    // The literal is split because B is a hex digit: written in one piece, the escape would run on
    // and read \xC4B instead of \xC4 followed by the letter B.
    const QString latin = QString::fromLatin1("\xC4"
                                              "B.BAS"); // a name byte above 0x7F goes back as it came
    // DRAM is named differently from command to command: the listing asks for N, while KILL and
    // DOWNLOAD simply leave the memory letter out. Deleting everything therefore takes two
    // commands, one for each memory. The download prefixes carry no line end, since the name, size
    // and content must follow on the same line.
    const struct {
        QByteArray command;
        QByteArray expected;
    } cases[] = {
        {Commands::ListQuery(TsplMemory::Flash), "ZZZFILES F\r\n"},
        {Commands::ListQuery(TsplMemory::Dram), "ZZZFILES N\r\n"},
        {Commands::DeleteFile(TsplMemory::Flash, QStringLiteral("A.BAS")), "KILL F,\"A.BAS\"\r\n"},
        {Commands::DeleteFile(TsplMemory::Dram, QStringLiteral("X.BAS")), "KILL \"X.BAS\"\r\n"},
        {Commands::DeleteFile(TsplMemory::Dram, latin), "KILL \"\xC4"
                                                        "B.BAS\"\r\n"},
        {Commands::DeleteMemory(TsplMemory::Flash), "KILL F,\"*\"\r\n"},
        {Commands::DeleteMemory(TsplMemory::Dram), "KILL \"*\"\r\n"},
        {Commands::DeleteEverything(), "KILL \"*\"\r\nKILL F,\"*\"\r\n"},
        {Commands::RunFile(QStringLiteral("LOGO.BAS")), "RUN \"LOGO.BAS\"\r\n"},
        {Commands::SpaceQuery(), "ZZZFILESSIZE\r\n"},
        {Commands::DownloadPrefix(TsplMemory::Flash), "DOWNLOAD F,"},
        {Commands::DownloadPrefix(TsplMemory::Dram), "DOWNLOAD "},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row)
        EXPECT_EQ(cases[row].command, cases[row].expected) << "row " << row;
}

TEST(TsplPreparedFiles, AFileIsPreparedWhenItBeginsWithAQuotedNameAndASizeOrALineEnd)
{
    namespace Prepared = ppu::TsplPreparedFiles;
    // Only the beginning of a file is judged, so a size counts once its closing comma is seen;
    // digits that run to the end of the head could be cut off in the middle. Blanks around the
    // size and a size of 0 are accepted.
    const struct {
        QByteArray head;
        bool prepared;
    } cases[] = {
        {"\"DATA.TXT\",3000,abc", true},
        {"\"DATA.TXT\" , 12 ,x", true},
        {"\"DATA.TXT\",0,", true},
        {"\"DEMO.BAS\"\r\nCLS\r\nEOP\r\n", true}, // a program
        {"\"DEMO.BAS\"\n", true},
        {"\"LOGO[1].PCX\",5,", true},
        {"CLS\r\nPRINT 1\r\n", false}, // a plain program: the printer would run it
        {"SIZE 40 mm,20 mm\r\n", false},
        {"\"\",10,x", false},         // no name
        {"\"DATA.TXT\",abc,", false}, // no size
        {"\"DATA.TXT\",300", false},  // the size has no comma after it within the head
        {"\"DATA.TXT\"X", false},
        {"\"DATA.TXT", false},       // the quote never closes
        {"\"DA\r\nTA\",3,", false},  // a line end inside the quotes
        {" \"DATA.TXT\",3,", false}, // the quote must come first
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Prepared::IsPrepared(c.head), c.prepared) << c.head.toStdString();
}

TEST(TsplPreparedFiles, APlainFileIsStoredUnderItsOwnNameInThePrintersForm)
{
    namespace Prepared = ppu::TsplPreparedFiles;
    // The name is split at its last dot, turned to capitals and cut to 8 characters plus 3 for the
    // extension, with an underscore for each character that cannot stay. So "archive.tar.gz" has
    // the base "archive.tar", which becomes ARCHIVE_TAR and is cut to ARCHIVE_. An extension left
    // empty by a closing dot takes the dot with it.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/tmp/demo.bas", "DEMO.BAS"},
        {"/tmp/Price list.text", "PRICE_LI.TEX"},
        {"/tmp/label-2.prn", "LABEL-2.PRN"},
        {"/tmp/README", "README"},
        {"/tmp/.profile", "_PROFILE"}, // a leading dot starts no extension
        {"/tmp/archive.tar.gz", "ARCHIVE_.GZ"},
        {"/tmp/\u00e9t\u00e9.bas", "_T_.BAS"}, // letters outside A-Z
        {"/tmp/x,\"y\".txt", "X__Y_.TXT"},     // nothing that would break the command
        {"/tmp/.bas.", "_BAS"},
    };
    // Decoding the path as UTF-8 first makes an accented letter one character, so it yields one
    // underscore and not one for each of its two bytes.
    for (const auto& c : cases)
        EXPECT_EQ(Prepared::StoredName(QString::fromUtf8(c.path)), QLatin1String(c.name)) << c.path;
    EXPECT_EQ(Prepared::DownloadHeader(TsplMemory::Flash, "DEMO.BAS", 2500), "DOWNLOAD F,\"DEMO.BAS\",2500,");
    EXPECT_EQ(Prepared::DownloadHeader(TsplMemory::Dram, "A.TXT", 0), "DOWNLOAD \"A.TXT\",0,");
}

TEST(TsplFileAnswers, FileListsSplitAtCommasUpToTheFirstControlByte)
{
    // An empty list and a list holding one empty name are different results. Text that ends at its
    // very first byte still gives one empty name when more bytes follow, whereas an answer of at
    // most one byte gives no names. A comma at the end likewise leaves an empty last name.
    const struct {
        QByteArray answer;
        QStringList names;
    } cases[] = {
        {QByteArray("A.BAS,B.BAS,LOGO.PCX\r") + QByteArray(20, '\0'), {"A.BAS", "B.BAS", "LOGO.PCX"}},
        {"A.BAS,B.BAS,\r", {"A.BAS", "B.BAS", ""}},
        {" A.BAS,B.BAS\r", {""}},
        {"\x01"
         "A.BAS\r",
         {""}},
        {"ONE.BAS\r", {"ONE.BAS"}},
        {"A B,C\r", {"A"}}, // a blank ends the text too
        {"A\r", {"A"}},
        {"\r", {}}, // one byte or none: an empty list
        {"", {}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row)
        EXPECT_EQ(ppu::ParseFileList(cases[row].answer), cases[row].names) << "row " << row;
}

TEST(TsplFileAnswers, SpaceFiguresComeFromTheMemorysGroup)
{
    const QString shown = QStringLiteral("Total {0} KB, free {1} KB");
    // Four signed 32-bit numbers, lowest byte first, with free before total in each group. Flash
    // has 0x00100000 free, 1024 KB, of 0x00400000, 4096 KB. In DRAM 0xFFFFFA00 is -1536 and
    // 0x00000800 is 2048. Anything but exactly 16 bytes gives no figures.
    const QByteArray answer = Bytes({0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x40, 0x00,   // flash
                                     0x00, 0xFA, 0xFF, 0xFF, 0x00, 0x08, 0x00, 0x00}); // DRAM
    const struct {
        QByteArray answer;
        TsplMemory memory;
        QString text; // empty: no figures
    } cases[] = {
        {answer, TsplMemory::Flash, QStringLiteral("Total 4096 KB, free 1024 KB")},
        {answer, TsplMemory::Dram, QStringLiteral("Total 2 KB, free -1 KB")}, // -1536 / 1024 toward zero
        {answer.left(15), TsplMemory::Flash, {}},
        {answer + '\0', TsplMemory::Flash, {}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        const auto space = ppu::ParseSpaceAnswer(c.answer, c.memory);
        ASSERT_EQ(space.has_value(), !c.text.isEmpty()) << "row " << row;
        if (space) {
            EXPECT_EQ(ppu::SpaceText(shown, *space), c.text) << "row " << row;
        }
    }
}

// Gives each test a TSPL printer on a network port whose library calls are recorded, along with
// helpers to make files and to send them.
class TsplFilesTest : public ppu::test::LinkFixture {
protected:
    TsplFilesTest()
    {
        link.ActivePrinter.PortString = QStringLiteral("NET,127.0.0.1:9100");
        link.CreatePrinter(LibraryKind::Tspl, QStringLiteral("LM-T4"));
        // Cleared last, so that creating the printer leaves nothing in the record and the tests
        // can compare the whole list of writes.
        tspl.Clear();
    }
    QString File(const QString& name, int size)
    {
        QByteArray content(size, '\0');
        // The alphabet repeats every 26 bytes, which does not divide 1024: the second piece starts
        // with K and the third with U. Pieces sent twice or in the wrong order therefore change
        // the joined bytes.
        for (int i = 0; i < size; ++i)
            content[i] = static_cast<char>('A' + i % 26);
        return dir.WriteFile(name, content);
    }
    // Runs a download the way the command-line tool does.
    TransferRunner::End Send(TsplFileSender& sender)
    {
        // A list that cannot be opened counts as a failed run, and no step is taken on it.
        if (!sender.Open())
            return TransferRunner::End::Failed;
        TransferRunner runner;
        return runner.RunToEnd([&] { return sender.SendNext(); }, 0, pause);
    }
};

TEST_F(TsplFilesTest, AListingAsksForTheNamesAndThenTheSpaceOfTheMemory)
{
    tspl.Answer("A.BAS,X.BAS\r");
    // With all bytes equal, each figure reads 0x01010101 whichever group it is taken from.
    tspl.Answer(QByteArray(16, '\x01'));
    const ppu::TemplateListing listing = ppu::ReadTemplates(link, TsplMemory::Dram);
    EXPECT_EQ(tspl.Writes(), (QList<QByteArray>{"ZZZFILES N\r\n", "ZZZFILESSIZE\r\n"}));
    EXPECT_EQ(pause.waits, (QList<int>{300, 300}));
    EXPECT_EQ(listing.names, (QStringList{"A.BAS", "X.BAS"}));
    ASSERT_TRUE(listing.space.has_value());
    EXPECT_EQ(listing.space->totalBytes, 0x01010101);
    const auto eof = std::find_if(tspl.calls.begin(), tspl.calls.end(), [](const auto& c) {
        return c.function == QLatin1String("PrtReadDataEOF");
    });
    // Must stop the test here, as the lines below dereference the iterator.
    ASSERT_NE(eof, tspl.calls.end());
    EXPECT_EQ(eof->number, 1024);
    EXPECT_EQ(eof->mode, 13);

    // A short space answer is tried twice and gives no figures; an open port counts.
    tspl.Clear();
    // The waits are recorded apart from the printer calls; left in place, the two from the first
    // listing would head the list compared below.
    pause.waits.clear();
    tspl.Script(QStringLiteral("PrtPortOpenW"), {5, 5});
    tspl.Answer("\r");
    tspl.Answer(QByteArray(10, '\x01'));
    const ppu::TemplateListing shortSpace = ppu::ReadTemplates(link, TsplMemory::Flash);
    EXPECT_TRUE(shortSpace.opened.Ok()) << "already open counts as open";
    EXPECT_TRUE(shortSpace.names.isEmpty());
    EXPECT_FALSE(shortSpace.space.has_value());
    EXPECT_EQ(shortSpace.spaceReceived, 10);
    // The first two waits are those of a complete listing; the two of 100 come from the short
    // space answer.
    EXPECT_EQ(pause.waits, (QList<int>{300, 300, 100, 100}));
}

TEST_F(TsplFilesTest, FilesGoAfterTheirPrefixInPiecesOf1024)
{
    const QString big = File(QStringLiteral("big.prn"), 2500);
    const QString empty = File(QStringLiteral("empty.prn"), 0);
    const QString small = File(QStringLiteral("small.prn"), 10);
    const struct {
        TsplMemory memory;
        QStringList paths;
        QList<int> pieces; // sizes of the writes after each prefix; -1 marks a prefix
    } cases[] = {
        {TsplMemory::Flash, {big}, {-1, 1024, 1024, 452}},
        {TsplMemory::Dram, {empty}, {-1}},
        {TsplMemory::Dram, {small, big}, {-1, 10, -1, 1024, 1024, 452}},
        {TsplMemory::Flash, {}, {}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row);
        tspl.Clear();
        TsplFileSender sender(link, c.memory, c.paths);
        ASSERT_EQ(Send(sender), TransferRunner::End::Finished);
        const QList<QByteArray> writes = tspl.Writes();
        // Stops the row on a mismatch, because the loop uses the same index for both lists.
        ASSERT_EQ(writes.size(), c.pieces.size());
        for (qsizetype i = 0; i < writes.size(); ++i) {
            if (c.pieces[i] < 0)
                EXPECT_EQ(writes[i], Commands::DownloadPrefix(c.memory)) << "write " << i;
            else
                EXPECT_EQ(writes[i].size(), c.pieces[i]) << "write " << i;
        }
        // Sizes alone would not show wrong content, so the expected stream is rebuilt from the
        // files on disk, each behind its own prefix.
        QByteArray expected;
        for (const QString& path : c.paths) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            expected += Commands::DownloadPrefix(c.memory) + file.readAll();
        }
        EXPECT_EQ(writes.join(), expected);
        EXPECT_EQ(sender.BytesSent(), sender.TotalBytes());
        EXPECT_EQ(tspl.Count(QStringLiteral("PrtPortClose")), 0) << "the manager's port stays open";
    }
}

TEST_F(TsplFilesTest, AFileStoredUnderAGivenNameGoesAfterItsHeaderWithItsSize)
{
    const QString prepared = dir.WriteFile(QStringLiteral("p.prn"), "\"P.TXT\",3,abc");
    const QString plain = File(QStringLiteral("plain.bas"), 1500);
    // An entry with a stored name gets a full header with the file's size. One with an empty name
    // gets the bare prefix, since the prepared file brings its own name and size.
    TsplFileSender sender(link, TsplMemory::Dram, {{plain, QStringLiteral("PLAIN.BAS")}, {prepared, {}}});
    ASSERT_EQ(Send(sender), TransferRunner::End::Finished);
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_EQ(tspl.Writes(), (QList<QByteArray>{"DOWNLOAD \"PLAIN.BAS\",1500,", content.left(1024),
                                                content.mid(1024), "DOWNLOAD ", "\"P.TXT\",3,abc"}));
    EXPECT_EQ(sender.TotalBytes(), 1500 + 13) << "the headers are no part of the files";
}

TEST_F(TsplFilesTest, AFileThatCannotBeReadOrAWriteThatFailsStopsTheList)
{
    const QString good = File(QStringLiteral("good.prn"), 3000);
    // A folder exists but cannot be read as a file.
    TsplFileSender unreadable(link, TsplMemory::Flash, {good, dir.FilesDir()});
    // The readable file comes first in the list, yet nothing goes out: opening fails on the folder
    // before any sending starts.
    EXPECT_FALSE(unreadable.Open());
    EXPECT_EQ(unreadable.LastFault(), TsplFileSender::Fault::FileUnreadable);
    EXPECT_EQ(unreadable.FailedPath(), dir.FilesDir());
    EXPECT_FALSE(unreadable.FileError().isEmpty());
    EXPECT_TRUE(tspl.Writes().isEmpty()) << "nothing of the list is sent";

    // The printer goes away after the prefix and a piece: the rest is not sent.
    tspl.Clear();
    // One result for each write in turn: the prefix and the first 1024 bytes succeed, the second
    // piece fails with 22.
    tspl.Script(QStringLiteral("PrtWriteData"), {0, 0, 22});
    TsplFileSender broken(link, TsplMemory::Flash, {good, good});
    EXPECT_EQ(Send(broken), TransferRunner::End::Failed);
    EXPECT_EQ(broken.LastFault(), TsplFileSender::Fault::Printer);
    EXPECT_EQ(broken.Outcome().step, ppu::ExchangeStep::Write);
    EXPECT_EQ(broken.Outcome().code, 22);
    // The refused write is recorded too, which makes three. The last 952 bytes of the 3000 and the
    // whole second file are never tried.
    EXPECT_EQ(tspl.Writes().size(), 3);

    tspl.Clear();
    // Unlike the 5 of an already open port, this code is a real failure to open and is passed on
    // in the outcome.
    tspl.Script(QStringLiteral("PrtPortOpenW"), {12});
    TsplFileSender closed(link, TsplMemory::Flash, {good});
    EXPECT_FALSE(closed.Open());
    EXPECT_EQ(closed.LastFault(), TsplFileSender::Fault::Printer);
    EXPECT_EQ(closed.Outcome().step, ppu::ExchangeStep::OpenPort);
    EXPECT_EQ(closed.Outcome().code, 12);
    EXPECT_TRUE(tspl.Writes().isEmpty());
}

} // namespace
