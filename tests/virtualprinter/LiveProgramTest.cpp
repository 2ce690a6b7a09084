// The virtual-printer program as clients meet it: several at once, clients that do
// not read, state files it cannot use, the live web page, a common ESC/POS client
// over TCP and over the pty; and the harness that watches how a printer ends.
#include "BarcodeReader.h"
#include "VirtualPrinterProcess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using ppu::test::VirtualPrinterProcess;
using vprinter::test::ReadCode;

namespace {

// Both fields keep their defaults when no answer came in time, so a check against 200 or 404 then
// fails on 0.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

// One request to the live view, waited for at most five seconds.
HttpAnswer Fetch(const QString& url, bool post = false, const QByteArray& token = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    if (!token.isEmpty())
        request.setRawHeader("X-Live-View-Token", token);
    QNetworkReply* reply = post ? manager.post(request, QByteArray()) : manager.get(request);
    // The network manager works through events, so a local loop has to run here. Either the
    // finished signal or the five-second timer ends it, and isFinished() below tells which one it
    // was.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpAnswer answer;
    // An error answer such as 404 counts as finished too, so its status and body reach the caller
    // like those of a 200.
    if (reply->isFinished()) {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
    }
    reply->deleteLater();
    return answer;
}

// The token the page gives its own state changes.
QByteArray PageToken(const QString& base)
{
    // When the page has no such tag, captured(1) is empty and so is the token; Fetch then sends no
    // token header at all.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("name=\"live-view-token\" content=\"([0-9a-f]+)\""))
            .match(QString::fromUtf8(Fetch(base).body));
    return match.captured(1).toLatin1();
}

// A request written byte for byte (any Host and Origin); the status of the answer,
// 0 when none came.
int RawRequest(quint16 port, const QByteArray& request, const QByteArray& bodyAfter = {})
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return 0;
    socket.write(request);
    for (qsizetype sent = 0; sent < bodyAfter.size() && socket.state() == QAbstractSocket::ConnectedState;
         sent += 65536) {
        socket.write(bodyAfter.mid(sent, 65536));
        socket.waitForBytesWritten(1000);
    }
    QByteArray answer;
    QDeadlineTimer deadline(5000);
    while (!answer.contains("\r\n") && !deadline.hasExpired() && socket.waitForReadyRead(100))
        answer += socket.readAll();
    answer += socket.readAll();
    // The prefix "HTTP/1.1 " is 9 characters long, so from "HTTP/1.1 403 Forbidden" the three
    // characters at position 9 give 403.
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

// The base address ends in a slash, so the path is appended without one. An unanswered request has
// an empty body, which parses to an empty array, so a polled condition simply reads as not met
// yet.
QJsonArray Printers(const QString& base)
{
    return QJsonDocument::fromJson(Fetch(base + QStringLiteral("api/printers")).body).array();
}

// Waits until the condition holds, at most timeoutMs.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it runs at least once and once more after
    // the last sleep. Time spent inside the condition counts towards the limit but is not cut
    // short by it.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // This sleep handles no Qt events. A condition that watches a socket must therefore drive
        // it itself with calls such as waitForReadyRead.
        QThread::msleep(50);
    }
    return true;
}

QStringList Lines(const QJsonObject& job)
{
    QStringList lines;
    for (const QJsonValue& text : job.value("texts").toArray())
        lines << text.toObject().value("text").toString();
    return lines;
}

