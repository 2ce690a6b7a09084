// The Crane (CPCL) and Egret (TSPL) forms against scripted libraries: their own show
// steps (a handle of their own, the port opened first, the Egret's draining read), Set,
// and the numeric boxes of the Egret.
#include "ParasetFixture.h"

#include <QApplication>
#include <QtTest/QTest>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

// A label printer's block with its Bluetooth name and PIN; every byte no setting uses
// holds a value of its own.
QByteArray LabelBlock(int step, const QByteArray& name, const QByteArray& pin)
{
    // The loop fills bytes 1 to 253; bytes 254 and 255 stay zero here. With an odd step such as 5
    // or 3 it gives no two bytes the same value: step 5 puts 6 at index 1, 11 at index 2 and wraps
    // to 0 at index 51 (255 + 1 = 256). A byte taken from the wrong offset therefore shows when
    // whole blocks are compared.
    QByteArray block(256, '\0');
    for (int i = 1; i < 254; ++i)
        block[i] = static_cast<char>((i * step + 1) & 0xFF);
    block[0] = 0x78;
    // leftJustified pads but does not cut: a name over 16 bytes or a PIN over 6 would lengthen the
    // block past 256 and shift the fields behind it.
    block.replace(10, 16, name.leftJustified(16, '\0'));
    block.replace(28, 6, pin.leftJustified(6, '\0'));
    return block;
}

// A Crane printer's block: density "Darkest", Spain II, paper type 3, PWM 60.
QByteArray CraneBlock()
{
    QByteArray block = LabelBlock(5, "Crane-C3", "4321");
    // Two-byte numbers are stored low byte first: 0x2C 0x01 is 0x012C = 300, and 0x08 0x07 is
    // 0x0708 = 1800.
    block.replace(34, 4, QByteArray("\x2C\x01\x08\x07", 4)); // 300 s, 1800 s
    block[42] = 3;
    block[64] = 11;
    block[78] = 2;
    block[212] = 60;
    // Sealed last, after every field is set; a test that changes a byte afterwards has to call
    // WithChecksum again.
    return WithChecksum(block);
}

// An Egret printer's block: sleep 30 s, density "_DensityC", feeds 2 and 1 mm.
QByteArray EgretBlock()
{
    QByteArray block = LabelBlock(3, "Egret-E4", "0000");
    block[34] = 30;
    block.replace(36, 2, QByteArray("\x1E\x00", 2)); // 30 min
    // The Egret's density byte is the list index plus two, so 4 selects index 2. The Crane stores
    // the index itself.
    block[42] = 4;
    block[78] = 1;
    // Both feeds are in 1/24 mm, low byte first: 0x30 = 48 gives 2 mm and 0x18 = 24 gives 1 mm.
    block.replace(138, 4, QByteArray("\x30\x00\x18\x00", 4));
    block[161] = 0;
    block[238] = 1;
    return WithChecksum(block);
}

// Shares the scripted libraries and the open form of the base fixture. Each test calls Select
// first, then Open, so that the form finds an active printer of its own family.
class LabelForms : public ParasetFixture {
protected:
    // Makes the printer the active one, as selecting it in the main window does.
    void Select(const char* name)
    {
        printer.ActivatePrinter(QString::fromLatin1(name), QStringLiteral("NET,192.168.0.9"));
        // All three call records start empty, so the exact call lists in the tests hold only what
        // the form does after this point.
        tspl.Clear();
        cpcl.Clear();
        esc.Clear();
    }
};

// Opens the form on a scripted block, checks the exact library calls and the values shown, then
// edits three boxes and presses Set. Only two of the edits may reach the printer.
TEST_F(LabelForms, CraneMakesItsHandleAndReadsOnThePortItOpened)
{
    Select("Crane C3");
    Open(CraneFormSchema(), CraneBlock());
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
    EXPECT_TRUE(form->BlockRead());
    // One open for the whole show: the block comes over the port the form opened.
    EXPECT_EQ(cpcl.Functions(), (QStringList{"PrtPrinterCreatorW", "PrtPortOpenW", "PrtWriteData",
                                             "PrtReadData", "PrtPortClose"}));
    EXPECT_EQ(cpcl.calls[0].text, printer.ActivePrinter.LibraryModel);
    // The port has to be opened on the handle now kept in the active printer's CpclHandle.
    EXPECT_EQ(cpcl.calls[1].handle, printer.ActivePrinter.CpclHandle);
    EXPECT_EQ(cpcl.calls[1].text, u"NET,192.168.0.9");
    EXPECT_EQ(cpcl.Writes(), QList<QByteArray>{QByteArray("\x12\x62")});
    EXPECT_TRUE(esc.calls.empty() && tspl.calls.empty());

    EXPECT_EQ(Box("txtBTName")->text(), u"Crane-C3");
    EXPECT_EQ(Box("txtBTPWD")->text(), u"4321");
    EXPECT_EQ(Box("txtStandBy")->text(), u"300");
    EXPECT_EQ(Box("txtPowerDown")->text(), u"1800");
    EXPECT_EQ(List("cmbDensity")->count(), 4);
    EXPECT_EQ(List("cmbDensity")->currentIndex(), 3);
    EXPECT_EQ(List("cmbInternationalCharacter")->currentText(), QStringLiteral("Spain \u2161"));
    EXPECT_EQ(List("cmbPaperType")->currentIndex(), 2);
    EXPECT_EQ(Box("txtLabelPWM")->text(), u"60");
    EXPECT_FALSE(Box("txtLabelPWM")->isEnabled());

    // Forgets the calls of the show, so that Writes() below returns Set's command and block alone.
    cpcl.Clear();
    Box("txtBTName")->setText(QStringLiteral("Shop-7"));
    List("cmbInternationalCharacter")->setCurrentIndex(2);
    // setText works on a disabled box too, so the form itself has to ignore this value: the
    // expected block keeps 60 at byte 212.
    Box("txtLabelPWM")->setText(QStringLiteral("99")); // never written
    Child<QPushButton>("btnSet")->click();
    // Starts from the block that was read and changes just the two edited fields. Comparing all
    // 256 bytes also proves that Set hands back the bytes no box shows as they came.
    QByteArray expected = CraneBlock();
    expected.replace(10, 16, QByteArray("Shop-7").leftJustified(16, '\0'));
    expected[64] = 2;
    EXPECT_EQ(cpcl.Writes(), (QList<QByteArray>{QByteArray("\x12\x63"), WithChecksum(expected)}));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Information);
    EXPECT_FALSE(form->isVisible());
}

