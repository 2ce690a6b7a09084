// The test text dialogs, the code page dialog and the command console against virtual
// printers on loopback TCP ports, through the program's own printer libraries.
#include "FormCommandTest.h"
#include "FormContext.h"
#include "FormMain_Mobile.h"
#include "FormPrintText.h"
#include "FormPrintText_Label.h"
#include "FormSetCodepage.h"
#include "QtPrinters.h"
#include "TempProgramDir.h"
#include "VirtualPrinterProcess.h"
#include "WindowContext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

// A test names its printers and code page in Start, then works the main window as a user would:
// pick a row, open a dialog by its button, fill it in and press its action button. The result is
// read from the state the virtual printer reports, so the job has really crossed a TCP connection.
// Entry i of the list, row i of the window and printers[i] are the same printer.
class TestToolsEndToEnd : public ::testing::Test, public WindowContext<PortLibraries> {
protected:
    struct Printer {
        const char* name;
        QStringList arguments;
    };

    void SetUp() override
    {
        if (!QFile::exists(VirtualPrinterProcess::Program()))
            GTEST_SKIP() << "virtual-printer is not built";
        // The trailing slash is part of the value: Start appends "files/PrinterList.txt" to it
        // directly.
        CopyDeliveredData(dir.path() + QLatin1Char('/'));
        env.ProgramDir = dir.path() + QLatin1Char('/');
    }

