// printer-cli status against virtual printers: the words in each language, the JSON of
// each command language, the exit status, and the watch with its end by Ctrl+C.
#include "CliProgram.h"
#include "VirtualPrinterProcess.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace ppu::test {
namespace {

// The connection options for a virtual printer, then the command. Unlike the port, the model name
// has to be passed in, and it must suit the family the process was started with.
QStringList On(const char* printer, const VirtualPrinterProcess& vp, const QStringList& command)
{
    return QStringList{"--printer", QLatin1String(printer), "--port", vp.PortString()} + command;
}

TEST(PrinterCliStatus, EachLanguageAnswersInJsonAndTheWordsFollowTheLanguageSwitch)
{
    // One row for each command language. A null fault starts a healthy printer, whose expected
    // state is "ready".
    const struct {
        const char* family;
        const char* printer;
        const char* language;
        const char* fault;
        const char* state;
    } cases[] = {
        {"Plover", "Plover P58", "ESC", "paper-out", "paperOut"},
        {"Egret", "Egret E4", "TSPL", "cover-open", "coverOpen"},
        {"Crane", "Crane C3", "CPCL", nullptr, "ready"},
        {"Kite", "Kite Z4", "ZPL", "head-hot", "headTooHot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        VirtualPrinterProcess vp;
        QStringList arguments{"--family", c.family};
        if (c.fault)
            arguments << "--fault" << c.fault;
        ASSERT_TRUE(vp.Start(arguments)) << qPrintable(vp.Log());
        const CliRun run = Cli(On(c.printer, vp, {"--json", "status"}));
        ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
        const QJsonObject json = run.Json().toObject();
        EXPECT_EQ(json.value("printer").toString(), QLatin1String(c.printer));
        EXPECT_EQ(json.value("language").toString(), QLatin1String(c.language));
        // Compared as a whole array, so a further state reported beside the expected one would
        // fail the test too.
        EXPECT_EQ(json.value("states").toArray(), QJsonArray{QLatin1String(c.state)});
        EXPECT_FALSE(json.value("raw").toString().isEmpty());
    }

    // One printer serves the four languages, so the answer is the same each time and only the
    // words may differ. The bytes in brackets stay equal in every language.
    VirtualPrinterProcess paperOut;
    ASSERT_TRUE(paperOut.Start({"--family", "Plover", "--fault", "paper-out"})) << qPrintable(paperOut.Log());
    const struct {
        const char* lang;
        const char* words;
    } languages[] = {{"CN", "缺纸"}, {"EN", "Paper out"}, {"TW", "缺紙"}, {"JP", "用紙切れ"}};
    for (const auto& l : languages) {
        const CliRun run = Cli(QStringList{"--lang", l.lang} + On("Plover P58", paperOut, {"status"}));
        EXPECT_EQ(run.exit, 0) << qPrintable(Describe(run));
        EXPECT_EQ(run.out.trimmed(),
                  QStringLiteral("Plover P58: %1 (1A 32 12 7E 0F)").arg(QString::fromUtf8(l.words)))
            << l.lang;
    }
}

TEST(PrinterCliStatus, ExitStatusTellsAnUnreachableFromASilentPrinterAndABadWatch)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refused = QStringLiteral("NET,127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    VirtualPrinterProcess silent;
    ASSERT_TRUE(silent.Start({"--family", "Crane", "--fault", "silent"})) << qPrintable(silent.Log());

    // The last two rows use the silent printer as well, yet expect 2 and not 4: a mistake in the
    // arguments takes precedence over the missing answer.
    const struct {
        QStringList arguments;
        int exit;
        const char* key;
    } cases[] = {
        {{"--printer", "Plover P58", "--port", refused, "--json", "status"}, 3, "_Err_OpenPort"},
        {On("Crane C3", silent, {"--json", "status"}), 4, "PrinterState_NoAnswer"},
        {On("Crane C3", silent, {"--json", "status", "--watch", "0"}), 2, "Cli_Err_WatchSeconds"},
        {On("Crane C3", silent, {"--json", "status", "extra"}), 2, "Cli_Err_ExtraArgument"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.exit, c.exit) << qPrintable(Describe(run));
        // If the output is no JSON or has no error object, the key reads as empty, which matches
        // no row and so fails.
        EXPECT_EQ(run.Json().toObject().value("error").toObject().value("key").toString(),
                  QLatin1String(c.key))
            << qPrintable(Describe(run));
    }
}

// One request to the live view, waited for at most five seconds; the body.
QByteArray Fetch(const QString& url, const QByteArray& token = {})
{
    QNetworkAccessManager manager;
    // Braces are needed here: with round brackets the line would declare a function instead of a
    // request.
    QNetworkRequest request{QUrl(url)};
    if (!token.isEmpty())
        request.setRawHeader("X-Live-View-Token", token);
    // The token decides the method: without one the page is read with GET, with one an empty POST
    // goes out that carries the token in its header.
    QNetworkReply* reply = token.isEmpty() ? manager.get(request) : manager.post(request, QByteArray());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ends the loop if no reply has come by then. The reply is then unfinished, and the caller
    // gets "failed".
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // A marker instead of an empty array, because a request that worked may have an empty body. As
    // the page text, "failed" contains no token, so the test stops at its token check.
    const QByteArray body = reply->isFinished() && reply->error() == QNetworkReply::NoError
                                ? reply->readAll()
                                : QByteArray("failed");
    reply->deleteLater();
    return body;
}

// Waits for the next whole line the process writes; empty on time-out.
QByteArray NextLine(QProcess& process, int timeoutMs)
{
    // One deadline for the whole line. Output may arrive in pieces, and each piece ends a wait
    // without completing the line; a fresh time-out for each would stretch the limit.
    QDeadlineTimer deadline(timeoutMs);
    // A line already buffered is returned without waiting. The lower bound of 1 ms keeps the wait
    // valid when the time runs out between the check and the call.
    while (!process.canReadLine() && !deadline.hasExpired())
        process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

TEST(PrinterCliStatus, TheWatchPrintsEachChangeWithItsTimeAndEndsCleanlyOnCtrlC)
{
    VirtualPrinterProcess vp;
    // Port 0 leaves the choice of the HTTP port to the system, so the real address has to be taken
    // from the log below.
    ASSERT_TRUE(vp.Start({"--family", "Egret", "--http", "127.0.0.1:0"})) << qPrintable(vp.Log());
    const QRegularExpressionMatch http =
        QRegularExpression(QStringLiteral("http (http://\\S+/)")).match(vp.Log());
    ASSERT_TRUE(http.hasMatch());
    const QString base = http.captured(1);
    // The page carries the token that the state changes further down send back, so it has to be
    // fetched first.
    const QByteArray token =
        QRegularExpression(QStringLiteral("name=\"live-view-token\" content=\"([0-9a-f]+)\""))
            .match(QString::fromUtf8(Fetch(base)))
            .captured(1)
            .toLatin1();
    ASSERT_FALSE(token.isEmpty());

    QProcess watch;
    watch.start(BuiltProgram("printer-cli"), On("Egret E4", vp, {"--json", "status", "--watch", "0.2"}));
    ASSERT_TRUE(watch.waitForStarted(10000));
    const auto states = [](const QByteArray& line) {
        return QJsonDocument::fromJson(line).object().value("states").toArray();
    };
    // The first line comes without any change: it reports the state the watch finds at its start,
    // with the time as an ISO date.
    const QByteArray first = NextLine(watch, 10000);
    EXPECT_EQ(states(first), QJsonArray{"ready"}) << first.toStdString();
    EXPECT_TRUE(
        QDateTime::fromString(QJsonDocument::fromJson(first).object().value("time").toString(), Qt::ISODate)
            .isValid())
        << first.toStdString();

    // The next line is awaited before the fault is taken back. Switching on and off in one go
    // could fall between two polls, and the watch would see no change.
    ASSERT_NE(Fetch(base + QStringLiteral("api/state/1/paper-out/1"), token), QByteArray("failed"));
    const QByteArray changed = NextLine(watch, 10000);
    EXPECT_EQ(states(changed), QJsonArray{"paperOut"}) << changed.toStdString();
    ASSERT_NE(Fetch(base + QStringLiteral("api/state/1/paper-out/0"), token), QByteArray("failed"));
    const QByteArray back = NextLine(watch, 10000);
    EXPECT_EQ(states(back), QJsonArray{"ready"}) << back.toStdString();

    ::kill(static_cast<pid_t>(watch.processId()), SIGINT);
    ASSERT_TRUE(watch.waitForFinished(5000));
    // A process killed by the default action of SIGINT would count as CrashExit. A normal exit
    // with 0 shows that the watch handles the signal and ends by itself.
    EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.exitCode(), 0) << watch.readAllStandardError().toStdString();
    // No change, no line: the unchanged polls in between printed nothing.
    EXPECT_TRUE(watch.readAllStandardOutput().trimmed().isEmpty());
}

} // namespace
} // namespace ppu::test
