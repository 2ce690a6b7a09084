// Status answers of every language in every printer state, and printing stopping
// while a state lasts.
#include "EngineFixture.h"
#include "PrinterStatus.h"

#include <gtest/gtest.h>

using namespace vprinter;
using vprinter::test::Engine;
using vprinter::test::Hex;

namespace {

FaultSet inState(const char* state)
{
    FaultSet faults;
    QString error;
    if (*state) {
        EXPECT_TRUE(faults.Add(QString::fromLatin1(state), error)) << qPrintable(error);
    }
    return faults;
}

struct StateCase {
    const char* state;
    const char* escStatus; // DLE EOT 1, 2, 3, 4 and GS r 1
    const char* tsplByte;  // ESC !?
    const char* tsplText;  // ESC !S, between STX and ETX
    const char* cpcl;      // ESC h
    // ~HS flags: paper out, pause, buffer full, over temperature, head up.
    const char* zplFlags;
    // ~HQES errors: set or not, then the two groups of flags (media out 1, head open 4,
    // head over temperature 10, paused 10000).
    const char* zplErrors;
};

const StateCase stateCases[] = {
    {"", "12 12 12 12 00", "00", "@@@@", "00", "00000", "0 00000000 00000000"},
    {"paper-out", "1a 32 12 7e 0f", "04", "F@@A", "02", "11000", "1 00000000 00010001"},
    {"cover-open", "1a 56 12 12 00", "41", "F@@`", "04", "01001", "1 00000000 00010004"},
    {"head-hot", "1a 52 52 12 00", "80", "F@A@", "01", "01010", "1 00000000 00010010"},
    {"buffer-full", "1a 12 12 12 00", "20", "F@P@", "01", "01100", "1 00000000 00010000"},
};

// The flags after a label of the ~HQES answer ("ERRORS:"), spaces between them made single.
QByteArray hostQueryFlags(const QByteArray& answer, const QByteArray& label)
{
    for (const QByteArray& line : answer.split('\n')) {
        const QByteArray simple = line.simplified();
        if (simple.startsWith(label))
            return simple.mid(label.size()).trimmed();
    }
    return "(no " + label + ")";
}

QByteArray zplFlags(const QByteArray& answer)
{
    const QList<QByteArray> lines = answer.split('\n');
    const QList<QByteArray> first = lines.value(0).mid(1).split(',');
    const QList<QByteArray> second = lines.value(1).mid(1).split(',');
    return first.value(1) + first.value(2) + first.value(5) + first.value(11).left(1) + second.value(2);
}

TEST(Status, EachLanguageAnswersWithTheBitsOfEachState)
{
    for (int row = 0; row < static_cast<int>(std::size(stateCases)); ++row) {
        const StateCase& c = stateCases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (*c.state ? c.state : "ready"));
        Engine esc("Plover", Language::Esc, inState(c.state));
        EXPECT_EQ(esc.Send(Hex("100401100402100403100404") + Hex("1d7201")).toHex(' '), c.escStatus);

        Engine tspl("Egret", Language::Tspl, inState(c.state));
        EXPECT_EQ(tspl.Send(Hex("1b213f")).toHex(), c.tsplByte);
        const QByteArray text = tspl.Send(Hex("1b2153"));
        ASSERT_EQ(text.size(), 8);
        EXPECT_EQ(text.first(1), "\x02");
        EXPECT_EQ(text.mid(1, 4), c.tsplText);
        EXPECT_EQ(text.mid(5), "\x03\r\n");

        Engine cpcl("Crane", Language::Cpcl, inState(c.state));
        EXPECT_EQ(cpcl.Send(Hex("1b68")).toHex(), c.cpcl);

        Engine zpl("Kite", Language::Zpl, inState(c.state));
        const QByteArray host = zpl.Send("~HS");
        EXPECT_EQ(host.count('\x02'), 3);
        EXPECT_EQ(zplFlags(host), c.zplFlags) << host.toStdString();
        const QByteArray query = zpl.Send("~HQES");
        EXPECT_TRUE(query.startsWith("\x02\r\n  PRINTER STATUS\r\n")) << query.toStdString();
        EXPECT_TRUE(query.endsWith("\x03\r\n")) << query.toStdString();
        EXPECT_EQ(hostQueryFlags(query, "ERRORS:"), c.zplErrors);
        EXPECT_EQ(hostQueryFlags(query, "WARNINGS:"), "0 00000000 00000000");

        // Printing stops while the state lasts; answering does not.
        esc.Send("a line\n");
        esc.Reconnect();
        EXPECT_EQ(esc.State().jobs.size(), *c.state ? 0 : 1);
        EXPECT_EQ(esc.State().counters.jobsNotPrinted, *c.state ? 1 : 0);
        EXPECT_EQ(esc.State().printedDotLines, *c.state ? 0 : 30);
    }
}

TEST(Status, OnlyTheStatusNumbersAPrinterKnowsAreAnswered)
{
    Engine engine("Plover");
    EXPECT_TRUE(engine.Send(Hex("100400") + Hex("100405") + Hex("1d7203") + Hex("1d4900")).isEmpty());
    EXPECT_EQ(engine.Send(Hex("100405") + Hex("100401")).toHex(), "12");
    EXPECT_EQ(engine.Send(Hex("1d4943")), QByteArray("_Plover P58") + '\0');
    EXPECT_EQ(engine.Send(Hex("1d4902")).toHex(), "02");
    EXPECT_EQ(engine.State().raw.Total(), 0);
}

