// The test text dialogs, the command console and the code page dialog over scripted
// libraries, with recording message boxes and a pause that does not sleep.
#include "FormCommandTest.h"
#include "FormFixture.h"
#include "FormPrintText.h"
#include "FormPrintText_Label.h"
#include "FormSetCodepage.h"
#include "UseCodePage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

// Expected texts further down are these entries with the placeholders filled in: "%1 is not in %2"
// becomes "中 (U+4E2D) is not in windows-1252". Each entry must end in a line break because the
// next one follows directly in the file. The quotes around " times" keep its leading space, so the
// label can read "0 times".
const QByteArray ToolTexts = "_Print=Print\n_Set=Set\n_ParaSet_OK=Settings written\n"
                             "_Err_ImportNull=Type a text\n_Err_WriteData=Write failed\n"
                             "_Err_ReadData=Nothing read\n_Err_CharNotInCodePage=%1 is not in %2\n"
                             "_Err_ReadFile=Cannot read %1: %2\n_TextEncoding_Locale=Sent in %1 (locale %2)\n"
                             "_TextEncoding_Variable=Sent in %1 (set by %2)\n"
                             "_TextEncoding_Unknown=Sent in %1 (locale %2; %3=%4 unknown)\n"
                             "FormCommandTest_btnSend1=Send\nFormCommandTest_btnSend2=Stop\n"
                             "FormCommandTest_lblRecycleTimes=\" times\"\nFormCommandTest_lblSendTip=Sent\n"
                             "FormPrintTextLabel_lblPrintableWidth=Width:\n"
                             "FormCommandTest_lblReadDropped=(older data dropped)\n";

// Shared base of the dialog tests. The constructor writes the ini files and the printer list, a
// test then calls StartOn or Start to bring up the main window, and the dialogs are either opened
// through its buttons with WithDialog or built directly on ctx and the window.
class TestToolDialogs : public FormFixture {
protected:
    // The files are written during construction, so they are in place before a test body calls
    // Start.
    TestToolDialogs()
    {
        // The test language's [1033] section is the last one: the tool texts join it.
        dir.WriteFile(QStringLiteral("UtilityForMobileLanguage.ini"), TestLanguage + ToolTexts);
        // Links the 80 mm paper width to the Tspl printer; the label dialog opened for that row is
        // expected to receive "80".
        dir.WriteFile(QStringLiteral("PrinterTypeList_Mobile.ini"), TestCatalogue + "PaperWidth80=Tspl,\n");
        // The exact commas matter to the code page test: T3 is listed nowhere by itself but is the
        // tail of "XT3,", and Pipit stands last in its list without a comma after it.
        dir.WriteFile(QStringLiteral("ProtocolType.ini"),
                      "[Protocol]\nTSPL=Tspl,\nESC=Plain,Full,Few,\nCPCL=Cpcl,XT3,Pipit\nZPL=Zpl,\n");
        // Tests address these printers by their zero-based row: 0 Plain, 1 Tspl, 2 Cpcl, 3 Zpl, 4
        // T3, 5 Pipit. A new printer belongs at the end, or the row numbers in the tests shift.
        WriteList("Plain|USB|USB\r\nTspl|USB|USB\r\nCpcl|USB|USB\r\nZpl|USB|USB\r\nT3|USB|USB\r\n"
                  "Pipit|USB|USB\r\n");
    }

    // The main window with the printer of a list row selected; the calls so far forgotten.
    void StartOn(int row)
    {
        Start();
        ClickRow(row);
        // A box at this point would spoil the box counts of the test. The streamed text is
        // evaluated only when the assertion fails, so Last is not asked for a box that does not
        // exist. A failure here leaves StartOn but not the calling test.
        ASSERT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
        // Starting and selecting may already have called the libraries. Forgetting those calls
        // lets tests compare whole call lists, such as the single PrtPrinterCreatorW after the
        // console is shown.
        for (FakePrinterLibrary* library : {&tspl, &cpcl, &esc})
            library->Clear();
        pause.waits.clear();
    }

    // Clicks a main window button; act runs while the dialog it opens is shown, which
    // is closed afterwards. The dialog's class is checked.
    template <typename Dialog> void WithDialog(const char* button, const std::function<void(Dialog&)>& act)
    {
        // Set by the queued function below. Its assertions leave just that function, so this flag
        // is how the outer method learns that the right dialog was reached.
        bool ran = false;
        // Queued before the click because a modal dialog holds the click in its own event loop
        // until it closes. The zero timer fires inside that loop, when the dialog is already the
        // active modal widget.
        QTimer::singleShot(0, window.get(), [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no " << Dialog::staticMetaObject.className() << " was shown";
            ran = true;
            act(*dialog);
            // The act may have closed the dialog itself. Otherwise it must be closed here, or the
            // click below would not return.
            if (dialog->isVisible())
                dialog->reject();
        });
        Button(button)->click();
        EXPECT_TRUE(ran);
    }

