/*
 * Drives the main window with real clicks and key presses and compares what comes out: the rows
 * shown, the bytes of PrinterList.txt, the recorded message boxes and the calls that reach the
 * scripted libraries. A test lays down its list file before Start, because the start-up sequence
 * reads it and activates a printer. From there a button acts on the active printer, whose command
 * language decides whether esc, tspl or cpcl sees the calls. The recorders keep their entries from
 * one click to the next, so a test clears them or takes a count first when it wants to judge a
 * single action.
 */
#include "FormFixture.h"

#include "AnsiCodePage.h"
#include "PrinterListStore.h"
#include "PrinterListView.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <memory>
#include <mutex>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

// Gives the tests their suite name. GoogleTest builds a new fixture for each test, so program
// folder, libraries and recorders start fresh every time.
class MainWindowTest : public FormFixture {};

// --- start-up -------------------------------------------------------------------

TEST_F(MainWindowTest, FirstRunCreatesTheListAndActivatesItsOnlyPrinter)
{
    // No list file exists yet. The expected entry takes its name from the first line of the
    // company list, Plain, and its port is USB.
    Start();
    EXPECT_EQ(ReadFile(ListPath()), QByteArray("Plain|USB|USB\r\n"));
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("Plain|USB|USB")});
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(printer.ActivePrinter.PrinterName, QStringLiteral("Plain"));
    // The model is looked up by printer name in the [Map] section of PrinterMap.ini, where Plain
    // gives M-PLAIN.
    EXPECT_EQ(printer.ActivePrinter.LibraryModel, QStringLiteral("M-PLAIN"));
    // Deleting is disabled while the list holds a single printer.
    EXPECT_FALSE(Button("btnDeletePrinter")->isEnabled());
    EXPECT_TRUE(messages.boxes.isEmpty());

    // Captions come from the language file; keys it lacks give empty captions.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Utility  V9.1"));
    EXPECT_EQ(Button("btnQuit")->text(), QStringLiteral("Quit"));
    EXPECT_EQ(Button("btnDFU")->text(), QString());
    EXPECT_EQ(window->DeletePrompt, QStringLiteral("Delete this printer?"));
    EXPECT_EQ(window->size(), QSize(497, 567));
    // Equal minimum and maximum sizes mean that the user cannot resize the window. The button
    // positions checked further down are absolute and count on that.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(Button("btnQuit")->font().family(), QStringLiteral("PPU Test Face"));
}

TEST_F(MainWindowTest, MissingIconStopsTheStartAfterTheErrorBox)
{
    // The fixture's constructor has copied the icon already, so it has to go before Start looks
    // for it.
    QFile::remove(dir.ProgramDir() + QStringLiteral("icons/icon.ico"));
    // Both lines are valid, so the empty list below shows that start-up stopped before loading,
    // not that there was nothing to load.
    WriteList("Full|USB|USB\r\nFew|USB|USB\r\n");
    Start();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("icon.ico")));
    // Captions stay the design-time ones and no printer is listed or made active.
    EXPECT_EQ(Button("btnQuit")->text(), QStringLiteral("退出"));
    EXPECT_TRUE(Rows().isEmpty());
    // Full and Few both speak ESC, so creating either printer would have been recorded in esc.
    EXPECT_EQ(esc.Count(QStringLiteral("PrtPrinterCreatorW")), 0);
}

TEST_F(MainWindowTest, EmptyCompanyListLeavesAnEmptyFileAndNoPrinters)
{
    // With no company printer there is no name for a first entry, so the list file is created
    // without content.
    dir.WriteFile(QStringLiteral("CompanyPrinterList_Mobile.txt"), "");
    Start();
    EXPECT_TRUE(QFile::exists(ListPath()));
    // ReadFile returns an empty array for a missing file too, which is why the existence check
    // comes first.
    EXPECT_TRUE(ReadFile(ListPath()).isEmpty());
    ASSERT_EQ(messages.Count(Kind::Error), 1);
    EXPECT_EQ(messages.Last().title, QStringLiteral("Error"));
    EXPECT_TRUE(Rows().isEmpty());
    // The steps after the list did not run: the language font was not applied.
    EXPECT_NE(Button("btnQuit")->font().family(), QStringLiteral("PPU Test Face"));
}

TEST_F(MainWindowTest, ShortLineStopsLoadingThereWithoutActivatingAPrinter)
{
    // The middle line has two fields instead of three. The valid line after it tells stopping
    // apart from skipping: if the bad line were skipped, Tspl would be listed.
    WriteList("Full|USB|USB\r\nFew|USB\r\nTspl|USB|USB\r\n");
    Start();
    ASSERT_EQ(messages.Count(Kind::Error), 1);
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("Few|USB")));
    // The row read before the short line stays listed, although no printer is made active.
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("Full|USB|USB")});
    EXPECT_EQ(esc.Count(QStringLiteral("PrtPrinterCreatorW")), 0);
    EXPECT_TRUE(printer.ActivePrinter.PrinterName.isEmpty());
}

