/*
 * Drives the real Plover form, with its widgets, against a scripted printer library and recorded
 * message boxes. Opening the form sends the read command and fills the controls from the answer;
 * Set puts the controls back into the form's block, seals it with a checksum and sends it after
 * the write command. The tests follow that path through good, odd and failed reads, edits, refused
 * input and closing. Calls and messages pile up in shared recorders, so a test clears them after
 * opening when it wants to judge a later step alone.
 */
#include "ParasetFixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

class PloverForm : public ParasetFixture {};

TEST_F(PloverForm, ShowsThePrintersSettings)
{
    // The answer has to be queued before the form is created, because the form reads its block
    // while opening; Open does both in that order.
    Open(PloverBlock());
    EXPECT_TRUE(form->BlockRead());
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
    EXPECT_EQ(esc.Writes().value(0), QByteArray("\x12\x62"));

    EXPECT_EQ(Box("txtBTName")->text(), u"PLOVER-P5");
    EXPECT_EQ(Box("txtBTPWD")->text(), u"1234");
    EXPECT_TRUE(Check("chkAutoConnect")->isChecked());
    EXPECT_TRUE(Box("txtDeviceName")->isEnabled());
    EXPECT_EQ(Box("txtDeviceName")->text(), u"ABC");
    // The two flags have opposite codings: 0xAA means ticked here, while for auto connect 0x55
    // means ticked.
    EXPECT_TRUE(Check("chkAlwaysVisible")->isChecked());
    EXPECT_EQ(List("cmbInternationalCharacter")->currentText(), QStringLiteral("Spain \u2161"));
    EXPECT_EQ(List("cmbCodepage")->currentText(), u"PC857(Turkish)");
    EXPECT_EQ(List("cmbBaudrate")->currentText(), u"4800");
    EXPECT_EQ(List("cmbFlowControl")->currentText(), u"XON/XOFF");
    EXPECT_EQ(List("cmbDataBits")->currentText(), u"7");
    EXPECT_EQ(List("cmbParity")->currentText(), u"EVEN");
    EXPECT_EQ(List("cmbStopBits")->currentText(), u"2");
    EXPECT_EQ(List("cmbIRBaudrate")->currentText(), u"57600");
    EXPECT_EQ(List("cmbProtocol")->currentText(), u"SW40 compatible");
    EXPECT_EQ(Box("txtStandBy")->text(), u"300");
    EXPECT_EQ(Box("txtPowerDown")->text(), u"600");
    EXPECT_EQ(Box("txtMaxLengthFeed")->text(), u"10000");
    EXPECT_EQ(Box("txtMaxMarkLength")->text(), u"100");
    EXPECT_EQ(List("cmbDensity")->currentText(), u"7");
    EXPECT_EQ(List("cmbEnglishFontMode")->currentText(), u"9x24");
}

TEST_F(PloverForm, RoundTripChangesOnlyTheBytesTheFormOwns)
{
    // Settings that read back as they are: the whole block survives.
    const QByteArray canonical = PloverBlock();
    // Nothing is edited, so a difference after writing back could only come from a coding that
    // does not return the byte it read.
    Open(canonical);
    form->ReplacePrintSetting();
    EXPECT_EQ(form->Block(), canonical);

    // Values the lists cannot show are rewritten; every other byte stays.
    QByteArray odd = PloverBlock();
    // Each odd value is shown as something the control can hold, and that shown value is what gets
    // written back: 9 appears as 4800 and returns as 5, the code for that rate.
    odd[7] = 9;                        // infrared baud without a rate: 4800
    odd[55] = 0x00;                    // always visible neither on nor off
    odd[57] = 10;                      // font byte with no item
    // Five is position -2, which the list shows as no selection, -1. Writing -1 gives 6, so both
    // conversions differ by seven.
    odd[59] = 5;                       // parity position -2: no selection
    // The field has ten bytes, but the box takes nine characters so that the last byte can be
    // zero. The J in byte 19 is therefore lost and that byte becomes 0.
    odd.replace(10, 10, "ABCDEFGHIJ"); // ten characters, no zero byte
    // Without a fresh checksum the read would be refused and the form would show the zero block
    // instead of these values.
    odd = WithChecksum(odd);
    esc.Clear();
    Open(odd);
    EXPECT_EQ(List("cmbIRBaudrate")->currentText(), u"4800");
    EXPECT_EQ(List("cmbBaudrate")->currentText(), u"4800"); // byte 4 as it was
    EXPECT_EQ(List("cmbParity")->currentIndex(), -1);
    EXPECT_EQ(List("cmbEnglishFontMode")->currentText(), u"12x24");
    EXPECT_EQ(Box("txtBTName")->text(), u"ABCDEFGHI");
    form->ReplacePrintSetting();

    QByteArray expected = odd;
    expected[7] = 5;
    expected[55] = static_cast<char>(0x55);
    expected[57] = 12;
    expected[59] = 6; // position -1 in the parity coding
    expected[19] = 0;
    // The expected block keeps the checksum of the odd one, because ReplacePrintSetting changes
    // setting bytes only; the new checksum is made when the block is sent. Hex text makes a
    // differing byte easy to find.
    EXPECT_EQ(form->Block().toHex(' '), expected.toHex(' '));
}