    // Starts a virtual printer per entry, lists them in that order and starts the main
    // window with the command texts in `codePage`.
    void Start(const std::vector<Printer>& list, const char* codePage)
    {
        // One line per printer, with fields parted by '|' and ended by CR LF, such as "Plover
        // P58|NET|" and the port string. The port string is read after the process has started.
        QByteArray lines;
        for (const Printer& p : list) {
            printers.push_back(std::make_unique<VirtualPrinterProcess>());
            ASSERT_TRUE(printers.back()->Start(p.arguments)) << printers.back()->Log().toStdString();
            lines += QByteArray(p.name) + "|NET|" + printers.back()->PortString().toUtf8() + "\r\n";
        }
        // WriteOnly empties the delivered list, so just these printers are left. It has to be
        // closed before the window is created, or buffered lines could be absent when the list is
        // read.
        QFile file(env.ProgramDir + QStringLiteral("files/PrinterList.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
        file.close();
        window = std::make_unique<T_frmMain_Mobile>(ctx, QStringList{QStringLiteral("-EN")});
        window->show();
        ASSERT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
        // The choice is shared by the whole process, so the current one is kept for TearDown
        // before it is replaced. Selecting after the window exists means that nothing in its
        // constructor can override codePage.
        saved = AnsiCodePage::CurrentChoice();
        AnsiCodePage::Select(QByteArray(codePage));
    }
    void TearDown() override
    {
        // The window goes first, while the context, the printers and the directory it works with
        // still exist.
        window.reset();
        AnsiCodePage::Select(saved);
    }

    void ClickRow(int row)
    {
        // An item view takes mouse events on its viewport, and visualRect is in the viewport's
        // coordinates, so the click goes there and not to the view itself.
        auto* list = window->findChild<QTreeView*>(QStringLiteral("lvPrinterList"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }

    // Clicks a main window button and runs act in the dialog it opens, then closes it.
    void WithDialog(const char* button, const std::function<void(QDialog&)>& act)
    {
        bool ran = false;
        // click() below does not return while the dialog is open, so the work is queued first. The
        // zero timer fires inside the dialog's own event loop, when the dialog is the active modal
        // widget.
        QTimer::singleShot(0, window.get(), [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // An ASSERT in a lambda leaves just that lambda: ran stays false, and the check after
            // the click fails too.
            ASSERT_NE(dialog, nullptr);
            ran = true;
            act(*dialog);
            // Ends the dialog's loop, which lets click() return. An ASSERT that fails in act comes
            // back to here, so the dialog is closed in that case as well.
            dialog->reject();
        });
        window->findChild<QAbstractButton*>(QLatin1String(button))->click();
        EXPECT_TRUE(ran);
    }

    // Searches all levels below dialog and gives null unless a child has both the name and the
    // type, so T must be the control's class or a base of it.
    template <typename T> static T* In(QWidget* dialog, const char* name)
    {
        return dialog->findChild<T*>(QLatin1String(name));
    }

    // The texts of every finished job the printer has printed, in order.
    static QStringList PrintedTexts(const QJsonObject& state)
    {
        QStringList texts;
        for (const QJsonValue& job : state.value(QStringLiteral("jobs")).toArray()) {
            // An open job may still gain texts; counting it could end a wait on half a job.
            if (job.toObject().value(QStringLiteral("open")).toBool())
                continue;
            for (const QJsonValue& text : job.toObject().value(QStringLiteral("texts")).toArray())
                texts << text.toObject().value(QStringLiteral("text")).toString();
        }
        return texts;
    }
    static QJsonObject WaitForTexts(VirtualPrinterProcess& printer, const QStringList& texts)
    {
        // The whole list has to match, so a text printed twice or left from an earlier job does
        // not satisfy the wait.
        return printer.WaitForState([&](const QJsonObject& state) { return PrintedTexts(state) == texts; });
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<VirtualPrinterProcess>> printers;
    std::unique_ptr<T_frmMain_Mobile> window;
    AnsiCodePage::Choice saved;
};

TEST_F(TestToolsEndToEnd, PlainTestTextsArePrintedByEscCpclAndZplPrinters)
{
    Start({{"Plover P58", {QStringLiteral("--family"), QStringLiteral("Plover")}},
           {"Crane C3", {QStringLiteral("--family"), QStringLiteral("Crane")}},
           {"Kite Z4", {QStringLiteral("--family"), QStringLiteral("Kite")}}},
          "windows-1252");
    const char* const typed[] = {"Receipt test 1", "Receipt test 2", "Label test 3"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        ClickRow(row);
        WithDialog("btnPrintText", [&](QDialog& dialog) {
            ASSERT_NE(qobject_cast<T_frmPrintText*>(&dialog), nullptr);
            In<QPlainTextEdit>(&dialog, "txtPrintText")->setPlainText(QString::fromUtf8(typed[row]));
            In<QAbstractButton>(&dialog, "btnPrint")->click();
        });
        // The boxes are not cleared between rows, so a box from one row fails the later rows as
        // well.
        EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
        EXPECT_EQ(printer.ActivePrinter.LastResult, 0);
        // The printer is another process, so its state is awaited. The comparison that follows
        // shows in a failure which texts were printed instead.
        const QJsonObject state = WaitForTexts(*printers[row], {QString::fromUtf8(typed[row])});
        EXPECT_EQ(PrintedTexts(state), QStringList{QString::fromUtf8(typed[row])});
    }
}

TEST_F(TestToolsEndToEnd, ATsplLabelCarriesChineseText)
{
    // GBK is given twice, to the printer as its double-byte set and to Start as the program's code
    // page; the two must agree for the characters to come back as typed. No row is clicked, since
    // the first printer of the list is active once the window opens.
    Start({{"Egret E4",
            {QStringLiteral("--family"), QStringLiteral("Egret"), QStringLiteral("--double-byte"),
             QStringLiteral("GBK")}}},
          "GBK");
    const QString typed = QStringLiteral("中文标签 AB\n第二行");
    WithDialog("btnPrintText", [&](QDialog& dialog) {
        auto* label = qobject_cast<T_frmPrintTextLabel*>(&dialog);
        ASSERT_NE(label, nullptr);
        // The preset width differs from the 60 entered below, so the job's width shows which one
        // was used: 60 gives 480 dots, 108 would give 864.
        EXPECT_EQ(label->PaperWidth, QStringLiteral("108"));
        In<QPlainTextEdit>(&dialog, "txtPrintText")->setPlainText(typed);
        In<QLineEdit>(&dialog, "txtPrintableWidth")->setText(QStringLiteral("60"));
        In<QAbstractButton>(&dialog, "btnPrint")->click();
    });
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
    const QStringList lines = typed.split(QLatin1Char('\n'));
    // Waits for the picture's path as well as the texts, as both are used below. The texts are
    // compared first: a match with two lines proves that there is a job, and first() must not be
    // called on an empty array.
    const QJsonObject state = printers[0]->WaitForState([&](const QJsonObject& s) {
        const QJsonArray jobs = s.value(QStringLiteral("jobs")).toArray();
        return PrintedTexts(s) == lines &&
               !jobs.first().toObject().value(QStringLiteral("png")).toString().isEmpty();
    });
    ASSERT_EQ(PrintedTexts(state), lines);
    const QJsonObject job = state.value(QStringLiteral("jobs")).toArray().first().toObject();
    EXPECT_EQ(job.value(QStringLiteral("kind")).toString(), QStringLiteral("label"));
    EXPECT_EQ(job.value(QStringLiteral("widthDots")).toInt(), 60 * 8);
    // The picture of the label, drawn by the printer.
    const QString png = job.value(QStringLiteral("png")).toString();
    // png holds a file path; a file that is absent or cannot be decoded gives a null image.
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull()) << png.toStdString();
    EXPECT_EQ(picture.width(), 60 * 8);
    qInfo("label picture: %s", qPrintable(png));
}

TEST_F(TestToolsEndToEnd, TheCodePageDialogChangesThePrintersCodePage)
{
    Start({{"Plover P58", {QStringLiteral("--family"), QStringLiteral("Plover")}},
           {"Crane C3", {QStringLiteral("--family"), QStringLiteral("Crane")}}},
          "windows-1252");
    // Case i belongs to printer i. Both numbers differ from 0, which is what toInt gives for an
    // absent value, so a state without a code page cannot match.
    const struct {
        const char* chosen;
        int codePage;
        const char* countryName;
    } cases[] = {{"WPC1252", 16, ""}, {"CP850", 2, "CP850"}};
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        ClickRow(row);
        // Leaves just this row's boxes to count, as exactly one is expected below.
        messages.Clear();
        WithDialog("btnSetCodepage", [&](QDialog& dialog) {
            In<QComboBox>(&dialog, "cmbCodepage")->setCurrentText(QString::fromLatin1(cases[row].chosen));
            In<QAbstractButton>(&dialog, "btnSet")->click();
        });
        // The count alone would also accept a single error box, so the kind is checked with it.
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().kind, Kind::Information);
        const QJsonObject state = printers[row]->WaitForState([&](const QJsonObject& s) {
            return s.value(QStringLiteral("codePage")).toInt() == cases[row].codePage;
        });
        EXPECT_EQ(state.value(QStringLiteral("codePage")).toInt(), cases[row].codePage);
        EXPECT_EQ(state.value(QStringLiteral("countryName")).toString(),
                  QLatin1String(cases[row].countryName));
    }
}

TEST_F(TestToolsEndToEnd, TheConsoleShowsThePrintersAnswerInHexadecimal)
{
    Start({{"Plover P58", {QStringLiteral("--family"), QStringLiteral("Plover")}}}, "windows-1252");
    WithDialog("btnCommandTest", [&](QDialog& dialog) {
        // Typed in hexadecimal, three bytes in all. The answer is one byte, shown as two digits
        // and a space, hence "12 " with its trailing blank.
        In<QPlainTextEdit>(&dialog, "RE1")->setPlainText(QStringLiteral("10 04 01"));
        In<QCheckBox>(&dialog, "chkSendAndRead")->setChecked(true);
        // The answer is compared right after click() with no wait, so sending and reading have to
        // be finished within the click.
        In<QAbstractButton>(&dialog, "btnSend")->click();
        // The real-time status: online, nothing wrong.
        EXPECT_EQ(In<QPlainTextEdit>(&dialog, "txtReadData")->toPlainText(), QStringLiteral("12 "));
    });
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
}

} // namespace
} // namespace ppu::test