TEST(LiveProgram, ClientsPrintingAtOnceEachGetTheirOwnJob)
{
    VirtualPrinterProcess printer;
    ASSERT_TRUE(printer.Start({"--family", "Plover"})) << qPrintable(printer.Log());
    QTcpSocket clients[3];
    for (QTcpSocket& client : clients) {
        client.connectToHost(QStringLiteral("127.0.0.1"), printer.Port());
        ASSERT_TRUE(client.waitForConnected(5000));
    }
    for (int line = 0; line < 4; ++line) {
        for (int c = 0; c < 3; ++c) {
            clients[c].write(QStringLiteral("client %1 line %2\n").arg(c).arg(line).toLatin1());
            ASSERT_TRUE(clients[c].waitForBytesWritten(5000));
        }
    }
    for (QTcpSocket& client : clients)
        client.disconnectFromHost();
    // On a busy machine the three endings may take a while to be printed and dumped; a
    // receipt still being printed shows in the dump as open.
    const auto finished = [](const QJsonObject& s) {
        int count = 0;
        for (const QJsonValue& job : s.value("jobs").toArray())
            count += job.toObject().value("open").toBool() ? 0 : 1;
        return count;
    };
    const QJsonObject state =
        printer.WaitForState([&](const QJsonObject& s) { return finished(s) == 3; }, 20000);
    const QJsonArray jobs = state.value("jobs").toArray();
    // The wait above counts closed jobs only, so a total of three also rules out a further job
    // that is still open.
    ASSERT_EQ(jobs.size(), 3);
    for (const QJsonValue& job : jobs) {
        const QStringList lines = Lines(job.toObject());
        ASSERT_EQ(lines.size(), 4);
        const QString client = lines.first().section(QLatin1Char(' '), 0, 1);
        for (int line = 0; line < 4; ++line)
            EXPECT_EQ(lines[line], QStringLiteral("%1 line %2").arg(client).arg(line));
    }
}

TEST(LiveProgram, AClientThatDoesNotReadItsAnswersIsDroppedAndThePrinterGoesOn)
{
    VirtualPrinterProcess printer;
    ASSERT_TRUE(printer.Start({"--family", "Plover"})) << qPrintable(printer.Log());
    QTcpSocket greedy;
    // Once Qt holds 1024 unread bytes it stops taking data from the system's socket. The answers
    // then pile up in the system's buffers until the printer can no longer send.
    greedy.setReadBufferSize(1024); // takes hardly anything of what comes back
    greedy.connectToHost(QStringLiteral("127.0.0.1"), printer.Port());
    ASSERT_TRUE(greedy.waitForConnected(5000));
    QByteArray requests;
    // The requests are only 200,000 bytes, but each two-byte request is answered with a 256-byte
    // block, as the polite client checks below, which makes 25,600,000 bytes of answers.
    for (int i = 0; i < 100000; ++i)
        requests += "\x12\x62"; // 25 MB of parameter blocks asked for
    greedy.write(requests);
    // No event loop runs here, so the short waits both push out the remaining requests and notice
    // the hang-up. The state is looked at first because waitForDisconnected returns false on a
    // socket that is already unconnected.
    EXPECT_TRUE(WaitFor([&] {
        greedy.waitForBytesWritten(100);
        return greedy.state() == QAbstractSocket::UnconnectedState || greedy.waitForDisconnected(100);
    }));
    // The closed socket alone does not tell why the connection ended; the printer's own counter
    // shows that it dropped exactly one client.
    const QJsonObject state = printer.WaitForState(
        [](const QJsonObject& s) {
            return s.value("counters").toObject().value("connectionsDropped").toInt() == 1;
        },
        20000);
    EXPECT_EQ(state.value("counters").toObject().value("connectionsDropped").toInt(), 1);

    // A second client that does read shows that the printer still accepts connections and answers
    // in full after the drop.
    QTcpSocket polite;
    polite.connectToHost(QStringLiteral("127.0.0.1"), printer.Port());
    ASSERT_TRUE(polite.waitForConnected(5000));
    polite.write("\x12\x62");
    QByteArray block;
    EXPECT_TRUE(WaitFor([&] {
        polite.waitForReadyRead(100);
        // The block may arrive in several pieces, so they are gathered until 256 bytes are there.
        // The exact comparison afterwards also catches surplus bytes that came with them.
        block += polite.readAll();
        return block.size() >= 256;
    }));
    EXPECT_EQ(block.size(), 256);
}