    // Finds a child by object name at any depth. The check is the non-fatal kind because gtest's
    // fatal assertions need a function returning void; after a wrong name the failure is recorded
    // with that name and null is returned.
    template <typename T = QWidget> static T* In(QWidget* dialog, const char* name)
    {
        T* child = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Looks the button up by its base class, so push buttons, radio buttons and check boxes all
    // work. QAbstractButton::click does nothing on a disabled button, so a test that expects an
    // effect also shows that the button was enabled.
    static void Click(QWidget* dialog, const char* name) { In<QAbstractButton>(dialog, name)->click(); }
};

// --- the main window's buttons --------------------------------------------------------

TEST_F(TestToolDialogs, TheMainWindowOpensEachTestTool)
{
    StartOn(1); // a TSPL printer listed for 80 mm paper
    // The upper limit of the width hint follows the paper width, 80 here, while the second hint
    // ends at 210.
    WithDialog<T_frmPrintTextLabel>("btnPrintText", [&](T_frmPrintTextLabel& d) {
        EXPECT_EQ(d.PaperWidth, QStringLiteral("80"));
        EXPECT_EQ(In<QLabel>(&d, "lblMultiple1")->text(), QStringLiteral("(10-80)mm"));
        EXPECT_EQ(In<QLabel>(&d, "Label2")->text(), QStringLiteral("(10-210)mm"));
        EXPECT_EQ(In<QLabel>(&d, "lblPrintableWidth")->text(), QStringLiteral("Width:"));
    });
    WithDialog<T_frmCommandTest>("btnCommandTest",
                                 [](T_frmCommandTest& d) { EXPECT_EQ(d.SendCaption, "Send"); });
    WithDialog<T_frmSetCodepage>("btnSetCodepage", [](T_frmSetCodepage& d) { EXPECT_TRUE(d.isVisible()); });

    // The same button that opened the label dialog for the TSPL row must now open the plain one;
    // the class check in WithDialog is what proves the switch.
    ClickRow(3); // ZPL: the plain dialog
    WithDialog<T_frmPrintText>("btnPrintText", [](T_frmPrintText& d) {
        EXPECT_EQ(d.findChild<QAbstractButton*>(QStringLiteral("btnPrint"))->text(), QStringLiteral("Print"));
    });
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// --- test texts -----------------------------------------------------------------------

TEST_F(TestToolDialogs, PlainTestTextReportsWhyNothingWasPrinted)
{
    StartOn(0); // the start chooses the system's code page
    UseCodePage ansi("windows-1252");
    // The rows follow the ways a print can end. Row 0 succeeds, row 1 fails at opening, rows 2 and
    // 3 are refused because of the text itself (nothing but white space, or a character outside
    // the code page), and row 4 opens but fails at writing.
    const struct {
        const char16_t* text;
        int openResult;
        int writeResult;
        const char* box; // empty: printed, no box
    } cases[] = {
        /* 0 */ {u"Caf\u00e9", 0, 0, ""},
        /* 1 */ {u"Hi", 9, 0, "Open port failed\nfake library failure"}, // the text, the reason, no code
        /* 2 */ {u"  \n ", 0, 0, "Type a text"},
        /* 3 */ {u"A\u4e2d", 0, 0, "\u4e2d (U+4E2D) is not in windows-1252"},
        /* 4 */ {u"Hi", 0, -2, "Write failed\nfake library failure"},
    };
    int row = 0;
    for (const auto& c : cases) {
        // A new dialog for each row keeps text and state of the row before out of the next one.
        T_frmPrintText dialog(ctx, window.get());
        dialog.show();
        esc.Script(QStringLiteral("PrtPortOpenW"), {c.openResult});
        esc.Script(QStringLiteral("PrtWriteData"), {c.writeResult});
        messages.Clear();
        // Runs after the results were scripted, so the row relies on Clear forgetting the recorded
        // calls while keeping the scripted results.
        esc.Clear();
        In<QPlainTextEdit>(&dialog, "txtPrintText")->setPlainText(QString::fromUtf16(c.text));
        Click(&dialog, "btnPrint");
        if (*c.box == 0) {
            EXPECT_TRUE(messages.boxes.isEmpty()) << "row " << row;
            // One write is expected: é as the single windows-1252 byte E9, followed by a line feed
            // that the typed text does not contain.
            EXPECT_EQ(esc.Writes(), QList<QByteArray>{"Caf\xe9\n"}) << "row " << row;
        } else {
            ASSERT_EQ(messages.boxes.size(), 1) << "row " << row;
            EXPECT_EQ(messages.Last().kind, Kind::Error) << "row " << row;
            EXPECT_EQ(messages.Last().text, QString::fromUtf8(c.box)) << "row " << row;
        }
        // Drops results the row did not use up. In row 2, for example, the text is refused, and
        // its scripted results must not answer the calls of row 3.
        esc.results.clear();
        dialog.reject();
        ++row;
    }
}

// Runs the same key sequence on the plain and the label dialog: Tab and Shift+Tab must move the
// focus and leave the text alone, while Ctrl+Tab must insert a tab that reaches the printer.
TEST_F(TestToolDialogs, TabLeavesTheTestTextAndCtrlTabTypesATab)
{
    const auto check = [this](QDialog& dialog, FakePrinterLibrary& library, const QByteArray& job) {
        dialog.show();
        // Qt gives keyboard focus only within the active window, so without this the hasFocus
        // checks would say nothing about the Tab handling.
        QApplication::setActiveWindow(&dialog);
        auto* text = In<QPlainTextEdit>(&dialog, "txtPrintText");
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("A"));
        QTest::keyClick(text, Qt::Key_Tab);
        EXPECT_FALSE(text->hasFocus());
        text->setFocus();
        QTest::keyClick(text, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_FALSE(text->hasFocus());
        // Checked after both Tab and Shift+Tab: neither may have added a character to the "A".
        EXPECT_EQ(text->toPlainText(), u"A");
        text->setFocus();
        QTest::keyClick(text, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("B"));
        EXPECT_TRUE(text->hasFocus());
        EXPECT_EQ(text->toPlainText(), u"A\tB");
        library.Clear();
        Click(&dialog, "btnPrint");
        // Looks for the job among the writes instead of comparing the whole list, because the
        // label dialog sends further commands around its TEXT line.
        EXPECT_TRUE(library.Writes().contains(job)) << library.Writes().join('|').toStdString();
        EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
    };
    StartOn(0);
    T_frmPrintText plain(ctx, window.get());
    check(plain, esc, "A\tB\n");
    plain.reject();
    ClickRow(1); // the TSPL printer
    T_frmPrintTextLabel label(ctx, window.get());
    check(label, tspl, "TEXT 10,10,\"3\",0,1,1,\"A\tB\"\r\n");
}

// Follows a two-line text into a label job: one TEXT command per line, the second one 54 lower
// than the first (10, then 64), framed by CLS, SIZE and PRINT. The port must be closed at the end.
TEST_F(TestToolDialogs, LabelTestTextSendsEachLineAsATextCommand)
{
    StartOn(1);
    T_frmPrintTextLabel dialog(ctx, window.get());
    // The dialog is built directly here, so the test supplies the paper width that the main
    // window's button fills in otherwise.
    dialog.PaperWidth = QStringLiteral("80");
    dialog.show();
    In<QPlainTextEdit>(&dialog, "txtPrintText")->setPlainText(QStringLiteral("AB\nsay \"hi\""));
    In<QLineEdit>(&dialog, "txtPrintableWidth")->setText(QStringLiteral("60"));
    Click(&dialog, "btnPrint");
    EXPECT_TRUE(messages.boxes.isEmpty());
    // Only the width was changed, to 60; the 30 mm is the height the dialog starts with.
    EXPECT_EQ(tspl.Writes(),
              (QList<QByteArray>{"CLS\r\n", "SIZE 60 mm,30 mm\r\n", "TEXT 10,10,\"3\",0,1,1,\"AB\"\r\n",
                                 "TEXT 10,64,\"3\",0,1,1,\"say \"hi\"\"\r\n", "PRINT 1\r\n"}));
    EXPECT_EQ(tspl.Functions().last(), QStringLiteral("PrtPortClose"));

    // An open failure names its code.
    tspl.Script(QStringLiteral("PrtPortOpenW"), {4});
    Click(&dialog, "btnPrint");
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Open port failed:4\n") + FakeReason);
}

TEST_F(TestToolDialogs, LabelSizeFieldsTakeDigitsAndKeepToThePaper)
{
    StartOn(1);
    T_frmPrintTextLabel dialog(ctx, window.get());
    dialog.PaperWidth = QStringLiteral("80");
    dialog.show();
    auto* width = In<QLineEdit>(&dialog, "txtPrintableWidth");
    auto* height = In<QLineEdit>(&dialog, "txtPrintableHeigh");
    // Width is held to 10 to 80, the paper, and height to 10 to 210. So 95 falls to 80, 5 rises to
    // 10 and 45 stays. In row 2 the letter is not taken, which leaves "80", and in row 6 "-1" ends
    // at the lower limit.
    const struct {
        QLineEdit* field;
        const char* typed;
        const char* left;
    } cases[] = {
        /* 0 */ {width, "95", "80"},  /* 1 */ {width, "5", "10"},     /* 2 */ {width, "8a0", "80"},
        /* 3 */ {width, "45", "45"},  /* 4 */ {height, "300", "210"}, /* 5 */ {height, "9", "10"},
        /* 6 */ {height, "-1", "10"},
    };
    int row = 0;
    for (const auto& c : cases) {
        c.field->clear();
        c.field->setFocus();
        // Typed key by key, since setText would bypass the field's handling of single keys and let
        // the "a" of row 2 in.
        QTest::keyClicks(c.field, QString::fromLatin1(c.typed));
        dialog.CheckValue(c.field);
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.left)) << "row " << row;
        ++row;
    }
    EXPECT_TRUE(messages.boxes.isEmpty());