TEST_F(PloverForm, SetWritesTheEditedBlockAndCloses)
{
    Open(PloverBlock());
    // Drops the read made while opening, so that the list of writes below holds only what Set
    // sends.
    esc.Clear();
    Box("txtBTName")->setText(QStringLiteral("NEWNAME"));
    List("cmbDensity")->setCurrentIndex(3);
    List("cmbBaudrate")->setCurrentText(QStringLiteral("115200"));
    Child<QPushButton>("btnSet")->click();

    QByteArray expected = PloverBlock();
    expected.replace(10, 10, QByteArray("NEWNAME").leftJustified(10, '\0'));
    expected[34] = 3;
    // The byte is a code and not the list position or the rate: 115200 is 4, where the block held
    // 5 for 4800.
    expected[4] = 4;
    // Comparing the whole list also proves the order, command before block, and that nothing else
    // was sent.
    EXPECT_EQ(esc.Writes(), (QList<QByteArray>{QByteArray("\x12\x63"), WithChecksum(expected)}));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Information);
    EXPECT_EQ(messages.Last().text, u"Written");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(PloverForm, FailedWriteIsReportedAndCloses)
{
    Open(PloverBlock());
    // The scripted results are used up one per call, and a result other than 0 counts as a
    // failure.
    esc.Script(QStringLiteral("PrtWriteData"), {0, 7}); // the command goes, the block does not
    Child<QPushButton>("btnSet")->click();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    EXPECT_EQ(messages.Last().text, u"Not written");
    // A failed write closes the form just as a good one does, unlike a box without a number, which
    // keeps it open.
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PloverForm, AutoConnectOffKeepsTheStoredDeviceName)
{
    QByteArray block = PloverBlock();
    // The name ABC stays in the block while the flag is off, which gives the test stored bytes
    // that could be lost.
    block[38] = static_cast<char>(0xAA);
    block = WithChecksum(block);
    Open(block);
    EXPECT_FALSE(Check("chkAutoConnect")->isChecked());
    EXPECT_FALSE(Box("txtDeviceName")->isEnabled());
    EXPECT_EQ(Box("txtDeviceName")->text(), u"");

    Check("chkAutoConnect")->setChecked(true); // does not enable the name
    EXPECT_FALSE(Box("txtDeviceName")->isEnabled());
    Child<QPushButton>("btnSet")->click();
    const QByteArray written = WrittenBlock();
    // WrittenBlock returns an empty array when no block followed the write command, so the size
    // must be settled before byte 38 is read.
    ASSERT_EQ(written.size(), 256);
    EXPECT_EQ(written.mid(39, 15), block.mid(39, 15));
    EXPECT_EQ(static_cast<unsigned char>(written[38]), 0x55);
}

