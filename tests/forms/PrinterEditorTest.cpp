/*
 * Drives the printer editor through its combo boxes, line edits and buttons, and judges it by what
 * it leaves behind: the bytes of the printer list file, the recorded message boxes and the
 * recorded calls to the printer library. The form tests set the mode and entry with Show, make
 * choices with PickPortType and Get, and then mostly press OK or the connection test. One editor
 * object serves a whole test, so a case that ends with it still open calls reject before the next
 * Show. The last test needs no form and checks the two combo selection helpers alone.
 */
#include "FormFixture.h"

#include <QFrame>
#include <QLabel>

#include "ComboSelection.h"
#include "PortString.h"

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

// The editor of a started main window, shown without a modal loop.
class PrinterEditorTest : public FormFixture {
public:
    // The list is written before Start, so the main window comes up on a file with one entry, and
    // the editor is fetched from that window only afterwards.
    PrinterEditorTest()
    {
        WriteList("Plain|USB|USB\r\n");
        Start();
        editor = window->PrinterEditor();
    }

    // Assigns all five Edit fields before show(), since the form must have them when it fills its
    // controls. The defaults suit the Add mode; assigning them each time also clears what an
    // earlier Modify in the same test left in the reused editor.
    void Show(const QString& mode, int index = 0, const QString& name = {}, const QString& type = {},
              const QString& port = {})
    {
        editor->EditMode = mode;
        editor->EditIndex = index;
        editor->EditName = name;
        editor->EditPortType = type;
        editor->EditPort = port;
        editor->show();
    }
    // Finds a child by its object name and type. findChild returns null when either does not
    // match, and the callers use the result unchecked, so renaming a widget in the form means
    // renaming it here too.
    template <typename T = QComboBox> T* Get(const char* name) const
    {
        return editor->findChild<T*>(QLatin1String(name));
    }
    // Chooses by keys because QComboBox emits activated for them, as for a user's choice, which
    // setCurrentIndex does not. Home goes to the first item and Down steps on until the text
    // matches, so the type must be one the list offers: with any other the loop would not end.
    void PickPortType(const char* type)
    {
        QComboBox* combo = Get("cmbPortType");
        QTest::keyClick(combo, Qt::Key_Home);
        while (combo->currentText() != QLatin1String(type))
            QTest::keyClick(combo, Qt::Key_Down);
        // The condition also holds after a move from another type to USB, so the tests rely on the
        // handler giving the same result when it runs again for the type already chosen.
        if (combo->currentText() == QLatin1String("USB")) // Home emitted no change from USB
            editor->cmbPortTypeChange();
    }
    // Joins the names of the panels shown, so that a comparison with a single name also fails when
    // two are shown at once ("pnlUSBpnlSerial") or none is (an empty string). Each shown panel
    // must also lie where the USB panel lies, as they take turns in one place.
    QString VisiblePanel() const
    {
        QString shown;
        for (const char* p : {"pnlUSB", "pnlSerial", "pnlParallel", "pnlTCPIP"}) {
            auto* panel = Get<QFrame>(p);
            // isVisibleTo asks whether the panel would be seen with the editor on screen, so the
            // answer does not hang on the state of the window itself.
            if (panel->isVisibleTo(editor)) {
                shown += QLatin1String(p);
                EXPECT_EQ(panel->pos(), Get<QFrame>("pnlUSB")->pos()) << p;
            }
        }
        return shown;
    }
    void ClickOK() { Get<QAbstractButton>("btnOK")->click(); }

    // Borrowed from the main window; the tests do not delete it.
    T_frmPrinterManage* editor = nullptr;
};

