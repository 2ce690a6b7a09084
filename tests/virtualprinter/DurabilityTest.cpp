// What the virtual printer confirmed to a client is there after it is killed at
// once, and the pictures of a run never overwrite those of the run before.
#include "VirtualPrinterProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using ppu::test::VirtualPrinterProcess;

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Sends bytes and waits for `answerBytes` bytes of answer; what came.
QByteArray Exchange(quint16 port, const QByteArray& bytes, int answerBytes)
{
    // An unreachable port gives an empty array, which the callers' size check turns into a
    // failure. With answerBytes 0 the read loop below is skipped: the bytes are sent, the
    // connection is closed, and the caller has to find another way to learn that the printer is
    // done.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(bytes);
    // No event loop runs here, so the blocking wait is what moves the bytes from Qt's buffer to
    // the network. It ends when the buffer is empty or when a wait fails.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
    }
    QByteArray answer;
    QDeadlineTimer deadline(10000);
    // The answer may come in several parts, so the loop collects until the count is reached or ten
    // seconds in all have passed. readAll takes whatever is there, so the result can also be
    // longer than asked, which an exact size check notices.
    while (answer.size() < answerBytes && !deadline.hasExpired()) {
        socket.waitForReadyRead(static_cast<int>(std::min<qint64>(100, deadline.remainingTime())));
        answer += socket.readAll();
    }
    socket.disconnectFromHost();
    // Qt does not allow waitForDisconnected on a socket that is already unconnected, hence the
    // check first.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(5000);
    return answer;
}

// The family's factory block with another Bluetooth name, sealed with its sum.
QByteArray BlockNamed(const QJsonObject& state, const QByteArray& name)
{
    // The state carries the block as hexadecimal text. It must decode to 256 bytes, as the sum
    // below reads bytes 0 to 253 and is stored in bytes 254 and 255.
    QByteArray block = QByteArray::fromHex(state.value("block").toString().toLatin1());
    // Replaces as many bytes as the name has, so the block keeps its length. "Kept-7" fills bytes
    // 10 to 15 and the zero at 16 ends it, whatever is left of a longer old name.
    block.replace(10, name.size(), name);
    block[10 + name.size()] = '\0';
    quint16 sum = 0;
    for (int i = 0; i < 254; ++i)
        sum = static_cast<quint16>(sum + static_cast<unsigned char>(block[i]));
    // Low byte first. The sum leaves out its own two bytes, and 254 bytes of at most 255 add up to
    // 64770 at most, so 16 bits hold it.
    block[254] = static_cast<char>(sum & 0xFF);
    block[255] = static_cast<char>(sum >> 8);
    return block;
}

// The last font packet of a download (not full), of the printer's packet size.
QByteArray LastFontPacket(int packetSize)
{
    // The length field 05 00 counts only the five bytes of "fonts". The rest of the packet is
    // filled with FF up to packetSize, and the test expects a font of size 5, without the filler.
    QByteArray packet = Hex("DDCCBBAA00000000") + Hex("0500") + QByteArray("fonts");
    packet.append(QByteArray(packetSize - 5, '\xFF'));
    return packet + Hex("A901");
}