TEST(Status, AutomaticStatusIsSentWhenAskedForAndWhenTheStateChanges)
{
    Engine engine("Plover");
    EXPECT_EQ(engine.Send(Hex("1d61ff")).toHex(' '), "10 00 00 00");
    EXPECT_TRUE(engine.session->StateChanged().isEmpty()); // nothing changed
    engine.printer->SetState(QStringLiteral("paper-out"), true);
    QList<Reply> replies = engine.session->StateChanged();
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.first().bytes.toHex(' '), "18 00 0f 00");
    engine.printer->SetState(QStringLiteral("paper-out"), false);
    engine.Send(Hex("1d6100")); // off again
    EXPECT_TRUE(engine.session->StateChanged().isEmpty());
    EXPECT_FALSE(engine.printer->Stopped());
}

TEST(Status, ZplSendsItsConfigurationLabelToTheHostOnAsking)
{
    Engine engine("Kite");
    engine.Send("^XA^FO10,10^A0N,30,30^FDbefore^FS^XZ"); // a label, so that the counters move
    const QByteArray answer = engine.Send("^XA^HH^XZ");
    ASSERT_TRUE(answer.startsWith('\x02')) << answer.toStdString();
    ASSERT_TRUE(answer.endsWith("\x03\r\n")) << answer.toStdString();
    ASSERT_EQ(engine.State().jobs.size(), 1) << "asking printed something";
    QStringList sent = QString::fromUtf8(answer.mid(1, answer.size() - 4)).split(QStringLiteral("\r\n"));
    sent.removeAll(QString());

    // The same settings the printed configuration label shows.
    engine.Send("~WC");
    ASSERT_EQ(engine.State().jobs.size(), 2);
    const PrintJob& page = engine.State().jobs.last();
    ASSERT_EQ(page.kind, PrintJob::Kind::ConfigPage);
    EXPECT_EQ(sent, page.Lines());
    EXPECT_TRUE(sent.contains(QStringLiteral("Model: Kite Z4"))) << sent.join('|').toStdString();
}

// The ~! queries a TSPL client asks before it prints, answered from what the printer holds.
TEST(Status, TsplQueriesAnswerFromThePrintersState)
{
    const auto littleEndian = [](const QByteArray& bytes, int at) {
        qint64 value = 0;
        for (int i = 3; i >= 0; --i)
            value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    Engine fresh("Egret");
    Engine used("Egret");
    used.Send("CODEPAGE 1252\r\nDOWNLOAD F,\"LOGO.PCX\",5,hello\r\nDOWNLOAD \"R.BAS\",3,abc\r\n");
    used.Send("SIZE 50 mm,30 mm\r\nCLS\r\nTEXT 10,10,\"3\",0,1,1,\"A\"\r\nPRINT 1\r\n");
    ASSERT_EQ(used.State().files.size(), 2);
    ASSERT_GT(used.State().printedDotLines, 0);
    used.State().printedDotLines += 2'400'000; // 300 m of labels printed before
    const struct {
        const char* query;
        QByteArray fresh;
        QByteArray used;
    } cases[] = {
        {"~!T", "Egret E4\r", "Egret E4\r"},
        {"~!I", "437,001\r", "1252,001\r"},
        {"~!F", "\x1a", "LOGO.PCX\rR.BAS\r\x1a"},
        {"~!C", "0\r", "0\r"},
        {"~!@", "0.0\r", "0.3\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(fresh.Send(c.query), c.fresh);
        EXPECT_EQ(used.Send(c.query), c.used);
    }

    // Free memory: what the file space answer reports free in flash and DRAM together,
    // less than a fresh printer's by the files' bytes.
    for (Engine* engine : {&fresh, &used}) {
        const QByteArray space = engine->Send("ZZZFILESSIZE\r\n");
        ASSERT_EQ(space.size(), 16);
        EXPECT_EQ(engine->Send("~!A"),
                  QByteArray::number(littleEndian(space, 0) + littleEndian(space, 8)) + '\r');
    }
    EXPECT_EQ(fresh.Send("~!A").trimmed().toLongLong() - used.Send("~!A").trimmed().toLongLong(), 8);

    // Two queries in one write, amid a label, are each answered; the label still prints.
    Engine mixed("Egret");
    EXPECT_EQ(mixed.Send("SIZE 50 mm,30 mm\r\nCLS\r\n~!T~!I\r\nTEXT 10,10,\"3\",0,1,1,\"B\"\r\nPRINT 1\r\n"),
              "Egret E4\r437,001\r");
    ASSERT_EQ(mixed.State().jobs.size(), 1);
    EXPECT_EQ(mixed.State().jobs.first().Lines(), QStringList{"B"});
}

TEST(Status, EachLanguageTellsItsModelNameInItsOwnQuery)
{
    struct {
        const char* family;
        QByteArray query;
        QByteArray answer;
    } const cases[] = {
        {"Plover", QByteArray("\x1dIC"), QByteArray("_Plover P58\0", 12)},
        {"Egret", "~!T", "Egret E4\r"},
        {"Kite", "~HI", "\x02Kite Z4,V1.00,8,8192KB\x03\r\n"},
        {"Crane", "! U1 getvar \"device.product_name\"\r\n", "\"Crane C3\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        Engine engine(c.family);
        EXPECT_EQ(engine.Send(c.query), c.answer);
        // Asking prints nothing, not even when the connection ends.
        engine.Reconnect();
        EXPECT_TRUE(engine.State().jobs.isEmpty());
    }
    // Other values of the utility settings are taken without an answer.
    Engine cpcl("Crane");
    EXPECT_TRUE(cpcl.Send("! U1 getvar \"device.friendly_name\"\r\n").isEmpty());
}

} // namespace
