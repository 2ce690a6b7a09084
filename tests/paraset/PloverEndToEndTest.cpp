// The Plover form against the virtual printer over TCP, opened the way the main
// window's parameter-setting button opens it.
#include "EndToEndFixture.h"
#include "ParameterExchange.h"
#include "ParameterFormFactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <string>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

// The printer's block: bytes the form does not edit carry values of their own, auto
// connect is off and a device class name is stored.
QByteArray SeededBlock()
{
    QByteArray block(256, '\0');
    for (int i = 1; i < 254; ++i)
        block[i] = static_cast<char>((i * 13 + 5) & 0xFF);
    block[0] = 0x78;
    block[4] = 1; // 19200
    block[5] = 1; // hardware flow control
    block[6] = 0;
    block[7] = 0;
    block.replace(10, 10, QByteArray("PloverP58").leftJustified(10, '\0'));
    block.replace(20, 4, "4321");
    block.replace(26, 8, QByteArray("\x2C\x01\x08\x07\xF4\x01\x2C\x01", 8)); // 300, 1800, 500, 300
    block[34] = 5;
    block[37] = 16;                      // WPC1252
    block[38] = static_cast<char>(0xAA); // auto connect off
    block.replace(39, 15, QByteArray("MobilePrinter").leftJustified(15, '\0'));
    block[55] = static_cast<char>(0xAA);
    block[56] = 2;
    block[57] = 12;
    block[58] = 1;
    block[59] = 0;
    block[60] = 0;
    return SealedBlock(block);
}

class PloverEndToEnd : public ParasetEndToEnd {
protected:
    // Starts a Plover virtual printer holding SeededBlock.
    bool StartPrinter(VirtualPrinterProcess& vp, const QStringList& faults = {})
    {
        return ParasetEndToEnd::StartPrinter(vp, QStringLiteral("Plover"), SeededBlock(), faults);
    }
};

TEST_F(PloverEndToEnd, ParameterButtonEditsThePrintersSettings)
{
    // A Plover printer, and a printer in no parameter form list, which gets the same form.
    const char* names[] = {"Plover P58", "Unlisted U1"};
    VirtualPrinterProcess vps[2];
    QList<QPair<QByteArray, QString>> entries;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(StartPrinter(vps[i])) << vps[i].Log().toStdString();
        entries.append({names[i], vps[i].PortString()});
    }
    const MainWindow main = ShowMainWindow(entries);
    ASSERT_TRUE(messages.boxes.isEmpty());
    ASSERT_TRUE(main.printerList && main.parameterButton);

    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(names[row]);
        messages.Clear();
        ClickRow(main.printerList, row);
        ASSERT_EQ(printer.ActivePrinter.PrinterName, QLatin1String(names[row]));

        WithForm([&] { main.parameterButton->click(); },
                 [&](QWidget& form) {
                     EXPECT_STREQ(form.metaObject()->className(), "ppu::T_frmParaSet_Plover");
                     auto* name = form.findChild<QLineEdit*>(QStringLiteral("txtBTName"));
                     auto* density = form.findChild<QComboBox*>(QStringLiteral("cmbDensity"));
                     ASSERT_TRUE(name && density);
                     // The printer's own settings are shown.
                     EXPECT_EQ(name->text(), u"PloverP58");
                     EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("txtBTPWD"))->text(), u"4321");
                     EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("txtPowerDown"))->text(), u"1800");
                     EXPECT_EQ(form.findChild<QComboBox*>(QStringLiteral("cmbBaudrate"))->currentText(),
                               u"19200");
                     EXPECT_EQ(form.findChild<QComboBox*>(QStringLiteral("cmbCodepage"))->currentText(),
                               u"WPC1252");
                     EXPECT_EQ(density->currentText(), u"5");
                     EXPECT_FALSE(form.findChild<QCheckBox*>(QStringLiteral("chkAutoConnect"))->isChecked());
                     EXPECT_FALSE(form.findChild<QLineEdit*>(QStringLiteral("txtDeviceName"))->isEnabled());

                     name->setText(QStringLiteral("Shop-%1").arg(row));
                     density->setCurrentIndex(8);
                     form.findChild<QPushButton*>(QStringLiteral("btnSet"))->click();
                     EXPECT_FALSE(form.isVisible());
                 });
        const QJsonObject state = ExpectOneBlockWritten(vps[row]);

        QByteArray expected = SeededBlock();
        expected.replace(10, 10, QStringLiteral("Shop-%1").arg(row).toLatin1().leftJustified(10, '\0'));
        expected[34] = 8;
        expected = SealedBlock(expected);
        EXPECT_EQ(BlockOf(state).toHex(' '), expected.toHex(' '));
        // The device class name the printer holds survived although auto connect was off.
        EXPECT_EQ(state.value(QLatin1String("settings"))
                      .toObject()
                      .value(QLatin1String("deviceClassName"))
                      .toString(),
                  u"MobilePrinter");
    }
}

// A read the printer spoils: its message is shown, the form opens on the zero block,
// and Set sends nothing.
class UnreadableSettings : public PloverEndToEnd,
                           public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(UnreadableSettings, AreReportedAndSetSendsNothing)
{
    const char* const fault = GetParam().first;
    const char* const message = GetParam().second;
    StartUp();
    VirtualPrinterProcess vp;
    ASSERT_TRUE(StartPrinter(vp, {QString::fromLatin1(fault)})) << vp.Log().toStdString();
    printer.ActivatePrinter(QStringLiteral("Plover P58"), vp.PortString());
    WithForm([&] { OpenParameterForm(ctx); },
             [&](QWidget& form) {
                 ASSERT_EQ(messages.boxes.size(), 1);
                 EXPECT_EQ(messages.Last().kind, Kind::Error);
                 // What the port said, when it said anything, follows on the second line.
                 EXPECT_EQ(messages.Last().text.section(QLatin1Char('\n'), 0, 0), Global(message));
                 EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("txtBTName"))->text(), u"");
                 form.findChild<QPushButton*>(QStringLiteral("btnSet"))->click();
             });
    ASSERT_EQ(messages.boxes.size(), 2);
    EXPECT_EQ(messages.Last().kind, Kind::Error);
    EXPECT_EQ(messages.Last().text, Global("_Err_ReadData"));

    const QJsonObject state = vp.State();
    EXPECT_EQ(Counter(state, "connections"), 1); // the read, and no write after it
    EXPECT_EQ(Counter(state, "blockWrites"), 0);
    EXPECT_EQ(Counter(state, "blockWritesRejected"), 0);
    EXPECT_EQ(BlockOf(state), SeededBlock());
}

INSTANTIATE_TEST_SUITE_P(PloverEndToEnd, UnreadableSettings,
                         ::testing::Values(std::make_pair("bad-checksum", "_Err_CheckSum"),
                                           std::make_pair("silent", "_Err_ReadData"),
                                           std::make_pair("bad-marker", "_Err_ReadData")),
                         [](const auto& info) {
                             std::string name = info.param.first;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace ppu::test