TEST_F(MainWindowTest, AVeryLongNameIsShownCutAndKeptWhole)
{
    // 511 letters and a character outside the BMP across the cut, then megabytes more.
    const QString name = QString(511, u'N') + QString::fromUcs4(U"\U0001F5A8") + QString(2'000'000, u'x');
    WriteList((name + QStringLiteral("|NET|NET,127.0.0.1:9\r\n")).toUtf8());
    Start();
    window->grab(); // draws the list
    const QString shown = List()->model()->index(0, 0).data().toString();
    // The character after the 511 letters takes two UTF-16 units, the 512th and 513th. A cut after
    // 512 units would leave half a surrogate pair, so the text ends after 511 and the ellipsis
    // follows.
    EXPECT_EQ(shown, QString(511, u'N') + QChar(0x2026));
    EXPECT_EQ(List()->model()->index(0, 1).data().toString(), QStringLiteral("NET"));
    // What is stored and edited is the whole line.
    const auto* view = qobject_cast<PrinterListView*>(List());
    ASSERT_NE(view, nullptr);
    // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both strings, about two
    // million characters each.
    EXPECT_TRUE(view->Entry(0).PrinterName == name);
}

// --- function buttons -----------------------------------------------------------

struct LayoutCase {
    const char* printer;
    std::vector<std::pair<const char*, QPoint>> shown; // in slot order
};

TEST_F(MainWindowTest, FunctionButtonsFollowTheCatalogueInTwoColumns)
{
    // Includes the buttons a printer must not show, so the loop below checks hiding as well as
    // placing.
    const char* const all[] = {"btnPrintText",    "btnSetCodepage",   "btnPrintConfigInfo",
                               "btnDownloadFont", "btnTempletManage", "btnParameterSetting",
                               "Button1",         "btnCommandTest",   "btnDownloadImages"};
    // Shown buttons fill the slots left to right, then down, and a hidden one leaves no gap.
    // Counting slots from 0, x is 33 for an even slot and 257 for an odd one, and y is 27 + 58 *
    // (slot / 2). For Full, btnDownloadImages has slot 8, which gives x 33 and y 27 + 58 * 4 =
    // 259. For Few three buttons are hidden, so btnParameterSetting moves up to slot 1.
    const LayoutCase cases[] = {
        {"Plain",
         {{"btnPrintText", {33, 27}},
          {"btnSetCodepage", {257, 27}},
          {"btnPrintConfigInfo", {33, 85}},
          {"btnDownloadFont", {257, 85}},
          {"btnParameterSetting", {33, 143}},
          {"btnCommandTest", {257, 143}}}},
        {"Few",
         {{"btnPrintText", {33, 27}}, {"btnParameterSetting", {257, 27}}, {"btnCommandTest", {33, 85}}}},
        {"Full",
         {{"btnPrintText", {33, 27}},
          {"btnSetCodepage", {257, 27}},
          {"btnPrintConfigInfo", {33, 85}},
          {"btnDownloadFont", {257, 85}},
          {"btnTempletManage", {33, 143}},
          {"btnParameterSetting", {257, 143}},
          {"Button1", {33, 201}},
          {"btnCommandTest", {257, 201}},
          {"btnDownloadImages", {33, 259}}}},
    };
    WriteList("Plain|USB|USB\r\nFew|USB|USB\r\nFull|USB|USB\r\n");
    Start();
    auto* group = Child<QGroupBox>("gpbFunction");
    // The last slot used ends at y 259 + 41 = 300 and the right column at x 257 + 192 = 449, so
    // nine buttons fit in this box.
    ASSERT_EQ(group->size(), QSize(481, 315));
    for (int row = 0; row < 3; ++row) {
        const LayoutCase& c = cases[row];
        SCOPED_TRACE(c.printer);
        ClickRow(row);
        ASSERT_EQ(printer.ActivePrinter.PrinterName, QLatin1String(c.printer));
        // After the layout the counter stands at the number of buttons shown: 6 for Plain, 3 for
        // Few and 9 for Full. It has to start from zero for each printer, or the second click
        // would go on counting from the first.
        EXPECT_EQ(window->ButtonSlot, static_cast<int>(c.shown.size()));
        for (const char* name : all) {
            auto* b = Child<QPushButton>(name);
            ASSERT_EQ(b->parentWidget(), group);
            // The names are C strings, so qstrcmp compares their text; == would compare addresses.
            const auto it = std::find_if(c.shown.begin(), c.shown.end(),
                                         [name](const auto& s) { return qstrcmp(s.first, name) == 0; });
            // isVisibleTo asks whether the button would show if the window did, so the result
            // depends on the button and the parents between them, not on the state of the window
            // itself.
            EXPECT_EQ(b->isVisibleTo(window.get()), it != c.shown.end()) << name;
            if (it != c.shown.end()) {
                EXPECT_EQ(b->geometry(), QRect(it->second, QSize(192, 41))) << name;
            }
        }
    }
}

// --- selection and deletion -----------------------------------------------------

TEST_F(MainWindowTest, ClickOnEmptySpaceRestoresTheSelectedPrinter)
{
    WriteList("Plain|USB|USB\r\nFew|NET|NET,127.0.0.1\r\n");
    Start();
    ClickRow(1);
    EXPECT_EQ(printer.ActivePrinter.PortString, QStringLiteral("NET,127.0.0.1"));
    EXPECT_EQ(window->SelectedIndex, 1);
    // Taken after the click on row 1, which may create a printer. What is compared later is the
    // effect of the click on empty space alone.
    const int creates = esc.Count(QStringLiteral("PrtPrinterCreatorW"));
    ClickEmptySpace();
    EXPECT_EQ(SelectedRow(), 1);
    // Restoring the row makes no new printer.
    EXPECT_EQ(esc.Count(QStringLiteral("PrtPrinterCreatorW")), creates);
}

