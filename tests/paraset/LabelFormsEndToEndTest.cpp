// The Crane form through the CPCL library and the Egret form through the TSPL library,
// against their virtual printers and a printer with stale bytes, over TCP on 127.0.0.1.
#include "EndToEndFixture.h"
#include "LoopbackPeer.h"
#include "ParameterExchange.h"
#include "ParameterForm.h"
#include "ParameterFormFactory.h"

#include <QComboBox>
#include <QLineEdit>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

class LabelFormsEndToEnd : public ParasetEndToEnd {
protected:
    template <typename T> static T* Find(QWidget& form, const char* name)
    {
        T* widget = form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
};

TEST_F(LabelFormsEndToEnd, ParameterButtonEditsTheLabelPrintersSettings)
{
    const struct {
        const char* printer;
        const char* family;
        const char* formClass;
        std::function<void(QWidget& form)> checkAndEdit; // the printer's settings, then two edits
        std::function<void(QByteArray& block)> edited;   // what the two edits store
    } rows[] = {
        {"Crane C3", "Crane", "ppu::T_frmParaSet_Crane",
         [](QWidget& form) {
             EXPECT_EQ(Find<QLineEdit>(form, "txtBTName")->text(), u"Crane-C3");
             EXPECT_EQ(Find<QLineEdit>(form, "txtBTPWD")->text(), u"0000");
             EXPECT_EQ(Find<QLineEdit>(form, "txtStandBy")->text(), u"300");
             EXPECT_EQ(Find<QLineEdit>(form, "txtPowerDown")->text(), u"1800");
             EXPECT_EQ(Find<QComboBox>(form, "cmbDensity")->currentIndex(), 1);
             EXPECT_EQ(Find<QComboBox>(form, "cmbInternationalCharacter")->currentText(), u"U.S.A.");
             EXPECT_EQ(Find<QLineEdit>(form, "txtLabelPWM")->text(), u"60");
             Find<QLineEdit>(form, "txtPowerDown")->setText(QStringLiteral("600"));
             Find<QComboBox>(form, "cmbPaperType")->setCurrentIndex(2);
         },
         [](QByteArray& block) {
             block.replace(36, 2, QByteArray("\x58\x02", 2));
             block[78] = 2;
         }},
        {"Egret E4", "Egret", "ppu::T_frmParaSet_Egret",
         [](QWidget& form) {
             EXPECT_EQ(Find<QLineEdit>(form, "txtBTName")->text(), u"Egret-E4");
             EXPECT_EQ(Find<QComboBox>(form, "cmbStandBy")->currentText(), u"30");
             EXPECT_EQ(Find<QLineEdit>(form, "txtPowerDown")->text(), u"30");
             EXPECT_EQ(Find<QComboBox>(form, "cmbDensity")->currentIndex(), 1);
             EXPECT_EQ(Find<QComboBox>(form, "cmbPaperType")->currentIndex(), 1);
             EXPECT_EQ(Find<QLineEdit>(form, "txtFeedAfterLocation")->text(), u"2");
             EXPECT_EQ(Find<QLineEdit>(form, "txtFirstPageFeed")->text(), u"0");
             EXPECT_EQ(Find<QComboBox>(form, "ComboBox1")->currentIndex(), 1);
             Find<QComboBox>(form, "cmbStandBy")->setCurrentIndex(6); // 60 s
             Find<QLineEdit>(form, "txtFirstPageFeed")->setText(QStringLiteral("5"));
         },
         [](QByteArray& block) {
             block[34] = 60;
             block.replace(140, 2, QByteArray("\x78\x00", 2)); // 5 mm in 1/24 mm
         }},
    };
    VirtualPrinterProcess vps[std::size(rows)];
    QList<QPair<QByteArray, QString>> entries;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        ASSERT_TRUE(StartPrinter(vps[i], QString::fromLatin1(rows[i].family))) << vps[i].Log().toStdString();
        entries.append({rows[i].printer, vps[i].PortString()});
    }
    const MainWindow main = ShowMainWindow(entries);
    ASSERT_TRUE(messages.boxes.isEmpty());
    ASSERT_TRUE(main.printerList && main.parameterButton);

    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.printer);
        const QByteArray factory = BlockOf(vps[i].State());
        ASSERT_EQ(factory.size(), 256);
        messages.Clear();
        ClickRow(main.printerList, static_cast<int>(i));
        ASSERT_EQ(printer.ActivePrinter.PrinterName, QLatin1String(row.printer));

        WithForm([&] { main.parameterButton->click(); },
                 [&](QWidget& form) {
                     EXPECT_STREQ(form.metaObject()->className(), row.formClass);
                     EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
                     row.checkAndEdit(form);
                     Find<QPushButton>(form, "btnSet")->click();
                     EXPECT_FALSE(form.isVisible());
                 });
        const QJsonObject state = ExpectOneBlockWritten(vps[i]);
        EXPECT_EQ(Counter(state, "blockReads"), 1);
        EXPECT_EQ(Counter(state, "connections"), 2); // the show's one port, and the write
        QByteArray expected = factory;
        row.edited(expected);
        EXPECT_EQ(BlockOf(state).toHex(' '), SealedBlock(expected).toHex(' '));
    }
}

