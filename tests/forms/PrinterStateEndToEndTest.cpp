// The main window's printer state against virtual printers on loopback TCP, through the
// program's own libraries and its real waits (the window's event loop runs meanwhile).
#include "FormContext.h"
#include "FormMain_Mobile.h"
#include "MainWindowClicks.h"
#include "MuteHost.h"
#include "QtPrinters.h"
#include "QtServices.h"
#include "TempProgramDir.h"
#include "VirtualPrinterProcess.h"
#include "WindowContext.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

class PrinterStateTest : public ::testing::Test, public WindowContext<PortLibraries, EventLoopPause> {
protected:
    void SetUp() override
    {
        if (!QFile::exists(VirtualPrinterProcess::Program()))
            GTEST_SKIP() << "virtual-printer is not built";
        const QString program = dir.path() + QLatin1Char('/');
        CopyDeliveredData(program);
        env.ProgramDir = program;
    }

    VirtualPrinterProcess& Printer(const char* family, const char* fault = nullptr)
    {
        printers.push_back(std::make_unique<VirtualPrinterProcess>());
        QStringList arguments{QStringLiteral("--family"), QLatin1String(family)};
        if (fault)
            arguments << QStringLiteral("--fault") << QLatin1String(fault);
        EXPECT_TRUE(printers.back()->Start(arguments)) << printers.back()->Log().toStdString();
        return *printers.back();
    }
    void WriteList(const QByteArray& list)
    {
        QFile f(env.ProgramDir + QStringLiteral("files/PrinterList.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(list);
    }
    // The window as the program starts it: it asks each printer it selects.
    void Open(const char* language)
    {
        window = std::make_unique<T_frmMain_Mobile>(ctx, QStringList{QLatin1String(language)});
        window->AskStateOnSelection = true;
        window->show();
    }
    QString Words() const { return window->findChild<QLabel*>(QStringLiteral("lblStatusWords"))->text(); }
    // Waits (with a bound) until the shown state is no longer the "asking" line or empty.
    QString AnsweredWords()
    {
        const QString asking = texts.TextOf(QStringLiteral("FormMain_Mobile_StateAsking"));
        QElapsedTimer clock;
        clock.start();
        while ((Words().isEmpty() || Words() == asking) && clock.elapsed() < 5000)
            QTest::qWait(10);
        return Words();
    }
    QAbstractButton* Button(const char* name) const { return test::Button(window.get(), name); }
    void ClickRow(int row) { test::ClickRow(window.get(), row); }
    static int Counter(VirtualPrinterProcess& vp, const char* name)
    {
        return VirtualPrinterProcess::Counter(vp.State(), name);
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<VirtualPrinterProcess>> printers;
    std::unique_ptr<T_frmMain_Mobile> window;
};

TEST_F(PrinterStateTest, PaperOutIsShownInEachLanguageWhenThePrinterIsSelected)
{
    VirtualPrinterProcess& vp = Printer("Plover", "paper-out");
    WriteList("Plover P58|NET|" + vp.PortString().toUtf8() + "\r\n");
    const struct {
        const char* language;
        const char* words;
    } cases[] = {{"-CN", "缺纸"}, {"-EN", "Paper out"}, {"-TW", "缺紙"}, {"-JP", "用紙切れ"}};
    for (const auto& c : cases) {
        Open(c.language);
        EXPECT_EQ(AnsweredWords(), QString::fromUtf8(c.words)) << c.language;
        EXPECT_TRUE(window->LastState().StopsPrinting());
        window.reset();
    }
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(PrinterStateTest, EachLanguageShowsItsStateAndRefreshAsksAgain)
{
    VirtualPrinterProcess& egret = Printer("Egret", "cover-open");
    VirtualPrinterProcess& crane = Printer("Crane");
    VirtualPrinterProcess& kite = Printer("Kite", "buffer-full");
    WriteList("Egret E4|NET|" + egret.PortString().toUtf8() + "\r\nCrane C3|NET|" +
              crane.PortString().toUtf8() + "\r\nKite Z4|NET|" + kite.PortString().toUtf8() + "\r\n");
    Open("-EN");
    EXPECT_EQ(AnsweredWords(), QStringLiteral("Cover open"));
    ClickRow(1);
    EXPECT_EQ(AnsweredWords(), QStringLiteral("Ready"));
    EXPECT_FALSE(window->LastState().StopsPrinting());
    ClickRow(2);
    EXPECT_EQ(AnsweredWords(), QStringLiteral("Buffer full"));

    const int asked = Counter(kite, "statusQueries");
    Button("btnRefreshStatus")->click();
    EXPECT_EQ(AnsweredWords(), QStringLiteral("Buffer full"));
    EXPECT_EQ(Counter(kite, "statusQueries"), asked + 1);
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(PrinterStateTest, AStateThatStopsPrintingIsShownBeforeATestTextAndCancelSendsNothing)
{
    VirtualPrinterProcess& vp = Printer("Plover", "paper-out");
    WriteList("Plover P58|NET|" + vp.PortString().toUtf8() + "\r\n");
    Open("-EN");
    ASSERT_EQ(AnsweredWords(), QStringLiteral("Paper out"));
    const int received = Counter(vp, "bytesReceived");

    messages.ConfirmAnswer = false;
    Button("btnPrintText")->click();
    ASSERT_EQ(messages.Count(Kind::Confirm), 1);
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("Paper out")))
        << messages.Last().text.toStdString();
    // Only the status query went to the printer: no dialog, no job.
    const QJsonObject state = vp.State();
    EXPECT_EQ(
        state.value(QStringLiteral("counters")).toObject().value(QStringLiteral("bytesReceived")).toInt(),
        received + static_cast<int>(StatusQuery::Query(ProtocolKind::Esc).size()));
    EXPECT_TRUE(state.value(QStringLiteral("jobs")).toArray().isEmpty());
}

TEST_F(PrinterStateTest, NoQueryWhileAnExchangeOrADialogHoldsThePort)
{
    VirtualPrinterProcess& silent = Printer("Crane", "silent");
    WriteList("Crane C3|NET|" + silent.PortString().toUtf8() + "\r\n");
    Open("-EN");
    EXPECT_EQ(AnsweredWords(), QStringLiteral("No answer"));

    // A dialog's exchange holds the port: nothing is asked.
    ASSERT_EQ(printer.OpenPort(printer.ActivePrinter.PortString), 0);
    EXPECT_FALSE(window->QueryState());
    printer.ClosePort();
    // Nor while a dialog is up.
    QDialog dialog(window.get());
    bool asked = true;
    QTimer::singleShot(0, &dialog, [&] {
        asked = window->QueryState();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_FALSE(asked);

    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(PrinterStateTest, AHostThatNeverAnswersNeitherStallsTheWindowNorKeepsItWaiting)
{
    const struct {
        const char* host;
        bool connectHangs;
    } cases[] = {{"takes the connection and stays silent", false}, {"never completes the connect", true}};
    for (const auto& c : cases) {
        MuteHost host(c.connectHangs);
        ASSERT_TRUE(host.Ok()) << c.host;
        WriteList("Crane C3|NET|" + host.PortString() + "\r\n");
        // A timer ticks in the window's thread all the while: the longest gap between two
        // ticks while the query runs is how long the window stood still for it. (The bound
        // leaves room for a loaded machine; a window that waited in the query's reads
        // would stand still 400 ms at a time, in its connect a whole second.)
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = -1, longestGap = 0;
        int ticksWhileAsking = 0;
        QTimer ticker;
        ticker.setInterval(20);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (window == nullptr || !window->StateQueryRunning()) {
                lastTick = -1;
                return;
            }
            if (lastTick >= 0)
                longestGap = std::max(longestGap, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
            ++ticksWhileAsking;
        });
        ticker.start();
        Open("-EN"); // asks the selected printer
        // The query starts once the selection shows.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->StateQueryRunning(); }, 1000)) << c.host;
        const qint64 askedAt = clock.elapsed();
        EXPECT_TRUE(QTest::qWaitFor([this] { return Words() == QStringLiteral("No answer"); }, 5000))
            << c.host << ": " << Words().toStdString();
        const qint64 answeredMs = clock.elapsed() - askedAt;
        ticker.stop();
        EXPECT_FALSE(window->StateQueryRunning()) << c.host;
        EXPECT_LE(answeredMs, StatusQueryLimitMs + 500) << c.host;
        // A window that waited in the query would not tick until the query had ended.
        EXPECT_GE(ticksWhileAsking, 10) << c.host;
        EXPECT_LT(longestGap, 300) << c.host;
        window.reset();
    }
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(PrinterStateTest, EscapeStopsTheQueryAtOnceAndRefreshAsksAgainOnceThePortIsFree)
{
    MuteHost host(true);
    ASSERT_TRUE(host.Ok());
    WriteList("Crane C3|NET|" + host.PortString() + "\r\n");
    Open("-EN");
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->StateQueryRunning(); }, 1000));
    QTest::qWait(50);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(Words(), QStringLiteral("Query stopped"));
    EXPECT_FALSE(window->StateQueryRunning());

    // The stopped query still waits for its connect: the next one waits for the port,
    // and the window goes on meanwhile.
    Button("btnRefreshStatus")->click();
    EXPECT_TRUE(window->StateQueryRunning());
    EXPECT_EQ(Words(), texts.TextOf(QStringLiteral("FormMain_Mobile_StateAsking")));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Words() == QStringLiteral("No answer"); },
                                2 * StatusQueryLimitMs + 1000))
        << Words().toStdString();
    EXPECT_TRUE(messages.boxes.isEmpty());
}

} // namespace
} // namespace ppu::test