TEST_F(MainWindowTest, OnlyALeftClickSelectsAPrinter)
{
    WriteList("Plain|USB|USB\r\nFew|NET|NET,127.0.0.1\r\n");
    Start();
    // Start has already activated row 0, so the baseline is taken after it.
    const int creates = esc.Count(QStringLiteral("PrtPrinterCreatorW"));
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button);
        QTest::mouseClick(List()->viewport(), button, {},
                          List()->visualRect(List()->model()->index(1, 0)).center());
        // The highlighted row stays the active printer, which the next action uses.
        EXPECT_EQ(SelectedRow(), 0);
        EXPECT_EQ(printer.ActivePrinter.PrinterName, QStringLiteral("Plain"));
    }
    EXPECT_EQ(esc.Count(QStringLiteral("PrtPrinterCreatorW")), creates);
}

TEST_F(MainWindowTest, DeleteSelectsTheNeighbourAndRewritesTheFile)
{
    // Row numbers count from 0. selectedAfter is a row of the shortened list.
    struct Case {
        int deleted;
        int selectedAfter;
        QStringList rowsAfter;
    };
    // Deleting the last row, 2, selects the new last row, 1. Deleting row 0 keeps selection 0,
    // where Few has moved up.
    const Case cases[] = {
        {2, 1, {QStringLiteral("Plain|USB|USB"), QStringLiteral("Few|USB|USB")}},
        {0, 0, {QStringLiteral("Few|USB|USB"), QStringLiteral("Full|NET|NET,1.2.3.4")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        // The blank line takes no row, so Full is row 2, and it is gone from the file once a
        // deletion has rewritten it.
        WriteList("Plain|USB|USB\r\n\r\nFew|USB|USB\r\nFull|NET|NET,1.2.3.4\r\n");
        messages.Clear();
        Start();
        ClickRow(c.deleted);
        Button("btnDeletePrinter")->click();
        ASSERT_EQ(messages.Count(Kind::Confirm), 1);
        EXPECT_EQ(messages.Last().title, QStringLiteral("Warning"));
        EXPECT_EQ(messages.Last().text, QStringLiteral("Delete this printer?"));
        EXPECT_EQ(Rows(), c.rowsAfter);
        EXPECT_EQ(SelectedRow(), c.selectedAfter);
        // The separator is part of the comparison, so a printer whose name merely begins like the
        // active one does not match.
        EXPECT_TRUE(
            c.rowsAfter[c.selectedAfter].startsWith(printer.ActivePrinter.PrinterName + QLatin1Char('|')));
        EXPECT_EQ(ReadFile(ListPath()),
                  (c.rowsAfter.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        EXPECT_TRUE(Button("btnDeletePrinter")->isEnabled());
    }
    // Down to one printer the button is disabled.
    Button("btnDeletePrinter")->click();
    // The second case left Few and Full, so this deletion leaves one row.
    EXPECT_EQ(Rows().size(), 1);
    EXPECT_FALSE(Button("btnDeletePrinter")->isEnabled());
}

TEST_F(MainWindowTest, AfterADeletionOneEmptyClickClearsTheSelectionAndTheNextRestoresIt)
{
    WriteList("Plain|USB|USB\r\nFew|USB|USB\r\nFull|USB|USB\r\n");
    Start();
    ClickRow(1);
    Button("btnDeletePrinter")->click();
    // Few was row 1. Full has moved up into its place and is selected.
    ASSERT_EQ(SelectedRow(), 1);
    ClickEmptySpace();
    EXPECT_EQ(SelectedRow(), -1);
    // The deletion leaves a flag set that lets one click on empty space clear the selection. That
    // click uses it up, so the next one restores the row as usual.
    EXPECT_FALSE(window->SkipReselect);
    ClickEmptySpace();
    EXPECT_EQ(SelectedRow(), 1);
}

TEST_F(MainWindowTest, CancelledOrFailedDeletionKeepsThePrinter)
{
    const QByteArray list("Plain|USB|USB\r\nFew|USB|USB\r\n");
    WriteList(list);
    Start();
    messages.ConfirmAnswer = false;
    Button("btnDeletePrinter")->click();
    EXPECT_EQ(Rows().size(), 2);
    // Refusing the question must leave the file byte for byte as it was, not just the rows.
    EXPECT_EQ(ReadFile(ListPath()), list);

    // A list file that cannot be replaced: the row stays and the failure is shown.
    messages.ConfirmAnswer = true;
    QFile::remove(ListPath());
    // A directory under the file's name makes the write fail without relying on file permissions,
    // which would not hold back a test run as root.
    ASSERT_TRUE(QDir(dir.FilesDir()).mkdir(QStringLiteral("PrinterList.txt")));
    Button("btnDeletePrinter")->click();
    EXPECT_EQ(Rows().size(), 2);
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("PrinterList.txt")));
}

// --- actions on the printer -----------------------------------------------------

TEST_F(MainWindowTest, ConnectionTestReportsAndAlwaysClosesThePort)
{
    WriteList("Plain|NET|NET,127.0.0.1:9100\r\n");
    Start();
    // Without a highlighted row the action still has its printer. The selection is restored before
    // the port is opened.
    List()->clearSelection();
    Button("btnConnectTest")->click();
    EXPECT_EQ(SelectedRow(), 0); // re-selected first
    EXPECT_EQ(messages.Last().kind, Kind::Information);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Connected"));
    // mid(1) leaves out the first recorded call, which comes before the port is opened. For the
    // same reason calls[1] below is the open, and its text is the port string.
    EXPECT_EQ(esc.Functions().mid(1),
              (QStringList{QStringLiteral("PrtPortOpenW"), QStringLiteral("PrtPortClose")}));
    EXPECT_EQ(esc.calls[1].text, QStringLiteral("NET,127.0.0.1:9100"));

    esc.Clear();
    esc.Script(QStringLiteral("PrtPortOpenW"), {-3});
    Button("btnConnectTest")->click();
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    // The box is put together from the language text, a colon and the result code, with the
    // library's reason on the second line.
    EXPECT_EQ(messages.Last().text, QStringLiteral("Open port failed:-3\n") + FakeReason);
    EXPECT_EQ(printer.ActivePrinter.LastResult, -3);
    // The close is called even though the open failed.
    EXPECT_EQ(esc.Functions(), (QStringList{QStringLiteral("PrtPortOpenW"), QStringLiteral("PrtPortClose")}));
}

TEST_F(MainWindowTest, AnExchangeOrADialogBegunDuringAStateQueryWaitsUntilTheQueryHasLeftThePort)
{
    WriteList("Plain|NET|NET,127.0.0.1:9100\r\n");
    Start();
    // Who takes and leaves the port, in order: the query on its thread, the window on its own.
    std::mutex guard;
    QStringList order;
    const auto note = [&guard, &order](const char* what) {
        const std::lock_guard<std::mutex> lock(guard);
        order << QLatin1String(what);
    };
    // Returns a copy made under the lock, so the window's thread can search it while the query's
    // thread goes on adding.
    const auto noted = [&guard, &order] {
        const std::lock_guard<std::mutex> lock(guard);
        return order;
    };
    // The query's printer takes the connection and answers nothing, each read a while.
    FakePrinterLibrary mute;
    mute.OnCall = [&note](const QString& function) {
        if (function == QLatin1String("PrtPortOpenW"))
            note("query opens");
        else if (function == QLatin1String("PrtPortClose"))
            note("query closes");
        else if (function == QLatin1String("PrtReadData"))
            QThread::msleep(30);
    };
    // Each query works on its own copy of mute. The copied hook still refers to the same note, so
    // the entries of all copies land in one list.
    window->StateLibraries = [&mute](LibraryKind, const TransportTimings&) {
        return std::make_unique<FakePrinterLibrary>(mute);
    };
    // Plain speaks ESC, so the window's own exchange goes through esc, while the query runs on the
    // copies of mute.
    esc.OnCall = [&note](const QString& function) {
        if (function == QLatin1String("PrtPortOpenW"))
            note("window opens");
    };
    // The first two buttons talk to the printer and the third opens a dialog. All three must wait
    // for the query.
    for (const char* button : {"btnConnectTest", "btnPrintConfigInfo", "btnCommandTest"}) {
        {
            // The inner block releases the lock before the click. note and noted lock the same
            // mutex, which is not recursive, so holding it any longer would hang the test.
            const std::lock_guard<std::mutex> lock(guard);
            order.clear();
        }
        Button("btnRefreshStatus")->click();
        // Clicking before the query has opened the port would prove nothing. From here on the
        // query holds the connection, with 30 ms spent in each read.
        ASSERT_TRUE(
            QTest::qWaitFor([&noted] { return noted().contains(QStringLiteral("query opens")); }, 5000));
        // The dialog is closed as soon as it is up.
        QTimer::singleShot(0, window.get(), [&note] {
            note("dialog up");
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        Button(button)->click();
        EXPECT_FALSE(window->StateQueryRunning()) << button;
        const QStringList seen = noted();
        // Two entries come from the query. A third has to come from the window, or the order
        // checked next would say nothing about waiting.
        ASSERT_GE(seen.size(), 3) << button << ": " << seen.join(QStringLiteral(", ")).toStdString();
        // The query's close stands directly after its open, so neither the window's open nor the
        // dialog came between them.
        EXPECT_EQ(seen.mid(0, 2),
                  (QStringList{QStringLiteral("query opens"), QStringLiteral("query closes")}))
            << button << ": " << seen.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(Child<QLabel>("lblStatusWords")->text(),
                  texts.TextOf(QStringLiteral("FormMain_Mobile_StateStopped")))
            << button;
        // Lets a timer that is still pending fire within this round. Left over, it would add its
        // entry to the next round's order or close that round's dialog too early.
        QTest::qWait(0); // the dialog timer of an exchange without a dialog
    }
    window.reset(); // before what the query's library notes into goes away
}

TEST_F(MainWindowTest, ConfigurationPageBytesFollowTheCommandLanguage)
{
    const QByteArray escPos = Bytes({0x1D, 0x28, 0x41, 0x02, 0x00, 0x00, 0x02});
    struct Case {
        int row;
        FakePrinterLibrary* library;
        QByteArray bytes;
    };
    WriteList("Tspl|USB|USB\r\nPlain|USB|USB\r\nCpcl|USB|USB\r\nZpl|USB|USB\r\n");
    Start();
    // Library and bytes are chosen separately. Tspl has its own library and its own text, Cpcl has
    // its own library but sends the same bytes as Plain, and Zpl goes through esc with those bytes
    // too.
    const Case cases[] = {
        {0, &tspl, "SELFTEST\r\n"}, {1, &esc, escPos}, {2, &cpcl, escPos}, {3, &esc, escPos}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ClickRow(c.row);
        // Cleared after the row click, so that creating the printer is not among the calls
        // compared below.
        for (FakePrinterLibrary* l : {&tspl, &cpcl, &esc})
            l->Clear();
        Button("btnPrintConfigInfo")->click();
        EXPECT_EQ(c.library->Functions(),
                  (QStringList{QStringLiteral("PrtPortOpenW"), QStringLiteral("PrtWriteData"),
                               QStringLiteral("PrtPortClose")}));
        // value(0) gives an empty array when nothing was written, so the comparison fails instead
        // of reading past the end of the list.
        EXPECT_EQ(c.library->Writes().value(0), c.bytes);
    }
    // A page that went out is not announced: none of the four exchanges brought up a box.
    EXPECT_TRUE(messages.boxes.isEmpty());

    // A port that does not open: the error box and nothing written.
    tspl.Clear();
    ClickRow(0);
    tspl.Script(QStringLiteral("PrtPortOpenW"), {-1});
    Button("btnPrintConfigInfo")->click();
    EXPECT_EQ(messages.Last().text, QStringLiteral("Open port failed:-1\n") + FakeReason);
    // A failed open ends the exchange before the write.
    EXPECT_EQ(tspl.Count(QStringLiteral("PrtWriteData")), 0);
}

// A hurried double click prints one page: the second press of a double click is no
// second click, and a button whose exchange runs takes no click.
TEST_F(MainWindowTest, ADoubleClickOnAnActionButtonRunsItsExchangeOnce)
{
    WriteList("Plain|USB|USB\r\n");
    Start();
    for (const char* name : {"btnPrintConfigInfo", "btnConnectTest"}) {
        SCOPED_TRACE(name);
        for (FakePrinterLibrary* l : {&tspl, &cpcl, &esc})
            l->Clear();
        QAbstractButton* button = Button(name);
        QWindow* handle = window->windowHandle();
        // Sent to the native window in its own coordinates, so Qt finds the button and delivers
        // press, release and second press as it does for a real mouse.
        QTest::mouseDClick(handle, Qt::LeftButton, {}, button->mapTo(window.get(), button->rect().center()));
        EXPECT_EQ(esc.Count(QStringLiteral("PrtPortOpenW")), 1);
        // The button is disabled during its exchange and must be usable again afterwards, and not
        // stuck in its pressed state.
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(button->isDown());

        // Starts as true, so the check also fails when the port is never opened and the hook does
        // not run.
        bool enabledDuringExchange = true;
        esc.OnCall = [&](const QString& function) {
            if (function == u"PrtPortOpenW")
                enabledDuringExchange = button->isEnabled();
        };
        button->click();
        // The hook refers to locals of this loop round, so it has to be removed before they go out
        // of scope.
        esc.OnCall = nullptr;
        EXPECT_FALSE(enabledDuringExchange);
        // esc was not cleared in between: one open from the double click and one from the single
        // click make 2.
        EXPECT_EQ(esc.Count(QStringLiteral("PrtPortOpenW")), 2) << "a single click after it counts";
    }
    messages.Clear();
}

TEST_F(MainWindowTest, PrintLengthShowsWholeUnitsOf8000)
{
    struct Case {
        QByteArray answer;
        const char* shown;
    };
    // The answer is an unsigned number with its lowest byte first, divided by 8000 and rounded
    // down. 40 1F is 0x1F40 = 8000 and gives 1, while 3F 1F is 7999 and gives 0. Two bytes are
    // enough, the missing high ones counting as zero. Four times FF is 4294967295, which gives
    // 536870 and would be negative if read as signed. Only the first {1} of the text is replaced.
    const Case cases[] = {
        {Bytes({0x40, 0x1F, 0x00, 0x00}), "Printed 1 m ({1})"},
        {Bytes({0x3F, 0x1F, 0x00, 0x00}), "Printed 0 m ({1})"},
        {Bytes({0x40, 0x1F}), "Printed 1 m ({1})"},
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "Printed 536870 m ({1})"},
    };
    WriteList("Tspl|USB|USB\r\n");
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        tspl.Clear();
        pause.waits.clear();
        // Set after Clear, so that each round reads its own answer.
        tspl.Answer(c.answer);
        Button("Button1")->click();
        EXPECT_EQ(tspl.Writes(), QList<QByteArray>{Bytes({0x1D, 0x67, 0x32, 0x00, 0x14, 0x00})});
        EXPECT_EQ(tspl.Functions().last(), QStringLiteral("PrtPortClose"));
        // The exchange pauses once. The fixture records the wait, so its length can be checked
        // here.
        EXPECT_EQ(pause.waits, QList<int>{20});
        EXPECT_EQ(messages.Last().kind, Kind::Information);
        EXPECT_EQ(messages.Last().text, QLatin1String(c.shown));
    }
}

TEST_F(MainWindowTest, PrintLengthWriteOrReadFailureShowsTheCodeAfterClosing)
{
    WriteList("Tspl|USB|USB\r\n");
    Start();
    // The two failures hit the exchange at different points, before and after the request is out.
    // Both must end with the port closed.
    for (const char* failing : {"PrtWriteData", "PrtReadData"}) {
        SCOPED_TRACE(failing);
        tspl.Clear();
        tspl.Script(QLatin1String(failing), {-5});
        Button("Button1")->click();
        EXPECT_EQ(tspl.Functions().last(), QStringLiteral("PrtPortClose"));
        EXPECT_EQ(messages.Last().kind, Kind::Error);
        // This text carries the code alone, without the second line that a failed open adds.
        EXPECT_EQ(messages.Last().text, QStringLiteral("Error Code:-5"));
    }
}

TEST_F(MainWindowTest, FirmwareUpdateNeedsTheToolAndAConfirmationBeforeTheRequestGoesOut)
{
    WriteList("Plain|USB|USB\r\n");
    Start();
    const QString tool = env.FirmwareToolPath();
    EXPECT_TRUE(tool.startsWith(QDir::toNativeSeparators(dir.ProgramDir()) + QStringLiteral("FWUpdate")));

    // No tool: the message names where it was looked for, and nothing goes out.
    messages.Clear();
    esc.Clear();
    Button("btnDFU")->click();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    EXPECT_EQ(messages.Last().text, QStringLiteral("No update tool at ") + tool);
    // The tool is looked for before the port is touched, so the library sees no call.
    EXPECT_TRUE(esc.calls.empty());
    EXPECT_TRUE(launcher.starts.isEmpty());

    // A file that is no program counts as missing too.
    QDir().mkpath(QFileInfo(tool).path());
    QFile file(tool);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Created without execute permission and without the header looked for on Windows, so the file
    // is not accepted as a program on either system.
    file.write("#!/bin/sh\n");
    file.close();
    messages.Clear();
    Button("btnDFU")->click();
    EXPECT_EQ(messages.Last().text, QStringLiteral("No update tool at ") + tool);
    EXPECT_TRUE(esc.calls.empty());
    // Now a program: executable here, with a program's header on Windows.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    // Opening with WriteOnly empties the file, so the new header stands at its very beginning.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MZ\n");
    file.close();

    // The user is asked first; Cancel (the default) sends nothing.
    messages.Clear();
    messages.ConfirmAnswer = false;
    Button("btnDFU")->click();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Confirm);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Start the firmware update?"));
    EXPECT_TRUE(esc.calls.empty());
    EXPECT_TRUE(launcher.starts.isEmpty());

    // OK: the request, then the tool.
    messages.Clear();
    messages.ConfirmAnswer = true;
    Button("btnDFU")->click();
    // The request is written and the port closed, and the tool is started without arguments.
    EXPECT_EQ(esc.Writes(), QList<QByteArray>{Bytes({0x1D, 0x75, 0x55, 0xAA})});
    EXPECT_EQ(esc.Functions().last(), QStringLiteral("PrtPortClose"));
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts[0].program, tool);
    EXPECT_TRUE(launcher.starts[0].arguments.isEmpty());
    EXPECT_EQ(messages.boxes.size(), 1) << "only the question";

    // A tool that does not start is reported.
    messages.Clear();
    launcher.Result = false;
    Button("btnDFU")->click();
    // The request has already gone out by then, so the user has to learn that no tool is running.
    EXPECT_EQ(messages.Last().text, tool + QStringLiteral(" did not start"));
    launcher.Result = true;

    // No port, or a request the printer did not take: no tool.
    const int started = static_cast<int>(launcher.starts.size());
    for (const char* failing : {"PrtPortOpenW", "PrtWriteData"}) {
        SCOPED_TRACE(failing);
        messages.Clear();
        esc.Script(QLatin1String(failing), {-2});
        Button("btnDFU")->click();
        EXPECT_EQ(launcher.starts.size(), started);
        EXPECT_EQ(messages.Last().kind, Kind::Error);
    }
    // Looks at the last round, the failed write. section picks the first line of the message,
    // because the library's reason may follow on the second.
    EXPECT_TRUE(messages.Last().text.section(u'\n', 0, 0).endsWith(QStringLiteral(":-2")))
        << messages.Last().text.toStdString();
}

