// printer-cli's start: a command that reads no picture loads no Qt Gui; the image
// command loads the picture module beside the program, and without it fails with the
// reason before anything is sent. No command loads Qt Network, and only one that uses
// a USB port loads libusb. What the program loads is what the dynamic loader
// reports of the run (LD_DEBUG=files).
#include "CliProgram.h"
#include "TempProgramDir.h"
#include "VirtualPrinterProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ppu::test {
namespace {

// A run with the shared objects the loader loaded for it.
struct TracedRun {
    CliRun run;
    QStringList loaded;

    bool Loaded(const QString& name) const
    {
        return std::any_of(loaded.begin(), loaded.end(),
                           [&](const QString& path) { return QFileInfo(path).fileName().startsWith(name); });
    }
};

TracedRun RunTraced(const QString& program, const QStringList& arguments)
{
    TracedRun traced;
    QTemporaryDir trace;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    // The loader's report goes to trace/ld.PID, apart from what the program writes.
    environment.insert(QStringLiteral("LD_DEBUG_OUTPUT"), trace.filePath(QStringLiteral("ld")));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        traced.run.err = process.error() == QProcess::FailedToStart
                             ? QStringLiteral("cannot start %1: %2").arg(program, process.errorString())
                             : QStringLiteral("printer-cli did not end within a minute");
        return traced;
    }
    traced.run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    traced.run.out = QString::fromUtf8(process.readAllStandardOutput());
    traced.run.err = QString::fromUtf8(process.readAllStandardError());
    // "  1234:	file=libQt6Core.so.6 [0];  needed by ..." for every object loaded.
    static const QRegularExpression loadedLine(QStringLiteral("file=(\\S+) \\[\\d+\\];"));
    for (const QString& name : QDir(trace.path()).entryList(QDir::Files)) {
        QFile report(trace.filePath(name));
        if (!report.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLocal8Bit(report.readAll());
        for (auto match = loadedLine.globalMatch(text); match.hasNext();)
            traced.loaded << match.next().captured(1);
    }
    traced.loaded.removeDuplicates();
    return traced;
}

QString WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
    return path;
}

TEST(PrinterCliStart, OnlyTheImageCommandLoadsQtGuiAndOnlyAUsbPortLoadsLibusb)
{
    VirtualPrinterProcess plover;
    ASSERT_TRUE(plover.Start({"--family", "Plover"})) << qPrintable(plover.Log());
    QTemporaryDir dir;
    const QString list = WriteFile(dir.filePath("PrinterList.txt"), "Plover P58|USB|USB\r\n");
    const QString picture = WriteFile(dir.filePath("logo.pbm"), Picture());
    const QStringList printer{"--printer", "Plover P58", "--port", plover.PortString()};
    const struct {
        QStringList arguments;
        int exit;
        bool pictures;
        bool usb;
    } cases[] = {
        {{"--list", list, "where"}, 0, false, false},
        {{"--list", list, "models"}, 0, false, false},
        {{"--help"}, 0, false, false},
        // The list names a USB printer; listing it opens no port.
        {{"--list", list, "printers"}, 0, false, false},
        {{"--list", list, "--json", "models"}, 0, false, false},
        {printer + QStringList{"images", picture}, 0, true, false},
        // No USB printer is attached here: the port is looked for, and not found.
        {{"--printer", "Plover P58", "--port", "USB", "status"}, 3, false, true},
    };
    for (const auto& c : cases) {
        const TracedRun traced = RunTraced(BuiltProgram("printer-cli"), c.arguments);
        const QString command = c.arguments.join(u' ');
        ASSERT_EQ(traced.run.exit, c.exit) << qPrintable(command) << '\n' << qPrintable(Describe(traced.run));
        ASSERT_TRUE(traced.Loaded("libQt6Core.so"))
            << "the loader's report was read: " << qPrintable(command);
        const QString loaded = traced.loaded.join(u' ');
        EXPECT_EQ(traced.Loaded("libQt6Gui.so"), c.pictures)
            << qPrintable(command) << "\nloaded: " << qPrintable(loaded);
        EXPECT_EQ(traced.Loaded("ppu-pictures.so"), c.pictures) << qPrintable(command);
        EXPECT_FALSE(traced.Loaded("libQt6Network.so"))
            << qPrintable(command) << "\nloaded: " << qPrintable(loaded);
        EXPECT_EQ(traced.Loaded("libusb-1.0.so"), c.usb)
            << qPrintable(command) << "\nloaded: " << qPrintable(loaded);
    }
    // printer-cli ends once the bytes are written; the printer takes them a moment later.
    const QJsonObject state = plover.WaitForState(
        [](const QJsonObject& s) { return VirtualPrinterProcess::Counter(s, "imagesDefined") == 1; });
    EXPECT_EQ(VirtualPrinterProcess::Counter(state, "imagesDefined"), 1);
}

TEST(PrinterCliStart, WithoutThePictureModuleTheImageCommandFailsAndSendsNothing)
{
    VirtualPrinterProcess plover;
    ASSERT_TRUE(plover.Start({"--family", "Plover"})) << qPrintable(plover.Log());
    // A copy of printer-cli with the delivered data and without the module beside it.
    TempProgramDir folder;
    CopyDeliveredData(folder.ProgramDir());
    const QString program = folder.ProgramDir() + "printer-cli";
    ASSERT_TRUE(QFile::copy(BuiltProgram("printer-cli"), program));
    ASSERT_FALSE(QFileInfo::exists(folder.ProgramDir() + "ppu-pictures.so"));
    const QString picture = WriteFile(folder.ProgramDir() + "logo.pbm", Picture());
    const QString list = WriteFile(folder.ProgramDir() + "PrinterList.txt", "Plover P58|USB|USB\r\n");

    const TracedRun where = RunTraced(program, {"--list", list, "where"});
    ASSERT_EQ(where.run.exit, 0) << "the copy runs: " << qPrintable(Describe(where.run));

    const TracedRun images =
        RunTraced(program, {"--printer", "Plover P58", "--port", plover.PortString(), "images", picture});
    EXPECT_EQ(images.run.exit, 1) << qPrintable(Describe(images.run));
    EXPECT_TRUE(images.run.err.contains("Pictures cannot be read") &&
                images.run.err.contains("ppu-pictures.so"))
        << qPrintable(images.run.err);
    EXPECT_TRUE(images.run.out.isEmpty()) << qPrintable(images.run.out);
    EXPECT_FALSE(images.Loaded("libQt6Gui.so"));
    const QJsonObject state = plover.State();
    EXPECT_EQ(VirtualPrinterProcess::Counter(state, "imagesDefined"), 0);
    EXPECT_EQ(VirtualPrinterProcess::Counter(state, "connections"), 0) << "the printer was not even reached";
}

} // namespace
} // namespace ppu::test
