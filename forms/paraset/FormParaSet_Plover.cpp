#include "FormParaSet_Plover.h"

#include "CodePageTables.h"
#include "GroupBuilder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ppu {
namespace {

const QStringList baudRates = {QStringLiteral("4800"),  QStringLiteral("9600"),  QStringLiteral("19200"),
                               QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};

QStringList numbered(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(QString::number(i));
    return items;
}

} // namespace

const ParameterLayout& T_frmParaSet_Plover::PloverLayout()
{
    // clang-format off
    static const ParameterLayout layout = {
        // offset width coding                  control                            read write
        { 4,  1, BaudRateCoding(),          {QStringLiteral("cmbBaudrate")},                8,  8},
        { 5,  1, FlowControlCoding(),       {QStringLiteral("cmbFlowControl")},             9,  9},
        { 6,  1, IndexCoding(),             {QStringLiteral("cmbProtocol")},               14, 13},
        { 7,  1, BaudRateCoding(),          {QStringLiteral("cmbIRBaudrate")},             13, 14},
        {10, 10, TextCoding(9),             {QStringLiteral("txtBTName")},                  1,  1},
        {20,  4, TextCoding(4),             {QStringLiteral("txtBTPWD")},                   2,  2},
        {26,  2, NumberCoding(),            {QStringLiteral("txtStandBy")},                15, 15},
        {28,  2, NumberCoding(),            {QStringLiteral("txtPowerDown")},              16, 16},
        {30,  2, NumberCoding(),            {QStringLiteral("txtMaxLengthFeed")},          20, 19},
        {32,  2, NumberCoding(),            {QStringLiteral("txtMaxMarkLength")},          19, 20},
        {34,  1, IndexCoding(),             {QStringLiteral("cmbDensity")},                17, 17},
        {37,  1, CodePageCoding(),          {QStringLiteral("cmbCodepage")},                7,  6},
        {38,  1, FlagCoding(0x55, 0xAA),    {QStringLiteral("chkAutoConnect")},             4,  5},
        {39, 15, TextCoding(15),            {QStringLiteral("txtDeviceName")},              5,  3,
                                            QStringLiteral("chkAutoConnect")},
        {55,  1, FlagCoding(0xAA, 0x55),    {QStringLiteral("chkAlwaysVisible")},           3,  4},
        {56,  1, CharacterSetCoding(),      {QStringLiteral("cmbInternationalCharacter")},  6,  7},
        {57,  1, FontSizeCoding(),          {QStringLiteral("cmbEnglishFontMode")},        18, 18},
        {58,  1, DataBitsCoding(),          {QStringLiteral("cmbDataBits")},               10, 10},
        {59,  1, ParityCoding(),            {QStringLiteral("cmbParity")},                 11, 11},
        {60,  1, IndexCoding(),             {QStringLiteral("cmbStopBits")},               12, 12},
    };
    // clang-format on
    return layout;
}