// The same block goes to two printers. Density 4 is the fifth entry of the Snipe's list, while the
// Crane's list ends at index 3, so there the form falls back to index 0.
TEST_F(LabelForms, SnipePrintersOfferTheFifthDensity)
{
    QByteArray block = CraneBlock();
    block[42] = 4;
    block = WithChecksum(block);
    const struct {
        const char* printer;
        int items;
        int selected;
    } rows[] = {{"Snipe S3", 5, 4}, {"Crane C3", 4, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.printer);
        Select(row.printer);
        Open(CraneFormSchema(), block);
        EXPECT_EQ(List("cmbDensity")->count(), row.items);
        EXPECT_EQ(List("cmbDensity")->currentIndex(), row.selected);
    }
}

// The stale bytes are queued ahead of the block. If the form asked at once, its read would start
// with them instead of the block, so a read has to come before the command.
TEST_F(LabelForms, EgretDropsWhatThePrinterStillHadToSendBeforeAskingForTheBlock)
{
    Select("Egret E4");
    const QByteArray stale = "OK\r\n\x06\x06" + QByteArray(40, '\x15');
    Open(EgretFormSchema(), EgretBlock(), stale);
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
    EXPECT_TRUE(form->BlockRead());
    EXPECT_EQ(tspl.Functions(), (QStringList{"PrtPrinterCreatorW", "PrtPortOpenW", "PrtReadData",
                                             "PrtWriteData", "PrtReadData", "PrtPortClose"}));
    // Call 2 is the draining read. It asks for 256 bytes, so the 46 stale ones (6 + 40) go in one
    // read.
    EXPECT_EQ(tspl.calls[2].number, 256);
    EXPECT_EQ(tspl.Writes(), QList<QByteArray>{QByteArray("ZZZCR\n")});

    EXPECT_EQ(Box("txtBTName")->text(), u"Egret-E4");
    EXPECT_EQ(List("cmbStandBy")->currentText(), u"30");
    EXPECT_EQ(Box("txtPowerDown")->text(), u"30");
    EXPECT_EQ(List("cmbDensity")->currentIndex(), 2);
    EXPECT_EQ(List("cmbPaperType")->currentIndex(), 1);
    EXPECT_EQ(Box("txtFeedAfterLocation")->text(), u"2");
    EXPECT_EQ(Box("txtFirstPageFeed")->text(), u"1");
    EXPECT_EQ(List("ComboBox2")->currentIndex(), 0);
    EXPECT_EQ(List("ComboBox1")->currentIndex(), 1);

    tspl.Clear();
    List("cmbDensity")->setCurrentIndex(1);
    Box("txtFeedAfterLocation")->setText(QStringLiteral("7"));
    Child<QPushButton>("btnSet")->click();
    QByteArray expected = EgretBlock();
    // Index 1 plus two is stored as 3.
    expected[42] = 3;
    // 7 mm times 24 is 168, or 0xA8, with a zero high byte.
    expected.replace(138, 2, QByteArray("\xA8\x00", 2));
    EXPECT_EQ(tspl.Writes(), (QList<QByteArray>{QByteArray("ZZZCW "), WithChecksum(expected)}));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Information);
}