    // A field left empty is reported under its caption and keeps its text.
    width->clear();
    dialog.CheckValue(width);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    EXPECT_TRUE(messages.Last().text.startsWith(u"Width: ")) << messages.Last().text.toStdString();
    EXPECT_EQ(width->text(), QString());
}

// Enter prints while the field still has the focus, so the limits cannot depend on the field being
// left. The number that goes into the SIZE command must already be the corrected one.
TEST_F(TestToolDialogs, EnterInASizeFieldPrintsTheSizeTheFieldAllows)
{
    StartOn(1);
    T_frmPrintTextLabel dialog(ctx, window.get());
    dialog.PaperWidth = QStringLiteral("80");
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    In<QPlainTextEdit>(&dialog, "txtPrintText")->setPlainText(QStringLiteral("AB"));
    auto* width = In<QLineEdit>(&dialog, "txtPrintableWidth");
    auto* height = In<QLineEdit>(&dialog, "txtPrintableHeigh");
    // Enter in a field goes to the default button, Print, without leaving the field.
    const struct {
        QLineEdit* field;
        const char* typed;
        const char* sizeLine;
    } rows[] = {
        /* 0 */ {width, "150", "SIZE 80 mm,30 mm\r\n"},
        /* 1 */ {width, "10150", "SIZE 80 mm,30 mm\r\n"},
        /* 2 */ {width, "5", "SIZE 10 mm,30 mm\r\n"},
        /* 3 */ {height, "300", "SIZE 30 mm,210 mm\r\n"},
        /* 4 */ {height, "0", "SIZE 30 mm,10 mm\r\n"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        // Both fields go back to 30 before each row, so the size that was not typed always prints
        // as 30 mm.
        width->setText(QStringLiteral("30"));
        height->setText(QStringLiteral("30"));
        row.field->setFocus();
        row.field->clear();
        QTest::keyClicks(row.field, QString::fromLatin1(row.typed));
        tspl.Clear();
        QTest::keyClick(row.field, Qt::Key_Return);
        // Guards the index below: the SIZE command is the second write, right after CLS.
        ASSERT_GE(tspl.Writes().size(), 2) << "row " << i;
        EXPECT_EQ(tspl.Writes()[1], QByteArray(row.sizeLine)) << "row " << i;
        EXPECT_TRUE(row.field->hasFocus()) << "row " << i;
    }
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();

    // A field without a number prints nothing: the box names it and it takes the focus.
    width->clear();
    // The focus starts in the other field, so finding it in the width field afterwards shows that
    // the dialog moved it there.
    height->setFocus();
    tspl.Clear();
    Click(&dialog, "btnPrint");
    EXPECT_TRUE(tspl.Writes().isEmpty());
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_TRUE(messages.Last().text.startsWith(u"Width: ")) << messages.Last().text.toStdString();
    EXPECT_TRUE(width->hasFocus());

    // The editing keys keep their meaning in the fields: Ctrl+A selects, Escape closes.
    width->setText(QStringLiteral("45"));
    // The fields filter what is typed, and a filter that swallowed every key but digits would also
    // stop these two. Selecting "45" and closing on Escape show that they still get through.
    QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(width->selectedText(), u"45");
    QTest::keyClick(width, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(tspl.Writes().isEmpty());
}

// --- the command console --------------------------------------------------------------

class CommandConsoleDialog : public TestToolDialogs {
protected:
    // Row 0 is the Plain printer, so the tests watch the esc library. Code pages have to be set
    // after this call, because the start chooses the system's one.
    void Open()
    {
        StartOn(0);
        console = std::make_unique<T_frmCommandTest>(ctx, window.get());
        console->show();
    }
    // Without a name this is the first page, RE1. SetPage always writes there, so a test that
    // changes the tab has to name its page.
    QPlainTextEdit* Page(const char* name = "RE1") const { return In<QPlainTextEdit>(console.get(), name); }
    void SetPage(const QString& text) const { Page()->setPlainText(text); }
    QString ReadArea() const { return In<QPlainTextEdit>(console.get(), "txtReadData")->toPlainText(); }
    void Send() const { Click(console.get(), "btnSend"); }
    void Check(const char* box, bool on = true) const
    {
        // setChecked emits toggled but not clicked, unlike the click calls used elsewhere for the
        // radio buttons.
        In<QAbstractButton>(console.get(), box)->setChecked(on);
    }

    // Owned by pointer so that a test can destroy the console and build a second one. As a member
    // of the derived fixture it is destroyed before the base's members, the main window among
    // them.
    std::unique_ptr<T_frmCommandTest> console;
};

// Showing the console creates a printer from the model text but does not open the port. The second
// half repeats the showing with a creator that returns -1, which must be reported at once together
// with its code.
TEST_F(CommandConsoleDialog, ShowingMakesAFreshEscPrinterForTheSelectedModel)
{
    Open();
    EXPECT_EQ(esc.Functions(), QStringList{QStringLiteral("PrtPrinterCreatorW")});
    EXPECT_EQ(esc.calls[0].text, QStringLiteral("M-PLAIN"));
    EXPECT_FALSE(console->Console.PortOpen);
    EXPECT_EQ(In<QLabel>(console.get(), "lblRecycleTimes")->text(), QStringLiteral("0 times"));
    EXPECT_TRUE(In<QRadioButton>(console.get(), "rdoHex")->isChecked());

    console->reject();
    console.reset();
    esc.Script(QStringLiteral("PrtPrinterCreatorW"), {-1});
    console = std::make_unique<T_frmCommandTest>(ctx, window.get());
    console->show();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Create failed:-1\n") + FakeReason);
}

TEST_F(CommandConsoleDialog, HexadecimalPagesSendTheirBytes)
{
    Open();
    // Commas, spaces and line breaks separate the tokens, 0x is optional and case does not matter.
    // A larger value keeps its low byte: 1FF goes out as FF. The error text holds the zero-based
    // token number and the token, so "1B 1G" gives 1|1G and an empty page gives 0 with nothing
    // behind the bar.
    const struct {
        const char* page;
        QByteArray sent; // empty: nothing sent
        const char* box;
    } cases[] = {
        /* 0 */ {"0x1B, 0x40", Bytes({0x1B, 0x40}), ""},
        /* 1 */ {"1B  40", Bytes({0x1B, 0x40}), ""},
        /* 2 */ {"1b\n40", Bytes({0x1B, 0x40}), ""},
        /* 3 */ {"1FF", Bytes({0xFF}), ""},
        // After a bad token nothing is sent, not even the bytes before it.
        /* 4 */ {"1B 1G", {}, "Command Error!1|1G"},
        /* 5 */ {"", {}, "Command Error!0|"},
    };
    int row = 0;
    for (const auto& c : cases) {
        esc.Clear();
        messages.Clear();
        SetPage(QString::fromLatin1(c.page));
        Send();
        if (c.sent.isEmpty()) {
            EXPECT_TRUE(esc.Writes().isEmpty()) << "row " << row;
            ASSERT_EQ(messages.boxes.size(), 1) << "row " << row;
            EXPECT_EQ(messages.Last().text, QString::fromLatin1(c.box)) << "row " << row;
        } else {
            EXPECT_EQ(esc.Writes(), QList<QByteArray>{c.sent}) << "row " << row;
            EXPECT_TRUE(messages.boxes.isEmpty()) << "row " << row;
        }
        ++row;
    }
    // The port was opened once and stays open after single sends.
    EXPECT_TRUE(console->Console.PortOpen);
    // isVisibleTo asks whether the label would show with the console shown, so the answer depends
    // on the label's own state and not on the window system.
    EXPECT_TRUE(In<QLabel>(console.get(), "lblSendTip")->isVisibleTo(console.get()));
    EXPECT_TRUE(console->HintTipTimer().isActive());
    EXPECT_EQ(console->HintTipTimer().interval(), 3000);
    // The timer's handler is called directly, which spares the test the three seconds of the
    // interval.
    console->timHintTipTimer();
    EXPECT_FALSE(In<QLabel>(console.get(), "lblSendTip")->isVisibleTo(console.get()));
}

// Follows one page from text to hexadecimal and back. Text is sent in the code page, so 中 goes out
// as D6 D0, but the hexadecimal view shows its Unicode value, 4E2D. The two modes therefore send
// different bytes for such a character.
TEST_F(CommandConsoleDialog, TextPagesSendTheirBytesInTheCodePageAndConvertToHex)
{
    Open();
    UseCodePage gbk("GBK");
    In<QRadioButton>(console.get(), "rdoChar")->click();
    SetPage(QStringLiteral("AB\n中\n"));
    Send();
    EXPECT_EQ(esc.Writes(), QList<QByteArray>{"AB\r\n\xd6\xd0\r\n"}); // nothing added, line breaks CR LF

    // To hexadecimal: the trailing line break goes, inner ones become 0D 0A.
    In<QRadioButton>(console.get(), "rdoHex")->click();
    EXPECT_EQ(Page()->toPlainText(), QStringLiteral("41 42 0D 0A 4E2D "));
    In<QRadioButton>(console.get(), "rdoChar")->click();
    EXPECT_EQ(Page()->toPlainText(), QStringLiteral("AB\n中"));

    // A character the code page cannot hold is refused before anything is sent.
    esc.Clear();
    SetPage(QStringLiteral("A\ud55c"));
    Send();
    EXPECT_TRUE(esc.Writes().isEmpty());
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().text, QStringLiteral("\ud55c (U+D55C) is not in GBK"));

    // In hexadecimal only the low byte of a character above 0xFF goes out.
    In<QRadioButton>(console.get(), "rdoHex")->click();
    EXPECT_EQ(Page()->toPlainText(), QStringLiteral("41 D55C "));
    messages.Clear();
    Send();
    // U+D55C was refused as text, but as the hexadecimal token D55C it passes and is cut to 5C.
    EXPECT_EQ(esc.Writes(), QList<QByteArray>{Bytes({0x41, 0x5C})});
}

TEST_F(CommandConsoleDialog, SendAndReadShowsTheAnswerOrSaysNothingCame)
{
    Open();
    Check("chkSendAndRead");
    In<QLineEdit>(console.get(), "txtReadLen")->setText(QStringLiteral("4"));
    SetPage(QStringLiteral("10 04 01"));
    // Five bytes are ready but the read length is 4, so 99 must not appear. The 00 in second place
    // shows that a zero byte does not end the answer.
    esc.Answer(Bytes({0x12, 0x00, 0x7F, 0xAB, 0x99}));
    Send();
    EXPECT_EQ(ReadArea(), QStringLiteral("12 00 7F AB "));
    // The pause is recorded, not slept.
    EXPECT_TRUE(pause.waits.contains(100));
    EXPECT_EQ(esc.calls.back().function, QStringLiteral("PrtReadData"));
    EXPECT_EQ(esc.calls.back().number, 4);

    // With no answers left, the same send must report that nothing was read.
    esc.answers.clear();
    Send();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Nothing read"));

    // A read length that is no number stops the send before anything goes out.
    messages.Clear();
    esc.Clear();
    In<QLineEdit>(console.get(), "txtReadLen")->setText(QStringLiteral("x"));
    Send();
    EXPECT_TRUE(esc.Writes().isEmpty());
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Error);
}

