// The Gull form's address boxes: a full stop moves on, a part holds at most three digits,
// and Set refuses a part outside 0-255 by naming its box.
#include "FormParaSet_Gull.h"
#include "ParasetFixture.h"

#include <QApplication>
#include <QtTest/QTest>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

class GullForm : public ParasetFixture {
protected:
    GullForm()
    {
        dir.WriteFile(QStringLiteral("UtilityForMobileLanguage.ini"),
                      TestLanguage() + "FormParaSet_Gull_ErrIPOctet=part %1: %2\n");
        printer.ActivatePrinter(QStringLiteral("Gull G80"), QStringLiteral("USB"));
    }

    static QByteArray Block()
    {
        QByteArray block(256, '\0');
        for (int i = 1; i < 254; ++i)
            block[i] = static_cast<char>((i * 11 + 1) & 0xFF);
        block[0] = 0x78;
        // Settings the form shows as they are, so that a write leaves them as they were.
        block.replace(4, 6, QByteArray("\x1E\x00\x78\x00\x00\x08", 6)); // 30 min, 120 min, 2048
        block[10] = 2;                                                  // density
        block[12] = 1;                                                  // Chinese menus
        block[14] = 0;                                                  // fax paper
        block[38] = 16;                                                 // WPC1252
        block.replace(44, 16, QByteArray("Gull-G80").leftJustified(16, '\0'));
        block.replace(66, 6, QByteArray("1234\0\0", 6));
        block[75] = 1; // no PIN prompt
        block.replace(77, 12, "192168001100");
        return WithChecksum(block);
    }

    void OpenGull()
    {
        Open(GullFormSchema(), Block());
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(messages.boxes.isEmpty());
    }
};

TEST_F(GullForm, AFullStopMovesToTheNextControlAndIsDropped)
{
    OpenGull();
    Box("txtIP2")->setFocus();
    QTest::keyClicks(Box("txtIP2"), QStringLiteral("."));
    EXPECT_TRUE(Box("txtIP3")->hasFocus());
    EXPECT_EQ(Box("txtIP2")->text(), u"168");
    EXPECT_EQ(Box("txtIP3")->text(), u"001");

    // From the last part on to Set.
    Box("txtIP4")->setFocus();
    QTest::keyClicks(Box("txtIP4"), QStringLiteral("."));
    EXPECT_TRUE(Child<QPushButton>("btnSet")->hasFocus());
    EXPECT_EQ(Box("txtIP4")->text(), u"100");

    // A part takes three digits and nothing but digits; leaving it changes nothing.
    QLineEdit* first = Box("txtIP1");
    first->setFocus();
    first->clear();
    QTest::keyClicks(first, QStringLiteral("2a-5 56"));
    EXPECT_EQ(first->text(), u"255");
    first->setText(QStringLiteral("300"));
    Box("txtIP2")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(first->text(), u"300");
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(GullForm, SetNamesAnAddressPartOutside0To255AndWritesNothing)
{
    const struct {
        const char* box;
        const char* text;
        const char16_t* message;
    } cases[] = {
        {"txtIP3", "300", u"part 3: 300"},
        {"txtIP1", "", u"part 1: "},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << c.box << " " << c.text);
        OpenGull();
        Box(c.box)->setText(QString::fromLatin1(c.text));
        esc.Clear();
        Child<QPushButton>("btnSet")->click();
        EXPECT_TRUE(esc.Writes().isEmpty());
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().kind, Kind::Error);
        EXPECT_EQ(messages.Last().text, QString::fromUtf16(c.message));
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(Box(c.box)->hasFocus());
        EXPECT_EQ(form->Block(), Block()) << "nothing was stored";
        messages.Clear();
    }

    // Corrected, the address is written three digits a part and nothing beside it moves.
    Box("txtIP1")->setText(QStringLiteral("10"));
    Box("txtIP3")->setText(QStringLiteral("2"));
    Child<QPushButton>("btnSet")->click();
    QByteArray expected = Block();
    expected.replace(77, 12, "010168002100");
    EXPECT_EQ(WrittenBlock().toHex(' '), WithChecksum(expected).toHex(' '));
    EXPECT_EQ(messages.Last().kind, Kind::Information);
}

TEST_F(GullForm, SetRefusesATextItsFieldWouldNotShowBackAndWritesNothing)
{
    // The PIN field shows four characters back; a blank ends what it shows.
    for (const char* text : {"123456", "12 4"}) {
        SCOPED_TRACE(text);
        OpenGull();
        Box("txtBTPWD")->setText(QString::fromLatin1(text));
        esc.Clear();
        Child<QPushButton>("btnSet")->click();
        EXPECT_TRUE(esc.Writes().isEmpty());
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().kind, Kind::Error);
        EXPECT_EQ(form->Block(), Block()) << "nothing was stored";
        messages.Clear();
    }
}

TEST_F(GullForm, LeavingANumericBoxAppliesTheGullLimits)
{
    OpenGull();
    EXPECT_EQ(Box("txtStandBy")->text(), u"30");
    EXPECT_EQ(Box("txtADValue")->text(), u"2048");
    Box("txtStandBy")->setFocus();
    Box("txtStandBy")->setText(QStringLiteral("150"));
    Box("txtPowerDown")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Box("txtStandBy")->text(), u"99");
    Box("txtPowerDown")->setText(QStringLiteral("5"));
    Box("txtADValue")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Box("txtPowerDown")->text(), u"10");
}

} // namespace
} // namespace ppu::test
