// Every exchange of the utility, driven through its windows, against virtual printers
// showing every fault they can show. Each cell must end in the message the user is
// meant to see, with every port closed once the action has ended, within bounded time,
// without a damaged parameter block in the printer and without a changed printer list.
// The matrix is printed at the end.
#include "ByteValues.h"
#include "FormCommandTest.h"
#include "FormContext.h"
#include "FormDownloadFile_TSPL.h"
#include "FormDownloadFont.h"
#include "FormDownloadImages.h"
#include "FormMain_Mobile.h"
#include "FormPrintText_Label.h"
#include "FormTempletManage.h"
#include "PrinterResult.h"
#include "QtPrinters.h"
#include "TempProgramDir.h"
#include "VirtualPrinterProcess.h"
#include "WindowContext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

// Shorter connect and write limits than the program's: a printer that never answers
// or stops taking data costs a cell these. The first answer byte may come later than
// the program waits for it (400 ms): on a loaded machine, with a sanitizer run beside
// the matrix, a virtual printer that answers well was seen taking over 500 ms to be
// scheduled.
TransportTimings MatrixTimings()
{
    TransportTimings t;
    t.connectTimeoutMs = 2000;
    // The slow column delays its answers by 100 ms, which stays far below this limit, so a slow
    // printer has to pass as one that answers well.
    t.firstByteTimeoutMs = 1500;
    t.quietGapMs = 50;
    t.untilTimeoutMs = 1000;
    // This limit and the small send buffer work together for the printer that stops reading: the
    // buffer fills after a few kilobytes, and the write then gives up after about a second instead
    // of using up the cell's time.
    t.writeStallMs = 1000;
    t.sendBufferBytes = 8192; // a printer that stops reading stalls a write after kilobytes
    return t;
}

// One port library for each printer language, all with the short timings. The fixture hands this
// type to WindowContext, so the windows under test and the PortOpen checks go through the same
// libraries.
struct MatrixLibraries {
    PortPrinterLibrary tspl{LibraryKind::Tspl, MatrixTimings()};
    PortPrinterLibrary cpcl{LibraryKind::Cpcl, MatrixTimings()};
    PortPrinterLibrary esc{LibraryKind::Esc, MatrixTimings()};
};

// The predicates and the expected boxes of the rows go by these values. A new value also needs an
// entry in Columns, and a look at each predicate and each row, because a fault that none of them
// names falls through to a row's last return.
enum class Fault {
    None,
    Refused,
    Closed,
    Silent,
    Short,
    BadSum,
    BadMarker,
    Garbage,
    Slow,
    StopsReading,
    PaperOut,
    CoverOpen,
    HeadHot,
    BufferFull
};

// The heading also becomes the name of the test instance, so it must be unique and made of
// letters, digits or underscores, as GoogleTest demands of parameter names.
struct Column {
    Fault fault;
    const char* heading; // in the printed matrix
    // A comma-separated list passed on as it stands. An empty string means that the option is left
    // out altogether.
    const char* faults;  // the virtual printers' --fault
};

// The test parameter is an index into this table, so an entry added here becomes a test of its own
// without further registration.
const Column Columns[] = {
    {Fault::None, "none", ""},
    {Fault::Refused, "refused", "refuse"},
    {Fault::Closed, "closed", "close-after=1"},
    {Fault::Silent, "silent", "silent"},
    {Fault::Short, "short", "short-answers"},
    {Fault::BadSum, "badsum", "bad-checksum,bad-font-sum"},
    {Fault::BadMarker, "marker", "bad-marker"},
    {Fault::Garbage, "garbage", "garbage"},
    {Fault::Slow, "slow", "delay=100"}, // well within the first-byte limit
    {Fault::StopsReading, "noread", "stop-reading"},
    {Fault::PaperOut, "paper", "paper-out"},
    {Fault::CoverOpen, "cover", "cover-open"},
    {Fault::HeadHot, "hot", "head-hot"},
    {Fault::BufferFull, "full", "buffer-full"},
};

// The printer answers every command as it should: at once, late, or while a state
// stops it printing.
bool AnswersWell(Fault f)
{
    // A printer out of paper, open, hot or full still answers, so those four belong here.
    // BadMarker does not, although the font download ends in success with it; the rows that care
    // name it themselves.
    return f == Fault::None || f == Fault::Slow || f == Fault::PaperOut || f == Fault::CoverOpen ||
           f == Fault::HeadHot || f == Fault::BufferFull;
}
// Nothing comes back at all.
bool AnswersNothing(Fault f)
{
    // Refused is not in this set, because a connection that never came about gives other boxes
    // than an answer that never came. The rows therefore test for Refused before they ask this.
    return f == Fault::Closed || f == Fault::Silent || f == Fault::StopsReading;
}
// The printer carries out what it is sent.
bool TakesCommands(Fault f)
{
    // Silent is in this set: such a printer says nothing but still acts. In the silent column the
    // configuration page must therefore show up in the printer's state although no answer arrives.
    return f != Fault::Refused && f != Fault::Closed && f != Fault::StopsReading;
}
// These four faults also count as answering well. The difference matters where a row waits for a
// finished print job, which such a printer cannot be asked to show.
bool StopsPrinting(Fault f)
{
    return f == Fault::PaperOut || f == Fault::CoverOpen || f == Fault::HeadHot || f == Fault::BufferFull;
}

// The boxes of one cell as "E:text", "I:text" or "C:text"; "{n}" in an expected text
// stands for any number.
using Boxes = QStringList;

