// Numbers a printer does not take, streams no printer could print, answers nobody
// reads: the printer stays within its limits and goes on working.
#include "EngineFixture.h"
#include "JobRenderer.h"
#include "StateJson.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <limits>

using namespace vprinter;
using vprinter::test::Engine;
using vprinter::test::Hex;

namespace {

// Reserves the whole size first, so that streams of hundreds of kilobytes are built without
// repeated reallocation; zero times gives an empty array.
QByteArray repeated(const QByteArray& bytes, int times)
{
    QByteArray out;
    out.reserve(bytes.size() * times);
    for (int i = 0; i < times; ++i)
        out += bytes;
    return out;
}

// One stream for a new printer of the named family, and what its state must be once the connection
// has ended. The check returns void because the ASSERT macros need that; a failed ASSERT leaves
// only the check, and the test goes on with the same row.
struct NumberCase {
    const char* what;
    const char* family;
    QByteArray bytes;
    std::function<void(const PrinterState&)> check;
};

// Each row once overflowed an int, cast an out-of-range double or drew a picture
// no memory holds; under the sanitizers each would stop the run.
const NumberCase numberCases[] = {
    {"TSPL PRINT 100000,100000", "Egret", "SIZE 10 mm,10 mm\r\nCLS\r\nPRINT 100000,100000\r\n",
     [](const PrinterState& s) {
         // Guards the first() below, which needs a non-empty list. 100000 x 100000 is
         // 10,000,000,000 copies, more than an int holds, so the count stays at the int maximum.
         ASSERT_EQ(s.jobs.size(), 1);
         EXPECT_EQ(s.jobs.first().copies, std::numeric_limits<int>::max());
         // 10 mm make 80 dot lines a copy; the LL keeps the expected product in 64 bits, where an
         // int would overflow.
         EXPECT_EQ(s.printedDotLines, 80LL * std::numeric_limits<int>::max());
     }},
    {"ZPL ^A0N,2000000000", "Kite", "^XA^FO10,10^A0N,2000000000,2000000000^FDHUGE^FS^XZ",
     [](const PrinterState& s) {
         ASSERT_EQ(s.jobs.size(), 1);
         EXPECT_EQ(s.jobs.first().texts.first().charHeight, Dots::MaxCell);
         EXPECT_EQ(s.jobs.first().texts.first().charWidth, Dots::MaxCell);
     }},
    {"ZPL ^LH and ^FO offsets", "Kite", "^XA^LH2000000000,2000000000^FO2000000000,2000000000^FDX^FS^XZ",
     [](const PrinterState& s) {
         // Home and field offset add up to 4,000,000,000, beyond an int, so limiting the sum only
         // after adding them as ints would be too late.
         ASSERT_EQ(s.jobs.size(), 1);
         EXPECT_EQ(s.jobs.first().texts.first().x, 64000);
         EXPECT_EQ(s.jobs.first().texts.first().y, 64000);
     }},
    {"ZPL commands cut short by the next prefix", "Kite", "^XA^0^FS^FO10,10~^FDX^FS^XZ",
     [](const PrinterState& s) {
         // Neither the unfinished commands nor the lone prefix may swallow what follows: the field
         // data X must still come out as the only text.
         ASSERT_EQ(s.jobs.size(), 1);
         ASSERT_EQ(s.jobs.first().texts.size(), 1);
         EXPECT_EQ(s.jobs.first().texts.first().text, QStringLiteral("X"));
     }},
    {"CPCL SETMAG 2000000000 with a centred text", "Crane",
     "! 0 200 200 100 1\r\nSETMAG 2000000000 2000000000\r\nCENTER\r\nTEXT 4 0 0 0 WIDE\r\nPRINT\r\n",
     [](const PrinterState& s) {
         // The magnification is held to 16, giving a height of 752 dots, before the centring has
         // to work with the text's width.
         ASSERT_EQ(s.jobs.size(), 1);
         EXPECT_EQ(s.jobs.first().texts.first().charHeight, 47 * 16);
     }},
    {"870 kB of ESC d 255", "Plover", repeated(Hex("1b64ff"), 290000) + "end\n",
     [](const PrinterState& s) {
         // 290,000 feeds of 255 lines at 30 dots are 2,218,500,000 dot lines, already past the int
         // maximum of 2,147,483,647; the last 30 are the line "end".
         EXPECT_EQ(s.printedDotLines, 290000LL * 255 * 30 + 30);
         for (const PrintJob& job : s.jobs)
             EXPECT_LE(job.heightDots, 16000);
     }},
    {"a TSPL text cell taller than 46,340 dots", "Egret",
     "SIZE 100 mm,100 mm\r\nCLS\r\nTEXT 0,0,\"0\",0,50000,50000,\"T\"\r\nPRINT 1\r\n",
     [](const PrinterState& s) {
         // 46,340 is the largest whole number whose square fits an int; a cell of 50,000 x 50,000
         // would need 2,500,000,000 dots.
         ASSERT_EQ(s.jobs.size(), 1);
         EXPECT_EQ(s.jobs.first().texts.first().charHeight, Dots::MaxCell);
     }},
    {"a TSPL multiplier of 1e300", "Egret",
     "SIZE 50 mm,50 mm\r\nCLS\r\nTEXT 0,0,\"3\",0,1e300,1e300,\"T\"\r\nPRINT 1\r\n",
     [](const PrinterState& s) {
         // Converting a double of this size to int is undefined in C++, so the multiplier has to
         // be limited while it is still a double.
         ASSERT_EQ(s.jobs.size(), 1);
         EXPECT_EQ(s.jobs.first().texts.first().charHeight, 240);
     }},
    {"TSPL SIZE of a kilometre", "Egret", "SIZE 1000000 mm,1000000 mm\r\nCLS\r\nPRINT 1\r\n",
     [](const PrinterState& s) {
         // At 8 dots per mm each side would be 8,000,000 dots; width and height are held to
         // separate limits.
         ASSERT_EQ(s.jobs.size(), 1);
         EXPECT_EQ(s.jobs.first().widthDots, 2048);
         EXPECT_EQ(s.jobs.first().heightDots, 16000);
     }},
    {"ESC GS v 0 of 65535 x 65535 bytes announced, 1 MiB sent", "Plover",
     Hex("1d763000ffffffff") + QByteArray(1 << 20, '\xFF'),
     [](const PrinterState& s) {
         // The header announces 65535 x 65535 = 4,294,836,225 bytes, of which 1,048,576 arrive.
         // The loop also accepts a printer that made no job; any job made must keep the width of
         // 384 dots.
         for (const PrintJob& job : s.jobs)
             EXPECT_EQ(job.widthDots, 384);
     }},
    {"TSPL DOWNLOAD larger than the memory", "Egret",
     "DOWNLOAD F,\"BIG.DAT\",99999999," + QByteArray(4096, 'x'),
     [](const PrinterState& s) { EXPECT_TRUE(s.files.isEmpty()); }},
};

// Runs each row on a printer of its own, so that no row sees the jobs or counters of another.
TEST(Numbers, OutOfRangeNumbersAreHeldToWhatThePrinterTakes)
{
    for (int row = 0; row < static_cast<int>(std::size(numberCases)); ++row) {
        const NumberCase& c = numberCases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << c.what);
        Engine engine(c.family);
        engine.Send(c.bytes);
        // Ending the connection closes a receipt still being printed, so its job is in the state
        // before the check reads it.
        engine.Reconnect();
        c.check(engine.State());
        // Every job can be drawn, and the printer still answers.
        for (const PrintJob& job : engine.State().jobs)
            EXPECT_FALSE(RenderJob(job).isNull());
        // Asks for the parameter block on the new connection; a whole block back shows that no
        // unfinished command of the row is still taking bytes as its data.
        EXPECT_EQ(engine.Send(Hex("1262")).size(), Block::Size);
    }
}