TEST_F(CommandConsoleDialog, TheReceiveBoxKeepsTheNewestMebibyteAndSaysWhenOlderAnswersWentAway)
{
    Open();
    Check("chkSendAndRead");
    // Large enough for the biggest answer below, so what goes missing is dropped by the receive
    // area and not by the read length.
    In<QLineEdit>(console.get(), "txtReadLen")->setText(QStringLiteral("3000000"));
    SetPage(QStringLiteral("1B 40"));
    auto* box = In<QPlainTextEdit>(console.get(), "txtReadData");
    auto* notice = In<QLabel>(console.get(), "lblReadDropped");
    // Builds a repeatable byte pattern. 31 is odd, so the pattern runs through all 256 byte values
    // before it repeats, and the seed makes the three answers differ.
    const auto answer = [](int size, int seed) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 31 + seed) & 0xFF);
        return bytes;
    };
    const QByteArray first = answer(600000, 1), second = answer(600005, 2), huge = answer(3000000, 3);
    const auto hex = [](const QByteArray& bytes) { return BytesToHexLines(bytes, 16, u"\n"); };

    esc.Answer(first);
    Send();
    EXPECT_EQ(console->Received().ShownBytes(), first.size());
    EXPECT_FALSE(notice->isVisibleTo(console.get()));

    // The second answer pushes whole lines of the first out at the top.
    esc.Answer(second);
    Send();
    // Worked through with a mebibyte, 1048576 bytes: both answers make 1200005, which is 151429
    // too many. Whole lines of 16 go, so 9465 lines or 151440 bytes are dropped, 448560 bytes of
    // the first answer stay and 1048565 are shown.
    const qsizetype shown = console->Received().ShownBytes();
    EXPECT_LE(shown, ReceiveArea::KeptBytes);
    EXPECT_GT(shown, ReceiveArea::KeptBytes - 16);
    const qsizetype keptOfFirst = shown - second.size();
    EXPECT_EQ(keptOfFirst % 16, 0); // lines of the first answer went whole
    EXPECT_EQ(box->toPlainText(), hex(first.right(keptOfFirst)) + u'\n' + hex(second));
    EXPECT_TRUE(notice->isVisibleTo(console.get()));
    EXPECT_EQ(notice->text(), u"(older data dropped)");

    // An answer larger than the box shows its newest bytes alone.
    esc.Answer(huge);
    Send();
    EXPECT_EQ(console->Received().ShownBytes(), ReceiveArea::KeptBytes);
    EXPECT_EQ(box->toPlainText(), hex(huge.right(ReceiveArea::KeptBytes)));
    EXPECT_TRUE(messages.boxes.isEmpty());

    // Clearing the current tab also empties the receive area, sets its byte count to 0 and hides
    // the notice.
    Click(console.get(), "btnClearCurTab");
    EXPECT_TRUE(box->toPlainText().isEmpty());
    EXPECT_EQ(console->Received().ShownBytes(), 0);
    EXPECT_FALSE(notice->isVisibleTo(console.get()));
}

