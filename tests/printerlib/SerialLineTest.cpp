// The serial line on Linux, driven by the program's own termios code: what the line
// is set to, that it is held for one program, and what happens when the far end
// stops taking data or goes away. The printer's side is the controlling side of a
// pseudo-terminal pair, whose settings are those of the line.
#include "PortAddress.h"
#include "PrinterResult.h"
#include "SerialTransport.h"

#include <QRegularExpression>

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// The kernel's terminal settings with the speed as a number (its asm header clashes
// with <termios.h>, which the rest of the test uses).
struct termios2 {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};

namespace Result = ppu::PrinterResult;

namespace {

class SerialLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        device = QString::fromLocal8Bit(::ptsname(master));
        timings.firstByteTimeoutMs = 200;
        timings.quietGapMs = 50;
        timings.untilTimeoutMs = 300;
        timings.writeStallMs = 300;
    }
    void TearDown() override
    {
        if (master >= 0)
            ::close(master);
    }
    std::unique_ptr<ppu::Transport> Line(int baudRate)
    {
        ppu::PortAddress address;
        address.kind = ppu::PortAddress::Kind::Serial;
        address.device = device;
        address.baudRate = baudRate;
        return ppu::NewSerialTransport(address, timings);
    }
    // The line's settings as the printer's side sees them.
    termios Settings() const
    {
        termios t{};
        EXPECT_EQ(::tcgetattr(master, &t), 0);
        return t;
    }
    // Everything the printer's side receives until the line falls quiet.
    QByteArray Drain()
    {
        QByteArray out;
        char buffer[4096];
        for (;;) {
            pollfd entry{master, POLLIN, 0};
            if (::poll(&entry, 1, 200) <= 0)
                return out;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                return out;
            out.append(buffer, static_cast<int>(n));
        }
    }

    int master = -1;
    QString device;
    ppu::TransportTimings timings;
};

// Raw 8N1 without flow control at the rate of the printer list, standard or not; the
// next program finds the line as it was.
TEST_F(SerialLineTest, SetsRawEightNOneAtTheListedSpeedAndRestoresTheLineOnClose)
{
    const termios before = Settings();
    ASSERT_TRUE(before.c_lflag & ICANON) << "a fresh terminal starts in line mode";
    for (const int rate : {9600, 115200, 250000}) {
        auto line = Line(rate);
        ASSERT_EQ(line->Open(), 0) << line->Error().toStdString();
        const termios t = Settings();
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << rate;
        EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS)) << rate;
        EXPECT_TRUE((t.c_cflag & CREAD) && (t.c_cflag & CLOCAL)) << rate;
        EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP)) << rate;
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG)) << rate;
        EXPECT_FALSE(t.c_oflag & OPOST) << rate;
        termios2 speed{};
        ASSERT_EQ(::ioctl(master, TCGETS2, &speed), 0);
        EXPECT_EQ(speed.c_ospeed, static_cast<speed_t>(rate));
        EXPECT_EQ(speed.c_ispeed, static_cast<speed_t>(rate));
        // Bytes a terminal would change (CR, LF, XON, XOFF, Ctrl+C) go through as they are.
        const QByteArray bytes("\r\n\x11\x13\x03\x7f", 6);
        ASSERT_EQ(line->WriteAll(bytes), 0);
        EXPECT_EQ(Drain(), bytes) << rate;
        line->Close();
        const termios after = Settings();
        EXPECT_EQ(after.c_lflag, before.c_lflag) << rate;
        EXPECT_EQ(after.c_cflag, before.c_cflag) << rate;
        EXPECT_EQ(after.c_iflag, before.c_iflag) << rate;
    }
}

TEST_F(SerialLineTest, ALineOpenInOneProgramIsBusyForTheNext)
{
    auto first = Line(9600);
    ASSERT_EQ(first->Open(), 0) << first->Error().toStdString();
    auto second = Line(9600);
    EXPECT_EQ(second->Open(), Result::PortBusy);
    EXPECT_EQ(second->Error(), device + QStringLiteral(": in use by another program (") +
                                   QString::fromLocal8Bit(std::strerror(EBUSY)) + QLatin1Char(')'));
    first->Close();
    EXPECT_EQ(second->Open(), 0) << second->Error().toStdString();
}

// What was still queued on the line when the stall limit ran out is dropped, not
// sent in front of the next command. Only what the printer's side had already taken
// in (its receive buffer) comes before the next command.
TEST_F(SerialLineTest, TheRestOfAStalledWriteDoesNotReachTheNextCommand)
{
    auto line = Line(115200);
    ASSERT_EQ(line->Open(), 0) << line->Error().toStdString();
    ASSERT_EQ(line->WriteAll(QByteArray(4 * 1024 * 1024, 'x')), Result::WriteIncomplete);
    const QRegularExpressionMatch took =
        QRegularExpression(QStringLiteral("took (\\d+) of")).match(line->Error());
    ASSERT_TRUE(took.hasMatch()) << line->Error().toStdString();
    const qsizetype queued = took.captured(1).toLongLong();
    ASSERT_EQ(line->WriteAll("NEXT"), 0) << line->Error().toStdString();
    const QByteArray received = Drain();
    ASSERT_TRUE(received.endsWith("NEXT"));
    EXPECT_EQ(received.count('x'), received.size() - 4);
    EXPECT_LT(received.size() - 4, queued / 2) << "of " << queued << " bytes handed to the line, "
                                               << received.size() - 4 << " came before the next command";
}

// A USB adapter pulled out or a Bluetooth link lost: the far side of the line is gone.
TEST_F(SerialLineTest, ALineWhoseFarEndWentAwayReportsAClosedConnection)
{
    auto line = Line(9600);
    ASSERT_EQ(line->Open(), 0) << line->Error().toStdString();
    ::close(master);
    master = -1;
    EXPECT_EQ(line->WriteAll("x"), Result::ConnectionClosed) << line->Error().toStdString();
    QByteArray answer;
    EXPECT_EQ(line->Read(answer, 8), Result::ConnectionClosed) << line->Error().toStdString();
    EXPECT_TRUE(answer.isEmpty());
}

} // namespace
