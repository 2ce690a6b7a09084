#include "PrinterListStore.h"
#include "TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ppu {
namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a step in a child process as an ordinary user (root is not held back by
// file permissions) and returns its exit code: 0 when the step returned true,
// NoReach when that user cannot reach the folder the step works in.
constexpr int NoReach = 4;
int RunAsOrdinaryUser(const QString& folder, const std::function<bool()>& step)
{
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        if (access(QFile::encodeName(folder).constData(), R_OK | X_OK) != 0)
            _exit(NoReach);
        bool ok = false;
        try {
            ok = step();
        } catch (...) {
            _exit(2);
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class PrinterListStoreTest : public ::testing::Test {
protected:
    test::TempProgramDir dir;
    QString path = dir.FilesDir() + QStringLiteral("PrinterList.txt");
    PrinterListStore store{path};
};

TEST_F(PrinterListStoreTest, ReadsNonBlankLinesAndCutsFieldsAtBars)
{
    dir.WriteFile(QStringLiteral("PrinterList.txt"),
                  "Plover P58|USB|USB\r\n   \r\n\t\r\nEgret E4|COM|/dev/ttyUSB0,BAUDRATE_9600\r\n");
    const QStringList lines = store.Lines();
    ASSERT_EQ(lines.size(), 2);
    const PrinterEntry second = PrinterEntry::Parse(lines[1]);
    EXPECT_EQ(second.PrinterName, QStringLiteral("Egret E4"));
    EXPECT_EQ(second.PortType, QStringLiteral("COM"));
    EXPECT_EQ(second.PortString, QStringLiteral("/dev/ttyUSB0,BAUDRATE_9600"));

    const PrinterEntry extra = PrinterEntry::Parse(QStringLiteral("NameA|USB|USB|extra"));
    EXPECT_EQ(extra.Line(), QStringLiteral("NameA|USB|USB"));
    EXPECT_EQ(PrinterEntry::Parse(QStringLiteral("NameA||")).PortString, QString());
    EXPECT_THROW(PrinterEntry::Parse(QStringLiteral("NameA|USB")), PrinterListError);
}

TEST_F(PrinterListStoreTest, FirstRunCreatesTheFirstCompanyPrinterOnUsb)
{
    for (const QByteArray& before : {QByteArray(), QByteArray("  \r\n\r\n\t\r\n")}) {
        QFile::remove(path);
        if (!before.isNull())
            dir.WriteFile(QStringLiteral("PrinterList.txt"), before);
        const QStringList lines =
            store.LoadWithFirstRunEntry({QStringLiteral("Egret E4"), QStringLiteral("Plover P58")});
        EXPECT_EQ(lines, QStringList{QStringLiteral("Egret E4|USB|USB")});
        EXPECT_EQ(readAll(path), QByteArray("Egret E4|USB|USB\r\n"));
    }
}

TEST_F(PrinterListStoreTest, FirstRunWithoutCompanyPrintersLeavesAnEmptyFileAndFails)
{
    EXPECT_THROW(store.LoadWithFirstRunEntry({}), PrinterListError);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(readAll(path).isEmpty());
}

TEST_F(PrinterListStoreTest, ExistingListIsLoadedUnchanged)
{
    dir.WriteFile(QStringLiteral("PrinterList.txt"), "Gull G80|NET|NET,127.0.0.1:9100\n");
    EXPECT_EQ(store.LoadWithFirstRunEntry({QStringLiteral("Egret E4")}),
              QStringList{QStringLiteral("Gull G80|NET|NET,127.0.0.1:9100")});
    EXPECT_EQ(readAll(path), QByteArray("Gull G80|NET|NET,127.0.0.1:9100\n"));
}

TEST_F(PrinterListStoreTest, AppendKeepsEverythingAndEndsEachLineWithCrLf)
{
    dir.WriteFile(QStringLiteral("PrinterList.txt"), "A|USB|USB\r\n\r\nB|LPT|/dev/usb/lp0");
    store.AppendPrinterEntry(QStringLiteral("C|USB|USB"));
    EXPECT_EQ(readAll(path), QByteArray("A|USB|USB\r\n\r\nB|LPT|/dev/usb/lp0\r\nC|USB|USB\r\n"));
}

TEST_F(PrinterListStoreTest, ReplaceRewritesWithoutBlankLines)
{
    dir.WriteFile(QStringLiteral("PrinterList.txt"), "A|USB|USB\r\n\r\nB|USB|USB\r\n");
    store.ReplacePrinterEntry(1, QStringLiteral("B|NET|NET,10.0.0.1"));
    EXPECT_EQ(readAll(path), QByteArray("A|USB|USB\r\nB|NET|NET,10.0.0.1\r\n"));

    EXPECT_THROW(store.ReplacePrinterEntry(2, QStringLiteral("X|USB|USB")), PrinterListError);
    EXPECT_EQ(readAll(path), QByteArray("A|USB|USB\r\nB|NET|NET,10.0.0.1\r\n"));
}

TEST_F(PrinterListStoreTest, NamesInAnyScriptRoundTripAsUtf8WithoutBom)
{
    const QString name = QStringLiteral("打印机 プリンタ É");
    store.RewritePrinterList(
        {PrinterEntry::FormatPrinterEntry(name, QStringLiteral("USB"), QStringLiteral("USB"))});
    const QByteArray bytes = readAll(path);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes, (name + QStringLiteral("|USB|USB\r\n")).toUtf8());
    EXPECT_EQ(PrinterEntry::Parse(store.Lines().value(0)).PrinterName, name);
}

// A write that runs out of space must leave the previous list as it was.
TEST_F(PrinterListStoreTest, FailedWriteKeepsThePreviousList)
{
    const QByteArray previous("A|USB|USB\r\nB|USB|USB\r\n");
    dir.WriteFile(QStringLiteral("PrinterList.txt"), previous);

    // The file size limit stands in for a full disk; it applies to root as well.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    bool rewriteFailed = false;
    bool appendFailed = false;
    try {
        store.RewritePrinterList(
            {QStringLiteral("A long printer name|USB|USB"), QStringLiteral("B|USB|USB")});
    } catch (const PrinterListError&) {
        rewriteFailed = true;
    }
    try {
        store.AppendPrinterEntry(QStringLiteral("C|USB|USB"));
    } catch (const PrinterListError&) {
        appendFailed = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(rewriteFailed);
    EXPECT_TRUE(appendFailed);
    EXPECT_EQ(readAll(path), previous);
    // No half-written replacement is left beside the list.
    EXPECT_EQ(QDir(dir.FilesDir()).entryList(QDir::Files), QStringList{QStringLiteral("PrinterList.txt")});
}

TEST_F(PrinterListStoreTest, DirectoryInPlaceOfTheFileIsReported)
{
    ASSERT_TRUE(QDir(dir.FilesDir()).mkdir(QStringLiteral("PrinterList.txt")));
    EXPECT_FALSE(store.Exists());
    try {
        store.RewritePrinterList({QStringLiteral("A|USB|USB")});
        FAIL() << "writing over a directory succeeded";
    } catch (const PrinterListError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("PrinterList.txt")));
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// Permissions of the folder and of the list, as an administrator may set them.
class PrinterListPermissionsTest : public PrinterListStoreTest {
protected:
    PrinterListPermissionsTest()
    {
        QFile::setPermissions(dir.ProgramDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther);
    }
    ~PrinterListPermissionsTest() override { SetFolder(QFile::WriteOther); }
    void SetFolder(QFile::Permissions extra)
    {
        QFile::setPermissions(dir.FilesDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther | extra);
    }
};

TEST_F(PrinterListPermissionsTest, WritableListInAFolderWithoutNewFilesIsWrittenInPlace)
{
    dir.WriteFile(QStringLiteral("PrinterList.txt"), "A|USB|USB\r\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    SetFolder({});
    const int result = RunAsOrdinaryUser(dir.FilesDir(), [this] {
        store.AppendPrinterEntry(QStringLiteral("B|USB|USB"));
        store.ReplacePrinterEntry(0, QStringLiteral("A|NET|NET,127.0.0.1"));
        return true;
    });
    if (result == NoReach)
        GTEST_SKIP() << "the temporary folder is closed to ordinary users";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readAll(path), QByteArray("A|NET|NET,127.0.0.1\r\nB|USB|USB\r\n"));
}

TEST_F(PrinterListPermissionsTest, UnreadableListIsReportedNotStartedAfresh)
{
    const QByteArray list("A|USB|USB\r\nB|USB|USB\r\n");
    dir.WriteFile(QStringLiteral("PrinterList.txt"), list);
    QFile::setPermissions(path, QFile::WriteOwner | QFile::WriteOther);
    SetFolder(QFile::WriteOther);
    const int result = RunAsOrdinaryUser(dir.FilesDir(), [this] {
        try {
            store.LoadWithFirstRunEntry({QStringLiteral("Egret E4")});
        } catch (const PrinterListError& e) {
            return e.text().contains(QStringLiteral("PrinterList.txt"));
        }
        return false;
    });
    if (result == NoReach)
        GTEST_SKIP() << "the temporary folder is closed to ordinary users";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readAll(path), list);
}

} // namespace
} // namespace ppu