// --- add and modify through the editor ------------------------------------------

TEST_F(MainWindowTest, AddModifyAndDeleteSurviveARestart)
{
    WriteList("Plain|USB|USB\r\n");
    Start();

    // Add a serial printer: the first port and 115200 baud are preselected.
    WithEditor("btnAddPrinter", [](T_frmPrinterManage& e) {
        auto* name = e.findChild<QComboBox*>(QStringLiteral("cmbPrinterName"));
        name->setCurrentIndex(name->findText(QStringLiteral("Tspl")));
        auto* type = e.findChild<QComboBox*>(QStringLiteral("cmbPortType"));
        // A key press changes the box as a user does and emits activated, which setCurrentIndex
        // does not.
        QTest::keyClick(type, Qt::Key_Down); // USB -> COM, as the user picks it
        e.findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
    });
    // The editor shows the port as /dev/ttyUSB0: with a colon. The stored entry drops the colon
    // and adds the baud rate after a comma.
    EXPECT_EQ(ReadFile(ListPath()), QByteArray("Plain|USB|USB\r\nTspl|COM|/dev/ttyUSB0,BAUDRATE_115200\r\n"));
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(printer.ActivePrinter.PrinterName, QStringLiteral("Tspl"));
    EXPECT_EQ(printer.ActivePrinter.PortString, QStringLiteral("/dev/ttyUSB0,BAUDRATE_115200"));
    EXPECT_TRUE(Button("btnDeletePrinter")->isEnabled());

    // Modify it to a network address; the changed row stays selected.
    WithEditor("btnModifyPrinter", [](T_frmPrinterManage& e) {
        // Adding selected the new row, so the editor opens on row 1. The checks that follow show
        // that it takes the stored port string apart again, into the port with its colon and the
        // bare baud rate.
        EXPECT_EQ(e.EditIndex, 1);
        EXPECT_EQ(e.findChild<QComboBox*>(QStringLiteral("cmbSerialList"))->currentText(),
                  QStringLiteral("/dev/ttyUSB0:"));
        EXPECT_EQ(e.findChild<QComboBox*>(QStringLiteral("cmbBaudrate"))->currentText(),
                  QStringLiteral("115200"));
        auto* type = e.findChild<QComboBox*>(QStringLiteral("cmbPortType"));
        QTest::keyClick(type, Qt::Key_End); // NET
        e.findChild<QLineEdit*>(QStringLiteral("txtIPAddress"))->setText(QStringLiteral("127.0.0.1:9100"));
        e.findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
    });
    // The address is typed without a prefix, and the stored port string gets NET, in front.
    EXPECT_EQ(ReadFile(ListPath()), QByteArray("Plain|USB|USB\r\nTspl|NET|NET,127.0.0.1:9100\r\n"));
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(printer.ActivePrinter.PortString, QStringLiteral("NET,127.0.0.1:9100"));

    // Closing the editor without OK changes nothing.
    WithEditor("btnAddPrinter", [](T_frmPrinterManage& e) {
        e.findChild<QAbstractButton*>(QStringLiteral("btnClose"))->click();
    });
    EXPECT_EQ(Rows().size(), 2);

    ClickRow(0);
    Button("btnDeletePrinter")->click();
    EXPECT_EQ(ReadFile(ListPath()), QByteArray("Tspl|NET|NET,127.0.0.1:9100\r\n"));

    // A new run lists what the file holds.
    window.reset();
    Start();
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("Tspl|NET|NET,127.0.0.1:9100")});
    // The list file stores no command language. It is worked out again from the printer's name
    // through ProtocolType.ini.
    EXPECT_EQ(printer.ActivePrinter.ProtocolKind, ProtocolKind::Tspl);
}