T_frmParaSet_Plover::T_frmParaSet_Plover(FormContext& ctx)
    : ParameterForm(ctx, LibraryKind::Esc, PloverLayout())
{
    setObjectName(QStringLiteral("frmParaSet_Plover"));

    GroupBuilder bt(this, "gpbBT", QStringLiteral("蓝牙设置"));
    bt.row("lblBTName", QStringLiteral("蓝牙名称"), bt.textBox("txtBTName"), "lblBTNameLen",
           QStringLiteral("(<=9个ASCII字符)"));
    bt.row("lblBTPWD", QStringLiteral("蓝牙密码"), bt.textBox("txtBTPWD"), "lblBTPWDLen",
           QStringLiteral("(4数字或字母)"));
    bt.row("lblDeviceName", QStringLiteral("设备类名"), bt.textBox("txtDeviceName"), "lblDeviceNameLen",
           QStringLiteral("(<=15个ASCII字符)"));
    bt.check("chkAlwaysVisible", QStringLiteral("始终可见"));
    bt.check("chkAutoConnect", QStringLiteral("自动回连"));

    GroupBuilder com(this, "gpbCOM", QStringLiteral("串口设置"));
    com.row("lblBaudrate", QStringLiteral("波特率"), com.list("cmbBaudrate", baudRates));
    com.row("lblFlowControl", QStringLiteral("流控"),
            com.list("cmbFlowControl", {QStringLiteral("HW Flow Control"), QStringLiteral("XON/XOFF")}));
    com.row("lblDataBits", QStringLiteral("数据位"),
            com.list("cmbDataBits", {QStringLiteral("7"), QStringLiteral("8")}));
    com.row("lblStopBits", QStringLiteral("停止位"),
            com.list("cmbStopBits", {QStringLiteral("1"), QStringLiteral("2")}));
    com.row("lblParity", QStringLiteral("校验"),
            com.list("cmbParity", {QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")}));

    GroupBuilder ir(this, "gpbIR", QStringLiteral("红外设置"));
    ir.row("lblIRBaudrate", QStringLiteral("波特率"), ir.list("cmbIRBaudrate", baudRates));
    ir.row("lblProtocol", QStringLiteral("协议"),
           ir.list("cmbProtocol", {QStringLiteral("RAW IR"), QStringLiteral("VeyeeIR"),
                                   QStringLiteral("SW40 compatible"), QStringLiteral("IRComm")}));

    GroupBuilder other(this, "gpbOther", QStringLiteral("其他设置"));
    other.row("lblInternationalCharacter", QStringLiteral("国际字符"),
              other.list("cmbInternationalCharacter", InternationalCharsetTable()));
    other.row("lblCodepage", QStringLiteral("代码页"), other.list("cmbCodepage", {}));
    other.row("lblDensity", QStringLiteral("打印浓度"), other.list("cmbDensity", numbered(10)));
    other.row("lblEnglishFontMode", QStringLiteral("英文字体"),
              other.list("cmbEnglishFontMode",
                         {QStringLiteral("12x24"), QStringLiteral("8x16"), QStringLiteral("9x24")}));
    other.row("lblStandBy", QStringLiteral("休眠时间"), NewNumericBox(QStringLiteral("txtStandBy")),
              "lblStandByUnit", QStringLiteral("(0-65535)S"));
    other.row("lblPowerDown", QStringLiteral("关机时间"), NewNumericBox(QStringLiteral("txtPowerDown")),
              "lblPowerDownUnit", QStringLiteral("(0-65535)S"));
    other.row("lblMaxLengthFeed", QStringLiteral("最大走纸长度"),
              NewNumericBox(QStringLiteral("txtMaxLengthFeed")), "lblMaxLengthFeedUnit",
              QStringLiteral("(0-65535)mm"));
    other.row("lblMaxMarkLength", QStringLiteral("最大找黑标长度"),
              NewNumericBox(QStringLiteral("txtMaxMarkLength")), "lblMaxMarkLengthUnit",
              QStringLiteral("(0-65535)mm"));

    auto* left = new QVBoxLayout;
    left->addWidget(bt.group());
    left->addWidget(com.group());
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(ir.group());
    right->addWidget(other.group());
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSet);
    buttons->addWidget(btnClose);

    auto* form = new QVBoxLayout(this);
    form->addLayout(columns);
    form->addLayout(buttons);
    // Fixed size: the window takes the size its captions need in the current language.
    form->setSizeConstraint(QLayout::SetFixedSize);
}

void T_frmParaSet_Plover::InitLanguage()
{
    ParameterForm::InitLanguage();
    static const struct {
        const char* control;
        const char* key;
    } captions[] = {
        {"lblBTNameLen", "FormParaSet_Plover_lblBTNameLen"},
        {"lblBTPWDLen", "FormParaSet_Plover_lblBTPWDLen"},
        {"lblDeviceName", "FormParaSet_Plover_lblDeviceName"},
        {"lblDeviceNameLen", "FormParaSet_Plover_lblDeviceNameLen"},
        {"chkAlwaysVisible", "FormParaSet_Plover_chkAlwaysVisible"},
        {"chkAutoConnect", "FormParaSet_Plover_chkAutoConnect"},
        {"gpbCOM", "FormParaSet_Plover_gpbCOM"},
        {"lblBaudrate", "FormParaSet_Plover_lblBaudRate"},
        {"lblFlowControl", "FormParaSet_Plover_lblFlowControl"},
        {"lblDataBits", "FormParaSet_Plover_lblDataBits"},
        {"lblStopBits", "FormParaSet_Plover_lblStopBits"},
        {"lblParity", "FormParaSet_Plover_lblParity"},
        {"gpbIR", "FormParaSet_Plover_gpbIR"},
        {"lblIRBaudrate", "FormParaSet_Plover_lblIRBaudRate"},
        {"lblProtocol", "FormParaSet_Plover_lblProtocol"},
        {"lblInternationalCharacter", "FormParaSet_Plover_lblInternationalCharacter"},
        {"lblCodepage", "FormParaSet_Plover_lblCodepage"},
        {"lblDensity", "FormParaSet_Plover_lblDensity"},
        {"lblEnglishFontMode", "FormParaSet_Plover_lblEnglishFontMode"},
        {"lblStandBy", "FormParaSet_Plover_lblStandBy"},
        {"lblPowerDown", "FormParaSet_Plover_lblPowerDown"},
        {"lblMaxLengthFeed", "FormParaSet_Plover_lblMaxLengthFeed"},
        {"lblMaxMarkLength", "FormParaSet_Plover_lblMaxMarkLength"},
    };
    for (const auto& caption : captions)
        SetCaption(QString::fromLatin1(caption.control), ctx_.texts.TextOf(QString::fromLatin1(caption.key)));
}

} // namespace ppu