// Three ways for a read to fail, all with the same outcome: one error, a form that still opens on
// zeros, and a Set that refuses to send. Sending that zero block would overwrite the printer's
// settings.
TEST_F(PloverForm, FailedReadShowsTheZeroBlockAndSetSendsNothing)
{
    // The wrong marker is 'y' in place of 0x78, which is 'x'. That block is sealed again, so its
    // checksum is right and the marker alone causes the refusal.
    const struct {
        const char* what;
        QByteArray answer;
        const char16_t* message;
    } cases[] = {
        {"no answer", QByteArray(), u"Read failed"},
        {"bad checksum", PloverBlock().left(254) + QByteArray("\x00\x00", 2), u"Checksum wrong"},
        {"wrong marker", WithChecksum(QByteArray(1, 'y') + PloverBlock().mid(1)), u"Read failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        esc.Clear();
        messages.Clear();
        Open(c.answer);
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().kind, Kind::Error);
        EXPECT_EQ(messages.Last().text, QString::fromUtf16(c.message));
        EXPECT_FALSE(form->BlockRead());
        // The received bytes are dropped as a whole, even when only the checksum was wrong.
        EXPECT_EQ(form->Block(), QByteArray(256, '\0'));
        EXPECT_EQ(Box("txtBTName")->text(), u"");
        // Zero is a valid code in these lists, so the form looks like ordinary settings; BlockRead
        // is what tells the two apart.
        EXPECT_EQ(List("cmbCodepage")->currentText(), u"Default");
        EXPECT_EQ(List("cmbBaudrate")->currentText(), u"9600");
        EXPECT_EQ(Box("txtStandBy")->text(), u"0");
        EXPECT_TRUE(form->isVisible());

        esc.Clear();
        messages.Clear();
        Child<QPushButton>("btnSet")->click();
        EXPECT_TRUE(esc.Writes().isEmpty());
        // Set gives up before it opens the port, not merely before it writes.
        EXPECT_EQ(esc.Count(QStringLiteral("PrtPortOpenW")), 0);
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().kind, Kind::Error);
        EXPECT_EQ(messages.Last().text, u"Read failed");
        // The general text says that the read failed; the details carry the message first shown at
        // opening, such as the one for the checksum.
        EXPECT_EQ(messages.Last().details, QString::fromUtf16(c.message));
    }
}

TEST_F(PloverForm, NumericBoxesFilterKeysAndClampWhenLeft)
{
    Open(PloverBlock());
    // Focus changes reach a widget only in the active window, and the range check hangs on the box
    // losing focus.
    QApplication::setActiveWindow(form.get());
    QLineEdit* standBy = Box("txtStandBy");
    standBy->setFocus();
    standBy->clear();
    // Only the digits 7, 0, 0, 0, 0 get through. The result, 70000, is over the limit and stays
    // until the box is left.
    QTest::keyClicks(standBy, QStringLiteral("7a0-0.0 0"));
    EXPECT_EQ(standBy->text(), u"70000");
    Box("txtPowerDown")->setFocus(Qt::TabFocusReason); // leaving the box
    EXPECT_EQ(standBy->text(), u"65535");
    EXPECT_TRUE(messages.boxes.isEmpty());

    // Text composed with an input method meets the same filter.
    standBy->setText(QStringLiteral("1"));
    QInputMethodEvent composed;
    // The text goes in after the 1: 2 and 3 are kept, while the letter, the dash and the
    // full-width five are dropped. A plain Unicode digit test would let that five through.
    composed.setCommitString(QStringLiteral("2a\uFF153-")); // with a full-width five
    QApplication::sendEvent(standBy, &composed);
    EXPECT_EQ(standBy->text(), u"123");

    // Tab and Shift+Tab move on to the neighbouring control; they are no typed characters.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Tab, Qt::NoModifier}, std::pair{Qt::Key_Backtab, Qt::ShiftModifier}}) {
        // The previous turn moved the focus away, so each turn has to bring it back before the key
        // is sent.
        standBy->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(standBy->hasFocus());
        // Setting the text from code skips the key filter, and the value is cut to 65535 only when
        // the key moves the focus on.
        standBy->setText(QStringLiteral("80000"));
        QTest::keyClick(standBy, key, modifiers);
        EXPECT_FALSE(standBy->hasFocus()) << key;
        EXPECT_EQ(standBy->text(), u"65535") << key;
    }
    EXPECT_TRUE(messages.boxes.isEmpty());

    // A box left empty reports the conversion; Set then writes nothing and stays open.
    QLineEdit* feed = Box("txtMaxLengthFeed");
    feed->setFocus(Qt::TabFocusReason);
    feed->clear();
    Box("txtBTName")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().title, u"Error");
    // An empty box has no number to clamp, so it is left empty and not filled with 0.
    EXPECT_EQ(feed->text(), u"");

    esc.Clear();
    messages.Clear();
    Child<QPushButton>("btnSet")->click();
    EXPECT_TRUE(esc.Writes().isEmpty());
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    EXPECT_TRUE(form->isVisible());
    // Rows written before the empty box are already in the form's block.
    EXPECT_EQ(static_cast<unsigned char>(form->Block()[26]), 0xFF);
    // The stand-by time of 65535 replaced the 300 read from the printer, in the form's block only.
    // A later Set starts from this partly updated block.
    EXPECT_EQ(static_cast<unsigned char>(form->Block()[27]), 0xFF);

    // A form freed while an empty box holds the focus reports nothing: the box being
    // taken down is no box to check any more.
    feed->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(feed->hasFocus());
    messages.Clear();
    // Destroying the form takes the focus from the empty box, which would otherwise set off the
    // same check as leaving it.
    form.reset();
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
}