TEST(LiveProgram, AStateFileWithAbsurdSizesIsKeptAsideAndThePrinterStartsFromTheFactory)
{
    // Declared before the printer and so destroyed after it: the directory is still there for as
    // long as the printer object lives.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    // Each side is the largest 32-bit signed number, so a size multiplied out in 32 bits would
    // overflow. The rest of the file is plausible, and its 5 printed dot lines differ from the
    // factory's 0, which shows below whether any of the file was taken over.
    const QByteArray absurd = R"({"family": "Plover", "printedDotLines": 5, "codePage": 2,
        "images": [{"number": 1, "widthDots": 2147483647, "heightDots": 2147483647, "bits": ""}]})";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(absurd);
    file.close();

    VirtualPrinterProcess printer;
    ASSERT_TRUE(printer.Start({"--family", "Plover", "--state-file", path})) << qPrintable(printer.Log());
    const QJsonObject state = printer.State();
    EXPECT_EQ(state.value("printedDotLines").toInt(), 0);
    EXPECT_TRUE(state.value("images").toArray().isEmpty());
    QFile aside(path + QStringLiteral(".refused"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The refused file must survive byte for byte, so that a user's state is not lost when the
    // printer starts afresh.
    EXPECT_EQ(aside.readAll(), absurd);
    printer.Stop();
    EXPECT_TRUE(printer.Log().contains(QStringLiteral("2147483647 x 2147483647")))
        << qPrintable(printer.Log());
    EXPECT_TRUE(printer.Log().contains(QStringLiteral("kept as"))) << qPrintable(printer.Log());
}

TEST(LiveProgram, TheWebPageShowsEveryPrintersJobsNewestFirstWithTheirPicturesAndState)
{
    QTemporaryDir dir;
    VirtualPrinterProcess program;
    // One process runs two printers, their options separated by --and. Port 0 lets the system pick
    // free ports, so the real addresses have to be read from the log. The pty and the web page are
    // among the first printer's options.
    ASSERT_TRUE(program.Start({"--family", "Plover", "--listen", "127.0.0.1:0", "--pty", "--http",
                               "127.0.0.1:0", "--output-dir", dir.filePath("plover"), "--and", "--family",
                               "Egret", "--listen", "127.0.0.1:0", "--output-dir", dir.filePath("egret")}))
        << qPrintable(program.Log());
    const QString log = program.Log();
    const QRegularExpressionMatch http = QRegularExpression(QStringLiteral("http (http://\\S+/)")).match(log);
    // match() finds the first listening address in the log, which is used as that of the first
    // printer, the Plover.
    const QRegularExpressionMatch tcp = QRegularExpression(QStringLiteral("listening (\\S+)")).match(log);
    ASSERT_TRUE(http.hasMatch() && tcp.hasMatch()) << qPrintable(log);
    const QString base = http.captured(1);

    const HttpAnswer page = Fetch(base);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<title>Virtual printers</title>"));
    EXPECT_TRUE(page.body.contains("api/printers"));

    // The receipt of a common ESC/POS client, once over TCP and once over the pty.
    const QString script = QStringLiteral(PPU_TEST_SOURCE_DIR "/scripts/escpos-demo-receipt.py");
    // The first client has finished before the second starts, so job 1 is the one over TCP and job
    // 2 the one over the pty. The index checks and trace names below rely on this order.
    for (const QStringList& arguments :
         {QStringList{script, "tcp", tcp.captured(1)}, QStringList{script, "serial", program.PtyPath()}}) {
        QProcess client;
        client.start(QStringLiteral("python3"), arguments);
        ASSERT_TRUE(client.waitForFinished(20000));
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        EXPECT_TRUE(client.readAllStandardOutput().startsWith("status 12")); // on line, no error
    }
    QJsonArray printers;
    ASSERT_TRUE(WaitFor(
        [&] {
            // The list is kept outside the lambda so that the checks below look at the very answer
            // that met the condition. Both jobs must have their pictures, because these are
            // fetched next.
            printers = Printers(base);
            const QJsonArray jobs = printers.first().toObject().value("jobs").toArray();
            return jobs.size() == 2 && jobs[0].toObject().value("picture").toBool() &&
                   jobs[1].toObject().value("picture").toBool();
        },
        20000));
    ASSERT_EQ(printers.size(), 2);
    const QJsonObject plover = printers[0].toObject();
    EXPECT_EQ(plover.value("printerName").toString(), "Plover P58");
    EXPECT_EQ(printers[1].toObject().value("printerName").toString(), "Egret E4");
    EXPECT_TRUE(plover.value("recentBytes").toString().endsWith("1D 56 42 00")); // the cut, last
    const QJsonArray jobs = plover.value("jobs").toArray();
    EXPECT_EQ(jobs[0].toObject().value("index").toInt(), 2); // newest first
    EXPECT_EQ(jobs[1].toObject().value("index").toInt(), 1);
    for (int index : {1, 2}) {
        SCOPED_TRACE(index == 1 ? "over TCP" : "over the pty");
        // The path counts printers and jobs from 1: picture/1/2 is the second job of printers[0].
        const HttpAnswer png = Fetch(base + QStringLiteral("picture/1/%1").arg(index));
        EXPECT_EQ(png.status, 200);
        const QImage picture = QImage::fromData(png.body, "PNG");
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(ReadCode(picture, ZXing::BarcodeFormat::Code128), "Code128:VP-2024-0042");
        EXPECT_EQ(ReadCode(picture, ZXing::BarcodeFormat::QRCode), "QRCode:https://example.com/r/0042");
        // The raster logo: its frame's top row is black across its 192 dots, centred.
        const int left = (384 - 192) / 2;
        // The paper is 384 dots wide, so the logo covers columns 96 to 287. All 192 must be dark
        // and column 95 white, which catches a logo shifted to the right or left by even one dot.
        int dark = 0;
        for (int x = left; x < left + 192; ++x)
            dark += qGray(picture.pixel(x, 0)) < 128 ? 1 : 0;
        EXPECT_EQ(dark, 192);
        EXPECT_EQ(qGray(picture.pixel(left - 1, 0)), 255);
    }
    EXPECT_EQ(Fetch(base + QStringLiteral("picture/1/9")).status, 404);

    // A printer state set from the page shows in the list and in the status answers.
    EXPECT_EQ(Fetch(base + QStringLiteral("api/state/1/paper-out/1"), true, PageToken(base)).status, 200);
    const QJsonObject stopped = Printers(base).first().toObject();
    EXPECT_TRUE(stopped.value("stopped").toBool());
    EXPECT_TRUE(stopped.value("states").toObject().value("paper-out").toBool());
    QTcpSocket status;
    status.connectToHost(QStringLiteral("127.0.0.1"),
                         tcp.captured(1).section(QLatin1Char(':'), -1).toUShort());
    ASSERT_TRUE(status.waitForConnected(5000));
    status.write("\x10\x04\x04");
    ASSERT_TRUE(status.waitForReadyRead(5000));
    // DLE EOT 4 asks for the paper status. 0x7e is the sum of the fixed bits 0x12, the near-end
    // bits 0x0c and the paper-end bits 0x60. The answer comes even though the printer is stopped.
    EXPECT_EQ(status.readAll().toHex(), "7e"); // paper end
}

TEST(LiveProgram, StateChangesAreTakenOnlyFromThePageItselfAndRequestsAreBounded)
{
    VirtualPrinterProcess program;
    ASSERT_TRUE(program.Start({"--family", "Plover", "--http", "127.0.0.1:0"})) << qPrintable(program.Log());
    const QRegularExpressionMatch http =
        QRegularExpression(QStringLiteral("http (http://\\S+/)")).match(program.Log());
    ASSERT_TRUE(http.hasMatch());
    const QString base = http.captured(1);
    const quint16 port = static_cast<quint16>(QUrl(base).port());
    const QByteArray token = PageToken(base);
    ASSERT_FALSE(token.isEmpty());
    const QByteArray at = "127.0.0.1:" + QByteArray::number(port);
    const QByteArray host = "Host: " + at + "\r\n";
    const QByteArray withToken = "X-Live-View-Token: " + token + "\r\n";
    // The given headers must each end in a line break, since the Content-Length line and the blank
    // line that closes the head follow directly.
    const auto post = [&](const QByteArray& path, const QByteArray& headers) {
        return RawRequest(port, "POST " + path + " HTTP/1.1\r\n" + headers + "Content-Length: 0\r\n\r\n");
    };
    // The state is asked for in a separate request, so the tests see whether a change took effect
    // and not only which status was answered.
    const auto coverOpen = [&] {
        return Printers(base).first().toObject().value("states").toObject().value("cover-open").toBool();
    };

    // Each row spoils one thing and leaves the rest of the request valid, so the status belongs to
    // that one thing: 403 for a wrong token, origin or host, 400 for a value other than exactly 0
    // or 1, and 411 for a body sent in chunks.
    const struct {
        const char* what;
        QByteArray path;
        QByteArray headers;
        int status;
    } refused[] = {
        {"without the page's token", "/api/state/1/cover-open/1", host, 403},
        {"with a wrong token", "/api/state/1/cover-open/1", host + "X-Live-View-Token: 0123abcd\r\n", 403},
        {"from another site's page", "/api/state/1/cover-open/1",
         host + "Origin: http://shop.example\r\n" + withToken, 403},
        {"to another host name", "/api/state/1/cover-open/1",
         "Host: shop.example:" + QByteArray::number(port) + "\r\n" + withToken, 403},
        {"with 2 for on", "/api/state/1/cover-open/2", host + withToken, 400},
        {"with 01 for on", "/api/state/1/cover-open/01", host + withToken, 400},
        {"with a body in chunks", "/api/state/1/cover-open/1",
         host + withToken + "Transfer-Encoding: chunked\r\n", 411},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(post(c.path, c.headers), c.status);
        EXPECT_FALSE(coverOpen());
    }
    // The host name is checked for reading too, although the list of printers needs no token.
    EXPECT_EQ(RawRequest(port, "GET /api/printers HTTP/1.1\r\nHost: shop.example:" +
                                   QByteArray::number(port) + "\r\n\r\n"),
              403);

    // The page's own request: same origin, its token.
    EXPECT_EQ(post("/api/state/1/cover-open/1", host + "Origin: http://" + at + "\r\n" + withToken), 200);
    // This is the path that the first rows of the table were refused on, so their refusals came
    // from the headers and not from the path.
    EXPECT_TRUE(coverOpen());

    // A body announced larger than any request of the page is refused before it is
    // read, and so is a head that does not end.
    EXPECT_EQ(RawRequest(port, "POST /api/state/1/cover-open/0 HTTP/1.1\r\n" + host + withToken +
                                   "Content-Length: 209715200\r\n\r\n"),
              413);
    EXPECT_EQ(RawRequest(port, "GET / HTTP/1.1\r\n" + host + "X-Filler: " + QByteArray(64 * 1024, 'x')), 431);
    // The oversized request asked for the cover to be closed; that it is still open shows the
    // request was not carried out.
    EXPECT_TRUE(coverOpen());
}

// Stand-ins for the printer program, each ending its own way.
const struct {
    const char* what;
    // The shell body without its first line, which the test adds. Scripts that wait for a stop set
    // their trap before they print ready, so a TERM after that ends them with exit code 0. The
    // shell runs a trap only once the current command is over, hence the short sleeps.
    const char* script;
    // Whether the harness must report a failure. The two report rows also exit with 0, so only
    // their text on the error output sets them apart from the clean stop.
    bool fails;
} endings[] = {
    {"a clean stop", "trap 'exit 0' TERM\necho ready\nwhile :; do sleep 0.1; done\n", false},
    {"a crash", "echo ready\nkill -SEGV $$\n", true},
    {"an error exit", "echo ready\nexit 3\n", true},
    {"a sanitizer report",
     "trap 'exit 0' TERM\necho ready\necho '==1==ERROR: AddressSanitizer: heap-use-after-free' >&2\n"
     "while :; do sleep 0.1; done\n",
     true},
    {"an undefined behaviour report",
     "trap 'exit 0' TERM\necho ready\necho 'x.cpp:1:2: runtime error: signed integer overflow' >&2\n"
     "while :; do sleep 0.1; done\n",
     true},
};

// The printer is local, so its whole life, destructor included, falls within the statement that
// EXPECT_NONFATAL_FAILURE watches.
void RunStandIn(const QString& script)
{
    VirtualPrinterProcess printer;
    printer.SetProgram(script);
    if (!printer.Start({}))
        return;
    QThread::msleep(200);
    printer.Stop();
}

TEST(LiveProgram, APrinterThatCrashesOrReportsASanitizerFindingFailsTheTestThatStartedIt)
{
    QTemporaryDir dir;
    for (int row = 0; row < static_cast<int>(std::size(endings)); ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << endings[row].what);
        const QString path = dir.filePath(QStringLiteral("printer%1.sh").arg(row));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + endings[row].script);
        file.close();
        // Execute permission alone is not enough for a script, because the shell has to open the
        // file and read it.
        file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        // The macro wants exactly one nonfatal failure containing this text, so a missing report
        // and a doubled one both fail the test. The clean stop runs without it, so any failure the
        // harness raises there counts directly against this test.
        if (endings[row].fails)
            EXPECT_NONFATAL_FAILURE(RunStandIn(path), "virtual-printer ended badly");
        else
            RunStandIn(path);
    }
}

} // namespace
