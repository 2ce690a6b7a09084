// The parameter forms of the ESC printers against their virtual printers over TCP,
// opened the way the main window's parameter-setting button opens them: each shows the
// printer's own settings and writes back exactly what was changed.
#include "EndToEndFixture.h"
#include "FormMain_Mobile.h"
#include "ParameterFamilies.h"
#include "ParameterLayout.h"
#include "PrinterFamily.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeView>
#include <QtTest/QTest>

#include <string>

namespace ppu::test {
namespace {

// A control's value as a test names it: a box's text, a list's selected text or "#n"
// for its position, a check box's "1" or "0".
QString ValueOf(const QWidget& control)
{
    if (auto* box = qobject_cast<const QLineEdit*>(&control))
        return box->text();
    if (auto* list = qobject_cast<const QComboBox*>(&control))
        return list->currentText();
    if (auto* check = qobject_cast<const QCheckBox*>(&control))
        return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

void Change(QWidget& control, const QString& value)
{
    if (auto* box = qobject_cast<QLineEdit*>(&control))
        box->setText(value);
    else if (auto* list = qobject_cast<QComboBox*>(&control))
        value.startsWith(u'#') ? list->setCurrentIndex(value.mid(1).toInt()) : list->setCurrentText(value);
    else if (auto* check = qobject_cast<QCheckBox*>(&control))
        check->setChecked(value == u"1");
}

struct Setting {
    const char* control;
    const char* value;
};
struct Bytes {
    int offset;
    QByteArray bytes;
};

struct Family {
    const char* family;  // of the virtual printer
    const char* printer; // its name in the printer list
    const char* formClass;
    std::vector<Bytes> seed; // over the factory block
    std::vector<Setting> shown;
    std::vector<Setting> changes;
    std::vector<Bytes> written; // what the changes store
};

void PrintTo(const Family& family, std::ostream* os)
{
    *os << family.family;
}

const Family families[] = {
    {"Ibis",
     "Ibis I58",
     "T_frmParaSet_Ibis",
     {},
     {{"txtBTName", "Ibis-I58"},
      {"cmbBaudrate", "9600"},
      {"txtMaxMarkLength", "300"},
      {"chkSimplePairing", "1"}},
     {{"txtBTPWD", "4321"}, {"cmbParity", "EVEN"}},
     {{28, QByteArray("4321\0\0", 6)}, {67, "\x09"}}},
    {"Dove",
     "Dove D80",
     "T_frmParaSet_Dove",
     {},
     {{"txtBTName", "Dove-D80"}, {"chkSimplePairing", "1"}, {"txtMaxLengthFeed", "500"}},
     {{"chkSimplePairing", "0"}, {"txtMaxLengthFeed", "750"}},
     {{83, QByteArray(1, '\0')}, {38, "\xEE\x02"}}},
    {"Wren",
     "Wren W58",
     "T_frmParaSet_Wren",
     {{45, "\x13"}}, // PC858(Euro)
     {{"txtBTName", "Wren-W58"}, {"cmbDensity", "Normal"}, {"cmbCodepage", "PC858(Euro)"}},
     {{"cmbPaperType", "#5"}, {"cmbCodepage", "PC866(Cyrillic #2)"}},
     {{78, "\x05"}, {45, "\x11"}}},
    {"Finch",
     "Finch F58",
     "T_frmParaSet_Wren",
     {},
     {{"txtBTName", "Finch-F58"}, {"cmbPaperType", "Receipt paper"}, {"chkSimplePairing", "1"}},
     {{"cmbPaperType", "#3"}, {"txtStandBy", "120"}},
     {{78, "\x03"}, {34, QByteArray("\x78\x00", 2)}}},
    {"Quail",
     "Quail Q80",
     "T_frmParaSet_Quail",
     {},
     {{"txtDeviceName", "0680"}, {"cmbPaperType", "Receipt paper"}, {"chkAlwaysVisible", "1"}},
     {{"txtDeviceName", "1F00"}, {"chkAlwaysVisible", "0"}},
     {{88, "1F00"}, {63, "\x55"}}},
    {"Robin",
     "Robin R58",
     "T_frmParaSet_Robin",
     {{39, "OfficePC"}}, // a host name, auto connect off
     {{"txtBTName", "Robin-R58"}, {"chkAutoConnect", "0"}, {"txtHostName", ""}, {"chkSimplePairing", "1"}},
     {{"txtBTName", "Till-7"}, {"cmbBaudrate", "115200"}},
     {{10, QByteArray("Till-7\0\0\0\0", 10)}, {4, "\x04"}}},
    {"Gull",
     "Gull G80",
     "T_frmParaSet_Gull",
     {},
     {{"txtStandBy", "30"}, {"txtIP1", "192"}, {"txtIP3", "001"}, {"txtIP4", "100"}, {"cmbDensity", "2"}},
     {{"txtIP3", "2"}, {"cmbMenuLanguage", "Chinese"}},
     {{77, "192168002100"}, {12, "\x01"}}},
};

class EscFormEndToEnd : public ParameterFormEndToEnd, public ::testing::WithParamInterface<Family> {};

// The factory block of the family with a value of its own in every byte its form does
// not edit, so that a write touching any of them shows.
QByteArray SeededBlock(const Family& c, const FormSchema& schema)
{
    QByteArray block = vprinter::Block::Factory(*vprinter::FindFamily(QString::fromLatin1(c.family)));
    const std::vector<int> owned = OwnedOffsets(schema.layout);
    for (int i = 1; i < 254; ++i) {
        if (std::find(owned.begin(), owned.end(), i) == owned.end())
            block[i] = static_cast<char>((i * 13 + 5) & 0xFF);
    }
    for (const Bytes& b : c.seed)
        block.replace(b.offset, b.bytes.size(), b.bytes);
    return SealedBlock(block);
}

TEST_P(EscFormEndToEnd, ShowsThePrintersSettingsAndWritesBackOnlyTheChanges)
{
    const Family& c = GetParam();
    const FormSchema* schema = nullptr;
    for (const FormSchema* s : AllFormSchemas()) {
        if (s->formClass == QLatin1String(c.formClass))
            schema = s;
    }
    ASSERT_NE(schema, nullptr);
    const QByteArray seeded = SeededBlock(c, *schema);
    VirtualPrinterProcess vp;
    ASSERT_TRUE(StartPrinter(vp, QString::fromLatin1(c.family), seeded)) << vp.Log().toStdString();
    program.WriteFile(QStringLiteral("PrinterList.txt"),
                      QByteArray(c.printer) + "|NET|" + vp.PortString().toUtf8() + "\r\n");
    T_frmMain_Mobile window(ctx, QStringList{QStringLiteral("-EN")});
    window.show();
    ASSERT_TRUE(messages.boxes.isEmpty());
    auto* printerList = window.findChild<QTreeView*>(QStringLiteral("lvPrinterList"));
    auto* button = window.findChild<QAbstractButton*>(QStringLiteral("btnParameterSetting"));
    ASSERT_TRUE(printerList && button);
    QTest::mouseClick(printerList->viewport(), Qt::LeftButton, {},
                      printerList->visualRect(printerList->model()->index(0, 0)).center());
    ASSERT_EQ(printer.ActivePrinter.PrinterName, QLatin1String(c.printer));

    WithForm([&] { button->click(); },
             [&](QWidget& form) {
                 EXPECT_EQ(QString::fromLatin1(form.metaObject()->className()),
                           QStringLiteral("ppu::") + QLatin1String(c.formClass));
                 EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
                 const auto control = [&](const char* name) {
                     QWidget* w = form.findChild<QWidget*>(QLatin1String(name));
                     EXPECT_NE(w, nullptr) << name;
                     return w;
                 };
                 for (const Setting& s : c.shown) {
                     if (QWidget* w = control(s.control)) {
                         EXPECT_EQ(ValueOf(*w), QString::fromUtf8(s.value)) << s.control;
                     }
                 }
                 for (const Setting& s : c.changes) {
                     if (QWidget* w = control(s.control))
                         Change(*w, QString::fromUtf8(s.value));
                 }
                 form.findChild<QPushButton*>(QStringLiteral("btnSet"))->click();
                 EXPECT_FALSE(form.isVisible());
             });
    const QJsonObject state = StateAfterOneWrite(vp);
    QByteArray expected = seeded;
    for (const Bytes& b : c.written)
        expected.replace(b.offset, b.bytes.size(), b.bytes);
    EXPECT_EQ(BlockOf(state).toHex(' '), SealedBlock(expected).toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(EveryEscFamily, EscFormEndToEnd, ::testing::ValuesIn(families),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             return std::string(info.param.family);
                         });

} // namespace
} // namespace ppu::test