// Makes one step of the show fail per row, then presses Set on the form that stayed open without a
// block. Set must not write, since it has no block from the printer to build on.
TEST_F(LabelForms, AFormThatCouldNotReachThePrinterReadsNothingAndSetWritesNothing)
{
    // Each row scripts one result per attempt. Row 4 needs two because the Egret form tries the
    // port again, and only the second failure is reported.
    const struct {
        const FormSchema& schema;
        const char* printer;
        const char* function;
        QList<int> results;
        const char16_t* message;
    } rows[] = {
        /* 1 */ {CraneFormSchema(), "Crane C3", "PrtPrinterCreatorW", {7}, u"Create failed:7"},
        /* 2 */ {CraneFormSchema(), "Crane C3", "PrtPortOpenW", {3}, u"Open port failed:3"},
        /* 3 */ {EgretFormSchema(), "Egret E4", "PrtPrinterCreatorW", {9}, u"Create failed:9"},
        /* 4 */ {EgretFormSchema(), "Egret E4", "PrtPortOpenW", {5, 5}, u"Open port failed:5"}, // after the
                                                                                                // retry
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i + 1 << ": " << row.printer << " " << row.function);
        Select(row.printer);
        messages.Clear();
        FakePrinterLibrary& library = LibraryOf(row.schema);
        library.results.clear();
        library.Script(QString::fromLatin1(row.function), row.results);
        // The block on offer is a valid one, so the empty boxes below come from the failed step
        // and not from a bad answer.
        Open(row.schema, row.schema.library == LibraryKind::Cpcl ? CraneBlock() : EgretBlock());
        // Drops any scripted failure left over, so that it cannot influence Set.
        library.results.clear();

        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().kind, Kind::Error);
        // The library's reason follows on the second line.
        EXPECT_EQ(messages.Last().text, QString::fromUtf16(row.message) + u'\n' + library.lastError);
        EXPECT_EQ(printer.ActivePrinter.LastResult, row.results.back());
        EXPECT_TRUE(library.Writes().isEmpty());
        EXPECT_EQ(library.Count(QStringLiteral("PrtReadData")), 0);
        EXPECT_FALSE(form->BlockRead());
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(Box("txtBTName")->text(), u"");
        EXPECT_EQ(List("cmbDensity")->currentIndex(), -1);
        EXPECT_EQ(List("cmbPaperType")->currentIndex(), -1);

        library.Clear();
        messages.Clear();
        Child<QPushButton>("btnSet")->click();
        EXPECT_TRUE(library.calls.empty());
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().text, u"Read failed");
        // The details repeat the message of the failed show, without the library's reason on its
        // second line.
        EXPECT_EQ(messages.Last().details, QString::fromUtf16(row.message));
        EXPECT_FALSE(form->isVisible());
    }
}

// Covers two stages: the key filter while typing (shown) and the limits on leaving the box (left).
// In row 2 the letter of "1a5" is dropped, giving 15, which then falls to the upper limit 10.
TEST_F(LabelForms, EgretNumericBoxesTakeAMinusAndKeepTheirLimits)
{
    Select("Egret E4");
    Open(EgretFormSchema(), EgretBlock());
    // Qt gives keyboard focus only to widgets in the active window; without this, leaving a box
    // would not apply its limits.
    QApplication::setActiveWindow(form.get());
    const struct {
        const char* box;
        const char* typed;
        const char16_t* shown;
        const char16_t* left;
    } rows[] = {
        /* 1 */ {"txtFirstPageFeed", "-3", u"-3", u"0"},
        /* 2 */ {"txtFirstPageFeed", "1a5", u"15", u"10"},
        /* 3 */ {"txtFeedAfterLocation", "8", u"8", u"8"},
        /* 4 */ {"txtPowerDown", "70000", u"70000", u"65535"},
        /* 5 */ {"txtPowerDown", "-20", u"-20", u"0"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        QLineEdit* box = Box(row.box);
        box->setFocus(Qt::TabFocusReason);
        box->clear();
        // Sends real key events, because setText would bypass the key filter.
        QTest::keyClicks(box, QString::fromLatin1(row.typed));
        EXPECT_EQ(box->text(), QString::fromUtf16(row.shown)) << "row " << i + 1;
        Box("txtBTName")->setFocus(Qt::TabFocusReason); // leaving the box
        EXPECT_EQ(box->text(), QString::fromUtf16(row.left)) << "row " << i + 1;
    }
    EXPECT_TRUE(messages.boxes.isEmpty());

    // A value still outside the limits (the box was never left) is refused at Set: the
    // form stays open and nothing is sent or stored.
    Box("txtPowerDown")->setText(QStringLiteral("70000"));
    // The rows above left the other feeds within their limits, so the power-down time is the one
    // value Set can refuse. The copy taken here shows at the end that the refusal stored nothing.
    const QByteArray held = form->Block();
    tspl.Clear();
    Child<QPushButton>("btnSet")->click();
    EXPECT_TRUE(tspl.calls.empty());
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    // The refusal names the box by its caption (here its language key) and hands it the focus.
    EXPECT_EQ(messages.Last().text, u"FormParaSet_Plover_lblPowerDown: Out of range: 70000 (0-65535)");
    EXPECT_TRUE(Box("txtPowerDown")->hasFocus());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Block(), held);
}

} // namespace
} // namespace ppu::test