// Compares one expected box text with one seen, kind prefix included.
bool Matches(const QString& expected, const QString& seen)
{
    // Without the placeholder the texts must be equal to the letter, so no character of a message
    // is taken as a pattern by accident.
    if (!expected.contains(QStringLiteral("{n}")))
        return expected == seen;
    // The text is split before it is escaped, since escaping first would change the braces of the
    // placeholder and it would no longer be found. "L={n}mm" gives the pieces "L=" and "mm", which
    // are escaped and joined with a digit pattern: "L=48mm" matches, "L=48.5mm" does not.
    QStringList pieces = expected.split(QStringLiteral("{n}"));
    for (QString& piece : pieces)
        piece = QRegularExpression::escape(piece);
    // The pattern is anchored at both ends, so a longer message that merely contains the expected
    // one fails. The placeholder needs at least one digit and takes no sign.
    return QRegularExpression(QRegularExpression::anchoredPattern(pieces.join(QStringLiteral("\\d+"))))
        .match(seen)
        .hasMatch();
}

// Each alternative is a complete sequence of boxes: number, order and texts must all agree. An
// alternative without boxes matches only a cell that showed none, and a list without alternatives
// matches nothing.
bool MatchesOne(const QList<Boxes>& alternatives, const Boxes& seen)
{
    for (const Boxes& expected : alternatives) {
        if (expected.size() != seen.size())
            continue;
        bool all = true;
        // The loop ends at the first text that differs; the sizes were compared above, so the
        // index is valid in both lists.
        for (qsizetype i = 0; i < seen.size() && all; ++i)
            all = Matches(expected[i], seen[i]);
        if (all)
            return true;
    }
    return false;
}

QJsonArray Array(const QJsonObject& state, const char* key)
{
    // A missing key, or one that holds something else, gives an empty array. Callers can loop over
    // the result while the printer has not stored anything yet.
    return state.value(QLatin1String(key)).toArray();
}
qint64 Counter(const QJsonObject& state, const char* name)
{
    // A counter that is missing reads as -1, below any real count, so a check for "more than
    // before" or "at least one" does not pass by accident when the name is wrong.
    return state.value(QStringLiteral("counters")).toObject().value(QLatin1String(name)).toInteger(-1);
}

// The fixture keeps one main window and two virtual printers for a whole column. A row acts
// through the window, the message service records the boxes, and whatever else goes wrong is
// collected in problems, which the test body reads after each row.
class FaultMatrix : public ::testing::Test, public WindowContext<MatrixLibraries> {
protected:
    // Both constants serve as index into printers and as row in the window's printer list. The
    // argument and name arrays in StartColumn and the lines of the list file must keep this order,
    // or a row would drive one printer and examine the other.
    static constexpr int Plover = 0; // ESC: the main window, the parameter form, test tools, downloads
    static constexpr int Egret = 1;  // TSPL: the label, the files
    // The download rows also use this as the limit of their waits, so a download that hangs is
    // reported as such and will normally break the time limit of the cell too.
    static constexpr qint64 CellLimitMs = 30000;

    // Prepares only the program directory and the files that rows hand to the windows. Printers
    // and the main window depend on the column and are made in StartColumn.
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so nothing below tries to start a
        // missing program.
        if (!QFile::exists(VirtualPrinterProcess::Program()))
            GTEST_SKIP() << "virtual-printer is not built";
        CopyDeliveredData(dir.path() + QLatin1Char('/'));
        // The trailing slash is needed, because paths are formed by appending directly to this
        // string, as with the update tool's directory and the printer list below.
        env.ProgramDir = dir.path() + QLatin1Char('/');
        // Confirmations are answered with yes, so deleting a file and asking for the firmware
        // update go ahead. The question itself is still recorded and appears in the expected boxes
        // with the prefix "C:".
        messages.ConfirmAnswer = true;
        // The firmware update tool, without which the request is not sent.
        QDir().mkpath(env.ProgramDir + QStringLiteral("FWUpdate"));
        QFile tool(env.FirmwareToolPath());
        if (tool.open(QIODevice::WriteOnly))
            tool.close();
        // An empty file marked executable stands in for the tool. The firmware row looks only at
        // the launcher's record of starts.
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
        // The font row looks for exactly this size, 3000, in the printer's state afterwards.
        font = WriteFile(QStringLiteral("font.bin"), Pattern(3000));
        // A file that carries the rest of its download command; larger than the network
        // holds for a printer that stops reading.
        QByteArray file = "\"MATRIX2.DAT\",300000,";
        // The number of bytes appended must equal the length announced in the header above,
        // 300000. The file download row looks for that size, and for the name in the header, in
        // the printer's state.
        file += Pattern(300000);
        download = WriteFile(QStringLiteral("matrix2.dat"), file);
        // A picture of 115 kB as an NV image, also more than the network holds.
        QImage picture(384, 2400, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // At one bit for each dot, 384 dots make 48 bytes a row, and 2400 rows make 115200 bytes.
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the picture is saved.
        QPainter(&picture).fillRect(0, 0, 384, 2400, QBrush(Qt::black, Qt::Dense4Pattern));
        image = dir.path() + QStringLiteral("/picture.png");
        picture.save(image, "PNG");
    }