// Another copy of the utility (here a store of its own on the same file) changes the list
// while this window shows it: nothing it did is undone, and what this window changes is the
// entry the user picked.
TEST_F(MainWindowTest, ChangesOfAnotherCopyAreKeptAndAnEntryItRemovedIsReported)
{
    WriteList("Plain|USB|USB\r\nFull|USB|USB\r\nTspl|USB|USB\r\n");
    Start();
    PrinterListStore other(ListPath());
    // The file exists, so no first entry is needed and the empty argument has no effect.
    other.LoadWithFirstRunEntry({});

    // The other copy adds a printer; this one deletes Full: both stay done.
    other.AppendPrinterEntry(QStringLiteral("Cpcl|NET|NET,10.0.0.5"));
    ClickRow(1);
    Button("btnDeletePrinter")->click();
    // The window had not yet seen Cpcl when it deleted Full. The line survives because the change
    // is applied to what the file holds now, not to the rows loaded at start-up.
    EXPECT_EQ(ReadFile(ListPath()), QByteArray("Plain|USB|USB\r\nTspl|USB|USB\r\nCpcl|NET|NET,10.0.0.5\r\n"));
    EXPECT_EQ(Rows(), (QStringList{"Plain|USB|USB", "Tspl|USB|USB", "Cpcl|NET|NET,10.0.0.5"}));
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(messages.Count(Kind::Error), 0);

    // The other copy deletes Plain; this one modifies Tspl, now on the first line.
    other.LoadWithFirstRunEntry({});
    // The store was loaded again just before, so index 0 means Plain in the current file. The
    // window still shows Plain on row 0 and Tspl on row 1.
    other.DeletePrinterEntry(0);
    ClickRow(1);
    WithEditor("btnModifyPrinter", [](T_frmPrinterManage& e) {
        auto* type = e.findChild<QComboBox*>(QStringLiteral("cmbPortType"));
        QTest::keyClick(type, Qt::Key_End); // NET
        e.findChild<QLineEdit*>(QStringLiteral("txtIPAddress"))->setText(QStringLiteral("127.0.0.1:9100"));
        e.findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
    });
    EXPECT_EQ(ReadFile(ListPath()), QByteArray("Tspl|NET|NET,127.0.0.1:9100\r\nCpcl|NET|NET,10.0.0.5\r\n"));
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(printer.ActivePrinter.PortString, QStringLiteral("NET,127.0.0.1:9100"));

    // The other copy deletes Cpcl, which this one then deletes too: it is not brought back,
    // and the user is told.
    other.LoadWithFirstRunEntry({});
    other.DeletePrinterEntry(1);
    const QByteArray before = ReadFile(ListPath());
    // The window still shows Cpcl on row 1, but that line of the file is now Full. A deletion by
    // position would remove a printer the user did not pick.
    WriteList(before + "Full|USB|USB\r\n"); // and a third copy adds one
    ClickRow(1);
    messages.Clear();
    Button("btnDeletePrinter")->click();
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Cpcl is gone"));
    EXPECT_EQ(ReadFile(ListPath()), before + "Full|USB|USB\r\n");
    // Even though the deletion was refused, the rows are read again: Cpcl disappears and Full
    // appears.
    EXPECT_EQ(Rows(), (QStringList{"Tspl|NET|NET,127.0.0.1:9100", "Full|USB|USB"}));
}

