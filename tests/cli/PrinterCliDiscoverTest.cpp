// printer-cli discover: virtual printers on loopback addresses found, listed and added to
// the printer list once.
#include "CliProgram.h"
#include "VirtualPrinterProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ppu::test {
namespace {

// A file that cannot be opened reads as empty, which then shows up as a mismatch in the
// comparison.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PrinterCliDiscover, FindsPrintersOnLoopbackAddressesAndAddsThoseNotListed)
{
    VirtualPrinterProcess plover, crane;
    // Port 0 lets the system pick a free port. The second printer then has to use the same number
    // on its own address, because discover is given a single --tcp-port for the whole network.
    ASSERT_TRUE(plover.Start({"--family", "Plover", "--listen", "127.0.0.2:0"})) << qPrintable(plover.Log());
    const QString port = QString::number(plover.Port());
    ASSERT_TRUE(crane.Start({"--family", "Crane", "--listen", "127.0.0.4:" + port}))
        << qPrintable(crane.Log());

    QTemporaryDir dir;
    const QString list = dir.filePath("PrinterList.txt");
    // One printer is in the list from the start, so a single run shows both outcomes: one already
    // listed and one added.
    const QByteArray listed = "Plover P58|NET|NET,127.0.0.2:" + port.toLatin1() + "\r\n";
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(listed);
    // Closing writes the buffered line out before the other process reads the file.
    file.close();

    // The options before "discover" belong to the program, those after it to the command.
    const QStringList discover{"--json",       "--list",     list, "discover", "--network",
                               "127.0.0.0/24", "--tcp-port", port, "--add"};
    CliRun run = Cli(discover);
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    QJsonObject result = run.Json().toObject();
    QJsonArray printers = result.value("printers").toArray();
    // Stops the test here on a wrong count, since the loop below indexes two entries.
    ASSERT_EQ(printers.size(), 2) << qPrintable(run.out);
    // The rows are matched by position, so the printers must be reported in address order.
    const struct {
        const char* port;
        const char* model;
        const char* language;
        bool inList;
    } expected[] = {{"NET,127.0.0.2:", "Plover P58", "ESC", true},
                    {"NET,127.0.0.4:", "Crane C3", "CPCL", false}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject p = printers[i].toObject();
        EXPECT_EQ(p.value("port").toString(), QLatin1String(expected[i].port) + port);
        EXPECT_EQ(p.value("portType").toString(), "NET");
        EXPECT_EQ(p.value("model").toString(), QLatin1String(expected[i].model));
        EXPECT_EQ(p.value("language").toString(), QLatin1String(expected[i].language));
        EXPECT_EQ(p.value("inList").toBool(), expected[i].inList);
        // With --add, a printer is added exactly when it was not in the list before.
        EXPECT_EQ(p.value("added").toBool(), !expected[i].inList);
    }
    EXPECT_EQ(result.value("added").toInt(), 1);
    // The /24 network ends at .254 because .255 is its broadcast address.
    EXPECT_EQ(result.value("network").toObject().value("last").toString(), "127.0.0.254");
    // The new entry goes after the existing bytes, which stay as they were, in the same form:
    // name, port type and port, ended by CR LF.
    const QByteArray afterFirst = listed + "Crane C3|NET|NET,127.0.0.4:" + port.toLatin1() + "\r\n";
    EXPECT_EQ(readAll(list), afterFirst);

    // Again: both are marked as listed and nothing is added twice.
    run = Cli(discover);
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    result = run.Json().toObject();
    EXPECT_EQ(result.value("added").toInt(), 0);
    for (const QJsonValue& p : result.value("printers").toArray())
        EXPECT_TRUE(p.toObject().value("inList").toBool());
    EXPECT_EQ(readAll(list), afterFirst);

    // As text: one line per printer, the listed ones marked.
    run = Cli({"--list", list, "discover", "--network", "127.0.0.2-4", "--tcp-port", port});
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    const QStringList lines = run.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << qPrintable(run.out);
    // The second line is the Crane printer, with tabs between its fields. It counts as listed now
    // because the first run added it.
    EXPECT_TRUE(lines[1].startsWith("NET,127.0.0.4:" + port + "\tCrane C3\tCPCL")) << qPrintable(lines[1]);
    EXPECT_TRUE(lines[1].endsWith("(in the list)")) << qPrintable(lines[1]);
}

TEST(PrinterCliDiscover, RefusesARangeItCannotTakeBeforeAnyTraffic)
{
    // No virtual printer is started, as each row has to fail on its arguments alone. A /8 leaves
    // 24 bits for hosts, 16777216 addresses, far above the limit of 65534.
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"--network", "127.0.0.300"}, "127.0.0.300 is no address, address range or network"},
        {{"--network", "127.0.0.0/8"}, "127.0.0.0/8 holds more than 65534 addresses."},
        {{"--network", "127.0.0.2", "--tcp-port", "0"}, "--tcp-port takes a whole number from 1 to 65535"},
        {{"--network", "127.0.0.2", "--limit", "soon"}, "--limit takes a whole number from 10 to 60000"},
        {{"--network"}, "Missing argument: --network"},
        {{"127.0.0.2"}, "Unexpected argument: 127.0.0.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(u' ')));
        const CliRun run = Cli(QStringList{"--json", "discover"} + c.arguments);
        EXPECT_EQ(run.exit, 2) << qPrintable(Describe(run));
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << qPrintable(run.err);
        // With --json the failure is also reported on standard output, and its code repeats the
        // exit status, while the message is looked for on standard error.
        EXPECT_EQ(run.Json().toObject().value("error").toObject().value("code").toInt(), 2);
    }
}

} // namespace
} // namespace ppu::test