    QString WriteFile(const QString& name, const QByteArray& content) const
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(content);
        return path;
    }

    // One virtual printer program per printer and column, with the column's faults; the
    // Egret printer holds a small program in flash to run and delete.
    void StartColumn(const Column& column)
    {
        // The window goes before the printers it talks to, and the boxes are cleared last, so
        // anything said while the old window closes does not count against the new one.
        window.reset();
        printers.clear();
        messages.Clear();
        const QString seed = dir.path() + QStringLiteral("/egret-seed.json");
        // A program short enough to read in the state file, yet complete: running it prints one
        // label. It travels as Base64 because the state file is JSON text.
        const QByteArray program = "CLS\r\nTEXT 10,10,\"3\",0,1,1,\"RUN\"\r\nPRINT 1\r\n";
        QFile f(seed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(QJsonObject{{"family", "Egret"},
                                          {"printedDotLines", 0},
                                          {"files", QJsonArray{QJsonObject{
                                                        {"name", "MATRIX.BAS"},
                                                        {"memory", "flash"},
                                                        {"data", QString::fromLatin1(program.toBase64())}}}}})
                    .toJson());
        // Closed here so that the seed is completely written before the Egret printer is started
        // with it.
        f.close();
        QStringList arguments[2] = {
            {QStringLiteral("--family"), QStringLiteral("Plover")},
            {QStringLiteral("--family"), QStringLiteral("Egret"), QStringLiteral("--state-file"), seed}};
        QByteArray list;
        const char* names[2] = {"Plover P58", "Egret E4"};
        for (int i = 0; i < 2; ++i) {
            // A column without faults passes no fault option at all, rather than an empty one.
            if (*column.faults != '\0')
                arguments[i] << QStringLiteral("--fault") << QLatin1String(column.faults);
            printers.push_back(std::make_unique<VirtualPrinterProcess>());
            // The printer is stored before it is started, so its log can be shown if the start
            // fails. A failed assertion leaves only this function, which is why the test body asks
            // for fatal failures after the call.
            ASSERT_TRUE(printers.back()->Start(arguments[i])) << printers.back()->Log().toStdString();
            // The port is known only once the printer runs, so the list is built line by line in
            // this loop. Each line has three fields separated by bars: name, "NET" and the port.
            list += QByteArray(names[i]) + "|NET|" + printers.back()->PortString().toUtf8() + "\r\n";
        }
        listPath = env.ProgramDir + QStringLiteral("files/PrinterList.txt");
        QFile l(listPath);
        ASSERT_TRUE(l.open(QIODevice::WriteOnly | QIODevice::Truncate));
        l.write(list);
        // The list has to be complete on disk before the window is built below.
        l.close();
        // Kept in memory to compare the file byte by byte after every cell.
        listBytes = list;
        window = std::make_unique<T_frmMain_Mobile>(ctx, QStringList{QStringLiteral("-EN")});
        window->show();
        // Starting up must be silent in every column, the refusing one included. Otherwise a fault
        // in starting the program would show up as a puzzling failure of the first row.
        ASSERT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
        const QJsonObject state = printers[Plover]->State();
        block = state.value(QStringLiteral("block")).toString();
        // An empty block would make the later comparison worthless, since an empty text equals
        // another empty text.
        ASSERT_FALSE(block.isEmpty());
        egretBlock = printers[Egret]->State().value(QStringLiteral("block")).toString();
    }

    QAbstractButton* Button(const char* name) const
    {
        return window->findChild<QAbstractButton*>(QLatin1String(name));
    }
    // Picks the printer for the next action as a user does, with a click, so that the window's own
    // selection handling takes part.
    void Select(int row)
    {
        auto* list = window->findChild<QTreeView*>(QStringLiteral("lvPrinterList"));
        ASSERT_NE(list, nullptr);
        // The rectangle of an item is given in viewport coordinates, so the click has to go to the
        // viewport and not to the tree view itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    // Finds a control inside one dialog by its object name. The type must fit as well, since
    // findChild passes over an object of the right name and the wrong class.
    template <typename T> static T* In(QWidget* window, const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    // Clicks a button that opens a window modally and runs act in it; the window is
    // closed afterwards if act left it open.
    void WithModal(QAbstractButton* button, const std::function<void(QDialog&)>& act)
    {
        bool ran = false;
        // The timer is tied to this object. If the button opens no window, the timer may still be
        // pending when this function returns; the object's end then cancels it, so the lambda
        // cannot run later with references to variables that are gone.
        QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            // The timer fires inside the event loop of the dialog that the click opened. Calls may
            // be nested, as in the file download row: the active modal widget is then the
            // innermost window.
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            ran = true;
            act(*dialog);
            // Some actions close the dialog themselves, so it is rejected only if it is still up.
            // Without this the click below would not return.
            if (dialog->isVisible())
                dialog->reject();
        });
        // Blocks until the dialog is closed, and the timer above is what gets act to run
        // meanwhile. The timer therefore has to be set before the click.
        button->click();
        if (!ran)
            problems << QStringLiteral("no window came up");
    }

    // The texts of the boxes shown, as the cell compares them: each message without the
    // reason the port gave on its second line, which names addresses and system wording.
    Boxes Shown() const
    {
        Boxes shown;
        for (const auto& box : messages.boxes) {
            const char* kind = box.kind == Kind::Error ? "E:" : box.kind == Kind::Information ? "I:" : "C:";
            // Keeps the part before the first line break: an error "A" followed by the line "B"
            // becomes "E:A". Expected texts must therefore be single lines.
            shown << QLatin1String(kind) + box.text.section(QLatin1Char('\n'), 0, 0);
        }
        return shown;
    }
    QString E(const char* key) const { return QStringLiteral("E:") + GlobalOrText(key); }
    QString I(const char* key) const { return QStringLiteral("I:") + GlobalOrText(key); }
    QString C(const char* key) const { return QStringLiteral("C:") + GlobalOrText(key); }
    QString GlobalOrText(const char* key) const
    {
        // Keys with a leading underscore are looked up among the global messages, the others among
        // the texts of the forms: "_ConnectOK" takes the first way, "FormDownloadFont_ErrIO" the
        // second.
        return key[0] == '_' ? texts.Global(QLatin1String(key)) : texts.TextOf(QLatin1String(key));
    }
    // The text for windows that report the library's result code. Others show the bare message,
    // which a row expects with E("_Err_OpenPort"); the two are not interchangeable.
    QString OpenFailed(int code = PrinterResult::ConnectionRefused) const
    {
        return QStringLiteral("E:") + LibraryErrorText(texts, QStringLiteral("_Err_OpenPort"), code);
    }
    QString WriteFailed(int code) const
    {
        return QStringLiteral("E:") + LibraryErrorText(texts, QStringLiteral("_Err_WriteData"), code);
    }
    // What the parameter form says when its block did not come.
    QString BlockReadFailure(Fault f) const
    {
        // For callers that have already ruled out a good answer and garbage. What remains for the
        // last return is Closed, Silent, StopsReading and BadMarker: in each of them no usable
        // block arrived.
        if (f == Fault::Refused)
            return E("_Err_OpenPort");
        if (f == Fault::Short || f == Fault::BadSum)
            return E("_Err_CheckSum");
        return E("_Err_ReadData");
    }

    // Asks by writing zero bytes, so that the question itself puts no data into the printer. A
    // result of 0 is taken as an open port.
    bool PortOpen(LibraryKind kind) { return printer.WriteData(kind, QByteArray()) == 0; }
    // Polls a printer's state until the predicate holds; a problem when it never does.
    void ExpectState(int which, const char* what, const std::function<bool(const QJsonObject&)>& holds)
    {
        // Needed because an action may return before the printer has worked through its data. The
        // wait can also end without success, so the state it returns is tested once more. A miss
        // is noted rather than asserted, so the cell's other checks still run.
        if (!holds(printers[which]->WaitForState(holds)))
            problems << QStringLiteral("the printer never showed: ") + QLatin1String(what);
    }

    // A row gets the fault in both functions: run, to wait only for effects the printer can still
    // show, and expected, to choose the boxes. The functions made in Rows capture the fixture and
    // must not outlive it.
    struct Row {
        const char* name;
        int printer;
        std::function<void(Fault)> run;              // the action, as a user takes it
        std::function<QList<Boxes>(Fault)> expected; // the boxes it may end with
    };
    std::vector<Row> Rows();

    // Members are destroyed from the last to the first: the window goes before the printers, and
    // the directory with all files goes last. Keep this order when adding members.
    QTemporaryDir dir;
    QString font, download, image, listPath;
    QByteArray listBytes;
    // The first follows the Plover printer from cell to cell; the second keeps the Egret printer's
    // block from the start and is compared once, at the end of the column.
    QString block, egretBlock;
    std::vector<std::unique_ptr<VirtualPrinterProcess>> printers;
    std::unique_ptr<T_frmMain_Mobile> window;
    QStringList problems; // what went wrong in the cell beyond its boxes
};