// Adds five entries one after another to the same list. Each pass expects the earlier file plus
// exactly one line, so a save that reordered, dropped or repeated entries would fail in the pass
// where it happened.
TEST_F(PrinterEditorTest, AddBuildsThePortStringOfEachPortType)
{
    struct Case {
        const char* type;
        // Choices made after the port type; empty where the values the form offers first are kept.
        // The two COM rows show the difference: untouched gives ttyUSB0 at 115200, the second
        // items of both lists give ttyUSB1 at 9600.
        std::function<void(PrinterEditorTest&)> choose;
        const char* line;
        const char* panel;
    };
    const Case cases[] = {
        {"USB", nullptr, "Full|USB|USB", "pnlUSB"},
        {"COM", nullptr, "Full|COM|/dev/ttyUSB0,BAUDRATE_115200", "pnlSerial"},
        {"COM",
         [](PrinterEditorTest& t) {
             t.Get("cmbSerialList")->setCurrentIndex(1);
             t.Get("cmbBaudrate")->setCurrentIndex(1);
         },
         "Full|COM|/dev/ttyUSB1,BAUDRATE_9600", "pnlSerial"},
        {"LPT", nullptr, "Full|LPT|/dev/usb/lp0", "pnlParallel"},
        {"NET", nullptr, "Full|NET|NET,192.168.0.33", "pnlTCPIP"},
    };
    // Read once and then extended by hand, so the expectation never comes from the file the editor
    // has just written.
    QByteArray expected = ReadFile(ListPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Show(QStringLiteral("Add"));
        EXPECT_EQ(Get("cmbPrinterName")->count(), TestCompanyPrinters.size());
        // The previous pass left the name on the second printer and perhaps another port type;
        // showing the form for Add must bring back the first name and the USB panel.
        EXPECT_EQ(Get("cmbPrinterName")->currentText(), QStringLiteral("Plain"));
        EXPECT_EQ(VisiblePanel(), QStringLiteral("pnlUSB"));
        Get("cmbPrinterName")->setCurrentIndex(1);
        PickPortType(c.type);
        EXPECT_EQ(editor->EditPortType, QLatin1String(c.type));
        EXPECT_EQ(VisiblePanel(), QLatin1String(c.panel));
        // Calling an empty std::function throws, and most rows have none.
        if (c.choose)
            c.choose(*this);
        ClickOK();
        EXPECT_TRUE(editor->ListSaved);
        EXPECT_FALSE(editor->isVisible());
        expected += QByteArray(c.line) + "\r\n";
        EXPECT_EQ(ReadFile(ListPath()), expected);
    }
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// Opens a stored entry, checks what the controls show and presses OK without touching them. The
// port comes back as stored where the form can show it; a serial port that is no longer there or a
// speed that was not stored is filled in, and the written column then differs from the port
// column.
TEST_F(PrinterEditorTest, ModifyShowsTheStoredEntryAndWritesItBackUnchanged)
{
    struct Case {
        const char* type;
        const char* port;
        const char* panel;
        // The widget that shows the port, null for USB, whose panel has nothing to compare.
        const char* control;
        const char* shown;
        const char* written; // the port string OK writes
        // The speed expected in the list, looked at for the COM rows only. Rows that leave it out
        // get 9600.
        const char* baud = "9600";
    };
    const Case cases[] = {
        {"COM", "/dev/ttyUSB1,BAUDRATE_9600", "pnlSerial", "cmbSerialList",
         "/dev/ttyUSB1:", "/dev/ttyUSB1,BAUDRATE_9600"},
        // A port that is gone: the first port, the stored speed.
        {"COM", "/dev/ttyS7,BAUDRATE_9600", "pnlSerial", "cmbSerialList",
         "/dev/ttyUSB0:", "/dev/ttyUSB0,BAUDRATE_9600"},
        // No speed stored: the one the library opens the line at.
        {"COM", "/dev/ttyUSB1", "pnlSerial", "cmbSerialList", "/dev/ttyUSB1:", "/dev/ttyUSB1,BAUDRATE_9600"},
        // A speed the list does not offer is kept, not replaced by the first one.
        {"COM", "/dev/ttyUSB0,BAUDRATE_2400", "pnlSerial", "cmbSerialList",
         "/dev/ttyUSB0:", "/dev/ttyUSB0,BAUDRATE_2400", "2400"},
        {"LPT", "/dev/usb/lp0", "pnlParallel", "cmbParallel", "/dev/usb/lp0:", "/dev/usb/lp0"},
        {"NET", "NET,10.1.2.3:9100", "pnlTCPIP", "txtIPAddress", "10.1.2.3:9100", "NET,10.1.2.3:9100"},
        {"USB", "USB", "pnlUSB", nullptr, nullptr, "USB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const QString entry = QStringLiteral("Zpl|%1|%2").arg(QLatin1String(c.type), QLatin1String(c.port));
        // The blank line puts the entry on the third line of the file while its index stays 1,
        // because only non-blank lines count. Saving must hit that entry, leave its neighbours as
        // they are and drop the blank line.
        WriteList("Plain|USB|USB\r\n\r\n" + entry.toUtf8() + "\r\nFull|USB|USB\r\n");
        Show(QStringLiteral("Modify"), 1, QStringLiteral("Zpl"), QLatin1String(c.type),
             QLatin1String(c.port));
        EXPECT_EQ(Get("cmbPrinterName")->currentText(), QStringLiteral("Zpl"));
        EXPECT_EQ(Get("cmbPortType")->currentText(), QLatin1String(c.type));
        EXPECT_EQ(VisiblePanel(), QLatin1String(c.panel));
        if (c.control) {
            QWidget* w = Get<QWidget>(c.control);
            // The control is a line edit for the network address and a combo box for the ports.
            // qobject_cast gives null for the wrong class, which picks the branch.
            const QString shown = qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w)->text()
                                                              : qobject_cast<QComboBox*>(w)->currentText();
            EXPECT_EQ(shown, QLatin1String(c.shown));
        }
        if (QLatin1String(c.type) == QLatin1String("COM")) {
            EXPECT_EQ(Get("cmbBaudrate")->currentText(), QLatin1String(c.baud));
        }
        ClickOK();
        EXPECT_EQ(ReadFile(ListPath()), QStringLiteral("Plain|USB|USB\r\nZpl|%1|%2\r\nFull|USB|USB\r\n")
                                            .arg(QLatin1String(c.type), QLatin1String(c.written))
                                            .toUtf8());
    }
    // Choosing the serial type afresh offers the usual speeds and the fastest.
    Show(QStringLiteral("Modify"), 1, QStringLiteral("Zpl"), QStringLiteral("COM"),
         QStringLiteral("/dev/ttyUSB0,BAUDRATE_2400"));
    PickPortType("USB");
    PickPortType("COM");
    QStringList offered;
    for (int i = 0; i < Get("cmbBaudrate")->count(); ++i)
        offered << Get("cmbBaudrate")->itemText(i);
    // Being equal to BaudRates() also proves that the stored 2400, added to the list for this
    // entry alone, is gone once the type has been chosen again.
    EXPECT_EQ(offered, BaudRates());
    EXPECT_EQ(Get("cmbBaudrate")->currentText(), QStringLiteral("115200"));
    editor->reject();
}

TEST_F(PrinterEditorTest, ChoosingNetworkAlwaysOffersTheDefaultAddress)
{
    WriteList("Plain|NET|NET,10.0.0.9\r\n");
    Show(QStringLiteral("Modify"), 0, QStringLiteral("Plain"), QStringLiteral("NET"),
         QStringLiteral("NET,10.0.0.9"));
    PickPortType("COM");
    PickPortType("NET");
    EXPECT_EQ(Get<QLineEdit>("txtIPAddress")->text(), QStringLiteral("192.168.0.33"));
    editor->reject();
}

// The address is checked when OK is pressed. A refusal must name the offending part in one error
// box, keep the editor open and leave the file byte for byte as it was.
TEST_F(PrinterEditorTest, ANetworkAddressNoPrinterCanHaveIsRefusedBeforeSaving)
{
    // The rows sit on the edges of the rule. Port 65535 passes while 0 and 65536 do not; an
    // address without a colon needs no port, but a colon with nothing after it is refused; digits
    // and dots must form a whole IPv4 address, so 192.168.0 is not taken for a host name.
    const struct {
        const char* typed;
        const char* refusal; // empty: saved
    } cases[] = {
        {"192.168.0.33", ""},
        {"printer-2.local:9101", ""},
        {"10.0.0.1:65535", ""},
        {"192.168.0.300", "Bad host 192.168.0.300"},
        {"192.168.0", "Bad host 192.168.0"},
        {"my printer", "Bad host my printer"},
        {"-printer", "Bad host -printer"},
        {"", "Bad host "},
        {"10.0.0.1:0", "Bad port 0"},
        {"10.0.0.1:65536", "Bad port 65536"},
        {"10.0.0.1:", "Bad port "},
        {"host:91a", "Bad port 91a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.Clear();
        const QByteArray before = ReadFile(ListPath());
        Show(QStringLiteral("Add"));
        PickPortType("NET");
        Get<QLineEdit>("txtIPAddress")->setText(QLatin1String(c.typed));
        ClickOK();
        if (*c.refusal == '\0') {
            EXPECT_TRUE(editor->ListSaved);
            EXPECT_TRUE(messages.boxes.isEmpty());
            // Earlier accepted rows are still in the list, so only its last line is compared.
            EXPECT_TRUE(ReadFile(ListPath()).endsWith(QByteArray("|NET|NET,") + c.typed + "\r\n"));
            continue;
        }
        // Asserted, not just expected, because Last() below needs a box to return.
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().kind, Kind::Error);
        EXPECT_EQ(messages.Last().text, QLatin1String(c.refusal));
        EXPECT_FALSE(editor->ListSaved);
        EXPECT_TRUE(editor->isVisible()) << "the user can correct it";
        EXPECT_EQ(ReadFile(ListPath()), before);
        // The refused editor is still open; closing it lets the next row start from a fresh Show.
        editor->reject();
    }
}

TEST_F(PrinterEditorTest, OkWithoutAListFileShowsTheErrorAndStaysOpen)
{
    Show(QStringLiteral("Add"));
    // Removed only after the form is up, so that it is the save that meets the missing file. The
    // save has to report it and must not create a new list holding just this entry.
    QFile::remove(ListPath());
    ClickOK();
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    EXPECT_EQ(messages.Last().title, QStringLiteral("Error"));
    EXPECT_EQ(messages.Last().text, QStringLiteral("PrinterList.txt: not found"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->ListSaved);
    EXPECT_FALSE(QFile::exists(ListPath()));
    editor->reject();
}

// Three clicks on one open form: success, a port that does not open, and a printer that cannot be
// made. The recorded calls are cleared before each click, so calls[0] is always the first call of
// that click.
TEST_F(PrinterEditorTest, ConnectionTestUsesTheChosenPortAndClosesIt)
{
    Show(QStringLiteral("Add"));
    Get("cmbPrinterName")->setCurrentText(QStringLiteral("Stray"));
    PickPortType("NET");
    Get<QLineEdit>("txtIPAddress")->setText(QStringLiteral("127.0.0.1:9100"));
    auto* test = Get<QAbstractButton>("btnConnectTest");

    // The main window's printer speaks ESC, so the ESC library makes the handle; a
    // name without a model of its own is tried as "Lark".
    esc.Clear();
    test->click();
    EXPECT_EQ(esc.Functions(), (QStringList{QStringLiteral("PrtPrinterCreatorW"),
                                            QStringLiteral("PrtPortOpenW"), QStringLiteral("PrtPortClose")}));
    EXPECT_EQ(esc.calls[0].text, QStringLiteral("Lark"));
    EXPECT_EQ(esc.calls[1].text, QStringLiteral("NET,127.0.0.1:9100"));
    EXPECT_EQ(messages.Last().kind, Kind::Information);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Connected"));

    esc.Clear();
    esc.Script(QStringLiteral("PrtPortOpenW"), {-4});
    test->click();
    EXPECT_EQ(messages.Last().text, QStringLiteral("Open port failed:-4\n") + FakeReason);
    // The close must follow a failed open as well as a successful one, so a failed test leaves no
    // port behind.
    EXPECT_EQ(esc.Functions().last(), QStringLiteral("PrtPortClose"));

    // A printer that cannot be made: reported, the port untouched.
    esc.Clear();
    Get("cmbPrinterName")->setCurrentText(QStringLiteral("Full"));
    esc.Script(QStringLiteral("PrtPrinterCreatorW"), {-9});
    test->click();
    EXPECT_EQ(esc.calls[0].text, QStringLiteral("M-FULL"));
    EXPECT_EQ(messages.Last().text, QStringLiteral("Create failed:-9\n") + FakeReason);
    // The whole list is compared here: after the failed make there is neither an open nor a close.
    EXPECT_EQ(esc.Functions(), QStringList{QStringLiteral("PrtPrinterCreatorW")});
    // The link keeps the failed make as the last outcome.
    EXPECT_EQ(printer.LastOutcome().step, ppu::ExchangeStep::CreatePrinter);
    EXPECT_EQ(printer.LastOutcome().code, -9);
    editor->reject();
}

TEST_F(PrinterEditorTest, ConnectionTestPortStringAndModelComeFromTheChoices)
{
    struct Case {
        const char* what;
        // Run inside the loop, not when the table is built. What a row changes in ports or env
        // stays for the rows after it, so the order matters: from the first row on there is no
        // parallel port.
        std::function<void()> show;
        QString port;
        QString model;
    };
    const Case cases[] = {
        {"no parallel port to choose",
         [this] {
             ports.Parallel.clear();
             Show(QStringLiteral("Add"));
             PickPortType("LPT");
         },
         QString(), QStringLiteral("M-PLAIN")},
        {"stored port type the editor does not offer",
         [this] {
             Show(QStringLiteral("Modify"), 0, QStringLiteral("Plain"), QStringLiteral("usb"),
                  QStringLiteral("USB"));
         },
         QStringLiteral("Invalid"), QStringLiteral("M-PLAIN")},
        {"control characters around the name",
         [this] {
             // The literal is split after \x02 because a hex escape takes in every hex digit that
             // follows, and the F of Full is one.
             env.CompanyPrinterList.append(QStringLiteral("\x02"
                                                          "Full\x1F"));
             Show(QStringLiteral("Add"));
             Get("cmbPrinterName")->setCurrentIndex(Get("cmbPrinterName")->count() - 1);
         },
         QStringLiteral("USB"), QStringLiteral("M-FULL")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        esc.Clear();
        Get<QAbstractButton>("btnConnectTest")->click();
        // Asserted since calls[0] and calls[1] are read next. Even an empty port string, as in the
        // first row, is handed to the open call and followed by the close.
        ASSERT_EQ(esc.Functions(),
                  (QStringList{QStringLiteral("PrtPrinterCreatorW"), QStringLiteral("PrtPortOpenW"),
                               QStringLiteral("PrtPortClose")}));
        EXPECT_EQ(esc.calls[0].text, c.model);
        EXPECT_EQ(esc.calls[1].text, c.port);
        editor->reject();
    }
}

TEST_F(PrinterEditorTest, NoPortsAtAllIsReportedAndLeavesTheListEmpty)
{
    ports = {};
    Show(QStringLiteral("Add"));
    PickPortType("COM");
    EXPECT_EQ(messages.Last().text, QStringLiteral("no ports present !"));
    EXPECT_EQ(Get("cmbSerialList")->count(), 0);
    // With no serial port to name, the part before the comma is empty while the speed part is
    // still written.
    EXPECT_TRUE(editor->PortStringOf(QStringLiteral("COM")).startsWith(QStringLiteral(",BAUDRATE_")));

    // Only parallel ports: the serial list is simply empty, nothing is reported.
    messages.Clear();
    // Changed while the editor is open: the ports are looked up when the type is chosen, so
    // picking LPT and then COM is enough to see the new state.
    ports.Parallel = QStringList{QStringLiteral("/dev/lp0:")};
    PickPortType("LPT");
    PickPortType("COM");
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(Get("cmbSerialList")->count(), 0);
    editor->reject();
}

// A port this user may not open is marked in its list; the mark is only shown: the
// port string holds the port's name, and a stored port is found behind its mark.
TEST_F(PrinterEditorTest, PortsClosedToTheUserAreMarkedButStoredByTheirNames)
{
    // The marked names carry the colon of the port lists. The port string drops both:
    // "/dev/usb/lp0: (no access)" is stored as "/dev/usb/lp0".
    ports.NoAccess = {QStringLiteral("/dev/ttyUSB1:"), QStringLiteral("/dev/usb/lp0:")};
    Show(QStringLiteral("Add"));
    PickPortType("LPT");
    EXPECT_EQ(Get("cmbParallel")->currentText(), QStringLiteral("/dev/usb/lp0: (no access)"));
    EXPECT_EQ(editor->PortStringOf(QStringLiteral("LPT")), QStringLiteral("/dev/usb/lp0"));
    PickPortType("COM");
    QComboBox* serial = Get("cmbSerialList");
    ASSERT_EQ(serial->count(), 2);
    EXPECT_EQ(serial->itemText(0), QStringLiteral("/dev/ttyUSB0:"));
    EXPECT_EQ(serial->itemText(1), QStringLiteral("/dev/ttyUSB1: (no access)"));
    serial->setCurrentIndex(1);
    ClickOK();
    const QByteArray saved = "Plain|USB|USB\r\nPlain|COM|/dev/ttyUSB1,BAUDRATE_115200\r\n";
    EXPECT_EQ(ReadFile(ListPath()), saved);

    Show(QStringLiteral("Modify"), 1, QStringLiteral("Plain"), QStringLiteral("COM"),
         QStringLiteral("/dev/ttyUSB1,BAUDRATE_115200"));
    EXPECT_EQ(serial->currentText(), QStringLiteral("/dev/ttyUSB1: (no access)"));
    ClickOK();
    EXPECT_EQ(ReadFile(ListPath()), saved);
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(PrinterEditorTest, FixedSizeAndNameListBesideItsLabel)
{
    Show(QStringLiteral("Add"));
    EXPECT_EQ(editor->size(), QSize(385, 321));
    EXPECT_EQ(editor->minimumSize(), editor->maximumSize());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Printer"));
    EXPECT_EQ(Get<QAbstractButton>("btnClose")->text(), QStringLiteral("Close"));
    auto* label = Get<QLabel>("lblPrinterName");
    // x() is relative to the parent, so this compares two widgets of one parent: the list begins
    // exactly where the label ends.
    EXPECT_EQ(Get("cmbPrinterName")->x(), label->x() + label->width());
    editor->reject();
}

// Each call starts from the selection the last one left. The exact search for "com" finds nothing
// and goes from 1 back to 0, so a miss selects the first item. The case-blind search takes the
// first match: "Usb" lands on "usb" at 0, not on "USB" at 1.
TEST(ComboSelection, ExactAndCaseBlindSelection)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("usb"), QStringLiteral("USB"), QStringLiteral("COM")});
    SelectComboItemExact(&combo, QStringLiteral("USB"));
    EXPECT_EQ(combo.currentIndex(), 1);
    SelectComboItemExact(&combo, QStringLiteral("com"));
    EXPECT_EQ(combo.currentIndex(), 0);
    SelectComboItemIgnoreCase(&combo, QStringLiteral("com"));
    EXPECT_EQ(combo.currentIndex(), 2);
    SelectComboItemIgnoreCase(&combo, QStringLiteral("Usb"));
    EXPECT_EQ(combo.currentIndex(), 0);
}

} // namespace
} // namespace ppu::test