TEST(Numbers, ThePrintedLengthAnswerStaysAtTheTopOfItsRange)
{
    // The counter is written directly, to a value just past 32 bits. The answer has four bytes:
    // cutting 0x100000005 down to them would report 5, so the highest value is expected instead.
    Engine engine("Plover");
    engine.State().printedDotLines = 0x1'0000'0005LL;
    EXPECT_EQ(engine.Send(Hex("1d6732001400")).toHex(), "ffffffff");
    // Only 10 below the 64-bit maximum, so the one printed line of 30 dots would overflow the
    // counter if it were simply added.
    engine.State().printedDotLines = std::numeric_limits<qint64>::max() - 10;
    engine.Send("x\n");
    engine.Reconnect();
    EXPECT_EQ(engine.State().printedDotLines, std::numeric_limits<qint64>::max());
}

// Starts from the dump of a new printer and spoils one field per case, so a refusal can only come
// from that field; the error text must also name the reason.
TEST(Numbers, AStateDumpWithAbsurdSizesIsRefusedWhole)
{
    Engine source("Plover");
    const QJsonObject dump = StateToJson(*source.printer);
    const struct {
        const char* what;
        const char* field;
        QJsonValue value;
        const char* reason;
    } cases[] = {
        {"a picture 2147483647 dots wide", "images",
         QJsonArray{QJsonObject{{"number", 1}, {"widthDots", 2147483647}, {"heightDots", 8}, {"bits", ""}}},
         "2147483647 x 8"},
        {"a picture of no size", "images",
         QJsonArray{QJsonObject{{"number", 1}, {"widthDots", 0}, {"heightDots", 8}, {"bits", ""}}}, "0 x 8"},
        {"code page 100000", "codePage", 100000, "code page"},
        {"more flash files than flash", "files",
         QJsonArray{QJsonObject{{"name", "A"},
                                {"memory", "flash"},
                                {"data", QString::fromLatin1(QByteArray(5 * 1024 * 1024, 'a').toBase64())}}},
         "flash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject bad = dump;
        bad.insert(QLatin1String(c.field), c.value);
        Engine target("Plover");
        // Marks the target's state from before the call, so that a restore which takes over fields
        // before it has checked them all can be noticed.
        target.State().codePage = 7;
        QString error;
        EXPECT_FALSE(RestoreState(*target.printer, bad, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
        EXPECT_EQ(target.State().codePage, 7); // nothing was taken over
    }
}

TEST(Bounds, AReceiptLongerThanThePaperLengthGoesOnInNewPictures)
{
    // With 30 dots to a line, a paper length of 300 holds 10 lines, so 25 lines make pictures of
    // 10, 10 and 5. The limit must be set before the printer is built from the options.
    EngineOptions options = EngineOptions::ForFamily(*FindFamily("Plover"));
    options.limits.paperLengthDots = 300;
    VirtualPrinter printer(options);
    auto session = printer.OpenSession();
    session->Feed(repeated("line\n", 25));
    // Closes the last piece, which has only 5 lines and so never reaches the paper length.
    session->End();
    const QList<PrintJob>& jobs = printer.State().jobs;
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].Lines().size(), 10);
    EXPECT_EQ(jobs[1].Lines().size(), 10);
    EXPECT_EQ(jobs[2].Lines().size(), 5);
    EXPECT_FALSE(jobs[0].continued);
    EXPECT_TRUE(jobs[1].continued);
    EXPECT_EQ(jobs[1].texts.first().y, 6); // each piece starts at its own top
    EXPECT_EQ(printer.State().printedDotLines, 25 * 30);
}

// Feeds each language 4 MiB of random bytes under small limits, then checks that everything the
// printer keeps has stayed bounded.
TEST(Bounds, AHostileStreamLeavesHistoryRawBytesAndStoresWithinTheirLimits)
{
    const struct {
        const char* family;
        Language language;
    } languages[] = {{"Plover", Language::Esc},
                     {"Egret", Language::Tspl},
                     {"Crane", Language::Cpcl},
                     {"Kite", Language::Zpl}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.family);
        EngineOptions options = EngineOptions::ForFamily(*FindFamily(QString::fromLatin1(l.family)));
        options.language = l.language;
        options.limits.keepJobs = 20;
        options.limits.keepPictures = 3;
        options.limits.paperLengthDots = 2000;
        VirtualPrinter printer(options);
        auto session = printer.OpenSession();
        // The fixed seed gives the same bytes in each run and for each language, so a failure can
        // be repeated.
        QRandomGenerator random(20241216);
        qint64 answered = 0;
        for (int piece = 0; piece < 64; ++piece) {
            QByteArray bytes(64 * 1024, '\0');
            // fillRange counts 32-bit words, not bytes: 65,536 bytes are 16,384 words.
            random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            for (const Reply& reply : session->Feed(bytes))
                answered += reply.bytes.size();
        }
        session->End();
        const PrinterState& state = printer.State();
        EXPECT_LE(state.jobs.size(), 20);
        // Counts jobs that still hold pixels, in the base picture or in an image. Up to 20 jobs
        // may stay in the history, but only 3 of them with bitmaps.
        int withBitmaps = 0;
        for (const PrintJob& job : state.jobs) {
            bool bitmaps = !job.base.isNull();
            for (const JobImage& image : job.images)
                bitmaps = bitmaps || !image.bitmap.isNull();
            withBitmaps += bitmaps ? 1 : 0;
            // A picture may pass the paper length of 2000 by 16,368 dots, 18,368 in all.
            EXPECT_LE(job.heightDots, 2000 + 2 * 1023 * 8);
            EXPECT_LE(job.ElementCount(), PrintJob::MaxElements);
        }
        EXPECT_LE(withBitmaps, 3);
        EXPECT_LE(state.raw.Size(), PrinterState::RawKeep);
        EXPECT_LE(state.ImageBytes(), PrinterState::ImageMemory);
        // The counter covers all 4,194,304 bytes fed, however few of them the raw store still
        // keeps.
        EXPECT_EQ(state.counters.bytesReceived, 64 * 64 * 1024);
        // Still a printer: it answers and prints.
        auto next = printer.OpenSession();
        // An answer may come as several replies, so they are joined before the size is compared.
        QByteArray block;
        for (const Reply& reply : next->Feed(Hex("1262")))
            block += reply.bytes;
        EXPECT_EQ(block.size(), Block::Size);
    }
}