std::vector<FaultMatrix::Row> FaultMatrix::Rows()
{
    // All rows run in this order against the same two printers, so each finds what the earlier
    // ones left. The file list row needs MATRIX.BAS to be the only entry, for example, and so has
    // to come before the rows that delete it and download another file.
    std::vector<Row> rows;
    rows.push_back({"connection test", Plover, [this](Fault) { Button("btnConnectTest")->click(); },
                    [this](Fault f) -> QList<Boxes> {
                        if (f == Fault::Refused)
                            return {{OpenFailed()}};
                        // Expected for every fault but Refused: a printer that is silent, closes
                        // early or stops reading still accepts the connection, and that is all
                        // this test asks.
                        return {{I("_ConnectOK")}};
                    }});

    rows.push_back({"configuration page", Plover,
                    [this](Fault f) {
                        // The count is taken before the click and compared with a later one, so
                        // the check does not depend on how many pages were printed earlier.
                        const qint64 before = Counter(printers[Plover]->State(), "configPages");
                        Button("btnPrintConfigInfo")->click();
                        if (TakesCommands(f))
                            ExpectState(Plover, "a configuration page", [before](const QJsonObject& s) {
                                return Counter(s, "configPages") > before;
                            });
                    },
                    [this](Fault f) -> QList<Boxes> {
                        if (f == Fault::Refused)
                            return {{OpenFailed()}};
                        // A write the closed connection did not take is told, not hidden;
                        // whether the short job fits the network first is up to the network.
                        if (f == Fault::Closed)
                            return {{}, {WriteFailed(PrinterResult::ConnectionClosed)}};
                        // One alternative with no boxes in it: the action must end without a word.
                        return {{}};
                    }});

    rows.push_back({"print length", Plover, [this](Fault) { Button("Button1")->click(); },
                    [this](Fault f) -> QList<Boxes> {
                        if (f == Fault::Refused)
                            return {{OpenFailed()}};
                        // Closed is also one of the faults that answer nothing, so it has to be
                        // handled before the test below, which then covers Silent and
                        // StopsReading.
                        if (f == Fault::Closed)
                            return {{QStringLiteral("E:Error Code:%1").arg(PrinterResult::ConnectionClosed)}};
                        if (AnswersNothing(f))
                            return {{E("_Err_ReadData")}};
                        QString shown = texts.TextOf(QStringLiteral("FormMain_Mobile_Button1MSG"));
                        // The window fills its placeholder with a figure from the printer. Turning
                        // it into the matrix's own placeholder accepts any figure, which also
                        // covers short and garbled answers.
                        shown.replace(QStringLiteral("{1}"), QStringLiteral("{n}"));
                        return {{QStringLiteral("I:") + shown}};
                    }});

    // Opening the form is what reads the block, so the action inside it is empty and WithModal
    // just closes the form again.
    rows.push_back({"block read", Plover,
                    [this](Fault) { WithModal(Button("btnParameterSetting"), [](QDialog&) {}); },
                    [this](Fault f) -> QList<Boxes> {
                        if (AnswersWell(f))
                            return {{}};
                        if (f == Fault::Garbage) // the noise decides which test fails first
                            return {{E("_Err_ReadData")}, {E("_Err_CheckSum")}};
                        return {{BlockReadFailure(f)}};
                    }});

    rows.push_back(
        {"block write", Plover,
         [this](Fault f) {
             WithModal(Button("btnParameterSetting"), [](QDialog& form) {
                 In<QLineEdit>(&form, "txtBTName")->setText(QStringLiteral("Matrix"));
                 In<QAbstractButton>(&form, "btnSet")->click();
             });
             // Only a block that arrived whole is changed and written back, so the new name is
             // awaited only from printers that answer well.
             if (AnswersWell(f))
                 ExpectState(Plover, "the new Bluetooth name", [](const QJsonObject& s) {
                     return s.value("settings").toObject().value("bluetoothName").toString() ==
                            QLatin1String("Matrix");
                 });
         },
         [this](Fault f) -> QList<Boxes> {
             if (AnswersWell(f))
                 return {{I("_ParaSet_OK")}};
             // A block that never came is not written back: Set says why.
             if (f == Fault::Garbage)
                 return {{E("_Err_ReadData"), E("_Err_ReadData")}, {E("_Err_CheckSum"), E("_Err_ReadData")}};
             // Two boxes in order: the first from opening the form, the second from pressing Set.
             // With a bad checksum that is the checksum error, then the read error.
             return {{BlockReadFailure(f), E("_Err_ReadData")}};
         }});

    rows.push_back(
        {"test text", Plover,
         [this](Fault f) {
             WithModal(Button("btnPrintText"), [](QDialog& dialog) {
                 In<QPlainTextEdit>(&dialog, "txtPrintText")->setPlainText(QStringLiteral("matrix"));
                 In<QAbstractButton>(&dialog, "btnPrint")->click();
             });
             // Being out of paper, open, hot or full keeps the job from finishing, so in those
             // columns the row settles for the boxes alone.
             if (TakesCommands(f) && !StopsPrinting(f))
                 ExpectState(Plover, "the test text", [](const QJsonObject& s) {
                     // Earlier rows may have left jobs of their own, so all jobs are searched for
                     // the text and not just the newest.
                     for (const QJsonValue& job : Array(s, "jobs"))
                         for (const QJsonValue& text : job.toObject().value("texts").toArray())
                             if (text.toObject().value("text").toString() == QLatin1String("matrix"))
                                 return true;
                     return false;
                 });
         },
         [this](Fault f) -> QList<Boxes> {
             // The bare message is right here, while the label row below expects the one with a
             // result code.
             if (f == Fault::Refused)
                 return {{E("_Err_OpenPort")}};
             return {{}};
         }});

    rows.push_back(
        {"label test text", Egret,
         [this](Fault) {
             WithModal(Button("btnPrintText"), [](QDialog& dialog) {
                 In<QPlainTextEdit>(&dialog, "txtPrintText")->setPlainText(QStringLiteral("label"));
                 In<QAbstractButton>(&dialog, "btnPrint")->click();
             });
         },
         [this](Fault f) -> QList<Boxes> {
             // A label has its own way out to the printer, and a refused connection is reported
             // there with the library's code.
             if (f == Fault::Refused)
                 return {{OpenFailed()}};
             // The label goes out in five writes: whether the last one still finds
             // the connection is up to the network.
             if (f == Fault::Closed)
                 return {{}, {E("_Err_WriteData")}};
             return {{}};
         }});

    rows.push_back(
        {"console send and read", Plover,
         [this](Fault f) {
             WithModal(Button("btnCommandTest"), [this, f](QDialog& dialog) {
                 In<QPlainTextEdit>(&dialog, "RE1")->setPlainText(QStringLiteral("1D 67 32 00 14 00"));
                 // With this box checked, Send also reads the answer, so the receive area can be
                 // examined as soon as the click returns.
                 In<QCheckBox>(&dialog, "chkSendAndRead")->setChecked(true);
                 In<QAbstractButton>(&dialog, "btnSend")->click();
                 const bool answered = !In<QPlainTextEdit>(&dialog, "txtReadData")->toPlainText().isEmpty();
                 // Something must show exactly when something was sent back. Short or garbled
                 // answers count, since the console shows whatever comes; for a closed, refused,
                 // silent or stalled printer the area must stay empty.
                 if (answered != (TakesCommands(f) && f != Fault::Silent))
                     problems << QStringLiteral("the receive area does not show what came");
                 In<QAbstractButton>(&dialog, "btnReadData")->click();
                 // Checked while the dialog is still up, because the check after the row would see
                 // only what is left once the dialog has closed.
                 if (PortOpen(LibraryKind::Esc))
                     problems << QStringLiteral("the read on demand left the port open");
             });
         },
         [this](Fault f) -> QList<Boxes> {
             // Send and Read each try to open the port, hence the same box twice.
             if (f == Fault::Refused)
                 return {{OpenFailed(), OpenFailed()}};
             if (AnswersNothing(f))
                 return {{E("_Err_ReadData")}};
             return {{}};
         }});

    rows.push_back({"code page", Plover,
                    [this](Fault f) {
                        const qint64 before = Counter(printers[Plover]->State(), "codePageChanges");
                        WithModal(Button("btnSetCodepage"),
                                  [](QDialog& dialog) { In<QAbstractButton>(&dialog, "btnSet")->click(); });
                        // The success box is expected even from printers that do not answer, so it
                        // is weak evidence. The counter shows that the change really arrived.
                        if (TakesCommands(f))
                            ExpectState(Plover, "the code page change", [before](const QJsonObject& s) {
                                return Counter(s, "codePageChanges") > before;
                            });
                    },
                    [this](Fault f) -> QList<Boxes> {
                        if (f == Fault::Refused) // the dialog stays up; Set finds no open port
                            return {{OpenFailed(), E("_Err_WriteData")}};
                        return {{I("_ParaSet_OK")}};
                    }});

    rows.push_back({"font", Plover,
                    [this](Fault f) {
                        // Queued before the window opens, so the file is ready when the button
                        // inside the dialog asks for one.
                        files.Queue({font});
                        WithModal(Button("btnDownloadFont"), [this](QDialog& dialog) {
                            In<QAbstractButton>(&dialog, "Button2")->click();
                            In<QAbstractButton>(&dialog, "btnDownload")->click();
                            auto* window = qobject_cast<T_frmDownloadFont*>(&dialog);
                            // The download goes on after the click has returned. Waiting here
                            // keeps the event loop turning and keeps WithModal from closing the
                            // dialog in the middle of the transfer.
                            if (!QTest::qWaitFor([window] { return !window->Sending(); }, CellLimitMs))
                                problems << QStringLiteral("the download never ended");
                        });
                        if (AnswersWell(f))
                            ExpectState(Plover, "the font", [](const QJsonObject& s) {
                                // The emptiness test comes first and guards the access to element
                                // 0 while no font has been stored.
                                return !Array(s, "fonts").isEmpty() &&
                                       Array(s, "fonts")[0].toObject().value("size").toInt() == 3000;
                            });
                    },
                    [this](Fault f) -> QList<Boxes> {
                        if (f == Fault::Refused)
                            return {{E("_Err_OpenPort")}};
                        if (f == Fault::BadSum)
                            return {{E("_Err_CheckSum")}};
                        // A wrong marker does not spoil the download, so it ends in success like a
                        // good answer. Closed, Silent, Short, Garbage and StopsReading are left
                        // for the error below.
                        if (AnswersWell(f) || f == Fault::BadMarker)
                            return {{I("_DownloadSuccess")}};
                        return {{E("FormDownloadFont_ErrIO")}};
                    }});

    rows.push_back({"images", Plover,
                    [this](Fault f) {
                        files.Queue({image});
                        WithModal(Button("btnDownloadImages"), [this](QDialog& dialog) {
                            auto* window = qobject_cast<T_frmDownloadImages*>(&dialog);
                            In<QAbstractButton>(&dialog, "btnAdd")->click();
                            In<QAbstractButton>(&dialog, "btnDownload")->click();
                            // The images are handed over on a timer; the progress then ticks
                            // once a second, here by hand.
                            EXPECT_TRUE(QTest::qWaitFor([window] { return !window->SendTimer().isActive(); },
                                                        CellLimitMs))
                                << "the images were never handed over";
                            // Ten ticks stand for ten seconds of progress without the wait. The
                            // bound ends the loop even if the progress never finishes, and the
                            // missing box then fails the cell.
                            for (int tick = 0; tick < 10 && window->Progress().Running(); ++tick)
                                window->Progress().Tick();
                        });
                        if (AnswersWell(f))
                            ExpectState(Plover, "the stored image",
                                        [](const QJsonObject& s) { return Array(s, "images").size() == 1; });
                    },
                    [this](Fault f) -> QList<Boxes> {
                        if (f == Fault::Refused)
                            return {{E("_Err_OpenPort")}};
                        // The picture is far larger than the 8192-byte send buffer, so a write has
                        // to stall and be reported.
                        if (f == Fault::StopsReading)
                            return {{E("_Err_WriteData")}};
                        // Images are not acknowledged: a connection the printer closes shows
                        // only when a write meets the reset, and writes ahead of it are
                        // taken by the network.
                        if (f == Fault::Closed)
                            return {{E("_Err_WriteData")}, {I("_DownloadSuccess")}};
                        // Since nothing is acknowledged, silent printers and those with garbled
                        // answers end in success as well.
                        return {{I("_DownloadSuccess")}};
                    }});

    rows.push_back({"file list and space", Egret,
                    [this](Fault f) {
                        WithModal(Button("btnTempletManage"), [this, f](QDialog& dialog) {
                            const auto* list = In<QListWidget>(&dialog, "lstImagesList");
                            // Exactly one entry with exactly this name. The check relies on the
                            // seed file holding a single program and on no earlier row having
                            // changed the files.
                            const bool listed = list->count() == 1 && list->item(0)->text() == u"MATRIX.BAS";
                            // The name must show in the columns without faults, with wrong sums or
                            // markers, slow, or unable to print. In all others the list must not
                            // look right, so a stale or invented entry fails too.
                            if (listed != (TakesCommands(f) && f != Fault::Silent && f != Fault::Short &&
                                           f != Fault::Garbage))
                                problems << QStringLiteral("the list shows %1 entries").arg(list->count());
                        });
                    },
                    [this](Fault f) -> QList<Boxes> {
                        if (f == Fault::Refused) // the manager goes on; nothing comes
                            return {{OpenFailed(), E("_Err_ReadData")}};
                        if (AnswersNothing(f) || f == Fault::Short)
                            return {{E("_Err_ReadData")}};
                        return {{}}; // garbage: sixteen bytes of noise show as figures
                    }});

    rows.push_back({"file run and delete", Egret,
                    [this](Fault f) {
                        WithModal(Button("btnTempletManage"), [](QDialog& dialog) {
                            auto* list = In<QListWidget>(&dialog, "lstImagesList");
                            // With an empty list nothing is selected, and both buttons below are
                            // pressed all the same to see that each one says so.
                            if (list->count() > 0)
                                list->setCurrentRow(0);
                            In<QAbstractButton>(&dialog, "btnPrint")->click();
                            In<QAbstractButton>(&dialog, "btnDelCurrent")->click();
                        });
                        // No other row runs or deletes a program and the printers are new in each
                        // column, so "at least one" is enough here.
                        if (AnswersWell(f))
                            ExpectState(Egret, "the program run and deleted", [](const QJsonObject& s) {
                                return Counter(s, "programsRun") >= 1 && Counter(s, "filesDeleted") >= 1;
                            });
                    },
                    [this](Fault f) -> QList<Boxes> {
                        const QString none = E("FormTempletManage_ErrNoSelection");
                        const QString sure = C("FormTempletManage_DelCurrentTip");
                        // Print and delete with no file listed each say so and send nothing.
                        if (f == Fault::Refused)
                            return {{OpenFailed(), E("_Err_ReadData"), none, none}};
                        // One box from opening the manager, then one each from Print and Delete,
                        // in the order of the clicks.
                        if (AnswersNothing(f))
                            return {{E("_Err_ReadData"), none, none}};
                        if (f == Fault::Short) // half a name comes, and half the figures
                            return {{E("_Err_ReadData"), sure, E("_Err_ReadData")}};
                        if (f == Fault::Garbage) // noise makes a name, or none
                            return {{sure}, {none, none}};
                        // Only the question before deleting: running a file and a delete that
                        // worked are not announced.
                        return {{sure}};
                    }});

    rows.push_back({"file download", Egret,
                    [this](Fault f) {
                        files.Queue({download});
                        // Two windows are nested: the download window opens from the manager, and
                        // the inner call returns only when it has closed. The manager may then
                        // read its list again, which accounts for the last boxes of the failing
                        // columns.
                        WithModal(Button("btnTempletManage"), [this](QDialog& manager) {
                            WithModal(In<QAbstractButton>(&manager, "btnDownload"), [this](QDialog& dialog) {
                                auto* window = qobject_cast<T_frmDownloadFile_TSPL*>(&dialog);
                                In<QAbstractButton>(&dialog, "btnAdd")->click();
                                In<QAbstractButton>(&dialog, "btnDownload")->click();
                                if (!QTest::qWaitFor([window] { return !window->Sending(); }, CellLimitMs))
                                    problems << QStringLiteral("the download never ended");
                            });
                        });
                        if (AnswersWell(f))
                            ExpectState(Egret, "the downloaded file", [](const QJsonObject& s) {
                                // The name is looked for first and the size judged on that entry.
                                // 300000 is the length announced in the file's header, which shows
                                // that no piece was lost.
                                for (const QJsonValue& file : Array(s, "files"))
                                    if (file.toObject().value("name").toString() == u"MATRIX2.DAT")
                                        return file.toObject().value("size").toInt() == 300000;
                                return false;
                            });
                    },
                    [this](Fault f) -> QList<Boxes> {
                        const QString done = I("_DownloadSuccess");
                        const QString readFailed = E("_Err_ReadData");
                        // Six boxes in three pairs: the manager opening, the download window with
                        // its Download button, and the manager once more with the same pair as at
                        // first.
                        if (f == Fault::Refused)
                            return {{OpenFailed(), readFailed, OpenFailed(), E("_Err_OpenPort"), OpenFailed(),
                                     readFailed}};
                        // The file goes in 1024-byte pieces: whether the printer's close stops
                        // one of them or all fit the network first is up to the network.
                        if (f == Fault::Closed)
                            return {{readFailed, done, readFailed},
                                    {readFailed, WriteFailed(PrinterResult::ConnectionClosed), readFailed}};
                        if (f == Fault::StopsReading)
                            return {{readFailed, WriteFailed(PrinterResult::WriteIncomplete), readFailed}};
                        // The download asks for no answer and so reports success, while the
                        // manager's reads before and after it fail.
                        if (f == Fault::Silent || f == Fault::Short)
                            return {{readFailed, done, readFailed}};
                        return {{done}};
                    }});

    // Last: the printer then waits for its firmware and takes nothing else.
    rows.push_back({"firmware request", Plover,
                    [this](Fault f) {
                        const qsizetype before = launcher.starts.size();
                        Button("btnDFU")->click();
                        // The tool must be started exactly when the port could be opened, so a
                        // printer that closes, stays silent or stops reading does not hold it
                        // back.
                        if ((launcher.starts.size() > before) != (f != Fault::Refused))
                            problems << QStringLiteral("the update tool was started wrongly");
                        if (TakesCommands(f))
                            ExpectState(Plover, "the firmware-update mode", [](const QJsonObject& s) {
                                return s.value("mode").toString() == u"firmware-update";
                            });
                    },
                    [this](Fault f) -> QList<Boxes> {
                        const QString sure = C("FormMain_Mobile_AskFirmwareUpdate");
                        if (f == Fault::Refused)
                            return {{sure, OpenFailed()}};
                        // The question is the only box. Whether the request took effect is seen in
                        // the launcher's record and the printer's mode.
                        return {{sure}};
                    }});
    return rows;
}

