/*
 * Adds an entry to the printer list or edits an existing one, each made of a printer name, a port
 * type and that port's details. The caller sets EditMode and, for an edit, the Edit fields;
 * FormShow then fills the controls from them. One of four overlapping panels shows the details of
 * the chosen port type, and PortStringOf gathers their values into the port string used by both
 * the connection test and the saved entry. OK writes through a PrinterListStore, and the caller
 * learns the result from ListSaved and EntryGone. The printer finder opened from here can add
 * entries as well, which also closes this dialog as accepted.
 */
#include "FormPrinterManage.h"

#include "PrinterActions.h"

#include "ConnectionTest.h"

#include "ByteText.h"
#include "ComboSelection.h"
#include "DialogSupport.h"
#include "FieldCoding.h"
#include "FontSettings.h"
#include "PortAddress.h"
#include "PortString.h"
#include "PrinterListStore.h"
#include "QtServices.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <exception>

namespace ppu {
namespace {

constexpr int ClientWidth = 385;
constexpr int ClientHeight = 321;
// The right edge shared by the group box and the buttons: 385 - 16 = 369, which is also 16 + 353
// and 274 + 95.
constexpr int RightMargin = 16;
constexpr int LabelGap = 6;

// These names are compared case-sensitively with the text of cmbPortType and with EditPortType, so
// they must match the items of PortTypes().
const QString PortUSB = QStringLiteral("USB");
const QString PortCOM = QStringLiteral("COM");
const QString PortLPT = QStringLiteral("LPT");
const QString PortNET = QStringLiteral("NET");
const QString DefaultAddress = QStringLiteral("192.168.0.33");

QFrame* makePanel(QWidget* parent, const char* name)
{
    auto* panel = Named(new QFrame(parent), name);
    panel->setFrameShape(QFrame::NoFrame);
    // All four panels get the same rectangle inside the group box, so no more than one may be
    // visible at a time; showPanel sees to that.
    panel->setGeometry(8, 62, 337, 80);
    return panel;
}

} // namespace

void SelectComboItemExact(QComboBox* combo, const QString& text)
{
    const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Without an exact match the first item is chosen, and -1 is set only for an empty list. With
    // items "A" and "B", the text "b" selects "A".
    combo->setCurrentIndex(found >= 0 ? found : (combo->count() > 0 ? 0 : -1));
}

// The port source may be empty; EnumeratePorts then acts as if the system had no ports.
T_frmPrinterManage::T_frmPrinterManage(FormContext& ctx, QWidget* parent, PortSource ports)
    : QDialog(parent), ctx_(ctx), ports_(std::move(ports))
{
    setObjectName(QStringLiteral("frmPrinterManage"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    buildControls();
    setFixedSize(ClientWidth, ClientHeight);
}

void T_frmPrinterManage::buildControls()
{
    setWindowTitle(QStringLiteral("打印机管理"));

    lblPrinterName = Named(new QLabel(QStringLiteral("打印机型号："), this), "lblPrinterName");
    lblPrinterName->move(16, 20);
    cmbPrinterName = Named(new QComboBox(this), "cmbPrinterName");
    cmbPrinterName->setGeometry(110, 16, 220, 26);

    gpbPortInformation = Named(new QGroupBox(QStringLiteral("端口信息"), this), "gpbPortInformation");
    gpbPortInformation->setGeometry(16, 56, 353, 152);

    lblPortType = Named(new QLabel(QStringLiteral("端口类别："), gpbPortInformation), "lblPortType");
    lblPortType->move(16, 30);
    cmbPortType = Named(new QComboBox(gpbPortInformation), "cmbPortType");
    cmbPortType->setGeometry(96, 26, 120, 26);
    cmbPortType->addItems(PortTypes());
    // Only a choice by the user resets the port details, not a selection made here.
    connect(cmbPortType, &QComboBox::activated, this, [this] { cmbPortTypeChange(); });

    pnlUSB = makePanel(gpbPortInformation, "pnlUSB");
    lblUSB = Named(new QLabel(QStringLiteral("USB端口自动识别。"), pnlUSB), "lblUSB");
    lblUSB->setGeometry(8, 10, 321, 60);
    lblUSB->setWordWrap(true);
    lblUSB->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    pnlSerial = makePanel(gpbPortInformation, "pnlSerial");
    lblSerial = Named(new QLabel(QStringLiteral("串口："), pnlSerial), "lblSerial");
    lblSerial->move(8, 10);
    cmbSerialList = Named(new QComboBox(pnlSerial), "cmbSerialList");
    cmbSerialList->setGeometry(96, 6, 200, 26);
    lblBaudrate = Named(new QLabel(QStringLiteral("波特率："), pnlSerial), "lblBaudrate");
    lblBaudrate->move(8, 48);
    cmbBaudrate = Named(new QComboBox(pnlSerial), "cmbBaudrate");
    cmbBaudrate->setGeometry(96, 44, 200, 26);
    cmbBaudrate->addItems(BaudRates());

    pnlParallel = makePanel(gpbPortInformation, "pnlParallel");
    lblParallelList = Named(new QLabel(QStringLiteral("并口："), pnlParallel), "lblParallelList");
    lblParallelList->move(8, 10);
    cmbParallel = Named(new QComboBox(pnlParallel), "cmbParallel");
    cmbParallel->setGeometry(96, 6, 200, 26);

    pnlTCPIP = makePanel(gpbPortInformation, "pnlTCPIP");
    lblIPAddress = Named(new QLabel(QStringLiteral("IP地址："), pnlTCPIP), "lblIPAddress");
    lblIPAddress->move(8, 10);
    txtIPAddress = Named(new QLineEdit(pnlTCPIP), "txtIPAddress");
    txtIPAddress->setGeometry(96, 6, 200, 26);

    btnConnectTest = Named(new QPushButton(QStringLiteral("连接测试"), this), "btnConnectTest");
    btnConnectTest->setGeometry(16, 224, 130, 36);
    btnOK = Named(new QPushButton(QStringLiteral("确定"), this), "btnOK");
    btnOK->setGeometry(163, 224, 95, 36);
    // Makes Enter in the dialog press OK unless another button takes it.
    btnOK->setDefault(true);
    btnClose = Named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    MarkStopControl(btnClose); // takes clicks while the window waits for the printer
    btnClose->setGeometry(274, 224, 95, 36);

    btnFindPrinters = Named(new QPushButton(QStringLiteral("查找打印机"), this), "btnFindPrinters");
    btnFindPrinters->setGeometry(16, 270, 353, 36);

    connect(btnConnectTest, &QPushButton::clicked, this, [this] { btnConnectTestClick(); });
    connect(btnFindPrinters, &QPushButton::clicked, this, [this] { btnFindPrintersClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    // Hides the other three panels, which would otherwise lie over each other until InitControls
    // picks one.
    showPanel(pnlUSB);
}

void T_frmPrinterManage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void T_frmPrinterManage::FormShow()
{
    // The dialog object can be shown again, so the results of an earlier showing are cleared
    // before anything else.
    ListSaved = false;
    EntryGone = false;
    // Qt does not support exceptions leaving an event handler, and this runs inside showEvent. A
    // failure is therefore reported here, and the dialog stays open with whatever was filled in so
    // far.
    try {
        InitLanguage();
        InitControls();
        ApplyFontSettings(this, ctx_.texts);
        // The language font changes the label widths; keep each field beside its label.
        arrangeCaptions();
    } catch (const ConversionError& e) {
        reportError(e.Describe(ctx_.texts));
    } catch (const PrinterListError& e) {
        reportError(e.Describe(ctx_.texts));
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
    }
}

void T_frmPrinterManage::InitLanguage()
{
    const TextStore& t = ctx_.texts;
    setWindowTitle(t.TextOf(QStringLiteral("FormPrinterManage_Caption")));
    lblPrinterName->setText(t.TextOf(QStringLiteral("FormPrinterManage_lblPrinterName")));
    gpbPortInformation->setTitle(t.TextOf(QStringLiteral("FormPrinterManage_gpbPortInformation")));
    lblPortType->setText(t.TextOf(QStringLiteral("FormPrinterManage_lblPortType")));
    lblUSB->setText(t.TextOf(QStringLiteral("FormPrinterManage_lblUSB")));
    lblSerial->setText(t.TextOf(QStringLiteral("FormPrinterManage_lblSerial")));
    lblBaudrate->setText(t.TextOf(QStringLiteral("FormPrinterManage_lblBaudrate")));
    lblParallelList->setText(t.TextOf(QStringLiteral("FormPrinterManage_lblParallelList")));
    lblIPAddress->setText(t.TextOf(QStringLiteral("FormPrinterManage_lblIPAddress")));
    btnConnectTest->setText(t.TextOf(QStringLiteral("FormPrinterManage_btnConnectTest")));
    btnOK->setText(t.TextOf(QStringLiteral("FormPrinterManage_btnOK")));
    btnClose->setText(t.Global(QStringLiteral("_Close")));
    btnFindPrinters->setText(t.TextOf(QStringLiteral("FormPrinterManage_btnFindPrinters")));
    // Places the fields for the font in use now; FormShow calls this again once the language font
    // is applied.
    arrangeCaptions();
}

void T_frmPrinterManage::arrangeCaptions()
{
    // The name list starts where its label ends.
    CentreOnField(lblPrinterName, cmbPrinterName);
    const int nameLeft = lblPrinterName->x() + lblPrinterName->width();
    cmbPrinterName->move(nameLeft, cmbPrinterName->y());
    // The list shrinks when a long label pushes it right. Starting at 110 it keeps 220, as 259 is
    // free; starting at 200 it gets 385 - 16 - 200 = 169.
    cmbPrinterName->resize(std::min(220, ClientWidth - RightMargin - nameLeft), cmbPrinterName->height());

    CentreOnField(lblPortType, cmbPortType);
    cmbPortType->move(lblPortType->x() + lblPortType->width() + LabelGap, cmbPortType->y());

    CentreOnField(lblSerial, cmbSerialList);
    CentreOnField(lblBaudrate, cmbBaudrate);
    // Both serial lists share one left edge, set by the wider label. Labels 60 and 75 wide give 8
    // + 75 + 6 = 89 and the full width of 200; a label of 150 gives 164, leaving 337 - 8 - 164 =
    // 165.
    const int serialLeft = 8 + std::max(lblSerial->width(), lblBaudrate->width()) + LabelGap;
    for (QComboBox* combo : {cmbSerialList, cmbBaudrate})
        combo->setGeometry(serialLeft, combo->y(), std::min(200, pnlSerial->width() - 8 - serialLeft),
                           combo->height());

    CentreOnField(lblParallelList, cmbParallel);
    const int parallelLeft = 8 + lblParallelList->width() + LabelGap;
    cmbParallel->setGeometry(parallelLeft, cmbParallel->y(),
                             std::min(200, pnlParallel->width() - 8 - parallelLeft), cmbParallel->height());

    CentreOnField(lblIPAddress, txtIPAddress);
    const int addressLeft = 8 + lblIPAddress->width() + LabelGap;
    txtIPAddress->setGeometry(addressLeft, txtIPAddress->y(),
                              std::min(200, pnlTCPIP->width() - 8 - addressLeft), txtIPAddress->height());
}

void T_frmPrinterManage::InitControls()
{
    cmbPrinterName->clear();
    cmbPrinterName->addItems(ctx_.env.CompanyPrinterList);
    cmbPrinterName->setCurrentIndex(0);
    cmbPortType->setCurrentIndex(0);

    if (EditMode == QLatin1String("Add")) {
        cmbPrinterName->setCurrentIndex(0);
        cmbPortType->setCurrentIndex(0);
        // Setting the index from code does not emit activated, so the handler is called directly
        // to choose the panel and fill in its defaults.
        cmbPortTypeChange();
        return;
    }

    SelectComboItemExact(cmbPrinterName, EditName);
    SelectComboItemIgnoreCase(cmbPortType, EditPortType);
    // The stored port string is split up once, and the branches below take from it the parts that
    // belong to their type.
    const PortDetails stored = PortDetailsOf(EditPortType, EditPort);
    if (EditPortType == PortCOM) {
        showPanel(pnlSerial);
        // The list must be filled before selectPort can find the stored port in it.
        fillPortList(cmbSerialList, EnumeratePorts(PortCOM));
        selectPort(cmbSerialList, stored.SerialPort);
        // Has to come before the selection below: a stored speed outside the usual list is not
        // there to select until this adds it.
        offerBaudRate(stored.BaudRate);
        SelectComboItemIgnoreCase(cmbBaudrate, stored.BaudRate);
    } else if (EditPortType == PortLPT) {
        showPanel(pnlParallel);
        fillPortList(cmbParallel, EnumeratePorts(PortLPT));
        selectPort(cmbParallel, stored.ParallelPort);
    } else if (EditPortType == PortNET) {
        showPanel(pnlTCPIP);
        txtIPAddress->setText(stored.Address);
    } else if (EditPortType == PortUSB) {
        showPanel(pnlUSB);
    }
}

void T_frmPrinterManage::cmbPortTypeChange()
{
    // Keeps EditPortType in step with the list, because the connection test builds its port string
    // from this field and not from the list.
    EditPortType = cmbPortType->currentText();
    if (EditPortType == PortCOM) {
        showPanel(pnlSerial);
        fillPortList(cmbSerialList, EnumeratePorts(PortCOM));
        // An empty rate brings back the plain list, dropping a speed that was added only for the
        // edited entry.
        offerBaudRate({});
        if (cmbSerialList->count() > 0) {
            cmbSerialList->setCurrentIndex(0);
            // A new serial port starts with the last speed in the list.
            cmbBaudrate->setCurrentIndex(cmbBaudrate->count() - 1);
        }
    } else if (EditPortType == PortLPT) {
        showPanel(pnlParallel);
        fillPortList(cmbParallel, EnumeratePorts(PortLPT));
        if (cmbParallel->count() > 0)
            cmbParallel->setCurrentIndex(0);
    } else if (EditPortType == PortNET) {
        showPanel(pnlTCPIP);
        // Choosing the network type overwrites whatever address was in the field.
        txtIPAddress->setText(DefaultAddress);
    } else if (EditPortType == PortUSB) {
        showPanel(pnlUSB);
    }
}

void T_frmPrinterManage::showPanel(QFrame* panel)
{
    for (QFrame* p : {pnlUSB, pnlSerial, pnlParallel, pnlTCPIP}) {
        // The others are hidden first, so two panels never show in the same place.
        if (p != panel)
            p->setVisible(false);
    }
    panel->move(pnlUSB->pos());
    panel->setVisible(true);
    panel->raise();
}

QStringList T_frmPrinterManage::EnumeratePorts(const QString& kind)
{
    const SystemPorts ports = ports_ ? ports_() : SystemPorts{};
    // Remembered for fillPortList, which marks the ports named here. The ports must therefore be
    // enumerated before a list is filled, as the callers do by passing this method's result
    // straight on.
    noAccess_ = ports.NoAccess;
    // The message appears only if the system has neither kind of port. With serial ports but no
    // parallel ones, asking for LPT quietly returns an empty list.
    if (ports.Serial.isEmpty() && ports.Parallel.isEmpty()) {
        ctx_.messages.Information(QString(), QStringLiteral("no ports present !"));
        return {};
    }
    if (kind == PortCOM)
        return ports.Serial;
    if (kind == PortLPT)
        return ports.Parallel;
    return {};
}

void T_frmPrinterManage::fillPortList(QComboBox* combo, const QStringList& ports)
{
    // The mark is only shown: the item keeps the port's own name for the port string.
    const QString mark = ctx_.texts.TextOf(QStringLiteral("FormPrinterManage_PortNoAccess"));
    // Clearing also drops the selection, so callers choose an item afterwards.
    combo->clear();
    for (const QString& port : ports)
        combo->addItem(noAccess_.contains(port) ? port + u' ' + mark : port, port);
}

void T_frmPrinterManage::selectPort(QComboBox* combo, const QString& port)
{
    // Compares the names kept as item data, since the visible text of a port without access
    // carries the mark and would not match the stored name.
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names.append(combo->itemData(i).toString());
    combo->setCurrentIndex(ItemIndexIgnoreCase(names, port));
}

QString T_frmPrinterManage::portOf(const QComboBox* combo)
{
    // With nothing selected the data is an invalid QVariant, which turns into an empty string.
    return combo->currentData().toString();
}

void T_frmPrinterManage::offerBaudRate(const QString& rate)
{
    // A speed the list does not offer (written by hand or by another tool) is
    // offered as well while the entry is shown, so that an unchanged entry keeps it.
    QStringList rates = BaudRates();
    bool isNumber = false;
    // Text that is not a number, the empty string included, leaves isNumber false, and the list
    // then stays the standard one.
    const qlonglong value = rate.toLongLong(&isNumber);
    if (isNumber && !rates.contains(rate)) {
        // Finds the first speed that is not smaller, so the new one lands in order if the list
        // ascends: 14400 would go between 9600 and 19200.
        qsizetype at = 0;
        while (at < rates.size() && rates[at].toLongLong() < value)
            ++at;
        rates.insert(at, rate);
    }
    QStringList offered;
    for (int i = 0; i < cmbBaudrate->count(); ++i)
        offered << cmbBaudrate->itemText(i);
    // When the list already offers exactly these speeds it is left alone, and the selection with
    // it.
    if (offered == rates)
        return;
    const QString chosen = cmbBaudrate->currentText();
    cmbBaudrate->clear();
    cmbBaudrate->addItems(rates);
    // Refilling loses the selection, so the earlier speed is chosen again by its text; if it is no
    // longer offered, findText gives -1 and max turns that into the first item.
    cmbBaudrate->setCurrentIndex(std::max(0, cmbBaudrate->findText(chosen)));
}

QString T_frmPrinterManage::PortStringOf(const QString& portType) const
{
    // The values of all panels are passed, hidden ones too, together with the type they are to be
    // formatted for.
    return FormatPortString({portType, portOf(cmbSerialList), cmbBaudrate->currentText(), portOf(cmbParallel),
                             txtIPAddress->text()});
}

void T_frmPrinterManage::btnConnectTestClick()
{
    // A known port type keeps its port string even when empty (no port to choose);
    // a type the list does not know is tried as "Invalid".
    const QString port = PortStringOf(EditPortType);

    // Any result other than 0 is a failure: its outcome is shown and no connection is tried.
    if (CreatePrinterForTest(ctx_.printer, TrimText(cmbPrinterName->currentText())) != 0) {
        ctx_.ShowOutcome(ctx_.printer.LastOutcome());
        return;
    }
    TestConnection(ctx_, port);
}

void T_frmPrinterManage::btnOKClick()
{
    const QString portType = cmbPortType->currentText();
    // An address no printer can have is refused before the list is touched.
    if (portType == PortNET) {
        // Only network entries are checked; the other types take their details from lists.
        const NetworkTargetCheck target = CheckNetworkTarget(txtIPAddress->text());
        if (!target.Ok()) {
            // Any failed verdict other than BadPort is reported as a bad address. The part of the
            // input that was refused goes into the message.
            const bool badPort = target.verdict == NetworkTargetCheck::Verdict::BadPort;
            reportError(ctx_.texts
                            .TextOf(badPort ? QStringLiteral("FormPrinterManage_ErrNetPort")
                                            : QStringLiteral("FormPrinterManage_ErrAddress"))
                            .arg(target.part));
            // The whole address is selected so that typing replaces it, and the dialog stays open
            // with the list untouched.
            txtIPAddress->setFocus();
            txtIPAddress->selectAll();
            return;
        }
    }
    const QString line =
        PrinterEntry::FormatPrinterEntry(cmbPrinterName->currentText(), portType, PortStringOf(portType));
    PrinterListStore own(ctx_.env.PrinterListPath());
    // A store supplied by the caller is used in preference and is not deleted here. The local one
    // lives until the method returns, so the reference stays valid throughout.
    PrinterListStore& store = ListStore != nullptr ? *ListStore : own;
    // A missing list file is reported rather than created, and the dialog stays open.
    if (!store.Exists()) {
        ctx_.messages.Error(ctx_.texts.Global(QStringLiteral("_MSG_Title_Error")),
                            QStringLiteral("PrinterList.txt") +
                                ctx_.texts.Global(QStringLiteral("_Err_FileNotExist")));
        return;
    }
    try {
        if (EditMode == QLatin1String("Add")) {
            store.AppendPrinterEntry(line);
        } else {
            const int at = store.ReplacePrinterEntry(EditIndex, line);
            // PrinterListStore::EntryGone is a return value of the store, while the plain
            // EntryGone set below is this dialog's own flag. The flag lets the caller tell a
            // vanished entry from an ordinary cancel, as both end in reject().
            if (at == PrinterListStore::EntryGone) {
                reportError(ctx_.texts.TextOf(QStringLiteral("_ErrList_EntryGone")).arg(EditName));
                EntryGone = true;
                reject();
                return;
            }
            // Takes over the position the store returned, so that EditIndex points to the entry
            // just written.
            EditIndex = at;
        }
    } catch (const PrinterListEncodingError& e) {
        // A list an older installation keeps in its code page stays readable there;
        // a name or address it cannot hold is refused rather than stored as '?'.
        reportError(ctx_.texts.TextOf(QStringLiteral("FormPrinterManage_MSGListCodePage"))
                        .replace(QStringLiteral("{1}"), e.characters())
                        .replace(QStringLiteral("{2}"), QString::fromLatin1(e.codePage())));
        return;
    } catch (const PrinterListError& e) {
        // The list on disk is unchanged; the dialog stays open so the user can retry.
        reportError(e.Describe(ctx_.texts));
        return;
    }
    // Set before accept() so that the flag is in place when the caller regains control; the
    // failure paths above return without reaching it.
    ListSaved = true;
    accept();
}

T_frmFindPrinters* T_frmPrinterManage::PrinterFinder()
{
    // Created on first use and then kept, with this dialog as its Qt parent and so its owner. The
    // value of localPrinters_ counts only at that moment.
    if (finder_ == nullptr)
        finder_ = new T_frmFindPrinters(ctx_, this, localPrinters_);
    return finder_;
}

void T_frmPrinterManage::btnFindPrintersClick()
{
    T_frmFindPrinters* finder = PrinterFinder();
    finder->exec();
    // Entries the finder added are already the result, so this dialog closes as accepted without
    // running btnOKClick, and its own fields are not saved. If none were added, it stays open as
    // it was.
    if (finder->AddedCount > 0) {
        ListSaved = true;
        accept();
    }
}

void T_frmPrinterManage::btnCloseClick()
{
    // Discards the fields; ListSaved remains false, as FormShow left it.
    reject();
}

void T_frmPrinterManage::reportError(const QString& text)
{
    ctx_.ShowError(text);
}

} // namespace ppu