// A TSPL printer with an answer nobody collected still waiting on the line: the form
// drops it, asks for the block with the six-byte command and gets the block itself.
// A TSPL printer that still had bytes to send when the form opened: the first connection
// gets them first, then answers the read command with the block; the second takes the
// write. Given: the stale bytes, then the 256-byte block. Kept: the read command, then
// the write command and the block the printer received.
void EgretWithStaleBytes(LoopbackPeer::Connection& c)
{
    const QByteArray& given = c.Given();
    if (c.Kept().isEmpty()) {
        c.SendAll(given.left(given.size() - 256));
        QByteArray command;
        c.ReadExactly(command, 6);
        c.Kept() += command.leftJustified(6, '-');
        if (command == "ZZZCR\n")
            c.SendAll(given.right(256));
    } else {
        QByteArray written;
        c.ReadExactly(written, 6 + 256);
        c.Kept() += written;
    }
    c.ReadUntilClosed(5000);
}

TEST_F(LabelFormsEndToEnd, EgretDrainsWhatThePrinterStillHadToSend)
{
    StartUp();
    QByteArray block(256, '\0');
    block[0] = 0x78;
    block.replace(10, 16, QByteArray("Egret-Shop").leftJustified(16, '\0'));
    block[34] = 20;
    block[42] = 2;
    block = SealedBlock(block);
    const QByteArray stale = QByteArray("OK\r\n") + QByteArray(296, '\x15'); // more than one read takes

    LoopbackPeer peer;
    peer.Serve(EgretWithStaleBytes, 2, stale + block);
    printer.ActivatePrinter(QStringLiteral("Egret E4"), peer.PortString());
    ASSERT_EQ(printer.ActivePrinter.ProtocolKind, ProtocolKind::Tspl);

    WithForm([&] { OpenParameterForm(ctx); },
             [&](QWidget& form) {
                 EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
                 auto* parameters = qobject_cast<ParameterForm*>(&form);
                 ASSERT_NE(parameters, nullptr);
                 EXPECT_TRUE(parameters->BlockRead());
                 EXPECT_EQ(Find<QLineEdit>(form, "txtBTName")->text(), u"Egret-Shop");
                 EXPECT_EQ(Find<QComboBox>(form, "cmbStandBy")->currentText(), u"20");
                 Find<QComboBox>(form, "cmbDensity")->setCurrentIndex(2);
                 Find<QPushButton>(form, "btnSet")->click();
             });
    const QByteArray kept = peer.Kept();
    const QByteArray readCommand = kept.left(6);
    const QByteArray written = kept.mid(6);
    EXPECT_EQ(readCommand, QByteArray("ZZZCR\n"));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Information);
    QByteArray expected = block;
    expected[42] = 4;
    EXPECT_EQ(written.toHex(' '), (QByteArray("ZZZCW ") + SealedBlock(expected)).toHex(' '));
}

} // namespace
} // namespace ppu::test