// One test per fault column, so that the columns run side by side: every exchange (row)
// against printers that show that fault.
class FaultMatrixColumn : public FaultMatrix, public ::testing::WithParamInterface<int> {};

TEST_P(FaultMatrixColumn, EveryExchangeEndsAsSpecified)
{
    const std::vector<Row> rows = Rows();
    const Column& column = Columns[GetParam()];
    // One verdict for each row, in row order, for the table at the end.
    std::vector<QString> cells(rows.size());
    QElapsedTimer total;
    total.start();
    qint64 slowest = 0;
    QString slowestRow;

    StartColumn(column);
    // A fatal assertion in StartColumn ends only that function. Without this check the rows would
    // run against printers or a window that do not exist.
    if (HasFatalFailure())
        return;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(testing::Message() << "row " << r << " (" << row.name << "), column " << column.heading);
        // Selecting comes before the clearing and the clock, so neither its boxes nor its time are
        // charged to the action.
        Select(row.printer);
        messages.Clear();
        problems.clear();
        QElapsedTimer clock;
        clock.start();
        row.run(column.fault);
        // Covers the action with its waits for the printer's state, but not the checks below.
        const qint64 elapsed = clock.elapsed();

        const Boxes shown = Shown();
        const QList<Boxes> expected = row.expected(column.fault);
        // The report names only the first alternative, so a row with several should list the most
        // telling one first. Each row must return at least one.
        if (!MatchesOne(expected, shown))
            problems << QStringLiteral("boxes [%1], expected [%2]")
                            .arg(shown.join(QStringLiteral(" | ")),
                                 expected.first().join(QStringLiteral(" | ")));
        // All three libraries are examined, not just the one the row should have used, which also
        // catches a port opened through the wrong one.
        for (LibraryKind kind : {LibraryKind::Tspl, LibraryKind::Cpcl, LibraryKind::Esc}) {
            if (PortOpen(kind))
                problems << QStringLiteral("a port is left open");
            // Closed in any case after the check, so that a port left open fails this cell and
            // does not disturb the next.
            printer.ClosePort(kind);
        }
        if (elapsed > CellLimitMs)
            problems << QStringLiteral("took %1 ms").arg(elapsed);
        QFile list(listPath);
        if (!list.open(QIODevice::ReadOnly) || list.readAll() != listBytes)
            problems << QStringLiteral("the printer list changed");
        // The block in the printer is whole: the one it had, or the one Set wrote.
        const QJsonObject state = printers[Plover]->State();
        const QString now = state.value(QStringLiteral("block")).toString();
        // Damage is looked for first, since a damaged block would also differ and the message
        // about a change would hide the graver finding. A new block is allowed only in the block
        // write row with a printer that answers well.
        if (!state.value(QStringLiteral("blockValid")).toBool())
            problems << QStringLiteral("the printer holds a damaged block");
        else if (now != block && !(QLatin1String(row.name) == u"block write" && AnswersWell(column.fault)))
            problems << QStringLiteral("the printer's block changed");
        // The block found becomes the measure for the next row. A permitted change is thus not
        // reported again, and a wrong one is charged only to the cell that caused it.
        block = now;
        for (const auto& vp : printers) {
            if (!vp->IsRunning())
                problems << QStringLiteral("a virtual printer ended");
        }

        cells[r] = problems.isEmpty() ? QStringLiteral("ok") : QStringLiteral("FAIL");
        // An expectation and not an assertion, so the remaining rows still run and the table is
        // complete.
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString();
        if (elapsed > slowest) {
            slowest = elapsed;
            slowestRow = QLatin1String(row.name);
        }
    }
    // No row writes parameters to the label printer, so one comparison for the whole column is
    // enough.
    EXPECT_EQ(printers[Egret]->State().value(QStringLiteral("block")).toString(), egretBlock);
    // The window closes while both printers still run, so it does not lose its connections first.
    window.reset();

    // The column of the matrix: one line per exchange.
    std::string table =
        QStringLiteral("\nfault matrix, column \"%1\" (printers: %2)\n")
            .arg(QLatin1String(column.heading),
                 *column.faults == '\0' ? QStringLiteral("no fault") : QLatin1String(column.faults))
            .toStdString();
    // The negative width pads the name on the right to 24 characters, so the verdicts line up:
    // "font" is followed by 20 blanks.
    for (std::size_t r = 0; r < rows.size(); ++r)
        table += QStringLiteral("  %1%2\n").arg(QLatin1String(rows[r].name), -24).arg(cells[r]).toStdString();
    // The total includes starting the printers and the window, and is shown in seconds with one
    // decimal: 12345 ms appears as 12.3.
    table += QStringLiteral("%1 cells in %2 s; slowest %3 ms (%4)\n")
                 .arg(rows.size())
                 .arg(total.elapsed() / 1000.0, 0, 'f', 1)
                 .arg(slowest)
                 .arg(slowestRow)
                 .toStdString();
    std::printf("%s", table.c_str());
    // Flushed at once, so the table does not wait in the output buffer.
    std::fflush(stdout);
}

// The upper end of the range is exclusive: with 14 columns the parameters run from 0 to 13, all of
// them valid indexes.
INSTANTIATE_TEST_SUITE_P(EveryFault, FaultMatrixColumn,
                         ::testing::Range(0, static_cast<int>(std::size(Columns))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Naming the instances by heading lets a single column be picked with
                             // a test filter, for instance one ending in "badsum".
                             return std::string(Columns[info.param].heading);
                         });

} // namespace
} // namespace ppu::test
