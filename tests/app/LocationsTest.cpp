#include "Environment.h"
#include "OrdinaryUser.h"
#include "PrinterListStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace ppu {
namespace {

using test::NoReach;
using test::RunAsOrdinaryUser;

constexpr QFile::Permissions Open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
constexpr QFile::Permissions ReadOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions ReadOnlyFile = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions WritableFile =
    ReadOnlyFile | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    f.close();
    QFile::setPermissions(path, permissions);
}

enum class Layout { Beside, Installed };
enum class ListIn { Program, User };

struct LocationCase {
    int row;
    Layout layout;
    bool filesWritable;      // the folder of the delivered data
    const char* dataList;    // a list in that folder (nullptr: none)
    bool dataListWritable;   //   and whether the user may write it
    const char* userList;    // a list the user already has (nullptr: none)
    ListIn expected;         // where the start-up keeps the list
    const char* expectLines; // the list the main window loads, lines joined by '\n'
};

// Writability and first run as the start-up meets them: a program folder the user may
// write keeps its list; one closed to the user and an installation keep it in the
// user's folder, started from the delivered list or the first-run entry, and a list
// the user has is never replaced by a delivered one.
const LocationCase Cases[] = {
    {1, Layout::Beside, true, nullptr, false, nullptr, ListIn::Program, "Egret E4|USB|USB"},
    {2, Layout::Beside, true, "A|USB|USB\r\n", true, nullptr, ListIn::Program, "A|USB|USB"},
    {3, Layout::Beside, false, nullptr, false, nullptr, ListIn::User, "Egret E4|USB|USB"},
    {4, Layout::Beside, false, "D|USB|USB\r\n", false, nullptr, ListIn::User, "D|USB|USB"},
    {5, Layout::Beside, false, "D|USB|USB\r\n", false, "U|NET|NET,10.0.0.1\r\n", ListIn::User,
     "U|NET|NET,10.0.0.1"},
    {6, Layout::Beside, false, "A|USB|USB\r\n", true, nullptr, ListIn::Program, "A|USB|USB"},
    // The share folder of an installation, writable here as it is for root.
    {7, Layout::Installed, true, nullptr, false, nullptr, ListIn::User, "Egret E4|USB|USB"},
    {8, Layout::Installed, false, "D|USB|USB\r\n", false, nullptr, ListIn::User, "D|USB|USB"},
    {9, Layout::Installed, false, "D2|USB|USB\r\n", false, "U|USB|USB\r\n", ListIn::User, "U|USB|USB"},
};

// The program, its data and the user's home of one case, in a folder of their own.
class CaseFolders {
public:
    CaseFolders() { QFile::setPermissions(root.path(), Open); }
    ~CaseFolders()
    {
        // Folders closed for the test would keep their files from being removed.
        if (!filesDir.isEmpty())
            QFile::setPermissions(filesDir, Open);
    }

    QString Root() const { return root.path() + QLatin1Char('/'); }

    // Lays out the program, its data and the user's folder of a case; returns the
    // program folder.
    QString Prepare(const LocationCase& c)
    {
        const QString program = Root() + (c.layout == Layout::Beside ? "program/" : "usr/bin/");
        filesDir = c.layout == Layout::Beside ? program + "files/"
                                              : QDir::cleanPath(program + PPU_INSTALLED_DATA_DIR) + "/files/";
        QDir().mkpath(program);
        QDir().mkpath(filesDir);
        QDir().mkpath(Root() + "home");
        for (const QString& folder : {Root() + "usr", Root() + "usr/share", program})
            QFile::setPermissions(folder, Open);
        QFile::setPermissions(QFileInfo(filesDir).absolutePath(), Open);
        QFile::setPermissions(Root() + "home", Open);
        writeFile(filesDir + Environment::CompanyPrinterListFile, "Egret E4\r\nKite Z4\r\n", ReadOnlyFile);
        if (c.dataList != nullptr)
            writeFile(filesDir + Environment::PrinterListFile, c.dataList,
                      c.dataListWritable ? WritableFile : ReadOnlyFile);
        if (c.userList != nullptr) {
            QDir().mkpath(user.ConfigDir);
            QFile::setPermissions(user.ConfigDir, Open);
            writeFile(user.ConfigDir + Environment::PrinterListFile, c.userList, WritableFile);
        }
        QFile::setPermissions(filesDir, c.filesWritable ? Open : ReadOnly);
        return program;
    }

    QTemporaryDir root;
    UserFolders user{Root() + "home/.config/portable-printer-utility/",
                     Root() + "home/.local/share/portable-printer-utility/"};
    QString filesDir;
};