TEST_F(CommandConsoleDialog, AnOpenFailureSendsNothing)
{
    Open();
    esc.Script(QStringLiteral("PrtPortOpenW"), {3});
    SetPage(QStringLiteral("1B 40"));
    Send();
    EXPECT_TRUE(esc.Writes().isEmpty());
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Open port failed:3\n") + FakeReason);
    EXPECT_FALSE(console->Console.PortOpen);
    // The failing result is also kept on the active printer, not just shown in the box.
    EXPECT_EQ(printer.ActivePrinter.LastResult, 3);
}

// Send-and-read is on, so a read would normally follow the write. After the failed write there
// must be one box and no PrtReadData call.
TEST_F(CommandConsoleDialog, APageThePrinterDidNotTakeIsToldAndNoAnswerIsAwaited)
{
    Open();
    Check("chkSendAndRead");
    SetPage(QStringLiteral("1B 40"));
    esc.Script(QStringLiteral("PrtWriteData"), {-2});
    Send();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Write failed\n") + FakeReason);
    EXPECT_EQ(esc.Count(QStringLiteral("PrtReadData")), 0);
}

TEST_F(CommandConsoleDialog, RepeatedSendingCountsUntilStoppedAndContinuesTheCount)
{
    Open();
    Check("chkRecycle");
    In<QLineEdit>(console.get(), "txtSleepTime")->setText(QStringLiteral("500"));
    SetPage(QStringLiteral("1B 40"));
    Send();
    EXPECT_TRUE(console->Repeating());
    EXPECT_EQ(console->SendRunner().Timer().interval(), 500);
    EXPECT_EQ(In<QAbstractButton>(console.get(), "btnSend")->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(esc.Writes().isEmpty()); // the first send comes with the first tick
    // The ticks are made by hand. The test does not run the event loop in between, so the 500 ms
    // timer adds none of its own and the count is exact.
    for (int i = 0; i < 3; ++i)
        console->SendRunner().Tick();
    EXPECT_EQ(esc.Writes().size(), 3);
    EXPECT_EQ(In<QLabel>(console.get(), "lblRecycleTimes")->text(), QStringLiteral("3 times"));

    // The same button stops a running repeat; its caption changes with the state. Stopping closes
    // the port but keeps the count, which is why the next tick after a restart shows 4 and not 1.
    Send(); // stops
    EXPECT_FALSE(console->Repeating());
    EXPECT_EQ(In<QAbstractButton>(console.get(), "btnSend")->text(), QStringLiteral("Send"));
    EXPECT_EQ(esc.Functions().last(), QStringLiteral("PrtPortClose"));
    EXPECT_FALSE(console->Console.PortOpen);

    Send(); // starts again and goes on counting
    console->SendRunner().Tick();
    EXPECT_EQ(In<QLabel>(console.get(), "lblRecycleTimes")->text(), QStringLiteral("4 times"));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// With an interval of 0 the repeat timer would never fire: nothing is sent, and the
// console says why.
TEST_F(CommandConsoleDialog, ARepeatWithoutAnIntervalSendsNothingAndSaysWhy)
{
    Open();
    Check("chkRecycle");
    SetPage(QStringLiteral("1B 40"));
    for (const char* interval : {"0", "-5"}) {
        SCOPED_TRACE(interval);
        // Each interval is checked for exactly one box, so the one from the value before has to
        // go.
        messages.Clear();
        In<QLineEdit>(console.get(), "txtSleepTime")->setText(QLatin1String(interval));
        Send();
        EXPECT_FALSE(console->Repeating());
        EXPECT_EQ(esc.Count(QStringLiteral("PrtWriteData")), 0);
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().text, QStringLiteral("No interval, no repeat"));
    }
}

// Here the real timer drives the sending. One answer is queued for several sends, and the later
// empty reads must stay silent, although a single send reports them.
TEST_F(CommandConsoleDialog, RepeatedSendingRunsOnItsTimer)
{
    Open();
    Check("chkRecycle");
    Check("chkSendAndRead");
    In<QLineEdit>(console.get(), "txtSleepTime")->setText(QStringLiteral("5"));
    SetPage(QStringLiteral("10 04 01"));
    esc.Answer(Bytes({0x12}));
    Send();
    // Waits with the event loop running, which the timer needs, and gives up after ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return console->Console.LoopCount >= 3; }, 10000));
    EXPECT_GE(esc.Writes().size(), 3);
    // The one answer shows; reads that bring nothing are not reported.
    EXPECT_EQ(ReadArea(), QStringLiteral("12 "));
    EXPECT_TRUE(messages.boxes.isEmpty());

    // Closing the console stops the sending and closes the port.
    console->reject();
    EXPECT_FALSE(console->Repeating());
    const int writes = static_cast<int>(esc.Writes().size());
    EXPECT_EQ(esc.Functions().last(), QStringLiteral("PrtPortClose"));
    // Six intervals of 5 ms pass here; a timer still running would add writes.
    QTest::qWait(30);
    EXPECT_EQ(esc.Writes().size(), writes);
}

TEST_F(CommandConsoleDialog, ReadingClosesThePortEvenWhileRepeating)
{
    Open();
    In<QLineEdit>(console.get(), "txtReadLen")->setText(QStringLiteral("3"));
    // One byte, then two, for a read length of 3: the first read falls short, and the second
    // completes it.
    esc.Answer(Bytes({0x01}));
    esc.Answer(Bytes({0x02, 0x03}));
    Click(console.get(), "btnReadData");
    // Opened on demand, two tries for the three bytes, then closed.
    EXPECT_EQ(esc.Functions(), (QStringList{"PrtPrinterCreatorW", "PrtPortOpenW", "PrtReadData",
                                            "PrtReadData", "PrtPortClose"}));
    EXPECT_EQ(ReadArea(), QStringLiteral("01 02 03 "));
    EXPECT_FALSE(console->Console.PortOpen);

    Check("chkRecycle");
    SetPage(QStringLiteral("1B 40"));
    Send();
    console->SendRunner().Tick();
    Click(console.get(), "btnReadData");
    EXPECT_EQ(esc.Functions().last(), QStringLiteral("PrtPortClose"));
    EXPECT_FALSE(console->Console.PortOpen);
    // The loop goes on writing to the closed port, silently, until the user stops it.
    esc.Script(QStringLiteral("PrtWriteData"), {-1});
    console->SendRunner().Tick();
    EXPECT_TRUE(console->Repeating());
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(CommandConsoleDialog, FilesLoadIntoTheCurrentPage)
{
    Open();
    UseCodePage gbk("GBK");
    // The 0A is there to show that hexadecimal mode lists a line feed as a byte like the others.
    const QString binary = dir.WriteFile(QStringLiteral("cmd.bin"), Bytes({0x1B, 0x40, 0x0A}));
    const QString text = dir.WriteFile(QStringLiteral("cmd.txt"), "AB\r\n\xd6\xd0");
    // Index 2 is the page RE3. Using a page other than the first shows that loading goes to the
    // current one.
    In<QTabWidget>(console.get(), "tabCommandPages")->setCurrentIndex(2);

    files.Queue({binary});
    Click(console.get(), "btnLoadFile");
    EXPECT_EQ(Page("RE3")->toPlainText(), QStringLiteral("1B 40 0A "));
    EXPECT_EQ(In<QLineEdit>(console.get(), "txtLoadFileName")->text(), binary);

    In<QRadioButton>(console.get(), "rdoChar")->setChecked(true);
    files.Queue({text});
    Click(console.get(), "btnLoadFile");
    // The file is decoded as GBK and its CR LF becomes one line break. The page ends with a line
    // break that the file does not have.
    EXPECT_EQ(Page("RE3")->toPlainText(), QStringLiteral("AB\n中\n"));

    // Cancelled: nothing changes.
    Click(console.get(), "btnLoadFile");
    EXPECT_EQ(In<QLineEdit>(console.get(), "txtLoadFileName")->text(), text);

    files.Queue({dir.FilesDir() + QStringLiteral("missing.txt")});
    Click(console.get(), "btnLoadFile");
    ASSERT_EQ(messages.boxes.size(), 1);
    // Only the start is compared, because the file's name and the reason for the failure follow
    // it.
    EXPECT_TRUE(messages.Last().text.startsWith(QStringLiteral("Cannot read ") + dir.FilesDir()));

    // Clearing: the current page and the receive area, or every page.
    Page("RE1")->setPlainText(QStringLiteral("1B"));
    Click(console.get(), "btnClearCurTab");
    EXPECT_TRUE(Page("RE3")->toPlainText().isEmpty());
    EXPECT_EQ(Page("RE1")->toPlainText(), QStringLiteral("1B"));
    Click(console.get(), "btnClearAllTab");
    EXPECT_TRUE(Page("RE1")->toPlainText().isEmpty());
}

// --- the code page dialog ----------------------------------------------------------------

TEST_F(TestToolDialogs, CodePageDialogSendsEscTOrTheCountryJobWithThePortOpenThroughout)
{
    const QByteArray header = "! 0 0 200 300 1\r\n";
    // ESC printers get 1B 74 and the number of the page, 2 for PC850 and 16 (hex 10) for WPC1252;
    // CPCL printers get a COUNTRY line. Rows 3 and 4 depend on row 2 running before them. Row 4
    // also shows that list and job are decided apart: its list starts with "Default", as on the
    // ESC printer, yet it sends COUNTRY.
    const struct {
        int row;
        FakePrinterLibrary* library;
        const char* first; // the list's first item
        const char* chosen;
        QByteArray sent;
    } cases[] = {
        /* 0 */ {0, &esc, "Default", "PC850(Multilingual)", Bytes({0x1B, 0x74, 0x02})},
        /* 1 */ {0, &esc, "Default", "WPC1252", Bytes({0x1B, 0x74, 0x10})},
        /* 2 */ {2, &cpcl, "CP437", "CP850", header + "COUNTRY CP850\r\n"},
        // Named in no protocol list, these two keep the CPCL language of the printer before.
        /* 3 */ {4, &cpcl, "CP437", "CP437", header + "COUNTRY CP437\r\n"},       // T3 within XT3,
        /* 4 */ {5, &cpcl, "Default", "WPC1252", header + "COUNTRY WPC1252\r\n"}, // last, without its comma
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ClickRow(c.row);
        for (FakePrinterLibrary* library : {&tspl, &cpcl, &esc})
            library->Clear();
        messages.Clear();
        T_frmSetCodepage dialog(ctx, window.get());
        dialog.show();
        auto* list = In<QComboBox>(&dialog, "cmbCodepage");
        EXPECT_EQ(list->itemText(0), QString::fromLatin1(c.first));
        EXPECT_EQ(list->currentIndex(), 0);
        list->setCurrentText(QString::fromLatin1(c.chosen));
        // Two clicks, but a single PrtPortOpenW in the list below: the port is opened for the
        // dialog and not for each setting. Rejecting the dialog is what closes it.
        Click(&dialog, "btnSet");
        Click(&dialog, "btnSet");
        EXPECT_EQ(c.library->Functions(), (QStringList{"PrtPortOpenW", "PrtWriteData", "PrtWriteData"}));
        EXPECT_EQ(c.library->Writes().value(0), c.sent);
        ASSERT_EQ(messages.boxes.size(), 2);
        EXPECT_EQ(messages.Last().kind, Kind::Information);
        EXPECT_EQ(messages.Last().text, QStringLiteral("Settings written"));
        dialog.reject();
        EXPECT_EQ(c.library->Functions().last(), QStringLiteral("PrtPortClose"));
    }
}

TEST_F(TestToolDialogs, CodePageDialogSaysWhichCodePageTextIsSentInAndReportsFailures)
{
    StartOn(0);
    // The base for the other two choices. One adds an override that was not recognised, so the
    // locale's Big5 stays in force; the other has a valid override, flagged as such, which
    // replaces the name.
    AnsiCodePage::Choice locale;
    locale.name = "Big5";
    locale.locale = QStringLiteral("zh_TW");
    AnsiCodePage::Choice unknown = locale;
    unknown.override = QStringLiteral("nonsense");
    AnsiCodePage::Choice overridden = locale;
    overridden.name = "windows-1251";
    overridden.override = QStringLiteral("1251");
    overridden.overridden = true;
    const struct {
        AnsiCodePage::Choice choice;
        const char* shown;
    } cases[] = {
        /* 0 */ {locale, "Sent in Big5 (locale zh_TW)"},
        /* 1 */ {overridden, "Sent in windows-1251 (set by PPU_CODEPAGE)"},
        /* 2 */ {unknown, "Sent in Big5 (locale zh_TW; PPU_CODEPAGE=nonsense unknown)"},
    };
    UseCodePage keep("windows-1252");
    int row = 0;
    for (const auto& c : cases) {
        // Selected before the dialog is built, because the dialog takes its label text from the
        // choice in force.
        AnsiCodePage::Select(c.choice);
        T_frmSetCodepage dialog(ctx, window.get());
        dialog.show();
        EXPECT_EQ(In<QLabel>(&dialog, "lblTextEncoding")->text(), QString::fromLatin1(c.shown))
            << "row " << row;
        dialog.reject();
        ++row;
    }

    // A port that does not open is reported at show; a failed write when it happens.
    messages.Clear();
    esc.Script(QStringLiteral("PrtPortOpenW"), {2});
    esc.Script(QStringLiteral("PrtWriteData"), {-5});
    T_frmSetCodepage dialog(ctx, window.get());
    dialog.show();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Open port failed:2\n") + FakeReason);
    // The dialog stays usable after the failed opening: Set still tries to write, which brings the
    // second box. LastResult then holds the write's -5 instead of the opening's 2.
    Click(&dialog, "btnSet");
    ASSERT_EQ(messages.boxes.size(), 2);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Write failed\n") + FakeReason);
    EXPECT_EQ(printer.ActivePrinter.LastResult, -5);
}

} // namespace
} // namespace ppu::test