TEST(Durability, WhatThePrinterConfirmedSurvivesAKillRightAfterItsAnswer)
{
    // These status questions follow the writes that have no answer of their own. Each is answered
    // with one byte, and that byte is taken as the confirmation of the write before it.
    const QByteArray escStatus = Hex("100401");
    const QByteArray tsplStatus = Hex("1B213F");
    const struct {
        const char* what;
        const char* family;
        std::function<QByteArray(const QJsonObject&)> write; // the write and a question after it
        int answerBytes;
        std::function<bool(const QJsonObject&)> kept;
    } cases[] = {
        {"parameter block", "Plover",
         [&](const QJsonObject& s) { return Hex("1263") + BlockNamed(s, "Kept-7") + escStatus; }, 1,
         [](const QJsonObject& s) {
             return s.value("settings").toObject().value("bluetoothName").toString() == "Kept-7";
         }},
        {"font", "Plover", [](const QJsonObject&) { return Hex("1246") + LastFontPacket(1024); }, 2 + 12,
         [](const QJsonObject& s) {
             const QJsonArray fonts = s.value("fonts").toArray();
             return fonts.size() == 1 && fonts.first().toObject().value("size").toInt() == 5;
         }},
        {"NV image", "Plover",
         [&](const QJsonObject&) { return Hex("1C710101000100") + QByteArray(8, '\xFF') + escStatus; }, 1,
         [](const QJsonObject& s) {
             // The command gives the width as 1 unit of 8 dots and the height likewise, so eight
             // data bytes follow and the stored image must report 8 dots.
             const QJsonArray images = s.value("images").toArray();
             return images.size() == 1 && images.first().toObject().value("widthDots").toInt() == 8;
         }},
        {"NV graphics", "Plover",
         [&](const QJsonObject&) { return Hex("1D284C0D00304330413101080002003181C3") + escStatus; }, 1,
         [](const QJsonObject& s) { return s.value("graphics").toArray().size() == 1; }},
        {"flash file", "Egret",
         [&](const QJsonObject&) { return QByteArray("DOWNLOAD F,\"KEPT.TXT\",5,hello") + tsplStatus; }, 1,
         [](const QJsonObject& s) {
             const QJsonArray files = s.value("files").toArray();
             return files.size() == 1 && files.first().toObject().value("name").toString() == "KEPT.TXT";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case means no state file from the case before, so the checks
        // can ask for exactly one font, image or file.
        QTemporaryDir dir;
        const QStringList arguments{"--family",     c.family,
                                    "--state-file", dir.filePath("state.json"),
                                    "--output-dir", dir.filePath("out")};
        VirtualPrinterProcess printer;
        ASSERT_TRUE(printer.Start(arguments)) << qPrintable(printer.Log());
        const QByteArray bytes = c.write(printer.State());
        // The full answer has to be in before the kill: without it the printer has promised
        // nothing and a lost write would prove nothing.
        ASSERT_EQ(Exchange(printer.Port(), bytes, c.answerBytes).size(), c.answerBytes);
        // Comes straight after the answer. Any wait here would give a late save time to finish and
        // hide that the answer came too early.
        printer.Kill();

        // Gets the same arguments, so what it reports about the write can only come from what the
        // killed process left on disk.
        VirtualPrinterProcess restarted;
        ASSERT_TRUE(restarted.Start(arguments)) << qPrintable(restarted.Log());
        EXPECT_TRUE(c.kept(restarted.State())) << qPrintable(restarted.Log());
    }
}

TEST(Durability, JobNumbersGoOnAfterARestartAndTheLastRunsPicturesStay)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    const QStringList arguments{"--family",     "Plover", "--state-file", dir.filePath("state.json"),
                                "--output-dir", out};
    // Looks at the last job only. The empty check must come first, as last() may not be called on
    // an empty array.
    const auto pictureWritten = [](const QJsonObject& s) {
        const QJsonArray jobs = s.value("jobs").toArray();
        return !jobs.isEmpty() && !jobs.last().toObject().value("png").toString().isEmpty();
    };
    QByteArray firstPicture;
    {
        VirtualPrinterProcess printer;
        ASSERT_TRUE(printer.Start(arguments)) << qPrintable(printer.Log());
        // Printing gives no answer to wait for, so Exchange returns after sending and WaitForState
        // does the waiting.
        Exchange(printer.Port(), QByteArray("first\n") + Hex("1D5600"), 0);
        ASSERT_TRUE(pictureWritten(printer.WaitForState(pictureWritten)));
        QFile file(QDir(out).filePath("job-0001-receipt.png"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        firstPicture = file.readAll();
        // Killed: its last dump may not know the job yet, the picture does.
        printer.Kill();
    }
    VirtualPrinterProcess restarted;
    ASSERT_TRUE(restarted.Start(arguments)) << qPrintable(restarted.Log());
    // Two lines instead of one make this picture differ from the first, so a second job written
    // under number 1 would show in the comparison at the end.
    Exchange(restarted.Port(), QByteArray("second\nthird\n") + Hex("1D5600"), 0);
    const QJsonObject state = restarted.WaitForState(pictureWritten);
    ASSERT_TRUE(pictureWritten(state));
    // Number 2 is expected even when the saved state missed job 1, whose picture was already in
    // the output directory.
    EXPECT_EQ(state.value("jobs").toArray().last().toObject().value("index").toInt(), 2);
    EXPECT_TRUE(QFile::exists(QDir(out).filePath("job-0002-receipt.png")));
    QFile first(QDir(out).filePath("job-0001-receipt.png"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), firstPicture);
}

} // namespace