// What the start-up and the first load make of a case, checked as the user who runs
// the program; every difference is reported with the row.
bool StartsAsExpected(const LocationCase& c, const QString& program, const QString& filesDir,
                      const UserFolders& user)
{
    bool ok = true;
    const auto differs = [&](const char* what, const QString& found, const QString& wanted) {
        if (found == wanted)
            return;
        std::fprintf(stderr, "row %d: %s is \"%s\", expected \"%s\"\n", c.row, what, qPrintable(found),
                     qPrintable(wanted));
        ok = false;
    };
    const QByteArray dataListBefore = readAll(filesDir + Environment::PrinterListFile);

    Environment env;
    SettleLocations(env, program, user);
    differs("the data folder", env.FilesDir, filesDir);
    differs("the list", env.PrinterListPath(),
            (c.expected == ListIn::Program ? filesDir : user.ConfigDir) + Environment::PrinterListFile);
    differs("the virtual printers' folder", env.UserDataDir,
            c.expected == ListIn::Program ? program : user.DataDir);

    PrinterListStore store(env.PrinterListPath());
    const QStringList company = {QStringLiteral("Egret E4")};
    differs("the loaded list", store.LoadWithFirstRunEntry(company).Texts().join(u'\n'),
            QString::fromLatin1(c.expectLines));
    // The user may save a printer.
    store.AppendPrinterEntry(QStringLiteral("Kite Z4|USB|USB"));
    differs("the list after an add", store.Lines().join(u'\n'),
            QString::fromLatin1(c.expectLines) + "\nKite Z4|USB|USB");
    if (c.expected == ListIn::User) {
        differs("the delivered list", QString::fromLatin1(readAll(filesDir + Environment::PrinterListFile)),
                QString::fromLatin1(dataListBefore));
    } else if (QFileInfo::exists(user.ConfigDir)) {
        std::fprintf(stderr, "row %d: the user's folder was made for a list kept beside the program\n",
                     c.row);
        ok = false;
    }
    return ok;
}

TEST(Locations, ListLiesBesideAWritableProgramElseInTheUsersFolder)
{
    for (const LocationCase& c : Cases) {
        CaseFolders fresh;
        const QString program = fresh.Prepare(c);
        const int result = RunAsOrdinaryUser(
            fresh.Root(), [&] { return StartsAsExpected(c, program, fresh.filesDir, fresh.user); });
        if (result == NoReach)
            GTEST_SKIP() << "the temporary folder is closed to ordinary users";
        EXPECT_EQ(result, 0) << "row " << c.row << " (details on standard error)";
    }
}

// A list named for one run (the demo's) takes the place of the user's list in both
// layouts, and the user's list and folder stay as they were: not made, not seeded.
TEST(Locations, AListNamedForTheRunTakesThePlaceOfTheUsersList)
{
    for (const LocationCase& c : {Cases[0], Cases[6], Cases[8]}) {
        CaseFolders fresh;
        const QString program = fresh.Prepare(c);
        const QString named = fresh.Root() + "demo/PrinterList.txt";
        const QByteArray userListBefore = readAll(fresh.user.ConfigDir + Environment::PrinterListFile);
        qputenv(Environment::PrinterListVariable, QFile::encodeName(named));
        Environment env;
        SettleLocations(env, program, fresh.user);
        qunsetenv(Environment::PrinterListVariable);
        EXPECT_EQ(env.PrinterListPath(), named) << "row " << c.row;
        EXPECT_EQ(readAll(fresh.user.ConfigDir + Environment::PrinterListFile), userListBefore)
            << "row " << c.row;
        EXPECT_EQ(QFileInfo::exists(fresh.user.ConfigDir), c.userList != nullptr) << "row " << c.row;
    }
}

TEST(Locations, TheListOptionNamesTheListOfTheRun)
{
    const struct {
        QStringList arguments;
        bool taken;
        QStringList left;  // the arguments after the option was taken out
        const char* named; // the list named for the run (nullptr: none)
    } cases[] = {
        {{"-EN", "--list", "demo.txt"}, true, {"-EN"}, "demo.txt"},
        {{"--list", "/tmp/a b.txt", "-JP"}, true, {"-JP"}, "/tmp/a b.txt"},
        {{"-CN"}, true, {"-CN"}, nullptr},
        {{"-EN", "--list"}, false, {"-EN", "--list"}, nullptr},
        {{"--list", ""}, false, {"--list", ""}, nullptr},
    };
    for (const auto& c : cases) {
        qunsetenv(Environment::PrinterListVariable);
        QStringList arguments = c.arguments;
        QString error;
        EXPECT_EQ(TakeListOption(arguments, error), c.taken) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(arguments, c.left) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(error.isEmpty(), c.taken) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(qEnvironmentVariable(Environment::PrinterListVariable), QString::fromUtf8(c.named))
            << qPrintable(c.arguments.join(' '));
    }
    qunsetenv(Environment::PrinterListVariable);
}

} // namespace
} // namespace ppu
