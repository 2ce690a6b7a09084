// The main window against virtual printers on loopback TCP ports, through the
// program's own printer libraries.
#include "FormContext.h"
#include "FormMain_Mobile.h"
#include "MainWindowClicks.h"
#include "QtPrinters.h"
#include "TempProgramDir.h"
#include "VirtualPrinterProcess.h"
#include "WindowContext.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

// Runs the main window against simulator processes and compares what the window shows with what
// the printers report. The fixture gives each run its own program directory in a temporary folder,
// with the delivered data copied in. The test starts the printers first, because their ports go
// into the printer list, and writes that list before it creates the window. It then selects rows
// and clicks buttons. Results are read from the recorded message boxes, the active printer, the
// recorded tool starts and the simulator's JSON state.
class EndToEndTest : public ::testing::Test, public WindowContext<PortLibraries> {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so a build without the
        // simulator reports a skip and not a failure.
        if (!QFile::exists(VirtualPrinterProcess::Program()))
            GTEST_SKIP() << "virtual-printer is not built";
        // The trailing slash matters: paths are made by plain concatenation, as in ProgramDir +
        // "files/PrinterList.txt".
        const QString program = dir.path() + QLatin1Char('/');
        CopyDeliveredData(program);
        env.ProgramDir = program;
    }

    // A printer that has already printed: its length counter comes from its state file.
    std::unique_ptr<VirtualPrinterProcess> StartPrinter(const QString& family, qint64 printedDotLines)
    {
        const QString state = dir.path() + QStringLiteral("/%1.json").arg(family);
        QFile f(state);
        if (f.open(QIODevice::WriteOnly))
            f.write(
                QJsonDocument(QJsonObject{{QStringLiteral("printedDotLines"), printedDotLines}}).toJson());
        // Closing flushes the JSON to disk before the process is started with this file.
        f.close();
        auto printer = std::make_unique<VirtualPrinterProcess>();
        // ASSERT_TRUE cannot be used here, since it returns without a value. The caller therefore
        // checks Port() before it goes on.
        EXPECT_TRUE(
            printer->Start({QStringLiteral("--family"), family, QStringLiteral("--state-file"), state}))
            << printer->Log().toStdString();
        return printer;
    }
    static int Jobs(VirtualPrinterProcess& printer)
    {
        // A state without "jobs" counts as 0, because a missing value converts to an empty array.
        return static_cast<int>(printer.State().value(QStringLiteral("jobs")).toArray().size());
    }

    // The test:: prefix is needed: inside the class the bare name would find this member and not
    // the free function.
    QAbstractButton* Button(const char* name) const { return test::Button(window.get(), name); }
    void ClickRow(int row) { test::ClickRow(window.get(), row); }
    int VisibleFunctionButtons() const
    {
        int n = 0;
        // The visibility is taken relative to the window, so a button inside a hidden container is
        // not counted either.
        for (auto* b :
             window->findChild<QGroupBox*>(QStringLiteral("gpbFunction"))->findChildren<QAbstractButton*>())
            n += b->isVisibleTo(window.get()) ? 1 : 0;
        return n;
    }

    // Declared before the window, so it is destroyed after it and the directory outlives the
    // window that uses it.
    QTemporaryDir dir;
    std::unique_ptr<T_frmMain_Mobile> window;
};