// A list an older installation wrote in the system code page, on a system of that code
// page: the names show right, Add, Modify and Delete keep every other line's bytes, and a
// name the code page cannot hold is refused.
TEST_F(MainWindowTest, AListInTheSystemCodePageKeepsItsNamesThroughAddModifyAndDelete)
{
    // Later tests in this program run with the code page of this machine again.
    struct SystemCodePageAfterwards {
        // A destructor does this because ASSERT_EQ leaves the test early on failure. The variable
        // has to be removed first, so that the selection that follows sees the machine's own code
        // page.
        ~SystemCodePageAfterwards()
        {
            qunsetenv(AnsiCodePage::OverrideVariable);
            AnsiCodePage::SelectForSystem();
        }
    } restore;
    // The test texts under every language, so that the window can start in each.
    QByteArray languages = TestLanguage;
    languages.replace("List=2052,1033", "List=2052,1033,1028,1041");
    // [1033] is the last section of the test file, so everything after its 6 characters is the
    // complete set of texts.
    const QByteArray texts = TestLanguage.mid(TestLanguage.indexOf("[1033]") + 6);
    for (const char* id : {"2052", "1028", "1041"})
        languages += QByteArray("[") + id + "]" + texts;
    dir.WriteFile(QStringLiteral("UtilityForMobileLanguage.ini"), languages);

    const struct {
        const char* language;
        const char* codePage;
        // First the printer that is modified, then the one that must stay untouched until it is
        // deleted, then the one added. The second names are awkward on purpose: 億 in GBK and ポ in
        // Shift_JIS have 0x7C as their second byte, the same as the | between fields, and 功 in
        // Big5 has 0x5C, a backslash. Splitting the raw bytes at | would cut such a name in two.
        QStringList names;
    } cases[] = {
        /* 1 */ {"-CN", "GBK", {"打印机甲", "億联票据机", "新打印机"}},
        /* 2 */ {"-TW", "Big5", {"印表機甲", "功能機丙", "新印表機"}},
        /* 3 */ {"-JP", "Shift_JIS", {"プリンタ甲", "ポータブル", "新プリンタ"}},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << ++row << ": " << c.codePage);
        // Gives the name as the older installation stored it, in the code page and followed by the
        // field separator. The rest of a line is plain ASCII and needs no conversion.
        const auto bytes = [&](const QString& text) { return AnsiCodePage::Encode(text, c.codePage) + "|"; };
        const QByteArray first = bytes(c.names[0]) + "USB|USB\r\n";
        const QByteArray second = bytes(c.names[1]) + "NET|NET,10.0.0.1\r\n";
        WriteList(first + second);
        window.reset();
        // The system's code page, as the start-up reads it.
        qputenv(AnsiCodePage::OverrideVariable, c.codePage);
        Start({QString::fromLatin1(c.language)});
        // Start has read the variable by now, and the window keeps the code page it selected, as
        // the file comparisons below show.
        qunsetenv(AnsiCodePage::OverrideVariable);
        ASSERT_EQ(Rows(), (QStringList{c.names[0] + "|USB|USB", c.names[1] + "|NET|NET,10.0.0.1"}));
        // The editor offers these names. findText returns -1 for a name that is not listed, so the
        // selections below depend on this line.
        env.CompanyPrinterList << c.names << QStringLiteral("Printer 🖨");

        WithEditor("btnAddPrinter", [&](T_frmPrinterManage& e) {
            auto* name = e.findChild<QComboBox*>(QStringLiteral("cmbPrinterName"));
            name->setCurrentIndex(name->findText(c.names[2]));
            e.findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
        });
        const QByteArray added = bytes(c.names[2]) + "USB|USB\r\n";
        // The first two lines keep their old bytes and the new one is written in the same code
        // page, not in UTF-8. A file that mixed the two could not be read back.
        EXPECT_EQ(ReadFile(ListPath()), first + second + added);

        ClickRow(0);
        WithEditor("btnModifyPrinter", [](T_frmPrinterManage& e) {
            QTest::keyClick(e.findChild<QComboBox*>(QStringLiteral("cmbPortType")), Qt::Key_End); // NET
            e.findChild<QLineEdit*>(QStringLiteral("txtIPAddress"))->setText(QStringLiteral("10.0.0.2"));
            e.findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
        });
        const QByteArray changed = bytes(c.names[0]) + "NET|NET,10.0.0.2\r\n";
        EXPECT_EQ(ReadFile(ListPath()), changed + second + added);

        ClickRow(1);
        Button("btnDeletePrinter")->click();
        EXPECT_EQ(ReadFile(ListPath()), changed + added);
        EXPECT_EQ(Rows(), (QStringList{c.names[0] + "|NET|NET,10.0.0.2", c.names[2] + "|USB|USB"}));

        messages.Clear();
        WithEditor("btnAddPrinter", [&](T_frmPrinterManage& e) {
            auto* name = e.findChild<QComboBox*>(QStringLiteral("cmbPrinterName"));
            // The emoji is in none of the three code pages, so this name cannot be stored in the
            // list.
            name->setCurrentIndex(name->findText(QStringLiteral("Printer 🖨")));
            e.findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
            EXPECT_TRUE(e.isVisible()) << "the editor stays open to choose another name";
            // ListSaved stays false, so the window can tell that there is nothing new to show.
            // WithEditor closes the editor that was left open.
            EXPECT_FALSE(e.ListSaved);
        });
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().kind, Kind::Error);
        // The message names just the character that does not fit, not the whole printer name. The
        // text has {2} before {1}, so the code page comes first.
        EXPECT_EQ(messages.Last().text, QStringLiteral("Not in %1: 🖨").arg(QLatin1String(c.codePage)));
        // The refused name must not leave a partial line or a placeholder character in the file.
        EXPECT_EQ(ReadFile(ListPath()), changed + added);
    }
}

} // namespace
} // namespace ppu::test