// One Send asks for 20,000 blocks of 256 bytes, 5,120,000 in all. Answers beyond the backlog are
// dropped and the session is marked as overrun, but the commands themselves still run.
TEST(Bounds, AnswersNobodyReadsStopAtTheBacklog)
{
    Engine engine("Plover");
    const QByteArray answers = engine.Send(repeated(Hex("1262"), 20000)); // 5 MB of answers asked for
    EXPECT_LE(answers.size(), engine.printer->Limits().answerBacklog);
    EXPECT_GT(answers.size(), 0);
    EXPECT_TRUE(engine.session->Overrun());
    EXPECT_EQ(engine.State().counters.blockReads, 20000); // the commands were all carried out
}

// Lines from two sessions arrive in turn at one printer, so the receipt being built has to belong
// to the session and not to the printer.
TEST(Bounds, TwoConnectionsPrintingAtOnceEachMakeTheirOwnReceipt)
{
    Engine engine("Plover");
    auto other = engine.printer->OpenSession();
    for (int i = 0; i < 3; ++i) {
        engine.Send(QByteArray("first ") + QByteArray::number(i) + "\n");
        other->Feed(QByteArray("second ") + QByteArray::number(i) + "\n");
    }
    // Jobs are listed in the order their receipts end, not begin: this session ends first, so its
    // receipt is job 0 although the other one printed first.
    other->End();
    engine.Reconnect();
    ASSERT_EQ(engine.State().jobs.size(), 2);
    EXPECT_EQ(engine.State().jobs[0].Lines(), QStringList({"second 0", "second 1", "second 2"}));
    EXPECT_EQ(engine.State().jobs[1].Lines(), QStringList({"first 0", "first 1", "first 2"}));
}

} // namespace
