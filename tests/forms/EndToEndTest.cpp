// The main window against virtual printers on loopback TCP ports, through the
// program's own printer libraries.
#include "FormContext.h"
#include "FormMain_Mobile.h"
#include "NonSleepingPause.h"
#include "PortPrinterLibrary.h"
#include "QtPrinters.h"
#include "RecordingMessageBoxService.h"
#include "RecordingProcessLauncher.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

// One virtual printer process on a free loopback port, with its state file.
class VirtualPrinterProcess {
public:
    VirtualPrinterProcess(const QString& family, const QString& stateFile) : stateFile_(stateFile)
    {
        process_.setProgram(qEnvironmentVariable("PPU_BIN_DIR") + QStringLiteral("/virtual-printer"));
        process_.setArguments({QStringLiteral("--family"), family, QStringLiteral("--listen"),
                               QStringLiteral("127.0.0.1:0"), QStringLiteral("--state-file"), stateFile});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(5000))
            return;
        const QRegularExpression listening(QStringLiteral("^listening 127\\.0\\.0\\.1:(\\d+)"));
        QElapsedTimer timer;
        timer.start();
        while (port_ == 0 && timer.elapsed() < 10000) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(500))
                continue;
            while (process_.canReadLine()) {
                const auto match = listening.match(QString::fromUtf8(process_.readLine()).trimmed());
                if (match.hasMatch())
                    port_ = match.captured(1).toInt();
            }
        }
    }
    ~VirtualPrinterProcess()
    {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    int Port() const { return port_; }
    QJsonObject State() const
    {
        QFile f(stateFile_);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    int Jobs() const { return static_cast<int>(State().value(QStringLiteral("jobs")).toArray().size()); }

private:
    QProcess process_;
    QString stateFile_;
    int port_ = 0;
};

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString bin = qEnvironmentVariable("PPU_BIN_DIR");
        if (!QFile::exists(bin + QStringLiteral("/virtual-printer")))
            GTEST_SKIP() << "virtual-printer is not built";
        const QString program = dir.path() + QLatin1Char('/');
        QDir().mkpath(program + QStringLiteral("files"));
        QDir().mkpath(program + QStringLiteral("icons"));
        for (const QString& name : QDir(bin + QStringLiteral("/files")).entryList(QDir::Files)) {
            if (name != QLatin1String("PrinterList.txt"))
                QFile::copy(bin + QStringLiteral("/files/") + name, program + QStringLiteral("files/") + name);
        }
        QFile::copy(bin + QStringLiteral("/icons/icon.ico"), program + QStringLiteral("icons/icon.ico"));
        env.ProgramDir = program;
    }

    std::unique_ptr<VirtualPrinterProcess> StartPrinter(const QString& family, qint64 printedDotLines)
    {
        const QString state = dir.path() + QStringLiteral("/%1.json").arg(family);
        // A printer that has already printed: its length counter comes from the state file.
        QFile f(state);
        if (f.open(QIODevice::WriteOnly))
            f.write(QJsonDocument(QJsonObject{{QStringLiteral("printedDotLines"), printedDotLines}}).toJson());
        f.close();
        auto printer = std::make_unique<VirtualPrinterProcess>(family, state);
        EXPECT_NE(printer->Port(), 0) << "virtual printer " << family.toStdString() << " did not start";
        return printer;
    }

    QAbstractButton* Button(const char* name) const
    {
        return window->findChild<QAbstractButton*>(QLatin1String(name));
    }
    void ClickRow(int row)
    {
        auto* list = window->findChild<QTreeWidget*>(QStringLiteral("lvPrinterList"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(row)).center());
    }
    int VisibleFunctionButtons() const
    {
        int n = 0;
        for (auto* b : window->findChild<QGroupBox*>(QStringLiteral("gpbFunction"))->findChildren<QAbstractButton*>())
            n += b->isVisibleTo(window.get()) ? 1 : 0;
        return n;
    }

    QTemporaryDir dir;
    Environment env;
    TextStore texts;
    ModelCatalogue catalogue{texts};
    RecordingMessageBoxService messages;
    NonSleepingPause pause;
    RecordingProcessLauncher launcher;
    PortPrinterLibrary tspl{LibraryKind::Tspl}, cpcl{LibraryKind::Cpcl}, esc{LibraryKind::Esc};
    PrinterLink printer{tspl, cpcl, esc, texts, catalogue, messages, pause};
    FormContext ctx{env, texts, catalogue, messages, pause, launcher, printer};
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
    const Case cases[] = {
        {"Egret E4", "Egret", 24000, 9, true},
        {"Plover P58", "Plover", 8000 * 5 + 7999, 8, true},
        {"Crane C3", "Crane", 0, 5, false},
    };
    std::vector<std::unique_ptr<VirtualPrinterProcess>> printers;
    QByteArray list;
    for (const Case& c : cases) {
        printers.push_back(StartPrinter(QLatin1String(c.family), c.printedDotLines));
        ASSERT_NE(printers.back()->Port(), 0);
        list += QByteArray(c.name) + "|NET|NET,127.0.0.1:" + QByteArray::number(printers.back()->Port()) + "\r\n";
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
    ASSERT_FALSE(connectOk.isEmpty());

    for (int row = 0; row < 3; ++row) {
        const Case& c = cases[row];
        VirtualPrinterProcess& vp = *printers[row];
        SCOPED_TRACE(c.name);
        ClickRow(row);
        ASSERT_EQ(printer.ActivePrinter.PrinterName, QLatin1String(c.name));
        EXPECT_EQ(VisibleFunctionButtons(), c.functionButtons);
        EXPECT_EQ(Button("Button1")->isVisibleTo(window.get()), c.printLength);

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
            expected.replace(at, 3, QString::number(c.printedDotLines / 8000));
            EXPECT_EQ(messages.Last().text, expected);
        }

        const int jobsBefore = vp.Jobs();
        Button("btnPrintConfigInfo")->click();
        EXPECT_EQ(printer.ActivePrinter.LastResult, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return vp.Jobs() > jobsBefore; }, 5000))
            << "the configuration page was not printed";
        EXPECT_TRUE(messages.boxes.size() <= 1);
    }

    ClickRow(3);
    messages.Clear();
    Button("btnConnectTest")->click();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    EXPECT_TRUE(messages.Last().text.startsWith(texts.Global(QStringLiteral("_Err_OpenPort")) + QLatin1Char(':')));
    EXPECT_NE(printer.ActivePrinter.LastResult, 0);
}

} // namespace
} // namespace ppu::test