TEST_F(PloverForm, CloseWritesNothing)
{
    Open(PloverBlock());
    esc.Clear();
    Box("txtBTName")->setText(QStringLiteral("CHANGED"));
    Child<QPushButton>("btnClose")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // This looks at every library call and not just the writes, so Close may not even open the
    // port.
    EXPECT_TRUE(esc.calls.empty());
}

TEST_F(PloverForm, CaptionsComeFromTheLanguageFile)
{
    Open(PloverBlock());
    EXPECT_EQ(form->windowTitle(), u"Parameters");
    EXPECT_EQ(Child<QGroupBox>("gpbBT")->title(), u"Bluetooth");
    EXPECT_EQ(Child<QGroupBox>("gpbOther")->title(), u"Other");
    EXPECT_EQ(Child<QLabel>("lblBTName")->text(), u"Name");
    EXPECT_EQ(Child<QLabel>("lblBTPWD")->text(), u"PIN");
    EXPECT_EQ(Child<QPushButton>("btnSet")->text(), u"Set");
    EXPECT_EQ(Child<QPushButton>("btnClose")->text(), u"Close");
    // The table is needed because a key does not always match its control's name: lblBaudrate
    // takes its caption from a key ending in lblBaudRate.
    for (const auto& [control, key] : PloverCaptionKeys) {
        QWidget* widget = Child<QWidget>(control);
        QString caption;
        // These widget classes share no common caption getter. Check boxes are covered as buttons,
        // and a control of another class leaves the caption empty and fails the comparison.
        if (auto* label = qobject_cast<QLabel*>(widget))
            caption = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            caption = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            caption = group->title();
        EXPECT_EQ(caption, QLatin1String(key)) << control;
    }
    // The unit labels keep their texts.
    EXPECT_EQ(Child<QLabel>("lblStandByUnit")->text(), u"(0-65535)S");
}

// A printer that is in no form list gets the Plover form, and a listed one gets its own.
TEST_F(PloverForm, ParameterButtonOpensThePrintersFormModallyAndFreesIt)
{
    const struct {
        const char* printer;
        const char* form;
    } cases[] = {{"Plover P58", "ppu::T_frmParaSet_Plover"},
                 {"Not Listed", "ppu::T_frmParaSet_Plover"},
                 {"Wren W58", "ppu::T_frmParaSet_Wren"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        printer.ActivatePrinter(QString::fromLatin1(c.printer), QStringLiteral("USB"));
        esc.Clear();
        // The Wren form talks through the same library, so one block serves as the answer in all
        // three cases.
        esc.Answer(PloverBlock());
        QPointer<QWidget> opened;
        bool saw = false;
        bool modal = false;
        QString className;
        QObject scope; // the pending step goes with the locals it reads
        // OpenParameterForm returns only once the form is closed, so the step that inspects and
        // closes it has to be queued beforehand. It runs inside the form's own event loop.
        QTimer::singleShot(0, &scope, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            if (shown == nullptr)
                return;
            saw = true;
            opened = shown;
            // The class name is copied out now because the widget no longer exists when it is
            // compared.
            className = QString::fromLatin1(shown->metaObject()->className());
            modal = shown->isModal() && shown->parentWidget() == nullptr;
            shown->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
        });
        OpenParameterForm(ctx);
        EXPECT_TRUE(saw);
        EXPECT_EQ(className, QLatin1String(c.form));
        EXPECT_TRUE(modal);
        // The QPointer turns null when the form is destroyed, which shows that closing frees it
        // and does not merely hide it.
        EXPECT_TRUE(opened.isNull()) << "the form outlived its closing";
        EXPECT_EQ(esc.Writes().value(0), QByteArray("\x12\x62"));
    }
}

} // namespace
} // namespace ppu::test
