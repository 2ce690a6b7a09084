// The program started on damaged data files: each of the language file, the three
// catalogue files, the printer list and the company list empty, binary, huge, with
// 100,000 lines, with a 5 MB line, with invalid UTF-8, replaced by a folder, and
// replaced by a named pipe (the tests run as root, whom no file permission stops: a
// pipe is a file the program cannot read, and one that would hang a careless read).
// The window comes up, reports what the data files' rules say, quotes no more than a
// short excerpt of a bad line, and changes no list it did not mean to write. How long
// the start takes is measured by ppu-bench ("start-up on damaged data files").
#include "HostileFiles.h"
#include "FormMain_Mobile.h"
#include "PrinterListView.h"
#include "QtPrinters.h"
#include "TempProgramDir.h"
#include "WindowContext.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

enum class DataFile { Language, Catalogue, Map, Protocols, PrinterList, CompanyList };

struct Subject {
    DataFile file;
    const char* name;
    DataFileShape shape;
};
const Subject Subjects[] = {
    {DataFile::Language, "UtilityForMobileLanguage.ini", DataFileShape::Ini},
    {DataFile::Catalogue, "PrinterTypeList_Mobile.ini", DataFileShape::Ini},
    {DataFile::Map, "PrinterMap.ini", DataFileShape::Ini},
    {DataFile::Protocols, "ProtocolType.ini", DataFileShape::Ini},
    {DataFile::PrinterList, "PrinterList.txt", DataFileShape::PrinterList},
    {DataFile::CompanyList, "CompanyPrinterList_Mobile.txt", DataFileShape::NameList},
};

const QByteArray GoodList = "Plover P58|NET|NET,127.0.0.1:9\r\nEgret E4|USB|USB\r\n";

// The file is as unusable as a missing one: nothing of it can be read.
bool Unusable(HostileKind kind)
{
    return kind == HostileKind::Empty || kind == HostileKind::Binary || kind == HostileKind::Huge ||
           kind == HostileKind::Folder || kind == HostileKind::Pipe;
}

// What the start must end in.
struct Outcome {
    int rows = 2;       // printers in the list view; -1: any number
    QStringList errors; // error boxes, in order; "*" takes any text
    bool listUntouched = true;
};

class HostileFiles : public ::testing::Test, public WindowContext<PortLibraries> {
protected:
    void SetUp() override
    {
        CopyDeliveredData(program.path() + QLatin1Char('/'));
        env.ProgramDir = program.path() + QLatin1Char('/');
        english.LanguageId = QStringLiteral("1033");
        english.SetFilesDir(env.ProgramDir + QStringLiteral("files/"));
        english.LoadGlobalTexts();
    }
    QString FilePath(const char* name) const
    {
        return env.ProgramDir + QStringLiteral("files/") + QLatin1String(name);
    }

    Outcome Expected(DataFile file, HostileKind kind) const
    {
        Outcome o;
        switch (file) {
        case DataFile::Language:
            // Every text is gone, the font size with it: the font cannot be applied, as
            // the language file's rules have it, and the box has no text to show.
            if (Unusable(kind))
                o.errors = {QString()};
            break;
        case DataFile::Map:
            // No model for the library, not even the default one: the printer cannot be made.
            if (Unusable(kind))
                o.errors = {LibraryErrorText(english, QStringLiteral("_Err_CreatePrinter"), 50) +
                            QStringLiteral("\nESC library: no printer model given")};
            break;
        case DataFile::Catalogue:
        case DataFile::Protocols:
            break; // feature and protocol lists are empty: nothing to report
        case DataFile::PrinterList:
            switch (kind) {
            case HostileKind::Empty: // a first run: the first company printer on USB
                o.rows = 1;
                o.listUntouched = false;
                break;
            case HostileKind::ManyLines:
                o.rows = 100002;
                break;
            case HostileKind::InvalidUtf8: // read in the system's code page, as an old list
                break;
            case HostileKind::Binary: // lines of noise load until the first that is no entry
                o.rows = -1;
                o.errors = {QStringLiteral("*")};
                break;
            default: // a bad line or a file that cannot be read: reported, nothing loaded
                o.rows = 0;
                o.errors = {QStringLiteral("*")};
                break;
            }
            break;
        case DataFile::CompanyList:
            // No printer list yet: its first name makes the first entry.
            o.listUntouched = false;
            o.rows = 1;
            if (Unusable(kind) && kind != HostileKind::Binary) {
                o.rows = 0;
                o.errors = {QStringLiteral("*")};
            }
            break;
        }
        return o;
    }

    QTemporaryDir program;
    TextStore english; // the delivered texts, for the expected messages
};

TEST_F(HostileFiles, TheProgramStartsAndReportsAsTheDataFilesRulesSay)
{
    const QString listPath = FilePath("PrinterList.txt");
    int row = 0;
    for (const Subject& subject : Subjects) {
        const QString path = FilePath(subject.name);
        QByteArray good;
        if (subject.file != DataFile::PrinterList) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            good = f.readAll();
        } else {
            good = GoodList;
        }
        for (HostileKind kind : AllHostileKinds) {
            SCOPED_TRACE(testing::Message()
                         << "row " << row++ << ": " << subject.name << ", " << HostileKindName(kind));
            // The list the start finds: none when the company list makes the first one.
            QFile::remove(listPath);
            if (subject.file != DataFile::CompanyList) {
                QFile list(listPath);
                ASSERT_TRUE(list.open(QIODevice::WriteOnly));
                list.write(GoodList);
            }
            ASSERT_TRUE(MakeHostileFile(path, kind, good, subject.shape));
            const QByteArray listBefore = FileState(listPath);

            messages.Clear();
            texts = TextStore();
            auto window = std::make_unique<T_frmMain_Mobile>(ctx, QStringList{QStringLiteral("-EN")});
            window->show();

            const Outcome expected = Expected(subject.file, kind);
            const auto* list = window->findChild<QTreeView*>(QStringLiteral("lvPrinterList"));
            ASSERT_NE(list, nullptr);
            if (expected.rows >= 0) {
                EXPECT_EQ(list->model()->rowCount(), expected.rows);
            }
            // However long a line, a cell shows a cut text (laying out megabytes of a
            // name would hold the window up for seconds).
            for (int r = 0; r < std::min(list->model()->rowCount(), 3); ++r) {
                for (int c = 0; c < 3; ++c)
                    EXPECT_LE(list->model()->index(r, c).data().toString().size(),
                              PrinterListModel::ShownCharacters + 1);
            }
            QStringList errors;
            for (const auto& box : messages.boxes) {
                EXPECT_EQ(box.kind, Kind::Error) << box.text.toStdString();
                errors << box.text;
                // A bad line is quoted by a short excerpt.
                EXPECT_LT(box.text.size(), 300) << box.text.left(300).toStdString();
            }
            ASSERT_EQ(errors.size(), expected.errors.size())
                << errors.join(QStringLiteral(" | ")).toStdString();
            for (qsizetype i = 0; i < errors.size(); ++i) {
                if (expected.errors[i] != u"*")
                    EXPECT_EQ(errors[i], expected.errors[i]);
                else
                    EXPECT_FALSE(errors[i].isEmpty());
            }
            if (expected.listUntouched) {
                EXPECT_EQ(FileState(listPath), listBefore) << "the printer list changed";
            }
            window.reset();

            // Put the good file back for the next case.
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            QFile::remove(path);
            QFile restore(path);
            ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
            restore.write(good);
        }
    }
}

} // namespace
} // namespace ppu::test