TEST_F(EndToEndTest, ConnectionConfigurationPageAndPrintLengthAgainstVirtualPrinters)
{
    struct Case {
        const char* name;
        const char* family;
        qint64 printedDotLines;
        int functionButtons;
        bool printLength;
    };
    // The order is also the row order in the window and the index into printers. The Plover count
    // is 47999, one short of 6 * 8000, so the expected length of 5 shows that the division rounds
    // down.
    const Case cases[] = {
        {"Egret E4", "Egret", 24000, 9, true},
        {"Plover P58", "Plover", 8000 * 5 + 7999, 8, true},
        {"Crane C3", "Crane", 0, 5, false},
    };
    std::vector<std::unique_ptr<VirtualPrinterProcess>> printers;
    QByteArray list;
    for (const Case& c : cases) {
        printers.push_back(StartPrinter(QLatin1String(c.family), c.printedDotLines));
        // Stops here, so that no list entry is written with port 0.
        ASSERT_NE(printers.back()->Port(), 0);
        list += QByteArray(c.name) + "|NET|" + printers.back()->PortString().toUtf8() + "\r\n";
    }
    // Nothing listens on port 1: the connection test must fail.
    list += "Gull G80|NET|NET,127.0.0.1:1\r\n";
    QFile f(env.ProgramDir + QStringLiteral("files/PrinterList.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(list);
    f.close();

    window = std::make_unique<T_frmMain_Mobile>(ctx, QStringList{QStringLiteral("-EN")});
    window->show();
    ASSERT_TRUE(messages.boxes.isEmpty());
    const QString connectOk = texts.Global(QStringLiteral("_ConnectOK"));
    // With an empty text here, the comparison below would also accept a box without a message.
    ASSERT_FALSE(connectOk.isEmpty());

    for (int row = 0; row < 3; ++row) {
        const Case& c = cases[row];
        VirtualPrinterProcess& vp = *printers[row];
        SCOPED_TRACE(c.name);
        ClickRow(row);
        // Fatal, because the clicks below would otherwise go to the wrong printer.
        ASSERT_EQ(printer.ActivePrinter.PrinterName, QLatin1String(c.name));
        EXPECT_EQ(VisibleFunctionButtons(), c.functionButtons);
        EXPECT_EQ(Button("Button1")->isVisibleTo(window.get()), c.printLength);

        // Cleared before the click, so the count of one covers just the boxes this click raises.
        messages.Clear();
        Button("btnConnectTest")->click();
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().kind, Kind::Information);
        EXPECT_EQ(messages.Last().text, connectOk);

        if (c.printLength) {
            messages.Clear();
            Button("Button1")->click();
            ASSERT_EQ(messages.boxes.size(), 1);
            EXPECT_EQ(messages.Last().kind, Kind::Information);
            QString expected = texts.TextOf(QStringLiteral("FormMain_Mobile_Button1MSG"));
            const qsizetype at = expected.indexOf(QStringLiteral("{1}"));
            ASSERT_GE(at, 0);
            // Replaces the three characters of "{1}" with the whole-number quotient: 24000 gives
            // "3" and 47999 gives "5".
            expected.replace(at, 3, QString::number(c.printedDotLines / 8000));
            EXPECT_EQ(messages.Last().text, expected);
        }

        const int jobsBefore = Jobs(vp);
        Button("btnPrintConfigInfo")->click();
        EXPECT_EQ(printer.ActivePrinter.LastResult, 0);
        // The printer is a separate process and may record the job after the click has returned,
        // so its state is polled for up to five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Jobs(vp) > jobsBefore; }, 5000))
            << "the configuration page was not printed";
        // One box is still recorded from the step before, so this bound means that printing the
        // configuration page added none.
        EXPECT_TRUE(messages.boxes.size() <= 1);
    }

    // The firmware request (with the update tool in place, and confirmed) puts the printer
    // into its update mode and starts the tool.
    QDir().mkpath(env.ProgramDir + QStringLiteral("FWUpdate"));
    QFile tool(env.FirmwareToolPath());
    // An empty file marked executable is enough, since the test looks at the recorded start and
    // not at what the tool does.
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    // Row 1 is the Plover, so the state to watch below is that of printers[1].
    ClickRow(1);
    messages.Clear();
    Button("btnDFU")->click();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Confirm);
    EXPECT_EQ(printers[1]
                  ->WaitForState([](const QJsonObject& s) {
                      return s.value(QStringLiteral("mode")).toString() == QLatin1String("firmware-update");
                  })
                  .value(QStringLiteral("mode"))
                  .toString(),
              QStringLiteral("firmware-update"));
    // Fatal, because starts[0] is read next.
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts[0].program, env.FirmwareToolPath());

    // Row 3 is the entry on port 1, which has no simulator behind it.
    ClickRow(3);
    messages.Clear();
    Button("btnConnectTest")->click();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    // Just the translated prefix and its colon are compared; the detail after them is left open.
    EXPECT_TRUE(
        messages.Last().text.startsWith(texts.Global(QStringLiteral("_Err_OpenPort")) + QLatin1Char(':')));
    EXPECT_NE(printer.ActivePrinter.LastResult, 0);
}

} // namespace
} // namespace ppu::test
